// Every form, pane, frame and dialog whose design gives places and sizes, walked from one table:
// each named control's rectangle in its parent's coordinates, and each form's client size, as the
// program builds them, within 2 pixels; a check box takes a click anywhere in its rectangle. A row
// that carries an allowance keeps a larger size where the toolkit's font would clip a caption at
// the designed one, and says why. A second table holds the smallest and largest sizes of the panes
// and of a window of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDialog>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aids/ui/font_window.h"
#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/dock_float_form.h"
#include "document/layer_data.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"
#include "palette/tool_presets.h"
#include "palette/tool_selection.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_editor_base.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_popup.h"
#include "palette/ui/split_dialog.h"
#include "palette/ui/tone_editor.h"
#include "palette/ui/value_dialog.h"
#include "shell/shortcut_mngr.h"
#include "shell/ui/about_box.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/layer_option_dialog.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/shortcut_setup_dialog.h"
#include "tests/qt_app.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_filter_openers.h"
#include "tests/shell/layout_ruler_forms.h"
#include "tests/shell/layout_table_panes.h"
#include "tests/shell/test_printer.h"

namespace {

// One row: a form, the object name of one of its controls (empty for the form's own client
// size, which then reads only the rectangle's size) and the rectangle by design.
struct SPlaceRow {
    // Has to match a key of Openers() exactly. The walk looks each form up by this name, and a
    // name without an opener fails a fatal assertion, so the forms sorted after it are not walked
    // in that run.
    const char* form;
    // Passed to findChild, which searches the whole tree under the widget the opener hands over,
    // not just its direct children. An object name used twice inside one form would therefore make
    // the row measure whichever widget is found first.
    const char* control;
    // Compared with the widget's geometry(), so x and y count from its direct parent: PaintBox1 at
    // 0,0 lies in the corner of Preview, not of the dialog. The rows of kFormPlaces are the
    // exception and count from the form.
    QRect rect;
    // Why the program departs from the rectangle, with the rectangle it builds instead.
    const char* allowance = nullptr;
    // Read only when allowance is set, and it then takes the place of rect instead of adding to
    // it. With the scale field's {17, 79, 55, 17}, the designed width of 52 would fail, being 3
    // pixels away where 2 are tolerated.
    QRect allowed = {};
};

// The preset popups draw their sizing frame inside the window: the client area lies 4 pixels in.
[[maybe_unused]] constexpr const char* kPopupFrame = "the sizing frame lies inside the window, 4 px on each side";

// Keep each area's rows together under its heading.
const std::vector<SPlaceRow> kPlaces = {
    // ---- Application shell dialogs
    {"ShortCutSetupForm", "", {0, 0, 650, 353}},
    // The main window's client area: under its menu bar, the document area and the status bar.
    {"MainFormClient", "", {0, 0, 632, 411}},
    {"OpenFrame", "PaintBox1", {0, 5, 128, 128}},
    {"FormAbout", "", {0, 0, 382, 382}},
    // layer properties and print placement
    // The layer dialog at its full size, a text layer's (the general group alone), the mask's.
    {"FormLayerOption", "", {0, 0, 416, 344}},
    {"FormLayerOptionText", "", {0, 0, 416, 122}},
    {"FormMaskOption", "", {0, 0, 416, 230}},
    // The print placement dialog with both information panels open, the picture's alone, the
    // printer's alone, and both collapsed.
    {"FormPrint.both", "", {0, 0, 624, 448}},
    {"FormPrint.picture", "", {0, 0, 624, 358}},
    {"FormPrint.printer", "", {0, 0, 624, 414}},
    {"FormPrint.none", "", {0, 0, 624, 324}},
    {"FormPrint.none", "ButtonOK", {528, 8, 88, 20}},
    {"FormPrint.none", "ButtonCancel", {528, 40, 88, 20}},

    // ---- Tool palette panes, option frames and preset editors
    // preset editors and popups
    {"BrushEditor", "", {0, 0, 608, 448}},
    {"NibEditor", "", {0, 0, 608, 448}},
    {"ToneEditor", "", {0, 0, 608, 448}},
    {"GradEditor", "", {0, 0, 608, 448}},
    {"PresetPopup", "", {0, 0, 223, 97}, kPopupFrame, {0, 0, 231, 105}},
    {"PresetPopup", "FListView", {0, 0, 208, 97}, kPopupFrame, {4, 4, 208, 97}},
    {"BrushPopup", "", {0, 0, 223, 193}, kPopupFrame, {0, 0, 231, 201}},
    {"GradPopup", "", {0, 0, 223, 217}, kPopupFrame, {0, 0, 231, 225}},
    {"GradPopup", "FListView", {0, 0, 208, 97}, kPopupFrame, {4, 4, 208, 97}},
    {"GradPopup", "AttributeRow", {0, 97, 208, 20}, kPopupFrame, {4, 101, 208, 20}},
    {"GradPopup", "FBtnGradLine", {2, 2, 20, 16}},
    {"GradPopup", "FBtnGradRad", {22, 2, 20, 16}},
    {"GradPopup", "FBtnGradCir", {42, 2, 20, 16}},
    {"GradPopup", "FBtnGradRet", {66, 2, 20, 16}},
    {"GradPopup", "FLblGradRep", {90, 2, 16, 16}},
    {"GradPopup", "FEdtGradRep", {108, 2, 37, 16}},
    {"GradPopup", "FBtnGradInf", {147, 2, 20, 16}},
    {"GradPopup", "FBtnGradRemind", {171, 2, 20, 16}},
    {"GradPopup", "FGradPreview", {0, 119, 208, 96}, kPopupFrame, {4, 123, 208, 96}},
    {"TonePopup", "", {0, 0, 223, 217}, kPopupFrame, {0, 0, 231, 225}},
    {"TonePopup", "FLblToneScl", {2, 2, 16, 16}},
    {"TonePopup", "FEdtToneScl", {20, 2, 37, 16}},
    {"TonePopup", "FLblToneX", {61, 2, 16, 16}},
    {"TonePopup", "FEdtToneX", {79, 2, 37, 16}},
    {"TonePopup", "FLblToneY", {120, 2, 16, 16}},
    {"TonePopup", "FEdtToneY", {138, 2, 37, 16}},
    {"TonePopup", "FBtnToneInvert", {179, 2, 18, 16}},
    {"TonePopup", "FTonePreview", {0, 119, 208, 96}, kPopupFrame, {4, 123, 208, 96}},
    {"FormValue", "", {0, 0, 296, 68}},
    {"FormValue", "StaticValue", {16, 20, 28, 13}},  // the caption's own size; the design gives its corner
    {"FormValue", "EdtValue", {112, 16, 48, 20}},
    {"FormValue", "StaticValueUnit", {164, 20, 11, 13}},  // the caption's own size; the design gives its corner
    {"FormValue", "TrackValue", {16, 42, 160, 12}},
    {"FormValue", "ButtonOK", {192, 8, 88, 20}},
    {"FormValue", "ButtonCancel", {192, 40, 88, 20}},
    {"SplitDialog", "", {0, 0, 296, 68}},
    {"SplitDialog", "StaticValue", {16, 20, 51, 13}},  // the caption's own size; the design gives its corner
    {"SplitDialog", "EdtValue", {112, 16, 48, 20}},
    {"SplitDialog", "StaticValueUnit", {164, 20, 11, 13}},  // the caption's own size; the design gives its corner
    {"SplitDialog", "TrackValue", {16, 42, 160, 12}},
    {"SplitDialog", "ButtonOK", {192, 8, 88, 20}},
    {"SplitDialog", "ButtonCancel", {192, 40, 88, 20}},
    // panes and option frames
    {"navigator pane", "FLblDispScale", {0, 80, 16, 16}},
    {"navigator pane", "EdtDispScale", {17, 79, 52, 17},
     "As wide as \"3200.0\" needs",
     {17, 79, 55, 17}},
    {"navigator pane", "StaticDispScale", {69, 80, 13, 16},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {72, 80, 13, 16}},
    {"navigator pane", "FBtnZoomOut", {83, 79, 20, 17},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {86, 79, 20, 17}},
    {"navigator pane", "FBtnZoomIn", {103, 79, 20, 17},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {106, 79, 20, 17}},
    {"navigator pane", "FLblDispRot", {127, 80, 16, 16},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {130, 80, 16, 16}},
    {"navigator pane", "EdtDispRot", {144, 79, 52, 17},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {147, 79, 52, 17}},
    {"navigator pane", "StaticDispRot", {197, 80, 13, 16},
     "The scale field is as wide as \"3200.0\" needs; what follows it on the row moves right by what it took",
     {200, 80, 13, 16}},
    {"information pane", "PBoxInfCol", {5, 21, 14, 14}},
    {"information pane", "StaticInfCol1", {25, 5, 13, 13}},
    {"information pane", "StaticInfCol2", {25, 21, 13, 13}},
    {"information pane", "StaticInfCol3", {25, 37, 13, 13}},
    {"information pane", "StaticInfX", {25, 61, 13, 13}},
    {"information pane", "StaticInfY", {25, 77, 13, 13}},
    {"information pane", "StaticSelX", {130, 5, 13, 13}},
    {"information pane", "StaticSelY", {130, 19, 13, 13}},
    {"information pane", "StaticSelW", {130, 34, 13, 13}},
    {"information pane", "StaticSelH", {130, 48, 13, 13}},
    {"information pane", "StaticOpt1", {130, 63, 13, 13}},
    {"information pane", "StaticOpt2", {130, 77, 13, 13}},
    {"information pane", "LblInfCol1", {50, 5, 25, 13}},
    {"information pane", "LblInfCol2", {50, 21, 25, 13}},
    {"information pane", "LblInfCol3", {50, 37, 25, 13}},
    {"information pane", "LblInfX", {38, 61, 40, 13}},
    {"information pane", "LblInfY", {38, 77, 40, 13}},
    {"information pane", "LblSelX", {143, 5, 40, 13}},
    {"information pane", "LblSelY", {143, 19, 40, 13}},
    {"information pane", "LblSelW", {143, 34, 40, 13}},
    {"information pane", "LblSelH", {143, 48, 40, 13}},
    {"information pane", "LblOpt1", {143, 63, 40, 13}},
    {"information pane", "LblOpt2", {143, 77, 40, 13}},
    {"colour pane", "LblCol1", {6, 5, 8, 12}},
    {"colour pane", "LblCol2", {6, 24, 8, 12}},
    {"colour pane", "LblCol3", {6, 43, 8, 12}},
    {"colour pane", "EdtCol1", {16, 3, 28, 17}},
    {"colour pane", "EdtCol2", {16, 22, 28, 17}},
    {"colour pane", "EdtCol3", {16, 41, 28, 17}},
    {"colour pane", "FColorCell", {12, 61, 32, 32}},
    {"colour pane", "FColSamp", {46, 0, 136, 96}},
    {"colour pane", "FBtnColSampAreaS", {184, 2, 26, 16}},
    {"colour pane", "FBtnColSampCircleA", {184, 18, 26, 16}},
    {"colour pane", "FBtnColSampCircleS", {184, 34, 26, 16}},
    {"colour pane", "FBtnColSampSlider", {184, 50, 26, 16}},
    {"swatch pane", "FLstSwt", {0, 0, 210, 80}},
    {"swatch pane", "FBtnSwtNew", {174, 80, 18, 16}},
    {"swatch pane", "FBtnSwtDel", {192, 80, 18, 16}},
    {"brush set pane", "FLstPenMtd", {0, 0, 210, 80}},
    {"brush set pane", "FBtnBrushNew", {174, 80, 18, 16}},
    {"brush set pane", "FBtnBrushDel", {192, 80, 18, 16}},
    {"nib set pane", "FLstPenNib", {0, 0, 210, 80}},
    {"nib set pane", "FBtnPenNibNew", {174, 80, 18, 16}},
    {"nib set pane", "FBtnPenNibDel", {192, 80, 18, 16}},
    {"layer pane", "FDrpLyrMode", {2, 2, 115, 16}},
    {"layer pane", "FLblLyrDens", {123, 2, 16, 16}},
    {"layer pane", "EdtLyrDens", {141, 1, 37, 17}},
    {"layer pane", "StaticLyrDens", {180, 4, 11, 13}},
    {"layer pane", "FBtnPrtLyrA", {192, 2, 18, 16}},
    {"layer pane", "FLstLyr", {0, 20, 210, 59}},
    {"layer pane", "FBtnLyrNew", {156, 80, 18, 16}},
    {"layer pane", "FBtnSetNew", {174, 80, 18, 16}},
    {"layer pane", "FBtnLyrDel", {192, 80, 18, 16}},
    {"mask pane", "FLstMask", {0, 1, 210, 78}},
    {"mask pane", "FBtnMskNew", {174, 80, 18, 16}},
    {"mask pane", "FBtnMskDel", {192, 80, 18, 16}},
    {"ruler pane", "FLstRuler", {0, 20, 210, 76}},
    {"ruler pane", "FBtnRulerSnap", {2, 2, 18, 16}},
    {"ruler pane", "FBtnRulerDisp", {20, 2, 18, 16}},
    {"ruler pane", "FBtnRuler", {38, 2, 18, 16}},
    {"ruler pane", "FBtnRulerFloor", {74, 2, 18, 16}},
    {"ruler pane", "FBtnRulerWall1", {92, 2, 18, 16}},
    {"ruler pane", "FBtnRulerWall2", {110, 2, 18, 16}},
    {"ruler pane", "FBtnRulerDel", {192, 2, 18, 16}},
    {"event pane", "FLstEvent", {0, 0, 210, 80}},
    {"brush frame name row", "Panel1", {0, 90, 209, 22}},
    {"brush frame name row", "FBtnToolSave", {2, 2, 18, 18}},
    {"brush frame name row", "lblToolName", {26, 2, 175, 18}},
    {"brush frame", "tbrBrushMaxRadius", {3, 5, 149, 21},
     "The field is as wide as \"500.0\" needs; the slider gives it what it takes",
     {3, 5, 144, 21}},
    {"brush frame", "edtBrushMaxRadius", {154, 5, 33, 16},
     "The field is as wide as \"500.0\" needs; the slider gives it what it takes",
     {149, 5, 38, 16}},
    {"brush frame", "tbrBrushScale", {3, 5, 149, 21},
     "The field is as wide as \"500.0\" needs; the slider gives it what it takes",
     {3, 5, 144, 21}},
    {"brush frame", "edtBrushScale", {154, 5, 33, 16},
     "The field is as wide as \"500.0\" needs; the slider gives it what it takes",
     {149, 5, 38, 16}},
    {"brush frame", "tbrBrushMinRadius", {3, 27, 149, 21}},
    {"brush frame", "edtBrushMinRadius", {154, 27, 33, 16}},
    {"brush frame", "tbrBrushDens", {3, 49, 149, 21}},
    {"brush frame", "edtBrushDens", {154, 49, 33, 16}},
    {"brush frame", "tbrBrushExtend", {3, 71, 149, 21}},
    {"brush frame", "edtbrushExtend", {154, 71, 33, 16}},
    {"brush frame", "tbrBrushBlurStrength", {3, 71, 149, 21}},
    {"brush frame", "edtBrushBlurStrength", {154, 71, 33, 16}},
    {"brush frame", "tbrBrushExposure", {3, 71, 149, 21}},
    {"brush frame", "edtBrushExposure", {154, 71, 33, 16}},
    {"brush frame", "tbrBrushBlur", {3, 93, 149, 21}},
    {"brush frame", "edtBrushBlur", {154, 93, 33, 16}},
    {"brush frame", "tbrBrushEffect", {3, 115, 149, 21}},
    {"brush frame", "edtBrushEffect", {154, 115, 33, 16}},
    {"brush frame", "tbrBrushSpace", {3, 137, 149, 21}},
    {"brush frame", "edtBrushSpace", {154, 137, 33, 16}},
    {"brush frame", "FBtnLocus", {3, 6, 24, 24}},
    {"brush frame", "FBtnLine", {28, 6, 24, 24}},
    {"brush frame", "FBtnCurve", {53, 6, 24, 24}},
    {"brush frame", "FBtnMultiLine", {78, 6, 24, 24}},
    {"brush frame", "FBtnRectangle", {103, 6, 24, 24}},
    {"brush frame", "FBtnEllipse", {128, 6, 24, 24}},
    {"brush frame", "FBtnPolygon", {153, 6, 24, 24}},
    {"brush frame", "tbrSmoothLevel", {3, 5, 149, 21}},
    {"brush frame", "edtSmoothLevel", {154, 5, 33, 16}},
    {"brush frame", "FPrsGamma", {3, 3, 30, 30}},
    {"brush frame", "tbrGamma", {39, 10, 114, 21}},
    {"brush frame", "edtGamma", {154, 10, 33, 16}},
    {"brush frame", "tbrFlat", {3, 5, 149, 21}},
    {"brush frame", "edtFlat", {154, 5, 33, 16}},
    {"brush frame", "tbrAdd", {3, 27, 149, 21}},
    {"brush frame", "edtAdd", {154, 26, 33, 16}},
    {"fill figure frame", "tbrDens", {3, 5, 149, 21}},
    {"fill figure frame", "edtDens", {154, 5, 33, 16}},
    {"fill figure frame", "chkFixRaito", {11, 33, 86, 17}},
    {"fill figure frame", "chkCenter", {11, 56, 86, 17},
     "The caption would be clipped at the designed width in the toolkit's font; the box widens to the right",
     {11, 56, 89, 17}},
    {"seed fill frame", "tbrColorDiff", {3, 5, 149, 21}},
    {"seed fill frame", "edtColorDiff", {154, 5, 33, 16}},
    {"seed fill frame", "tbrDens", {3, 25, 149, 21}},
    {"seed fill frame", "edtDens", {154, 25, 33, 16}},
    {"seed fill frame", "chkDispImage", {11, 48, 70, 17}},
    {"seed fill frame", "chkAntiAlias", {11, 68, 97, 17},
     "The caption would be clipped at the designed width in the toolkit's font; the box widens to the right",
     {11, 68, 101, 17}},
    {"select frame", "btnCursorMoveMode", {3, 3, 204, 22}},
    {"select frame", "chkFixRaito", {11, 33, 86, 17}},
    {"select frame", "chkCenter", {11, 56, 86, 17},
     "The caption would be clipped at the designed width in the toolkit's font; the box widens to the right",
     {11, 56, 89, 17}},
    {"layer move frame", "btnCursorMoveMode", {3, 3, 204, 22}},
    {"free transform frame", "edtX", {34, 21, 42, 16}},
    {"free transform frame", "edtY", {129, 21, 42, 16}},
    {"free transform frame", "edtWidth", {34, 22, 42, 16},
     "As wide as \"1600.0\" needs",
     {34, 22, 45, 16}},
    {"free transform frame", "edtHeight", {129, 22, 42, 16},
     "The width field beside it is as wide as \"1600.0\" needs; the height field moves right by what it took",
     {132, 22, 42, 16}},
    {"free transform frame", "tbrRot", {51, 14, 32, 32}},
    {"free transform frame", "edtRot", {94, 23, 42, 16}},
    {"free transform frame", "tbrPers", {3, 216, 204, 24}},
    {"free transform frame", "ButtonFlipLR", {7, 246, 196, 24}},
    {"free transform frame", "ButtonFlipTB", {7, 276, 196, 24}},
    {"free transform frame", "btnOk", {7, 319, 90, 20}},
    {"free transform frame", "btnCancel", {114, 319, 90, 20}},
    {"gradation frame", "FDrpGrad", {3, 3, 203, 46}},
    {"gradation frame", "ScrollBox1", {0, 50, 209, 97}},
    {"gradation frame", "cmbGrad", {3, 0, 203, 20}},
    {"gradation frame", "FBtnReturn", {3, 26, 24, 24}},
    {"gradation frame", "FBtnInfinit", {33, 26, 24, 24}},
    {"gradation frame", "chkRemind", {136, 29, 70, 17}},
    {"gradation frame", "tbrRepeat", {3, 52, 149, 21}},
    {"gradation frame", "edtRepeat", {154, 52, 33, 16}},
    {"gradation frame", "tbrDens", {3, 73, 149, 21}},
    {"gradation frame", "edtDens", {154, 73, 33, 16}},
    {"grabber frame", "cmbSize", {38, 12, 67, 20}},

    // ---- Ruler frames and dialogs, colour range, font window
    // ruler frames and dialogs
    // The ruler tool's frame: under the rotation row the opacity bar 28 and its value 31 below the
    // row's caption; without rotation (the radiating ruler) the opacity row takes the rotation
    // row's place, its bar 4 above the caption's line.
    {"FrameOptRuler.parallel", "", {0, 0, 210, 87}},
    {"FrameOptRuler.parallel", "lblRot", {11, 13, 28, 13}},
    {"FrameOptRuler.parallel", "tbrRot", {43, 3, 32, 32}},
    {"FrameOptRuler.parallel", "lblRotValue", {150, 13, 38, 13}},
    {"FrameOptRuler.parallel", "lblRotDeg", {191, 13, 16, 13}},
    {"FrameOptRuler.parallel", "tbrOpacity", {3, 41, 149, 21}},
    {"FrameOptRuler.parallel", "lblOpacityValue", {150, 44, 38, 13}},
    {"FrameOptRuler.parallel", "lblOpacityPercent", {191, 44, 16, 13}},
    {"FrameOptRuler.radiating", "", {0, 0, 210, 87}},
    {"FrameOptRuler.radiating", "tbrOpacity", {3, 9, 149, 21}},
    {"FrameOptRuler.radiating", "lblOpacityValue", {150, 13, 38, 13}},
    {"FrameOptRuler.radiating", "lblOpacityPercent", {191, 13, 16, 13}},
    {"FrameOptRuler.perspective", "", {0, 0, 210, 87}},
    {"FrameOptRuler.perspective", "tbrOpacity", {3, 41, 149, 21}},
    {"FrameOptRuler.perspective", "chkLockHeight", {11, 66, 86, 17}},
    {"FormRulerName", "", {0, 0, 317, 69}},
    // The properties dialog of a ruler of lines: the group box as wide as the frame and 20 higher,
    // the name's group box 6 under it, the form its bottom + 35 high and the OK button's width + 26
    // wider than the group boxes.
    {"FormRulerOption.parallel", "", {0, 0, 359, 169}},
    {"FormRulerOption.parallel", "GroupBoxDisplay", {3, 8, 258, 81}},
    {"FormRulerOption.parallel", "FrameOptParallel", {0, 20, 258, 61}},
    {"FormRulerOption.parallel", "GroupBoxGeneral", {3, 95, 258, 39}},
    {"FormRulerOption.radiating", "", {0, 0, 359, 169}},
    {"FormRulerOption.radiating", "FrameOptRadiant", {0, 20, 258, 61}},
    {"FontWindow2", "", {0, 0, 312, 146}},

    // ---- Filter dialogs
    {"TFormBrightnessContrast4", "", {0, 0, 336, 132}},
    {"TFormBrightnessContrast4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormBrightnessContrast4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormBrightnessContrast4", "ButtonD", {240, 72, 88, 20}},
    {"TFormBrightnessContrast4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormColorHalftone4", "", {0, 0, 336, 432}},
    {"TFormColorHalftone4", "Preview", {16, 8, 208, 230}},
    {"TFormColorHalftone4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormColorHalftone4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormColorHalftone4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormColorHalftone4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormDifuse4", "", {0, 0, 336, 412}},
    {"TFormDifuse4", "Preview", {16, 8, 208, 230}},
    {"TFormDifuse4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormDifuse4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormDifuse4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormDifuse4", "ButtonR", {240, 72, 88, 20}},
    {"TFormDifuse4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormEmboss4", "", {0, 0, 336, 380}},
    {"TFormEmboss4", "Preview", {16, 8, 208, 230}},
    {"TFormEmboss4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormEmboss4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormEmboss4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormEmboss4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGamma4", "", {0, 0, 336, 160}},
    {"TFormGamma4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGamma4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGamma4", "ButtonD", {240, 72, 88, 20}},
    {"TFormGamma4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormHueSaturation4", "", {0, 0, 336, 160}},
    {"TFormHueSaturation4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormHueSaturation4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormHueSaturation4", "ButtonD", {240, 72, 88, 20}},
    {"TFormHueSaturation4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormMosaic4", "Preview", {16, 8, 208, 230}},
    {"TFormMosaic4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMosaic4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMosaic4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMosaic4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormMedian4", "Preview", {16, 8, 208, 230}},
    {"TFormMedian4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMedian4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMedian4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMedian4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormMotionBlur4", "", {0, 0, 336, 340}},
    {"TFormMotionBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormMotionBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMotionBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMotionBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMotionBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormNoise4", "", {0, 0, 336, 320}},
    {"TFormNoise4", "Preview", {16, 8, 208, 230}},
    {"TFormNoise4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormNoise4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormNoise4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormNoise4", "ButtonR", {240, 72, 88, 20}},
    {"TFormNoise4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormPolarCoordinates4", "", {0, 0, 336, 320}},
    {"TFormPolarCoordinates4", "Preview", {16, 8, 208, 230}},
    {"TFormPolarCoordinates4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormPolarCoordinates4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPolarCoordinates4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPolarCoordinates4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormPosterize4", "Preview", {16, 8, 208, 230}},
    {"TFormPosterize4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormPosterize4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPosterize4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPosterize4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormRotate4", "", {0, 0, 300, 101}},
    {"TFormRotate4", "ButtonOK", {196, 8, 88, 20}},
    {"TFormRotate4", "ButtonCancel", {196, 40, 88, 20}},
    {"TFormRotate4", "ButtonR", {196, 72, 88, 20}},
    {"TFormRotate4", "CheckBoxPreview", {16, 73, 88, 20}},
    {"TFormSharpenCustom4", "Preview", {16, 8, 208, 230}},
    {"TFormSharpenCustom4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormSharpenCustom4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormSharpenCustom4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormSharpenCustom4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormWave4", "", {0, 0, 336, 448}},
    {"TFormWave4", "Preview", {16, 8, 208, 230}},
    {"TFormWave4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormWave4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormWave4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormWave4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGaussianBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormGaussianBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormGaussianBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGaussianBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGaussianBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormTwirl4", "Preview", {16, 8, 208, 230}},
    {"TFormTwirl4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormTwirl4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormTwirl4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormTwirl4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormLevels4", "", {0, 0, 424, 240}},
    {"TFormLevels4", "ButtonOK", {320, 8, 88, 20}},
    {"TFormLevels4", "ButtonCancel", {320, 40, 88, 20}},
    {"TFormLevels4", "ButtonD", {320, 72, 88, 20}},
    {"TFormLevels4", "ButtonA", {320, 104, 88, 20}},
    {"TFormLevels4", "CheckBoxPreview", {320, 136, 88, 20}},
    {"TFormLevels4", "ChkL", {320, 216, 88, 20}},
    {"TFormLevels4", "HistogramI", {15, 48, 259, 102}},
    {"TFormLevels4", "TrackI", {12, 152, 264, 12}},
    {"TFormLevels4", "TrackO", {12, 196, 264, 12}},
    {"TFormThreshold4", "", {0, 0, 392, 164}},
    {"TFormThreshold4", "ButtonOK", {288, 8, 88, 20}},
    {"TFormThreshold4", "ButtonCancel", {288, 40, 88, 20}},
    {"TFormThreshold4", "ButtonD", {288, 72, 88, 20}},
    {"TFormThreshold4", "ButtonA", {288, 104, 88, 20}},
    {"TFormThreshold4", "CheckBoxPreview", {288, 136, 88, 20}},
    {"TFormGradientMap4", "", {0, 0, 336, 396}},
    {"TFormGradientMap4", "Preview", {16, 8, 208, 230}},
    {"TFormGradientMap4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormGradientMap4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGradientMap4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGradientMap4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGradientMap4", "LabelG", {16, 248, 67, 13}},
    {"TFormGradientMap4", "ListG", {15, 268, 210, 99}},
    {"TFormGradientMap4", "ChkR", {16, 372, 64, 19}},
    {"TFormCustom4", "", {0, 0, 336, 420}},
    {"TFormCustom4", "Preview", {16, 8, 208, 230}},
    {"TFormCustom4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormCustom4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormCustom4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormCustom4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormCustom4", "MatrixM", {16, 248, 208, 132}},
    {"TFormCustom4", "EditM0", {0, 0, 40, 20}},
    {"TFormCustom4", "EditM24", {168, 112, 40, 20}},
    {"TFormRadialBlur4", "", {0, 0, 336, 388}},
    {"TFormRadialBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormRadialBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormRadialBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormRadialBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormRadialBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormRadialBlur4", "TrackLT", {52, 248, 89, 89}},
    {"TFormFloor4", "", {0, 0, 568, 392}},
    {"TFormFloor4", "Preview", {16, 8, 208, 230}},
    {"TFormFloor4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormFloor4", "ButtonOK", {464, 8, 88, 20}},
    {"TFormFloor4", "ButtonCancel", {464, 40, 88, 20}},
    {"TFormFloor4", "CheckBoxPreview", {464, 72, 88, 20}},
    {"TFormPlasma4", "", {0, 0, 336, 148}},
    {"TFormPlasma4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPlasma4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPlasma4", "BtnR", {240, 72, 88, 20}},
    {"TFormPlasma4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormScale4", "", {0, 0, 336, 144}},
    {"TFormScale4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormScale4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormScale4", "ButtonR", {240, 72, 88, 20}},
    {"TFormScale4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormTiles4", "", {0, 0, 336, 444}},
    {"TFormTiles4", "Preview", {16, 8, 208, 230}},
    {"TFormTiles4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormTiles4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormTiles4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormTiles4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormClouds4", "", {0, 0, 336, 232}},
    {"TFormClouds4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormClouds4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormClouds4", "ButtonD", {240, 72, 88, 20}},
    {"TFormClouds4", "ButtonR", {240, 104, 88, 20}},
    {"TFormClouds4", "CheckBoxPreview", {240, 136, 88, 20}},
    {"FormColorMask", "", {0, 0, 536, 325}},
    {"FormColorMask", "PreviewLayer1", {16, 8, 192, 244}},
    {"FormColorMask", "PaintBox1", {0, 26, 192, 196}},
    {"FormColorMask", "_PreviewS", {224, 36, 192, 192}},

    // ---- Controls and their dialogs
    {"DialogBaseForm", "", {0, 0, 320, 80}},
    {"DialogBaseForm", "ButtonOK", {216, 8, 88, 20}},
    {"DialogBaseForm", "ButtonCancel", {216, 40, 88, 20}},
    {"DockFloatForm", "", {0, 0, 196, 91}},
    {"ColorPickerForm", "", {0, 0, 488, 300}},
    {"ColorPickerForm", "FColorPicker", {11, 5, 284, 266}},
    {"ColorPickerForm", "FColorCell", {312, 8, 56, 56}},
    {"ColorPickerForm", "EditH", {344, 118, 32, 20}},
    {"ColorPickerForm", "EditS", {344, 142, 32, 20}},
    {"ColorPickerForm", "EditV", {344, 166, 32, 20}},
    {"ColorPickerForm", "EditU", {440, 118, 32, 20}},
    {"ColorPickerForm", "EditA", {440, 142, 32, 20}},
    {"ColorPickerForm", "EditL", {440, 166, 32, 20}},
    {"ColorPickerForm", "EditR", {344, 202, 32, 20}},
    {"ColorPickerForm", "EditG", {344, 226, 32, 20}},
    {"ColorPickerForm", "EditB", {344, 250, 32, 20}},
    {"ColorPickerForm", "ButtonOK", {384, 8, 88, 20}},
    {"ColorPickerForm", "ButtonCancel", {384, 40, 88, 20}},
    {"ColorPickerForm", "CheckBoxC", {16, 276, 153, 20}},

};

// Controls that the design places on the form itself while the program's layout holds them in a
// box of their own: their rectangle in the form's coordinates.
const std::vector<SPlaceRow> kFormPlaces = {
    {"TFormLevels4", "GroupBoxC", {15, 12, 290, 220}},
};

// One row of the limits: a pane, the smallest and the largest size it may be given (a largest width
// or height of 0: no limit that way). A window's row holds its client area's limits, which its
// panes decide: the active tab's panel under the 19 pixels of its strip.
struct SSizeRow {
    // A key of Openers(), as in SPlaceRow. The same opener serves both tables, so a pane needs
    // only one entry there to be checked for its places and for its limits.
    const char* form;
    // Compared exactly, without the 2 pixels the places are given. A 0 in max stands for a side
    // without limit: {0, 320} lets the loupe pane grow to any width but stops its height at 320.
    QSize min, max;
};

// The last row follows from the colour pane's own: the 19 pixels of the tab strip turn its
// smallest height of 96 into 115 and its largest of 266 into 285. If the pane's limits change,
// both rows have to change together.
const std::vector<SSizeRow> kSizes = {
    // Every pane is 210 x 96 at least; the option pane 162 high, the loupe at most 320, the
    // information pane fixed, the colour pane at most 266 high.
    {"option pane", {210, 162}, {0, 0}},
    {"navigator pane", {210, 96}, {0, 0}},
    {"loupe pane", {210, 96}, {0, 320}},
    {"information pane", {210, 96}, {210, 96}},
    {"colour pane", {210, 96}, {0, 266}},
    {"swatch pane", {210, 96}, {0, 0}},
    {"brush set pane", {210, 96}, {0, 0}},
    {"nib set pane", {210, 96}, {0, 0}},
    {"layer pane", {210, 96}, {0, 0}},
    {"mask pane", {210, 96}, {0, 0}},
    {"ruler pane", {210, 96}, {0, 0}},
    {"event pane", {210, 96}, {0, 0}},
    {"colour window", {210, 115}, {0, 285}},
};

// Opens one form, hands its top-level widget to `look` while it shows, then closes it.
using TLook = std::function<void(QWidget*)>;
using TOpener = std::function<void(const TLook&)>;

// For a modal dialog that its own Show function runs: looks at the modal widget once it shows,
// then cancels it.
[[maybe_unused]] void LookAtModal(const std::function<void()>& show, const TLook& look)
{
    // Queued before show() is called because show() does not return while the dialog is up. The
    // zero timer fires from the dialog's own event loop, which is the one moment when the dialog
    // exists and can be measured. The look is captured by value, so the callback does not depend
    // on the caller's reference.
    QTimer::singleShot(0, [look] {
        // The dialog is created inside the function under show(), so nothing here holds a pointer
        // to it. The application's active modal widget is how it is reached.
        QWidget* w = QApplication::activeModalWidget();
        // A null here is reported as a failure of its own, and the return below keeps the look
        // from being called with no widget. The test's looked flag then stays false and names the
        // form.
        EXPECT_NE(w, nullptr);
        if (!w) return;
        look(w);
        // Ending the dialog is what lets show() return. A QDialog is rejected, so its caller sees
        // a cancel and takes no values over; another kind of modal widget has no reject() and is
        // closed instead.
        if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
        else w->close();
    });
    // Runs the modal loop, and the timer's callback happens inside this call. When it returns, the
    // look is done and the dialog has been dismissed, so callers may let the objects the dialog
    // worked on go out of scope.
    show();
}

// A preset editor that its entry function runs modally, over sets of its own.
[[maybe_unused]] void LookAtPresetEditor(const std::function<void()>& show, const TLook& look)
{
    // The sets and the context are locals that the editor reaches through a global pointer. That
    // works because LookAtModal comes back only after the editor has closed, while both are still
    // in scope.
    TToolPresets sets;
    sets.LoadDefaults();
    SPresetEditorContext ctx;
    ctx.presets = &sets;
    // A palette that lives on past this test keeps its own context.
    const SPresetEditorContext* kept = PresetEditorContext();
    // Has to come before the editor is opened: the entry functions for the brush, nib, tone and
    // gradient editors are called without arguments, so this context is the way these sets are
    // given to them.
    SetPresetEditorContext(&ctx);
    LookAtModal(show, look);
    // Put back before ctx and sets are destroyed at the end of this function. Left out, the global
    // pointer would go on naming a dead local, and a later editor or palette that read it would
    // follow it.
    SetPresetEditorContext(kept);
}

// A preset popup shown as its opener shows it, at the size it opens with when none is stored.
[[maybe_unused]] void LookAtPresetPopup(TPresetPopupForm* popup, const TLook& look)
{
    // The popup comes straight from a Create function in the caller's argument. A null ends this
    // helper before the profile is touched, and the test then reports the form as never looked at.
    ASSERT_NE(popup, nullptr);
    // A copy of the whole profile, not a reference. The lines below overwrite fields that the real
    // program remembers, and the application-wide object is shared with whatever test runs next.
    const CAppProfile kept = AppProfile();
    CAppProfile& p = AppProfile();
    // All four kinds of popup are reset at once, so this one helper serves each of them without
    // knowing which it was given. A size left by an earlier popup would otherwise decide the
    // rectangle being measured.
    p.PopBrushListSize = p.PopPenNibListSize = p.PopGradListSize = p.PopToneListSize = TSizeShort{};
    p.PopGradPrevType = p.PopTonePrevType = -1;
    // Unlike the modal dialogs this call returns with the popup still showing, so the look can
    // follow directly and no timer is needed.
    popup->ShowPopUp(100, 100, nullptr);
    look(popup);
    popup->ClosePopUp();
    // The helper owns the popup it is given. Deleting it here, while the caller's opener and
    // preset sets are still alive, keeps the popup from outliving the widgets and managers it was
    // created over.
    delete popup;
    // Restored last, after the popup has closed and been destroyed, so that anything it writes to
    // the profile on its way out is undone as well.
    AppProfile() = kept;
}

// The print placement dialog on the test printer, its picture and printer panels opened as asked.
[[maybe_unused]] void LookAtPrintDialog(bool picture, bool printer, const TLook& look)
{
    // Installed before the dialog is opened so that the dialog finds this printer and not one of
    // the machine, whose paper and margins would differ from place to place. Its output path lies
    // in the temporary directory.
    UseTestPrinter((QDir::tempPath() + QStringLiteral("/layout-print.pdf")).toStdString());
    TPrintValue v;
    LookAtModal(
        [&] {
            // The callback that supplies the picture only clears the image it is handed. The
            // places are what is measured, so the content does not matter, and the call needs no
            // document.
            ShowPrintPreviewDialog(v, {1000, 500}, 300, [](TMTC& img, const sRect&, sSize, int32_t) { img.fillAll(0); },
                                   nullptr);
        },
        [&](QWidget* dlg) {
            // Both boxes are set explicitly, so the result does not hang on which panels the
            // dialog opens with. The four rows fit together: from 324 with both closed, the
            // picture's panel adds 34 (358) and the printer's adds 90 (414), and both add 124
            // (448).
            dlg->findChild<QCheckBox*>(QStringLiteral("ChkImage"))->setChecked(picture);
            dlg->findChild<QCheckBox*>(QStringLiteral("ChkPrinter"))->setChecked(printer);
            // Lets the pending layout and resize events run before measuring. Without it the look
            // could still see the height the dialog had before its panels were switched.
            QCoreApplication::processEvents();
            // Called from inside LookAtModal's timer callback, so the dialog is still up; it is
            // cancelled as soon as this lambda returns, and nothing is printed from here.
            look(dlg);
        });
}

// Maps each form name of the tables to the code that builds that form. An opener has to call the
// look once, while the form exists, and before it returns, because the tests pass lambdas that
// refer to their own locals. Each call builds a fresh form, so the two tests can use the same
// entry independently. Some entries, such as the loupe pane and the colour window, are used by the
// size table alone.
const std::map<std::string, TOpener>& Openers()
{
    // Built on the first call and kept, so the iterators and the end() that the tests take from
    // separate calls belong to one and the same map. Keys have to be unique: of two entries with
    // one name only one would be kept.
    static const std::map<std::string, TOpener> openers = {
        // ---- Application shell dialogs
        {"ShortCutSetupForm",
         [](const TLook& look) {
             // The dialog works on this local table and not on one belonging to a main window. It
             // stays valid throughout, since LookAtModal returns only when the dialog has been
             // cancelled.
             CShortCutMngr main;
             main.initShortCutAll();
             main.setType();
             // The setup dialog runs its own modal loop, so it has to go through LookAtModal;
             // calling it directly would wait for a person to close it.
             LookAtModal([&] { ShowShortCutSetup(main, nullptr); }, look);
         }},
        {"MainFormClient",
         [](const TLook& look) {
             // A first start: not maximised, no size in the profile.
             GuiSession s;
             // The session has already built a main window with the profile as it was. These
             // values therefore take effect only through the second window built below, and have
             // to be in place before that.
             AppProfile().mainWinMax = false;
             AppProfile().mainWinSizeW = AppProfile().mainWinSizeH = -1;
             // Destroys the session's first window before the next is constructed. Assigning over
             // it directly would construct the new window while the old one still existed, as the
             // right-hand side is evaluated first.
             s.form.reset();
             s.form = std::make_unique<TMainForm>();
             s.form->show();
             // The menu bar gets its final geometry when the window is laid out for showing.
             // Measuring earlier could subtract a height the bar does not keep.
             ASSERT_TRUE(QTest::qWaitForWindowExposed(s.form.get()));
             // The client area is what the window holds under its menu bar.
             QWidget client;
             // QRect::bottom() is the last row inside the rectangle, so one is added to get the
             // first row below the bar. A bar at y 0 that is 22 high has bottom() 21, and the
             // client area starts at 22.
             const int menu = s.form->menuBar()->geometry().bottom() + 1;
             // This widget is never shown and has no children; it merely carries the computed size
             // to the look. The form can therefore have a row for its client size but none for a
             // named control, which findChild would not find here.
             client.resize(s.form->width(), s.form->height() - menu);
             look(&client);
         }},
        {"OpenFrame",
         [](const TLook& look) {
             // Shown without running it modally, so the look is called in line and the dialog goes
             // away with the scope.
             TPreviewFileDialog dlg(nullptr, ofAllImagesR);
             dlg.show();
             // Being fatal inside the lambda, this returns from the opener alone. The walk goes on
             // to the next form, and the untouched looked flag marks this one as failed too.
             ASSERT_NE(dlg.previewFrame(), nullptr);
             // The frame is handed over instead of the dialog, so PaintBox1 is searched for under
             // the frame only and a widget of the same name elsewhere in the dialog cannot be
             // picked up.
             look(dlg.previewFrame());
         }},
        {"FormAbout",
         [](const TLook& look) {
             // A popup: it closes at the first key.
             QTimer::singleShot(0, [look] {
                 // A popup window is not reported as the active modal widget, so LookAtModal would
                 // not find this box. The popup is asked for first, and the modal widget is the
                 // fallback should the box be shown that way.
                 QWidget* w = QApplication::activePopupWidget();
                 if (!w) w = QApplication::activeModalWidget();
                 ASSERT_NE(w, nullptr);
                 look(w);
                 // The key press is what closes the box, and ShowAboutBox below returns only after
                 // that. It has to follow the look, since the widget must not be used once the box
                 // has been dismissed.
                 QTest::keyClick(w, Qt::Key_Escape);
             });
             // Called after the timer is queued, for the same reason as in LookAtModal: the
             // callback needs this call's event loop to run in.
             ShowAboutBox(nullptr);
         }},
        // layer properties and print placement
        {"FormLayerOption",
         [](const TLook& look) {
             // The block has the same 64 x 48 as the size passed to the dialog, so picture and
             // stated size agree. The option value is left at its defaults, and this gives the
             // full form of 344 pixels in height.
             CBlockVMTC img(64, 48);
             TLayerOptionValue v;
             LookAtModal([&] { ShowLayerOptionDialog(v, &img, {64, 48}, nullptr); }, look);
         }},
        {"FormLayerOptionText",
         [](const TLook& look) {
             CBlockVMTC img(64, 48);
             TLayerOptionValue v;
             // The layer type is the one difference from the opener above. It leaves only the
             // general group in the dialog and so takes the height from 344 down to 122.
             v.LayerType = ltText;
             LookAtModal([&] { ShowLayerOptionDialog(v, &img, {64, 48}, nullptr); }, look);
         }},
        {"FormMaskOption",
         [](const TLook& look) {
             // A mask is held in a CBlockVCH where a layer's picture is a CBlockVMTC, and it has
             // its own value type and Show function. It needs its own opener although the dialog
             // is of the same family.
             CBlockVCH mask(64, 48);
             TMaskOptionValue v;
             LookAtModal([&] { ShowMaskOptionDialog(v, &mask, {64, 48}, nullptr); }, look);
         }},
        {"FormPrint.both", [](const TLook& look) { LookAtPrintDialog(true, true, look); }},
        {"FormPrint.picture", [](const TLook& look) { LookAtPrintDialog(true, false, look); }},
        {"FormPrint.printer", [](const TLook& look) { LookAtPrintDialog(false, true, look); }},
        {"FormPrint.none", [](const TLook& look) { LookAtPrintDialog(false, false, look); }},

        // ---- Tool palette panes, option frames and preset editors
        // preset editors and popups
        {"BrushEditor", [](const TLook& look) { LookAtPresetEditor([] { EditPenMethodItem(); }, look); }},
        {"NibEditor", [](const TLook& look) { LookAtPresetEditor([] { EditPenNibItem(); }, look); }},
        {"ToneEditor", [](const TLook& look) { LookAtPresetEditor([] { EditToneItem(); }, look); }},
        {"GradEditor", [](const TLook& look) { LookAtPresetEditor([] { EditGradientItem(); }, look); }},
        {"PresetPopup", [](const TLook& look) {
             // Declared before the popup is created and destroyed after LookAtPresetPopup has
             // deleted it. The popup is built over a pointer to the manager inside these sets, so
             // this order must be kept.
             TToolPresets sets;
             sets.LoadDefaults();
             QWidget opener;
             // The nib popup is given a plain widget as its opener, whereas the other three are
             // given list views of their own kind of preset. Two further arguments, null and 0
             // here, belong to this kind alone.
             LookAtPresetPopup(TPresetPopupForm::CreatePenNibPopup(&opener, &sets.PenNibMngr(), nullptr, 0), look);
         }},
        {"BrushPopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             // The opener is never shown. It is there because the creating function takes one, and
             // it stays in scope until the popup is gone.
             TPenMethodListView opener;
             LookAtPresetPopup(TPresetPopupForm::CreatePenMethodPopup(&opener, &sets.PenMtdMngr()), look);
         }},
        {"GradPopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             TGradientListView opener;
             // Here the frame's 4 pixels show in the numbers: the designed 223 x 217 becomes 231 x
             // 225, and the list moves from 0,0 to 4,4. Buttons inside AttributeRow need no
             // allowance, as their places count from the row, which has itself moved.
             LookAtPresetPopup(TPresetPopupForm::CreateGradientPopup(&opener, &sets.GradMngr()), look);
         }},
        {"TonePopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             TToneListView opener;
             // Opens at the same size as the gradient popup, 223 x 217 by design, with the frame
             // adding 8 each way. The fields for scale and offset sit in the place of the
             // gradient's shape buttons.
             LookAtPresetPopup(TPresetPopupForm::CreateTonePopup(&opener, &sets.ToneMngr()), look);
         }},
        {"FormValue", [](const TLook& look) {
             // The dialog class can be built and shown directly, without the function that would
             // run it modally. The look is therefore called in line, and leaving the scope closes
             // the dialog.
             TFormValue dlg;
             dlg.show();
             look(&dlg);
         }},
        {"SplitDialog", [](const TLook& look) {
             LookAtModal([] {
                 // Lives inside the show callback because the dialog takes the number by reference
                 // and needs it only while it runs. The cancel in LookAtModal ends the call, and
                 // the count is then dropped.
                 int32_t count = 2;
                 ExecuteSplitDialog(count, 16, nullptr);
             }, look);
         }},
        // panes and option frames
        {"option pane", [](const TLook& look) { LookAtPalettePane(look, [](TToolForm& p) { return p.OptionView(); }); }},
        {"navigator pane", [](const TLook& look) { LookAtPane<TNavigatorPane>(look); }},
        {"loupe pane", [](const TLook& look) { LookAtPane<TLoupePane>(look); }},
        {"information pane", [](const TLook& look) { LookAtPane<TInformationPane>(look); }},
        {"colour pane", [](const TLook& look) { LookAtPalettePane(look, [](TToolForm& p) { return p.ColorPane(); }); }},
        {"colour window",
         [](const TLook& look) {
             // The order of these declarations matters on the way out: locals are destroyed in
             // reverse, so the floating window goes first, then the palette that made the pane,
             // then the selection and the model the palette refers to.
             TToolFormModel model;
             TToolSelection selection(model);
             TToolForm palette(nullptr, model, selection, {});
             TDockFloatForm f(nullptr);
             // What is docked is the pane around the colour content, which is the content's parent
             // widget. The static_cast does no check, so it relies on the palette keeping that
             // content directly inside a TCustomDockView.
             f.DockView(-1, static_cast<TCustomDockView*>(palette.ColorPane()->parentWidget()));
             f.show();
             // Gives the window a chance to lay out the newly docked pane and to take over its
             // limits before they are read.
             QApplication::processEvents();
             // The client area is handed over, yet the limits test needs the window as well: it
             // gets it back through top->window() and works out the frame from the difference of
             // the two sizes.
             look(f.client());
         }},
        {"swatch pane", [](const TLook& look) { LookAtPane<TSwatchPane>(look); }},
        {"brush set pane", [](const TLook& look) { LookAtPane<TBrushPane>(look); }},
        {"nib set pane", [](const TLook& look) { LookAtPane<TPenNibPane>(look); }},
        {"layer pane", [](const TLook& look) { LookAtPane<TLayerPane>(look, SPaneHooks{}); }},
        {"mask pane", [](const TLook& look) { LookAtPane<TMaskPane>(look, SPaneHooks{}); }},
        {"ruler pane", [](const TLook& look) { LookAtPane<TRulerPane>(look, SPaneHooks{}); }},
        {"event pane", [](const TLook& look) { LookAtPane<TEventPane>(look); }},
        {"brush frame", [](const TLook& look) { LookAtBrushFrame(look); }},
        {"brush frame name row", [](const TLook& look) { LookAtFrame<TFrameOptBrushUtil>(look, {209, 541}); }},
        {"fill figure frame", [](const TLook& look) { LookAtFrame<TFrameOptFillFigure>(look, {210, 79}); }},
        {"seed fill frame", [](const TLook& look) { LookAtFrame<TFrameOptSeedFill>(look, {210, 93}); }},
        {"select frame", [](const TLook& look) { LookAtFrame<TFrameOptSelect>(look, {210, 79}, nullptr, true); }},
        {"layer move frame", [](const TLook& look) { LookAtFrame<TFrameOptSelect>(look, {210, 32}, nullptr, false); }},
        {"free transform frame",
         [](const TLook& look) {
             // The transform frame belongs to this option form and is not built on its own, so the
             // form has to stay alive until the look has returned. Only the frame is given its
             // design size of 210 x 340.
             TToolOptionForm form(nullptr);
             LookAtFrame(*form.transformFrame(), {210, 340}, look);
         }},
        {"gradation frame", [](const TLook& look) { LookAtFrame<TFrameOptGradation>(look, {209, 147}); }},
        {"grabber frame", [](const TLook& look) { LookAtFrame<TFrameOptGrabber>(look, {210, 44}); }},

        // ---- Ruler frames and dialogs, colour range, font window
        // ruler frames and dialogs
        {"FrameOptRuler.parallel",
         [](const TLook& look) { layout_rulers::LookAtRulerFrame(typeRulerParallel, look); }},
        {"FrameOptRuler.radiating",
         [](const TLook& look) { layout_rulers::LookAtRulerFrame(typeRulerRadiation, look); }},
        {"FrameOptRuler.perspective",
         [](const TLook& look) { layout_rulers::LookAtRulerFrame(typeRulerPersOne, look); }},
        {"FormRulerName", [](const TLook& look) { layout_rulers::LookAtRulerNameDialog(look); }},
        {"FormRulerOption.parallel",
         [](const TLook& look) { layout_rulers::LookAtRulerOptionDialog(typeRulerParallel, look); }},
        {"FormRulerOption.radiating",
         [](const TLook& look) { layout_rulers::LookAtRulerOptionDialog(typeRulerRadiation, look); }},
        {"FontWindow2",
         [](const TLook& look) {
             // The font window hangs from a document window, so it takes a whole session with an
             // open document to get one. Session, document and font window last until this lambda
             // ends.
             GuiSession s;
             TDrawWindow* w = s.newDocument(160, 120);
             ASSERT_NE(w, nullptr);
             // The mode has to be set before the click, since the tool in force decides what a
             // click on the canvas does; with the text tool it brings up the font window.
             s.form->toolSelection().setToolMode(tdFillText);
             QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
             // The window may be opened by events that the click only queued, so these are run
             // before the pointer and its visibility are checked.
             QApplication::processEvents();
             ASSERT_NE(w->fontWindow(), nullptr);
             // Existing is not enough: the window could have been created and kept hidden.
             // Measuring then would say nothing about what the click shows, so the opener stops
             // here instead.
             ASSERT_TRUE(w->fontWindow()->isVisible());
             look(w->fontWindow());
         }},

        // ---- Filter dialogs
        {"TFormBrightnessContrast4", OpenFilterDialogForm(fcBrightnessContrast)},
        {"TFormColorHalftone4", OpenFilterDialogForm(fcColorHalftone)},
        {"TFormDifuse4", OpenFilterDialogForm(fcDiffuse)},
        {"TFormEmboss4", OpenFilterDialogForm(fcEmboss)},
        {"TFormGamma4", OpenFilterDialogForm(fcColorBalance)},
        {"TFormHueSaturation4", OpenFilterDialogForm(fcHueSaturation)},
        {"TFormMosaic4", OpenFilterDialogForm(fcMosaic)},
        {"TFormMedian4", OpenFilterDialogForm(fcMedian)},
        {"TFormMotionBlur4", OpenFilterDialogForm(fcMotionBlur)},
        {"TFormNoise4", OpenFilterDialogForm(fcNoise)},
        {"TFormPolarCoordinates4", OpenFilterDialogForm(fcPolarCoordinates)},
        {"TFormPosterize4", OpenFilterDialogForm(fcPosterize)},
        {"TFormRotate4", OpenFilterDialogForm(fcRotate)},
        {"TFormSharpenCustom4", OpenFilterDialogForm(fcSharpenCustom)},
        {"TFormWave4", OpenFilterDialogForm(fcWave)},
        {"TFormGaussianBlur4", OpenFilterDialogForm(fcGaussianBlur)},
        {"TFormTwirl4", OpenFilterDialogForm(fcTwirl)},
        {"TFormLevels4", OpenFilterDialogForm(fcLevels)},
        {"TFormThreshold4", OpenFilterDialogForm(fcThreshold)},
        {"TFormGradientMap4", OpenFilterDialogForm(fcGradientMap)},
        {"TFormCustom4", OpenFilterDialogForm(fcCustom)},
        {"TFormRadialBlur4", OpenFilterDialogForm(fcRadialBlur)},
        {"TFormFloor4", OpenFilterDialogForm(fcFloor)},
        {"TFormPlasma4", OpenFilterDialogForm(fcPlasma)},
        {"TFormScale4", OpenFilterDialogForm(fcScale)},
        {"TFormTiles4", OpenFilterDialogForm(fcTiles)},
        {"TFormClouds4", OpenFilterDialogForm(fcCloudsRocks)},
        {"FormColorMask", OpenColorRangeForm},

        // ---- Controls and their dialogs
        {"DialogBaseForm",
         [](const TLook& look) {
             // The common base on its own, without any derived dialog's controls. Its rows pin the
             // two buttons at 216,8 and 216,40.
             TDialogBaseForm dlg;
             dlg.show();
             look(&dlg);
         }},
        {"DockFloatForm",
         [](const TLook& look) {
             // Opened without any pane docked in it, in contrast to the colour window. The row's
             // 196 x 91 is the client area that an empty window starts with, not counting the
             // frame and caption.
             TDockFloatForm f(nullptr);
             f.show();
             look(f.client());
         }},
        {"ColorPickerForm",
         [](const TLook& look) {
             // Built and shown without being run modally, so no timer is needed. The look is over
             // before the dialog goes out of scope.
             TColorPickerForm dlg;
             dlg.show();
             look(&dlg);
         }},

    };
    // Returned by reference to the static map, so what the tests find in it stays valid for the
    // rest of the program.
    return openers;
}

