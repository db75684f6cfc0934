// The ruler dialogs: the rename dialog, and the properties dialog with one frame per ruler kind,
// which previews its values on the ruler's working copy while it is open.
#pragma once

#include <functional>
#include <string>

class QWidget;
class TRulerData;

// The title edited in a modal dialog; true and title replaced on OK.
bool ShowRulerNameDialog(std::string& title, QWidget* parent);
