// The preferences dialog "環境設定": tools, palette, cursors and grid, canvas and saving, and the
// preset files loaded at start, on five pages chosen from a list. It reads the profile when it
// opens and writes it back only on OK.
#pragma once

#include <functional>
#include <string>

#include "shell/file_dialog_kinds.h"

class QWidget;

// Chooses a file for a browse button; false when cancelled. folder is where the dialog starts.
using PreferenceFileChooser =
    std::function<bool(std::string& path, TOpenFilterType kind, const std::string& name, const std::string& folder)>;

// kModalOk when the profile took the dialog's values; the caller applies what takes effect at
// once whatever the answer. choose answers the browse buttons (the file dialog when empty).
int ShowPreferenceDialog(QWidget* parent, PreferenceFileChooser choose = {});
