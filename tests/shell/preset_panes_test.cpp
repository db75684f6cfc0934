// The palette's brush, nib and swatch panes in the real main window on the offscreen platform: a
// brush picked from the brush pane becomes the brush that paints (its tool is chosen), a nib goes
// into it, a swatch becomes the drawing colour, and the strokes replay as they were painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/paint_mode_tables.h"
#include "brush/pen_method.h"
#include "brush/palette_file.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tool_model.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "controls/ui/drop_button.h"
#include "palette/tool_form_model.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/pane_host.h"
#include "palette/brush_options.h"
#include "palette/ui/old_option_controls.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

// A click in the middle of a row of a list as the user makes it.
void ClickRow(TkVListView* list, int32_t row, Qt::KeyboardModifiers mods = {})
{
    list->UpdateDisplayFirst(row, true);
    const TRect r = list->GetItemRect(row);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - list->scrollPosition());
    QTest::mouseClick(list, Qt::LeftButton, mods, at);
}

int CountColour(TDrawWindow* w, uint32_t rgb)
{
    int n = 0;
    for (uint32_t c : MergedRGB(w)) n += c == rgb;
    return n;
}

// The set index of the first brush of a mode after the first one of that mode, else the first.
int BrushOfMode(const CPenMethodMngr& set, uint8_t mode, bool second)
{
    int first = -1;
    for (int i = 0; i < set.Count(); ++i) {
        uint8_t m;
        if (!PenMethodObjToPaintMode(*set.getObj(i), m) || m != mode) continue;
        if (first < 0) {
            first = i;
            if (!second) return i;
        } else {
            return i;
        }
    }
    return first;
}

TEST(PresetPanes, BrushesPickedFromThePanePaintAndReplay)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPresetWindows* panes = p->PresetWindows();
    ASSERT_NE(panes, nullptr);
    TPenMethodListView* list = panes->BrushPane()->List();
    panes->BrushWindow()->show();
    list->resize(200, 300);
    CPenMethodMngr& set = p->Presets().PenMtdMngr();
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);

    // Three brushes of three modes, each picked by a click in the list after switching it to the
    // mode (the list shows the brushes of the tool's mode).
    struct Pick {
        uint8_t mode;
        uint32_t colour;
        int y;
    };
    const Pick picks[] = {{pmPencil5, 0xC00000u, 60}, {pmWaterColor5, 0x00A000u, 130}, {pmPencil4, 0x0000C0u, 200}};
    for (const Pick& pk : picks) {
        SCOPED_TRACE(int(pk.mode));
        const int index = BrushOfMode(set, pk.mode, true);
        ASSERT_GE(index, 0);
        list->setPaintMode(pk.mode);
        const int32_t row = list->IndexToRow(index);
        ASSERT_GE(row, 0);
        ClickRow(list, row);
        EXPECT_EQ(set.getCurIndex(), index);
        uint8_t toolMode;
        ASSERT_TRUE(ToolDetailToPaintMode(toolMode, p->ToolMode()));
        EXPECT_EQ(toolMode, pk.mode);
        // The brush that paints is the one picked.
        bool ok = false;
        const TPaintParam chosen(set.getObj(index), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(p->Model().aliasParam().Mode(), pk.mode);
        EXPECT_EQ(p->Model().aliasParam().FRadius, chosen.FRadius);
        EXPECT_EQ(p->Model().aliasParam().FDensity, chosen.FDensity);
        p->setForegroundColor(pk.colour);
        p->Model().SetPenRadius(5.0f);
        GuiSession::drag(w, {QPoint(40, pk.y), QPoint(120, pk.y + 4), QPoint(200, pk.y + 8), QPoint(300, pk.y + 10)});
        ASSERT_TRUE(GuiSession::settle(w));
    }
    EXPECT_GT(CountColour(w, 0xC00000u), 40);
    EXPECT_GT(CountColour(w, 0x0000C0u), 40);
    EXPECT_TRUE(ReplaysAsLive(s, w, "brush_pane"));
}

