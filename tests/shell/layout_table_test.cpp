// Every form, pane, frame and dialog whose design gives places and sizes, walked from one table:
// each named control's rectangle in its parent's coordinates, and each form's client size, as the
// program builds them, within 2 pixels. A row that carries an allowance keeps a larger size where
// the toolkit's font would clip a caption at the designed one, and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "palette/tool_presets.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/preset_editor_base.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_popup.h"
#include "palette/ui/split_dialog.h"
#include "palette/ui/tone_editor.h"
#include "palette/ui/value_dialog.h"
#include "tests/qt_app.h"
#include "tests/shell/layout_ruler_forms.h"

namespace {

// One row: a form, the object name of one of its controls (empty for the form's own client
// size, which then reads only the rectangle's size) and the rectangle by design.
struct SPlaceRow {
    const char* form;
    const char* control;
    QRect rect;
    // Why the program departs from the rectangle, with the rectangle it builds instead.
    const char* allowance = nullptr;
    QRect allowed = {};
};

// The preset popups draw their sizing frame inside the window: the client area lies 4 pixels in.
[[maybe_unused]] constexpr const char* kPopupFrame = "the sizing frame lies inside the window, 4 px on each side";

// Keep each area's rows together under its heading.
const std::vector<SPlaceRow> kPlaces = {
    // ---- Application shell dialogs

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
    // The free transform's frame.
    {"FrameOptFreeTransform", "", {0, 0, 210, 340}},
    {"FrameOptFreeTransform", "edtX", {34, 21, 42, 16}},
    {"FrameOptFreeTransform", "edtY", {129, 21, 42, 16}},
    {"FrameOptFreeTransform", "edtWidth", {34, 22, 42, 16},
     "the field grows to show its range's widest value, 1600.0, in the toolkit's font", {34, 22, 45, 16}},
    {"FrameOptFreeTransform", "edtHeight", {129, 22, 42, 16}, "after the wider width field, moved right by as much",
     {132, 22, 42, 16}},
    {"FrameOptFreeTransform", "tbrRot", {51, 14, 32, 32}},
    {"FrameOptFreeTransform", "edtRot", {94, 23, 42, 16}},
    {"FrameOptFreeTransform", "tbrPers", {3, 216, 204, 24}},
    {"FrameOptFreeTransform", "ButtonFlipLR", {7, 246, 196, 24}},
    {"FrameOptFreeTransform", "ButtonFlipTB", {7, 276, 196, 24}},
    {"FrameOptFreeTransform", "btnOk", {7, 319, 90, 20}},
    {"FrameOptFreeTransform", "btnCancel", {114, 319, 90, 20}},

    // ---- Filter dialogs

    // ---- Controls and their dialogs

};

// Opens one form, hands its top-level widget to `look` while it shows, then closes it.
using TLook = std::function<void(QWidget*)>;
using TOpener = std::function<void(const TLook&)>;

// For a modal dialog that its own Show function runs: looks at the modal widget once it shows,
// then cancels it.
[[maybe_unused]] void LookAtModal(const std::function<void()>& show, const TLook& look)
{
    QTimer::singleShot(0, [look] {
        QWidget* w = QApplication::activeModalWidget();
        EXPECT_NE(w, nullptr);
        if (!w) return;
        look(w);
        if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
        else w->close();
    });
    show();
}

// A preset editor that its entry function runs modally, over sets of its own.
[[maybe_unused]] void LookAtPresetEditor(const std::function<void()>& show, const TLook& look)
{
    TToolPresets sets;
    sets.LoadDefaults();
    SPresetEditorContext ctx;
    ctx.presets = &sets;
    // A palette that lives on past this test keeps its own context.
    const SPresetEditorContext* kept = PresetEditorContext();
    SetPresetEditorContext(&ctx);
    LookAtModal(show, look);
    SetPresetEditorContext(kept);
}

// A preset popup shown as its opener shows it, at the size it opens with when none is stored.
[[maybe_unused]] void LookAtPresetPopup(TPresetPopupForm* popup, const TLook& look)
{
    ASSERT_NE(popup, nullptr);
    const CAppProfile kept = AppProfile();
    CAppProfile& p = AppProfile();
    p.PopBrushListSize = p.PopPenNibListSize = p.PopGradListSize = p.PopToneListSize = TSizeShort{};
    p.PopGradPrevType = p.PopTonePrevType = -1;
    popup->ShowPopUp(100, 100, nullptr);
    look(popup);
    popup->ClosePopUp();
    delete popup;
    AppProfile() = kept;
}

const std::map<std::string, TOpener>& Openers()
{
    static const std::map<std::string, TOpener> openers = {
        // ---- Application shell dialogs

        // ---- Tool palette panes, option frames and preset editors
        // preset editors and popups
        {"BrushEditor", [](const TLook& look) { LookAtPresetEditor([] { EditPenMethodItem(); }, look); }},
        {"NibEditor", [](const TLook& look) { LookAtPresetEditor([] { EditPenNibItem(); }, look); }},
        {"ToneEditor", [](const TLook& look) { LookAtPresetEditor([] { EditToneItem(); }, look); }},
        {"GradEditor", [](const TLook& look) { LookAtPresetEditor([] { EditGradientItem(); }, look); }},
        {"PresetPopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             QWidget opener;
             LookAtPresetPopup(TPresetPopupForm::CreatePenNibPopup(&opener, &sets.PenNibMngr(), nullptr, 0), look);
         }},
        {"BrushPopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             TPenMethodListView opener;
             LookAtPresetPopup(TPresetPopupForm::CreatePenMethodPopup(&opener, &sets.PenMtdMngr()), look);
         }},
        {"GradPopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             TGradientListView opener;
             LookAtPresetPopup(TPresetPopupForm::CreateGradientPopup(&opener, &sets.GradMngr()), look);
         }},
        {"TonePopup", [](const TLook& look) {
             TToolPresets sets;
             sets.LoadDefaults();
             TToneListView opener;
             LookAtPresetPopup(TPresetPopupForm::CreateTonePopup(&opener, &sets.ToneMngr()), look);
         }},
        {"FormValue", [](const TLook& look) {
             TFormValue dlg;
             dlg.show();
             look(&dlg);
         }},
        {"SplitDialog", [](const TLook& look) {
             LookAtModal([] {
                 int32_t count = 2;
                 ExecuteSplitDialog(count, 16, nullptr);
             }, look);
         }},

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
        {"FrameOptFreeTransform", [](const TLook& look) { layout_rulers::LookAtTransformFrame(look); }},

        // ---- Filter dialogs

        // ---- Controls and their dialogs

    };
    return openers;
}