// Holds each of left, top, width and height to 2 pixels on its own. The right edge may thus be off
// by 4 when the left and the width both stray the same way. A shift of 3, as of the controls after
// the widened scale field (69 to 72), is already too much, which is why those rows carry an
// allowance.
bool Near(const QRect& a, const QRect& b)
{
    // The width and height are compared, not right() and bottom(), so a control that is merely
    // displaced fails on its position without also being counted as the wrong size.
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

// A left click as the window system delivers it, 3 pixels in from the box's right edge.
void ClickRightPart(QCheckBox* box)
{
    // The click goes to the top-level window, not to the box, because only the window has a native
    // handle to deliver it through.
    QWidget* win = box->window();
    // The window handle used below exists once the window has been created natively, and input is
    // delivered dependably only after it is exposed. A failure here leaves this helper alone; the
    // box then keeps its state and the caller's check fails too.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    // A box of 86 x 17 is hit at 83,8 of its own coordinates, which mapTo turns into the window's.
    // A stock QCheckBox answers only on its indicator and caption, so this point tells whether the
    // rest of the rectangle takes clicks as well.
    const QPoint at = box->mapTo(win, QPoint(box->width() - 3, box->height() / 2));
    // The overload for a QWindow sends the click through the toolkit's window-system path, which
    // works out for itself which widget lies under the point. Sending it to the box directly would
    // pass even if another widget covered it.
    QTest::mouseClick(win->windowHandle(), Qt::LeftButton, {}, at);
    // Runs whatever the click queued, so the caller reads the checked state after the box has
    // dealt with it.
    QApplication::processEvents();
}

// Gathers the rows of both place tables by form, opens each form once, and checks all its rows in
// that one look. Wrong places are reported without stopping, so one run lists every control that
// is off; only a missing opener ends the test early.
TEST(LayoutTable, EveryControlSitsAtItsPlace)
{
    // Comes first because Qt needs its application object before any widget can be constructed,
    // and the openers construct widgets.
    TestApp();
    // Holds pointers into kPlaces and kFormPlaces, which are constant and so never move their
    // elements. Being a map, it opens the forms in the order of their names and not in the order
    // of the table.
    std::map<std::string, std::vector<const SPlaceRow*>> byForm;
    for (const SPlaceRow& row : kPlaces) byForm[row.form].push_back(&row);
    // Adds to the same entries: TFormLevels4 is opened once and checked for its own rows and then
    // for GroupBoxC. Which table a row came from is worked out later from its address.
    for (const SPlaceRow& row : kFormPlaces) byForm[row.form].push_back(&row);
    for (const auto& [form, rows] : byForm) {
        auto it = Openers().find(form);
        // Fatal because the iterator is used right below. The message names the form, which is
        // usually enough to find a misspelt key in either table.
        ASSERT_NE(it, Openers().end()) << "no opener for " << form;
        // Guards against a pass that checked nothing. An opener that gives up early, or whose
        // modal dialog never appears, returns without calling the look and leaves this false.
        bool looked = false;
        // The names rows and form are structured bindings, and capturing them with initialisers
        // also works on compilers that do not accept bindings in a plain [&]. Everything is held
        // by reference, so the opener has to call this before it returns.
        it->second([&, &rows = rows, &form = form](QWidget* top) {
            looked = true;
            for (const SPlaceRow* row : rows) {
                // With an allowance the row demands the rectangle the program really builds. The
                // designed one stays in the table as a record and is not accepted as an
                // alternative.
                const QRect want = row->allowance ? row->allowed : row->rect;
                if (!*row->control) {
                    // Both rectangles are put at 0,0 so that Near compares sizes only. Where the
                    // form stands on the screen, and the x and y written in the row, play no part.
                    EXPECT_TRUE(Near(QRect({0, 0}, top->size()), QRect({0, 0}, want.size())))
                        << form << " client " << top->width() << "x" << top->height() << ", want "
                        << want.width() << "x" << want.height();
                    // There is no control to look up for such a row, so it goes on to the next one
                    // of the same form.
                    continue;
                }
                // Searches all descendants by object name and may find controls that are hidden at
                // the moment. Their rectangle is still checked, while the click test further down
                // leaves them out.
                auto* w = top->findChild<QWidget*>(QString::fromUtf8(row->control));
                EXPECT_NE(w, nullptr) << form << "." << row->control;
                // The missing control has been reported just above; going on with the next row
                // lets the rest of the form still be checked in this run.
                if (!w) continue;
                // Tells the table by the row's address: a pointer into the storage of kFormPlaces
                // means that the rectangle counts from the form. This works only because byForm
                // holds pointers to the original rows; copies would all be taken for rows of
                // kPlaces.
                const bool inForm = row >= kFormPlaces.data() && row < kFormPlaces.data() + kFormPlaces.size();
                // mapTo needs an ancestor as its target, which top is for anything findChild
                // returned. For GroupBoxC this adds up the offsets of the boxes around it, so that
                // 15,12 can be compared; geometry() alone would give its place inside the nearest
                // box.
                const QRect g = inForm ? QRect(w->mapTo(top, QPoint(0, 0)), w->size()) : w->geometry();
                EXPECT_TRUE(Near(g, want))
                    << form << "." << row->control << " at " << g.x() << "," << g.y() << " " << g.width()
                    << "x" << g.height() << ", want " << want.x() << "," << want.y() << " " << want.width()
                    << "x" << want.height();
                // The box toggles from the right part of its rectangle, and back.
                auto* box = qobject_cast<QCheckBox*>(w);
                // Widgets that are not check boxes end here, and so do boxes that are hidden or
                // disabled, since a click cannot toggle those. Their rectangle has been checked
                // all the same.
                if (!box || !box->isVisible() || !box->isEnabled()) continue;
                // The starting state is remembered instead of assumed, because some boxes open
                // checked and others not.
                const bool was = box->isChecked();
                ClickRightPart(box);
                EXPECT_NE(box->isChecked(), was) << form << "." << row->control << " missed a click on its right part";
                // The second click puts the box back, so that later rows see the form as it
                // opened. A box that shows or hides other controls would otherwise change the
                // layout they are measured in.
                ClickRightPart(box);
                EXPECT_EQ(box->isChecked(), was) << form << "." << row->control;
            }
        });
        // Not fatal, so that one form that could not be opened does not keep the others from being
        // checked.
        EXPECT_TRUE(looked) << form;
    }
}

// The pane a look was handed: the pane itself, or the pane around the content the palette made.
const QWidget* PaneOf(const QWidget* w)
{
    // Panes that LookAtPane builds itself are handed over directly and need no search.
    if (dynamic_cast<const TCustomDockView*>(w)) return w;
    // For the content of a palette pane the limits sit on the TCustomDockView around it, one step
    // up. A widget without a parent is covered too: dynamic_cast of a null pointer gives null, and
    // the widget itself is returned.
    return dynamic_cast<const TCustomDockView*>(w->parentWidget()) ? w->parentWidget() : w;
}

// Opens each pane of kSizes through the same openers and reads the limits set on the widget
// instead of trying to resize it. A pane in a floating window is measured through the window, any
// other through itself or the pane around it.
TEST(LayoutTable, PanesAndWindowsKeepTheirLimits)
{
    // Each test can be run alone, so this one makes sure of the application object itself and does
    // not rely on the test before it.
    TestApp();
    // What is not limited reads as 0.
    auto limit = [](int v) { return v >= QWIDGETSIZE_MAX / 2 ? 0 : v; };
    for (const SSizeRow& row : kSizes) {
        auto it = Openers().find(row.form);
        ASSERT_NE(it, Openers().end()) << "no opener for " << row.form;
        // As in the test of the places, this shows whether the opener reached the look at all;
        // otherwise a form that failed to open would pass without a comparison.
        bool looked = false;
        it->second([&](QWidget* top) {
            looked = true;
            QSize min, max;
            // The cast succeeds only for a pane docked in a floating window. A pane shown on its
            // own, or inside a palette, has some other top-level widget and takes the other
            // branch.
            if (auto* f = dynamic_cast<const TDockFloatForm*>(top->window())) {
                // A window's limits are its client area's and the frame and caption around it.
                const QSize frame = f->size() - top->size();
                // Takes the frame and caption off, since the row speaks of the client area. If
                // they came to 8 x 26, a window minimum of 218 x 141 would give the 210 x 115 of
                // the colour window's row.
                min = f->minimumSize() - frame;
                // Here limit() only decides whether there is a limit. The frame is subtracted from
                // a real one, while an unlimited side becomes 0; subtracting first would leave a
                // huge number less a few pixels, which matches no row.
                max = {limit(f->maximumWidth()) ? f->maximumWidth() - frame.width() : 0,
                       limit(f->maximumHeight()) ? f->maximumHeight() - frame.height() : 0};
            } else {
                // The limits have to be read from the pane, because the content inside it may have
                // none of its own or different ones.
                const QWidget* pane = PaneOf(top);
                min = pane->minimumSize();
                // Qt reports a side without limit as QWIDGETSIZE_MAX, which limit() turns into the
                // table's 0. Its threshold is half that value, so a maximum that is merely a
                // little below the top still counts as unlimited.
                max = {limit(pane->maximumWidth()), limit(pane->maximumHeight())};
            }
            // Exact on purpose of the row: a limit is a number the pane sets, not a place that
            // fonts or layouts may push by a pixel or two.
            EXPECT_TRUE(min == row.min) << row.form << " smallest " << min.width() << "x" << min.height() << ", want "
                                        << row.min.width() << "x" << row.min.height();
            // For a side without limit both numbers are 0, so a pane that gains a limit the table
            // does not mention fails here just as one that loses its limit does.
            EXPECT_TRUE(max == row.max) << row.form << " largest " << max.width() << "x" << max.height() << ", want "
                                        << row.max.width() << "x" << row.max.height();
        });
        // Reported without stopping, so the remaining panes are still compared after one that did
        // not open.
        EXPECT_TRUE(looked) << row.form;
    }
}

}  // namespace