TEST(PresetPanes, ToolChangeShowsItsBrushesWithoutTouchingTheEditedOne)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPenMethodListView* list = p->PresetWindows()->BrushPane()->List();
    p->SetToolMode(tdEraser5);
    EXPECT_EQ(list->PaintMode(), pmEraser5);
    for (int32_t r = 0; r < list->GetItemCount(); ++r) {
        uint8_t m;
        ASSERT_TRUE(PenMethodObjToPaintMode(*list->GetPenMtdObjRef(r), m));
        EXPECT_EQ(m, pmEraser5);
    }
    p->Model().SetPenRadius(33.0f);
    p->SetToolMode(tdPencil5);
    p->SetToolMode(tdEraser5);
    EXPECT_EQ(p->Model().aliasParam().FRadius, 33.0f);
}

TEST(PresetPanes, NibAndSwatchPicks)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPresetWindows* panes = p->PresetWindows();
    TPenNibListView* nibs = panes->NibPane()->List();
    ShowDockView(panes->NibPane());
    nibs->resize(200, 300);
    CPenShapeMngr& nibSet = p->Presets().PenNibMngr();
    ASSERT_GE(nibSet.Count(), 2);
    const int32_t row = nibSet.Count() - 1;
    ClickRow(nibs, row);
    EXPECT_EQ(nibSet.getCurIndex(), row);
    EXPECT_NEAR(p->Model().aliasParam().FRadius, nibSet.getObj(row)->RealRadius(), 0.01f);

    TSwatchListView* sw = panes->SwatchPane()->List();
    // Behind the colour pane in the default layout: the Window menu's way brings it forward.
    ShowDockView(panes->SwatchPane());
    sw->resize(200, 150);
    ASSERT_GT(sw->GetItemCount(), 5);
    ClickRow(sw, 5);
    const TColor32 c = sw->GetItemColor(5);
    EXPECT_EQ(p->ForegroundColor() & 0xFFFFFFu, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}

// The nib pane shows its selection as the brush's nib, and offers to delete it, only from a pick
// in the pane until the nib is shaped by hand (old fields, the brush frame's sliders) or the tool
// changes.
TEST(PresetPanes, NibPickShowsUntilTheNibIsShapedByHand)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPenNibPane* pane = p->PresetWindows()->NibPane();
    TPenNibListView* nibs = pane->List();
    ShowDockView(pane);
    nibs->resize(200, 300);
    TOptionView* view = p->OptionView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(nibs->UseSelectPreview());
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    auto pick = [&] {
        ClickRow(nibs, 1);
        ASSERT_TRUE(nibs->UseSelectPreview());
        ASSERT_TRUE(pane->DeleteButton()->isEnabled());
    };
    auto forgotten = [&](const char* how) {
        EXPECT_FALSE(nibs->UseSelectPreview()) << how;
        EXPECT_FALSE(pane->DeleteButton()->isEnabled()) << how;
    };
    p->SetToolMode(tdPencil5);
    TPaintParam& a = p->Model().aliasParam();

    pick();
    TFrameOptBrushUtil& frame = *view->brushFrame();
    frame.row(eBrushControl::maxRadius).num.setValue(a.FRadius + 7.0f);
    forgotten("brush frame radius");

    // A value that is not the nib's keeps the pick.
    pick();
    frame.row(eBrushControl::density).num.setValue(40.0f);
    EXPECT_TRUE(nibs->UseSelectPreview());

    view->setUseOldOptionView(true);
    ASSERT_TRUE(view->oldLayoutShown());
    pick();
    view->oldControls()->NumNibMinRad.setValue(a.FMinRadius * 100.0f + 10.0f);
    forgotten("old minimum radius");
    view->setUseOldOptionView(false);

    pick();
    p->SetToolMode(tdEraser5);
    forgotten("tool change");
}

