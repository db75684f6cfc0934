// The pieces the shell's dialogs are built from: number edits that show a value model (its range
// and value, set without echoing the change back), labelled rows and the unit lists.
#pragma once

#include <QString>

#include <cstdint>

#include "controls/ui/num_spin_box.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;
class TNumMngr;


// An edit with the decimals a display format gives ("%1.0f": none); like every number field it
// takes its keys as typed, past the input method, and shows and reads the locale's separator.
TNumSpinBox* MakeNumberEdit(int decimals, const char* objectName);
// The model's range and value into the edit; its change signal stays quiet.
void ShowNumber(QDoubleSpinBox* edit, const TNumMngr& n);
// label | edit | unit in row `row` of a grid; the label's access letter goes to the edit.
void AddNumberRow(QGridLayout* grid, int row, const char* label, QDoubleSpinBox* edit, const QString& unit);
// "%", "inch", "cm", "mm".
QComboBox* MakeSizeUnitBox(const char* objectName);
inline QString Jp(const char* utf8) { return QString::fromUtf8(utf8); }

// What the size dialogs share, added to col: "現在のサイズ" with the size they opened with, the
// pixel group ("ピクセル": width and height) and the size group ("画像サイズ": width and height in
// a unit); row 2 of the size group is the caller's.
struct SSizeGroups {
    QGroupBox* pixel = nullptr;
    QGroupBox* image = nullptr;
    QGridLayout* imageGrid = nullptr;
    QDoubleSpinBox* pixelW = nullptr;
    QDoubleSpinBox* pixelH = nullptr;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    QComboBox* unitW = nullptr;
    QComboBox* unitH = nullptr;
};
SSizeGroups AddSizeGroups(QVBoxLayout* col, int32_t w, int32_t h);
