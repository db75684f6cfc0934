// The small new-document dialog: name, size in pixels, resolution and background.
#pragma once

class QWidget;
struct TNewDocumentValue;

// True when confirmed; value holds the choice.
bool ShowNewDocumentDialog(TNewDocumentValue& value, QWidget* parent);
