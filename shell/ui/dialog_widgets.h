// The pieces the shell's dialogs are built from: number edits that show a value model (its range
// and value, set without echoing the change back), labelled rows and the unit lists.
#pragma once

#include <QString>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QWidget;
class TNumMngr;

// An edit with the decimals a display format gives ("%1.0f": none).
QDoubleSpinBox* MakeNumberEdit(int decimals, const char* objectName);
// The model's range and value into the edit; its change signal stays quiet.
void ShowNumber(QDoubleSpinBox* edit, const TNumMngr& n);
// label | edit | unit in row `row` of a grid; the label's access letter goes to the edit.
void AddNumberRow(QGridLayout* grid, int row, const char* label, QDoubleSpinBox* edit, const QString& unit);
// "%", "inch", "cm", "mm".
QComboBox* MakeSizeUnitBox(const char* objectName);
inline QString Jp(const char* utf8) { return QString::fromUtf8(utf8); }
