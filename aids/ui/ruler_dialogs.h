// The ruler dialogs: the rename dialog, and the properties dialog with one frame per ruler kind,
// which previews its values on the ruler's working copy while it is open.
#pragma once

#include <functional>
#include <string>

class QWidget;
class TRulerData;

// The title edited in a modal dialog; true and title replaced on OK.
bool ShowRulerNameDialog(std::string& title, QWidget* parent);

// The properties dialog of a ruler: its kind's frame and its title. Every change of the frame is
// written into the ruler's working records and preview() shows them. On OK the title edited and
// whether the options differ from the committed ones are returned with true; otherwise false. The
// caller commits through the document and resets the working records in either case.
bool ShowRulerOptionDialog(TRulerData& obj, std::string& title, bool& modify, const std::function<void()>& preview,
                           QWidget* parent);
