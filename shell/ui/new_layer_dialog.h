// The new layer dialog "新規レイヤ": name, blend mode, opacity and the initial fill, whose list
// names the neutral colour of the chosen mode.
#pragma once

#include <QWidget>

#include "window/document_dialogs.h"

bool ShowNewLayerDialog(TNewLayerValue& value, QWidget* parent);