TEST(PresetPanes, DeleteAsksAndKeepsOneBrushOfEachMode)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TBrushPane* pane = p->PresetWindows()->BrushPane();
    CPenMethodMngr& set = p->Presets().PenMtdMngr();
    pane->List()->setPaintMode(pmAirBrush5);
    // Three airbrushes at least.
    set.appendMethodDup(pane->List()->GetPenMtdObjRef(0));
    set.appendMethodDup(pane->List()->GetPenMtdObjRef(0));
    const int before = set.Count(), ofMode = pane->List()->GetItemCount();
    s.answers = {mrNo};
    pane->BtnDelClick(false);
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0], "選択されたブラシを削除してよろしいですか？");
    EXPECT_EQ(set.Count(), before);
    // Alt deletes without asking, down to the last brush of the mode, which stays.
    for (int i = 0; i < ofMode + 2; ++i) pane->BtnDelClick(true);
    EXPECT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(pane->List()->GetItemCount(), 1);
    EXPECT_EQ(set.Count(), before - ofMode + 1);
    EXPECT_TRUE(set.check());
    EXPECT_TRUE(set.Modified());
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    // A new brush is a copy of the selected one, appended, selected and opened in the brush
    // editor, which is closed at once.
    QTimer::singleShot(0, [] {
        if (auto* ed = dynamic_cast<TFormBrushEditor*>(QApplication::activeModalWidget())) ed->ButtonCancel()->click();
    });
    pane->BtnNewClick();
    EXPECT_EQ(pane->List()->GetItemCount(), 2);
    EXPECT_EQ(pane->List()->SelectIndex(), 1);
}

QAction* MenuItem(TCustomDockView* pane, const char* caption)
{
    QMenu* m = pane->PopupMenu();
    if (m == nullptr) return nullptr;
    emit m->aboutToShow();
    for (QAction* a : m->actions())
        if (a->text() == QString::fromUtf8(caption)) return a;
    return nullptr;
}

// The set commands of the panes' menus: save, append (the set doubles), revert (back to the file)
// and replace, with the file dialog answered by the test.
TEST(PresetPanes, MenusSaveAppendRevertAndReplaceTheSets)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPresetWindows* panes = p->PresetWindows();
    CPenMethodMngr& set = p->Presets().PenMtdMngr();
    std::string next;
    int asked = 0;
    p->presetFileDialog = [&](std::string& out, ePresetSet, bool, const std::string&, const std::string&) {
        ++asked;
        out = next;
        return !next.empty();
    };
    const int n = set.Count();
    next = s.dir + "/brushes.pmt";
    QAction* save = MenuItem(panes->BrushPane(), "ブラシ集を保存(&S)...");
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(set.LastPath(), next);
    MenuItem(panes->BrushPane(), "ブラシ集を追加(&A)...")->trigger();
    EXPECT_EQ(set.Count(), 2 * n);
    EXPECT_TRUE(set.Modified());
    QAction* revert = MenuItem(panes->BrushPane(), "ブラシ集を復帰(&V)...");
    ASSERT_TRUE(revert->isEnabled());
    revert->trigger();
    EXPECT_EQ(set.Count(), n);
    EXPECT_FALSE(set.Modified());
    EXPECT_EQ(asked, 2);
    // The list still shows brushes of the tool's mode, one of them selected.
    EXPECT_GE(panes->BrushPane()->List()->SelectIndex(), 0);

    // Swatches: a palette written elsewhere replaces the set; the drawing colour stays.
    const uint32_t fg = p->ForegroundColor();
    next = s.dir + "/four.aco";
    ASSERT_TRUE(WriteAcoSwatches(next, {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x123456u}));
    MenuItem(panes->SwatchPane(), "色見本の置き換え(&O)...")->trigger();
    EXPECT_EQ(p->Presets().SwtMngr().ItemCount(), 4);
    EXPECT_EQ(panes->SwatchPane()->List()->SelectIndex(), 0);
    EXPECT_EQ(p->ForegroundColor(), fg);
    // A cancelled dialog changes nothing.
    next.clear();
    MenuItem(panes->NibPane(), "ペン先集の置き換え(&O)...")->trigger();
    EXPECT_FALSE(p->Presets().PenNibMngr().Modified());
}

