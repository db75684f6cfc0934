// The pieces the shell's dialogs are built from: number edits on a value model, labelled rows and
// the unit lists.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;
class TGraphicTrackbar;
class TNumEdit;
class TNumMngr;


// A dialog's number: an edit on the value model (or on none yet) showing it with the printf
// pattern given. What is typed or pasted applies at once, held to the model's range, so the
// numbers, captions and tracks that follow it follow each keystroke.
TNumEdit* MakeNumEdit(TNumMngr* model, const char* format, const char* objectName);
// Widens the edit, when it must, to show every value of lo..hi whole in the printf pattern given.
void FitNumEdit(TNumEdit* edit, const std::string& format, float lo, float hi);
// label | edit | unit in row `row` of a grid; the label's access letter goes to the edit.
void AddNumberRow(QGridLayout* grid, int row, const char* label, QWidget* edit, const QString& unit);
// A dialog's track: the library's slider, which a press moves to the point and a drag follows, and
// which takes neither the focus, nor keys, nor the wheel; as high as its groove and thumb need and
// at least minWidth wide.
TGraphicTrackbar* MakeTrackbar(const char* objectName, int minWidth);
// "%", "inch", "cm", "mm".
QComboBox* MakeSizeUnitBox(const char* objectName);
inline QString Jp(const char* utf8) { return QString::fromUtf8(utf8); }

// What the size dialogs share, added to col: "現在のサイズ" with the size they opened with, the
// pixel group ("ピクセル": width and height) and the size group ("画像サイズ": width and height in
// a unit); row 2 of the size group is the caller's. The numbers have no model yet.
struct SSizeGroups {
    QGroupBox* pixel = nullptr;
    QGroupBox* image = nullptr;
    QGridLayout* imageGrid = nullptr;
    TNumEdit* pixelW = nullptr;
    TNumEdit* pixelH = nullptr;
    TNumEdit* width = nullptr;
    TNumEdit* height = nullptr;
    QComboBox* unitW = nullptr;
    QComboBox* unitH = nullptr;
};
SSizeGroups AddSizeGroups(QVBoxLayout* col, int32_t w, int32_t h);
// The four numbers of the size groups onto their models; each edit is made wide enough for its
// model's range.
void AttachSizeGroups(const SSizeGroups& g, TNumMngr& pixelW, TNumMngr& pixelH, TNumMngr& width, TNumMngr& height);