bool Near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

TEST(LayoutTable, EveryControlSitsAtItsPlace)
{
    TestApp();
    std::map<std::string, std::vector<const SPlaceRow*>> byForm;
    for (const SPlaceRow& row : kPlaces) byForm[row.form].push_back(&row);
    for (const auto& [form, rows] : byForm) {
        auto it = Openers().find(form);
        ASSERT_NE(it, Openers().end()) << "no opener for " << form;
        bool looked = false;
        it->second([&, &rows = rows, &form = form](QWidget* top) {
            looked = true;
            for (const SPlaceRow* row : rows) {
                const QRect want = row->allowance ? row->allowed : row->rect;
                if (!*row->control) {
                    EXPECT_TRUE(Near(QRect({0, 0}, top->size()), QRect({0, 0}, want.size())))
                        << form << " client " << top->width() << "x" << top->height() << ", want "
                        << want.width() << "x" << want.height();
                    continue;
                }
                auto* w = top->findChild<QWidget*>(QString::fromUtf8(row->control));
                EXPECT_NE(w, nullptr) << form << "." << row->control;
                if (!w) continue;
                const QRect g = w->geometry();
                EXPECT_TRUE(Near(g, want))
                    << form << "." << row->control << " at " << g.x() << "," << g.y() << " " << g.width()
                    << "x" << g.height() << ", want " << want.x() << "," << want.y() << " " << want.width()
                    << "x" << want.height();
            }
        });
        EXPECT_TRUE(looked) << form;
    }
}

}  // namespace