// A renamed brush, the exit question answered with the save dialog, and the next start loads the
// saved set (the preference to start with the files last used).
TEST(PresetPanes, EditedBrushSetSavedAtExitIsThereAtTheNextStart)
{
    CAppProfile& prof = AppProfile();
    const CAppProfile kept = prof;
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    prof.PresetSaveAsQuit = 0;
    prof.UseLastFile = true;
    TPenMethodListView* list = p->PresetWindows()->BrushPane()->List();
    const int32_t row = list->SelectIndex();
    ASSERT_GE(row, 0);
    list->SetItemName(row, "my own pencil");
    ASSERT_TRUE(p->Presets().SetModified(psBrushes));
    s.answers = {mrCancel};
    EXPECT_FALSE(s.form->close());
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0], "\"ブラシ集\" は変更されています。\r保存しますか？");
    const std::string path = s.dir + "/mine.pmt";
    s.answers = {mrYes};
    p->presetFileDialog = [&](std::string& out, ePresetSet set, bool save, const std::string& proposed,
                              const std::string&) {
        EXPECT_EQ(set, psBrushes);
        EXPECT_TRUE(save);
        (void)proposed;
        out = path;
        return true;
    };
    EXPECT_TRUE(s.form->close());
    EXPECT_EQ(s.questions.size(), 2u);
    EXPECT_EQ(prof.brushFile, path);
    {
        TMainForm again;
        again.show();
        (void)QTest::qWaitForWindowExposed(&again);
        for (int i = 0; i < 100 && !again.toolForm(); ++i) QTest::qWait(5);
        ASSERT_NE(again.toolForm(), nullptr);
        const CPenMethodMngr& set = again.toolForm()->Presets().PenMtdMngr();
        EXPECT_EQ(set.LastPath(), path);
        bool found = false;
        for (int i = 0; i < set.Count(); ++i) found |= set.getObj(i)->Name() == "my own pencil";
        EXPECT_TRUE(found);
    }
    prof = kept;
}

}  // namespace

namespace {

// E and R (the previous and next brush) step the brush list of a brush tool, and the brush picked
// is the one that paints; nothing moves past either end.
TEST(PresetPanes, TheBrushKeysStepThroughTheToolsBrushes)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    TPenMethodListView* list = p->PresetWindows()->BrushPane()->List();
    CPenMethodMngr& set = p->Presets().PenMtdMngr();
    // Copies of the tool's brush give it a list of three.
    while (list->ItemCount() < 3) ASSERT_TRUE(list->DuplicateItem(list, list->ItemCount(), 0, true));
    const int32_t rows = list->ItemCount();
    list->SelectItem(0, true);
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    std::vector<int32_t> seen;
    for (int i = 0; i < rows; ++i) {
        QTest::keyClick(w->canvas(), Qt::Key_R);
        seen.push_back(list->GetSelectIndex());
        EXPECT_EQ(set.getCurIndex(), list->RowToIndex(list->GetSelectIndex()));
    }
    EXPECT_EQ(seen.back(), rows - 1);
    EXPECT_EQ(seen[size_t(rows - 2)], rows - 1);
    QTest::keyClick(w->canvas(), Qt::Key_E);
    EXPECT_EQ(list->GetSelectIndex(), rows - 2);
}

}  // namespace

// The brush and nib menus open the selected item in its editor, as a double click does.
TEST(PresetPanes, EditEntriesOpenTheSelectedItemsEditor)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TPresetWindows* panes = p->PresetWindows();
    // The nib menu edits a nib only once one was picked in the list.
    ASSERT_NE(MenuItem(panes->NibPane(), "ペン先を編集(&E)..."), nullptr);
    EXPECT_FALSE(MenuItem(panes->NibPane(), "ペン先を編集(&E)...")->isEnabled());
    ShowDockView(panes->NibPane());
    panes->NibPane()->List()->resize(200, 300);
    ClickRow(panes->NibPane()->List(), 1);
    for (auto [pane, caption] : {std::pair<TCustomDockView*, const char*>{panes->BrushPane(), "ブラシを編集(&E)..."},
                                 {panes->NibPane(), "ペン先を編集(&E)..."}}) {
        SCOPED_TRACE(caption);
        QAction* edit = MenuItem(pane, caption);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        bool shown = false;
        QTimer::singleShot(0, [&shown] {
            if (auto* ed = dynamic_cast<TFormBrushEditor*>(QApplication::activeModalWidget())) {
                shown = true;
                ed->ButtonCancel()->click();
            }
        });
        edit->trigger();
        EXPECT_TRUE(shown);
    }
}
