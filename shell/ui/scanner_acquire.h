// A picture from a scanner or camera as a new document: the device is chosen from the ones SANE
// finds, one scan is taken and becomes an untitled opaque document at the scan's resolution.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scanner.h"

class QWidget;
class TDrawWindow;

// Chooses a device among those found; false when cancelled (the list when empty).
using ScanSourceChooser = std::function<bool(const std::vector<platform::SScanDevice>& devices, std::string& name)>;

// The new window, or nullptr when nothing was scanned. No device gives a message; a failing scan
// shows the device's own word for it, and one that the user or the device called off shows
// nothing. options are set on the device before the scan (tests choose a test picture); colour is
// asked of every device that offers it.
TDrawWindow* NewDocumentFromScanner(QWidget* parent, const std::function<TDrawWindow*()>& createWindow,
                                    ScanSourceChooser choose = {},
                                    const std::map<std::string, std::string>& options = {});
