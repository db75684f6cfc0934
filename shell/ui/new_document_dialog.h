// The new-document dialog "新規作成": the name, a size chosen from the presets or typed in pixels,
// inches, centimetres or millimetres, the resolution and the background. What the controls show
// and how they follow each other is the headless TNewDocumentModel; this file lays the controls
// out and forwards every change to it.
#pragma once

#include <functional>

class QWidget;
class QDialog;
struct TNewDocumentValue;

// True when confirmed; value holds the choice. The user presets the dialog changed go back into
// the profile whatever the answer. prepared (tests, screenshots) sees the dialog before it runs.
bool ShowNewDocumentDialog(TNewDocumentValue& value, QWidget* parent,
                           const std::function<void(QDialog&)>& prepared = {});
