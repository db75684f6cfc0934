// The brush and nib panes as a person meets them over several starts, every press through the
// window system's entry: the brush the brush pane shows selected is the one that paints from the
// first stroke after a start, a nib picked in the nib pane stays in the brush while the automatic
// save is on, the panes' menus offer only what can be done, and a brush set loaded afresh is painted
// with as its list shows it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <map>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/ruler_pane.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

bool Contains(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// The profile as it was before the session, given back after it.
struct KeptProfile {
    const CAppProfile kept = AppProfile();
    ~KeptProfile() { AppProfile() = kept; }
};

struct PanesSession : KeptProfile, GuiSession {
    TSystemMouse mouse;

    PanesSession()
    {
        // A changed set is written over its file at the quit without a question.
        AppProfile().PresetSaveAsQuit = 1;
        AppProfile().FloatFormCount = 0;
    }
    TToolForm* tools() { return palette(); }
    TPresetWindows* sets() { return palette()->PresetWindows(); }
    TPenMethodListView* brushes() { return sets()->BrushPane()->List(); }
    TPenNibListView* nibs() { return sets()->NibPane()->List(); }
    TFrameOptBrushUtil& frame() { return *palette()->OptionView()->brushFrame(); }
    CPenMethodMngr& brushSet() { return palette()->Presets().PenMtdMngr(); }

    // The pane's tab forward in its window, and the window where the pointer finds it.
    void show(TCustomDockView* pane, QPoint at)
    {
        ASSERT_NE(WaitForPanes(*form), nullptr);
        ShowDockView(pane);
        pane->DockFloatForm()->move(at);
        QApplication::processEvents();
    }

    // A click on a row of a list as the list shows it now, off its name (a press there renames).
    void clickRow(TkVListView* l, int32_t row)
    {
        l->UpdateDisplayFirst(row, true);
        QApplication::processEvents();
        for (int32_t y = 0; y < l->height(); ++y)
            for (int32_t x = 0; x < l->width(); ++x)
                if (l->PointToIndex(x, y) == row && l->IsCheckArea(x, y) == lhItem && !Contains(l->GetNameRect(row), x, y)) {
                    mouse.click(l, {x, y});
                    return;
                }
        ADD_FAILURE() << "row " << row << " is not shown";
    }

    int32_t rowNamed(TPenMethodListView* l, const std::string& name)
    {
        for (int32_t r = 0; r < l->GetItemCount(); ++r)
            if (l->GetItemName(r) == name) return r;
        return -1;
    }

    // A press on the pane's menu button (▾): while the menu is open, each item's caption and
    // whether it is offered; then the item named pick is chosen there, or the menu is closed.
    std::map<std::string, bool> openMenu(TCustomDockView* pane, const char* pick = nullptr)
    {
        TDockViewManager* strip = pane->DockViewManager();
        if (strip == nullptr) {
            ADD_FAILURE() << "the pane has no strip";
            return {};
        }
        return readMenu([&] { mouse.click(strip, {strip->width() - 11, strip->height() / 2 + (strip->First() ? 0 : 2)}); },
                        pick);
    }

    // The menu that open brings up (a nested loop or a popup): its items as openMenu gives them.
    std::map<std::string, bool> readMenu(const std::function<void()>& open, const char* pick)
    {
        std::map<std::string, bool> items;
        bool done = false;
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&, poll, tries = 0]() mutable {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr && ++tries < 1000) return;
            poll->stop();
            poll->deleteLater();
            done = true;
            if (menu == nullptr) return;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                items[a->text().toStdString()] = a->isEnabled();
                if (pick != nullptr && a->text() == QString::fromUtf8(pick)) chosen = a;
            }
            if (chosen != nullptr && chosen->isEnabled())
                mouse.click(menu, menu->actionGeometry(chosen).center());
            else
                menu->close();
        });
        poll->start();
        open();
        for (int i = 0; i < 2000 && !done; ++i) QTest::qWait(5);
        QApplication::processEvents();
        if (items.empty()) ADD_FAILURE() << "no menu opened";
        return items;
    }

    // The brush FatPen: a copy of the pencil's first brush, 12 px, density 33 %, flattened by half
    // and turned 45°, appended to the set.
    void makeFatPen()
    {
        TPenMethodListView* l = brushes();
        ASSERT_EQ(l->PaintMode(), pmPencil5);
        CPenMethodMngr& set = brushSet();
        const int32_t index = set.appendMethodDup(l->GetPenMtdObjRef(0));
        ASSERT_GE(index, 0);
        bool ok = false;
        TPaintParam fat(set.getObj(index), ok);
        ASSERT_TRUE(ok);
        fat.FItemName = "FatPen";
        fat.FRadius = 12.0f;
        fat.FDensity = 0.33f;
        fat.FAspect = 0.5f;
        fat.FRotation = 45.0f;
        ASSERT_TRUE(fat.Write(set.getObj(index)));
        set.setModified(true);
    }

    // A stroke across the middle of a fresh document: the pixels it painted.
    std::vector<uint32_t> stroke()
    {
        TDrawWindow* w = newDocument(240, 160);
        if (w == nullptr) return {};
        const QPoint mid = w->canvas()->rect().center();
        mouse.drag(w, mid - QPoint(60, 0), mid + QPoint(60, 0));
        EXPECT_TRUE(GuiSession::settle(w));
        std::vector<uint32_t> px = MergedRGB(w);
        w->setModified(false);
        w->close();
        QApplication::processEvents();
        return px;
    }
};

// What a stroke painted: how many pixels, how many of them solid black, and how tall the band is.
struct SPainted {
    int painted = 0, black = 0, rows = 0;
};
SPainted Measure(const std::vector<uint32_t>& px, int32_t width)
{
    SPainted m;
    std::vector<bool> row(px.size() / size_t(width), false);
    for (size_t i = 0; i < px.size(); ++i) {
        if (px[i] == 0xFFFFFFu) continue;
        ++m.painted;
        m.black += px[i] == 0;
        row[i / size_t(width)] = true;
    }
    m.rows = int(std::count(row.begin(), row.end(), true));
    return m;
}

// FatPen, left selected when the program quit, is what the brush pane shows selected at the next
// start, what the option pane shows and what the first stroke paints: thin and light, not the
// pencil's wide solid black; a click on it keeps it.
TEST(BrushNibPanes, TheBrushSelectedAtTheQuitPaintsAfterTheNextStart)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    ASSERT_TRUE(s.tools()->Presets().SaveSet(psBrushes, s.dir + "/default.pmt"));
    s.show(s.sets()->BrushPane(), {320, 300});
    s.makeFatPen();
    const int32_t fat = s.rowNamed(s.brushes(), "FatPen");
    ASSERT_GT(fat, 0);
    s.clickRow(s.brushes(), 0);
    s.clickRow(s.brushes(), fat);
    ASSERT_EQ(s.tools()->Model().aliasParam().FItemName, "FatPen");
    const std::string pencil = s.brushes()->GetItemName(0);
    const SPainted before = Measure(s.stroke(), 240);

    CtrlKeyClick(s.form->windowHandle(), Qt::Key_Q, 24, 'q', "\x11");
    ASSERT_FALSE(s.form->isVisible());
    s.restart();
    ASSERT_NE(s.tools(), nullptr);
    s.show(s.sets()->BrushPane(), {320, 300});
    // The pencil picked on the palette.
    TkVGlyphButton* button = s.tools()->KindButton(tkPencil);
    s.mouse.click(button, {6, button->height() / 2});
    ASSERT_EQ(s.tools()->ToolMode(), tdPencil5);
    TPenMethodListView* l = s.brushes();
    ASSERT_EQ(l->GetItemName(l->SelectIndex()), "FatPen");
    EXPECT_EQ(s.frame().toolNameLabel()->text().toStdString(), "FatPen");
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::density).num.Value(), 33.0f);
    const SPainted after = Measure(s.stroke(), 240);
    EXPECT_GT(after.painted, 0);
    EXPECT_EQ(after.black, before.black);
    EXPECT_EQ(after.black, 0);
    EXPECT_EQ(after.rows, before.rows);

    // The eraser and back: the list comes back to it, and it still paints.
    TkVGlyphButton* eraser = s.tools()->KindButton(tkEraser);
    s.mouse.click(eraser, {6, eraser->height() / 2});
    ASSERT_EQ(s.tools()->ToolMode(), tdEraser5);
    s.mouse.click(button, {6, button->height() / 2});
    ASSERT_EQ(l->GetItemName(l->SelectIndex()), "FatPen");
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);

    // A click on it changes nothing; the pencil's own brush and back give it again.
    s.clickRow(l, l->SelectIndex());
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);
    s.clickRow(l, s.rowNamed(l, pencil));
    EXPECT_NE(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);
    EXPECT_GT(Measure(s.stroke(), 240).black, 0);
    s.clickRow(l, s.rowNamed(l, "FatPen"));
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);
    EXPECT_EQ(Measure(s.stroke(), 240).rows, before.rows);
}

// With the automatic save on, a nib picked in the nib pane goes into the selected brush, and the
// brush keeps it: after another brush and back it shows and paints the picked nib.
TEST(BrushNibPanes, ANibPickedInTheNibPaneStaysInTheBrushWithTheAutomaticSave)
{
    PanesSession s;
    AppProfile().DrawToolAutoSave = true;
    ASSERT_NE(s.tools(), nullptr);
    s.show(s.sets()->BrushPane(), {320, 300});
    s.makeFatPen();
    TPenMethodListView* l = s.brushes();
    s.clickRow(l, s.rowNamed(l, "FatPen"));
    const SPainted fat = Measure(s.stroke(), 240);

    // A nib of 20 px turned 90°, picked in the nib pane.
    TPaintParam shape{uint8_t(pmPencil5)};
    shape.FRadius = 20.0f;
    shape.FAspect = 0.5f;
    shape.FRotation = 90.0f;
    auto nib = std::make_unique<CPenShapeObj>();
    ASSERT_TRUE(shape.Write(nib.get()));
    const int32_t row = s.tools()->Presets().PenNibMngr().appendShape(std::move(nib));
    ASSERT_GE(row, 0);
    s.show(s.sets()->NibPane(), {320, 300});
    s.nibs()->DrawItems();
    s.clickRow(s.nibs(), row);
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 20.0f);
    EXPECT_FLOAT_EQ(s.frame().aspRot()->Rotation(), 90.0f);
    const SPainted picked = Measure(s.stroke(), 240);
    EXPECT_NE(picked.rows, fat.rows);

    s.show(s.sets()->BrushPane(), {320, 300});
    s.clickRow(l, 0);
    s.clickRow(l, s.rowNamed(l, "FatPen"));
    EXPECT_EQ(s.frame().toolNameLabel()->text().toStdString(), "FatPen");
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 20.0f);
    EXPECT_FLOAT_EQ(s.frame().aspRot()->Rotation(), 90.0f);
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::density).num.Value(), 33.0f);
    EXPECT_EQ(Measure(s.stroke(), 240).rows, picked.rows);
}

// The sets' revert is offered only for a set changed since it was read or written, with its file
// there: not after a start, a save or a restart; the nib menu's duplicate, delete and edit only
// once a nib was picked since the start or the last tool change.
TEST(BrushNibPanes, ThePanesMenusOfferOnlyWhatCanBeDone)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    std::string next;
    const auto answerWith = [&s, &next] {
        s.tools()->presetFileDialog = [&next](std::string& out, ePresetSet, bool, const std::string&,
                                              const std::string&) {
            out = next;
            return !next.empty();
        };
    };
    answerWith();
    TBrushPane* brushPane = s.sets()->BrushPane();
    TPenNibPane* nibPane = s.sets()->NibPane();
    const char* kBrushRevert = "ブラシ集を復帰(&V)...";
    const char* kNibRevert = "ペン先集を復帰(&V)...";
    s.show(brushPane, {320, 300});
    EXPECT_FALSE(s.openMenu(brushPane)[kBrushRevert]) << "a start";
    next = s.dir + "/default.pmt";
    s.openMenu(brushPane, "ブラシ集を保存(&S)...");
    ASSERT_EQ(s.tools()->PenMtdPath(), next);
    EXPECT_FALSE(s.openMenu(brushPane)[kBrushRevert]) << "a save";
    s.makeFatPen();
    EXPECT_TRUE(s.openMenu(brushPane)[kBrushRevert]) << "a change";
    // With its file gone there is nothing to go back to, here or in the option pane's menu.
    std::filesystem::rename(next, next + ".away");
    EXPECT_FALSE(s.openMenu(brushPane)[kBrushRevert]) << "no file";
    TCustomDockView* options = s.tools()->OptionDockView();
    s.show(options, {40, 40});
    TOptionView* view = s.tools()->OptionView();
    const QPoint corner(4, view->height() - 4);
    EXPECT_FALSE(s.readMenu([&] { s.mouse.click(view, corner, Qt::RightButton); }, nullptr)["ブラシ集を復帰(&V)..."])
        << "no file";
    std::filesystem::rename(next + ".away", next);
    EXPECT_TRUE(s.readMenu([&] { s.mouse.click(view, corner, Qt::RightButton); }, nullptr)["ブラシ集を復帰(&V)..."]);

    s.show(nibPane, {320, 300});
    next = s.dir + "/default.psh";
    s.openMenu(nibPane, "ペン先集を保存(&S)...");
    ASSERT_EQ(s.tools()->PenNibPath(), next);
    std::map<std::string, bool> items = s.openMenu(nibPane);
    EXPECT_FALSE(items[kNibRevert]);
    EXPECT_TRUE(items["新規ペン先(&N)..."]);
    for (const char* c : {"ペン先を複製(&D)...", "ペン先を削除(&R)...", "ペン先を編集(&E)..."}) EXPECT_FALSE(items[c]) << c;
    s.clickRow(s.nibs(), 1);
    items = s.openMenu(nibPane);
    for (const char* c : {"ペン先を複製(&D)...", "ペン先を削除(&R)...", "ペン先を編集(&E)..."}) EXPECT_TRUE(items[c]) << c;
    TkVGlyphButton* eraser = s.tools()->KindButton(tkEraser);
    s.mouse.click(eraser, {6, eraser->height() / 2});
    ASSERT_EQ(s.tools()->ToolMode(), tdEraser5);
    items = s.openMenu(nibPane);
    for (const char* c : {"ペン先を複製(&D)...", "ペン先を削除(&R)...", "ペン先を編集(&E)..."})
        EXPECT_FALSE(items[c]) << c << " after a tool change";

    // The changed brush set is written at the quit; after the restart nothing is left to revert.
    CtrlKeyClick(s.form->windowHandle(), Qt::Key_Q, 24, 'q', "\x11");
    ASSERT_FALSE(s.form->isVisible());
    s.restart();
    ASSERT_NE(s.tools(), nullptr);
    answerWith();
    s.show(s.sets()->BrushPane(), {320, 300});
    EXPECT_FALSE(s.openMenu(s.sets()->BrushPane())[kBrushRevert]) << "a restart";
    s.show(s.sets()->NibPane(), {320, 300});
    items = s.openMenu(s.sets()->NibPane());
    EXPECT_FALSE(items[kNibRevert]) << "a restart";
    EXPECT_FALSE(items["ペン先を編集(&E)..."]) << "a restart";
}

// A brush set put in place of the one in use is painted with as its list shows it: the option pane
// and the strokes follow the brush the list selects, not the brush of the set that went.
TEST(BrushNibPanes, TheOptionPaneFollowsTheListAfterTheSetIsReplaced)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    const std::string plain = s.dir + "/plain.pmt";
    ASSERT_TRUE(s.tools()->Presets().SaveSet(psBrushes, plain));
    TPenMethodListView* l = s.brushes();
    const std::string pencil = l->GetItemName(0);
    const float pencilRadius = s.frame().row(eBrushControl::maxRadius).num.Value();
    const SPainted plainStroke = Measure(s.stroke(), 240);
    s.show(s.sets()->BrushPane(), {320, 300});
    s.makeFatPen();
    s.clickRow(l, s.rowNamed(l, "FatPen"));
    ASSERT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 12.0f);

    s.tools()->presetFileDialog = [&plain](std::string& out, ePresetSet, bool, const std::string&,
                                           const std::string&) {
        out = plain;
        return true;
    };
    s.openMenu(s.sets()->BrushPane(), "ブラシ集の置き換え(&O)...");
    ASSERT_EQ(l->GetItemCount(), 1);
    EXPECT_EQ(l->SelectIndex(), 0);
    EXPECT_EQ(s.frame().toolNameLabel()->text().toStdString(), pencil);
    EXPECT_FLOAT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), pencilRadius);
    EXPECT_EQ(s.tools()->Model().aliasParam().FItemName, pencil);
    const SPainted after = Measure(s.stroke(), 240);
    EXPECT_EQ(after.rows, plainStroke.rows);
    EXPECT_EQ(after.black, plainStroke.black);
}

// The brush and nib panes' new and delete buttons are the panes' glyph buttons: the create and
// delete glyphs at the right end under the list, lit under the pointer and while held there (a
// button of no group has no down look), greyed while they can do nothing. A press let go off the
// button does nothing; delete asks first, and with Alt held deletes at once; new appends a copy
// and opens it in the editor.
TEST(BrushNibPanes, NewAndDeleteAreGlyphButtonsThatLightAndGrey)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    TBrushPane* brushPane = s.sets()->BrushPane();
    TPenNibPane* nibPane = s.sets()->NibPane();
    struct Case {
        TCustomDockView* pane;
        TDropGlyphButton* add;
        TDropGlyphButton* del;
        const char* addHint;
        const char* delHint;
    } cases[] = {{brushPane, brushPane->NewButton(), brushPane->DeleteButton(),
                  "新規ブラシ\nクリック: 新規ブラシを作成, ドロップ: ドラッグしたブラシを複製",
                  "ブラシ削除\nクリック: ブラシを削除, Alt + クリック: ブラシを削除( 警告なし ), ドロップ: ドラッグしたブラシを削除"},
                 {nibPane, nibPane->NewButton(), nibPane->DeleteButton(),
                  "新規ペン先\nクリック: 新規ペン先を作成, ドロップ: ドラッグしたペン先を複製",
                  "ペン先削除\nクリック: ペン先を削除, Alt + クリック: ペン先を削除( 警告なし ), ドロップ: ドラッグしたペン先を削除"}};
    for (const Case& c : cases) {
        s.show(c.pane, {320, 300});
        SCOPED_TRACE(c.pane->Caption());
        EXPECT_EQ(c.add->GlyphType(), kgCreate);
        EXPECT_EQ(c.del->GlyphType(), kgDelete);
        EXPECT_EQ(c.add->toolTip(), QString::fromUtf8(c.addHint));
        EXPECT_EQ(c.del->toolTip(), QString::fromUtf8(c.delHint));
        // 18 x 16, side by side at the bottom right, as the swatch pane's.
        EXPECT_EQ(c.add->size(), s.sets()->SwatchPane()->NewButton()->size());
        EXPECT_EQ(c.del->geometry(), QRect(c.pane->width() - 18, c.pane->height() - 16, 18, 16));
        EXPECT_EQ(c.add->geometry(), QRect(c.pane->width() - 36, c.pane->height() - 16, 18, 16));
    }

    // Three airbrushes, so that two may go.
    s.show(brushPane, {320, 300});
    TPenMethodListView* list = s.brushes();
    list->setPaintMode(pmAirBrush5);
    s.brushSet().appendMethodDup(list->GetPenMtdObjRef(0));
    s.brushSet().appendMethodDup(list->GetPenMtdObjRef(0));
    brushPane->UpdateButtons();
    TDropGlyphButton* del = brushPane->DeleteButton();
    ASSERT_TRUE(del->isEnabled());
    const int32_t count = list->GetItemCount();
    const QPoint c = del->rect().center(), off(5, 5);
    s.mouse.move(list, off);
    const QImage normal = del->grab().toImage();
    s.mouse.move(del, c);
    const QImage lit = del->grab().toImage();
    s.mouse.press(del, c, Qt::LeftButton);
    const QImage held = del->grab().toImage();
    s.mouse.move(list, off);
    s.mouse.release(list, off, Qt::LeftButton);
    EXPECT_NE(lit, normal);
    EXPECT_EQ(held, lit);
    EXPECT_TRUE(s.questions.empty());
    EXPECT_EQ(list->GetItemCount(), count);

    s.answers = {mrNo};
    s.mouse.click(del, c);
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0], "選択されたブラシを削除してよろしいですか？");
    EXPECT_EQ(list->GetItemCount(), count);
    QWindow* win = del->window()->windowHandle();
    const auto alt = [win](QEvent::Type t) {
        QWindowSystemInterface::handleExtendedKeyEvent(win, t, Qt::Key_Alt,
                                                       t == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier, 64,
                                                       0xffe9, t == QEvent::KeyPress ? 0 : 8, "");
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    alt(QEvent::KeyPress);
    s.mouse.click(del, c);
    s.mouse.click(del, c);
    alt(QEvent::KeyRelease);
    EXPECT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(list->GetItemCount(), count - 2);
    // The mode's last brush stays: delete greys.
    EXPECT_FALSE(del->isEnabled());
    s.mouse.move(list, off);
    EXPECT_NE(del->grab().toImage(), normal);

    QTimer::singleShot(0, [] {
        if (auto* ed = dynamic_cast<TFormBrushEditor*>(QApplication::activeModalWidget())) ed->ButtonCancel()->click();
    });
    s.mouse.click(brushPane->NewButton(), brushPane->NewButton()->rect().center());
    EXPECT_EQ(list->GetItemCount(), count - 1);
    EXPECT_TRUE(del->isEnabled());
}

// What a free transform holds back, as the palette and the menus show it: the brush and nib panes'
// lists, new and delete buttons, the swatch pane's new button, the layer, mask and ruler panes, the
// selection menu's free transform; and whether the option pane shows the transform's frame.
struct SOffer {
    bool brushList, brushNew, brushDel, nibList, nibNew, nibDel, swatchNew, layerNew, maskNew, rulerList, selTrans;
    bool frameShown;
    bool operator==(const SOffer&) const = default;
};
SOffer Offered(PanesSession& s)
{
    const TBrushPane* b = s.sets()->BrushPane();
    const TPenNibPane* n = s.sets()->NibPane();
    const TPalettePanes* p = s.form->palettePanes();
    return {b->List()->isEnabled(),
            b->NewButton()->isEnabled(),
            b->DeleteButton()->isEnabled(),
            n->List()->isEnabled(),
            n->NewButton()->isEnabled(),
            n->DeleteButton()->isEnabled(),
            s.sets()->SwatchPane()->NewButton()->isEnabled(),
            p->layerPane()->NewButton()->isEnabled(),
            p->maskPane()->NewButton()->isEnabled(),
            p->rulerPane()->List()->isEnabled(),
            s.form->actionByName("ActSelTrans")->isEnabled(),
            s.tools()->OptionView()->toolOptions()->shown() == TToolOptionForm::eShown::transform};
}
constexpr SOffer kWhileTransformed{false, false, false, false, false, false, false, false, false, false, false, true};

// A stroke, Ctrl+T, the nib pane, a click on the nib of 30 px, Return: the pencil keeps its own
// size, as the nib list offers nothing while the transform runs.
TEST(BrushNibPanes, ANibClickedDuringATransformPicksNothing)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    s.tools()->SetToolMode(tdPencil5);
    TDrawWindow* w = s.newDocument(240, 160);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    s.mouse.drag(w, V(w, 40, 60), V(w, 180, 90));
    ASSERT_TRUE(GuiSession::settle(w));
    const float radius = s.frame().row(eBrushControl::maxRadius).num.Value();
    ASSERT_NE(radius, 30.0f);
    s.show(s.sets()->NibPane(), {320, 300});
    int32_t nib30 = -1;
    for (int32_t r = 0; r < s.nibs()->GetItemCount(); ++r)
        if (s.nibs()->GetItemRef(r)->RealRadius() == 30.0f) nib30 = r;
    ASSERT_GE(nib30, 0);

    CtrlKeyClick(s.form->windowHandle(), Qt::Key_T, 28, 't', "\x14");
    ASSERT_TRUE(w->isFreeTransform());
    s.clickRow(s.nibs(), nib30);
    KeyClick(s.form->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
    ASSERT_FALSE(w->isFreeTransform());
    EXPECT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), radius);
    // Once the transform is over, the same click picks the nib.
    s.clickRow(s.nibs(), nib30);
    EXPECT_EQ(s.frame().row(eBrushControl::maxRadius).num.Value(), 30.0f);
    w->setModified(false);
}

// Every way a free transform starts holds back the brush and nib panes (lists, new and delete) with
// the other panes and menus that wait for it, and every way it ends gives them back as they were:
// Return, Esc, the option frame's two buttons, the window closing; another document taken up
// offers them for that one.
TEST(BrushNibPanes, TheBrushAndNibPanesWaitForEveryFreeTransform)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    s.tools()->SetToolMode(tdPencil5);
    TFrameOptFreeTransform* frame = s.tools()->OptionView()->toolOptions()->transformFrame();
    QWindow* top = s.form->windowHandle();
    const QAction* selTrans = s.form->actionByName("ActSelTrans");
    ASSERT_NE(selTrans, nullptr);
    // A document with a stroke and the whole paper selected.
    const auto document = [&] {
        TDrawWindow* w = s.newDocument(240, 160);
        EXPECT_TRUE(PanesBoundTo(*s.form, w));
        s.mouse.drag(w, V(w, 40, 60), V(w, 180, 90));
        EXPECT_TRUE(w->doSelectAll());
        EXPECT_TRUE(GuiSession::settle(w));
        return w;
    };
    struct SWay {
        const char* name;
        std::function<void(TDrawWindow*)> start, end;
    };
    const auto layerKey = [&](TDrawWindow*) { CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14"); };
    const auto selectionMenu = [&](TDrawWindow*) { ChooseFromMenu(*s.form, s.mouse, selTrans->data().toInt()); };
    const SWay ways[] = {
        {"Ctrl+T, Return", layerKey, [&](TDrawWindow*) { KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r"); }},
        {"menu, Esc", selectionMenu, [&](TDrawWindow*) { KeyClick(top, Qt::Key_Escape, 9, 0xff1b, "\x1b"); }},
        {"Ctrl+T, frame OK", layerKey, [&](TDrawWindow*) { QTest::mouseClick(frame->btnOk, Qt::LeftButton); }},
        {"menu, frame cancel", selectionMenu, [&](TDrawWindow*) { QTest::mouseClick(frame->btnCancel, Qt::LeftButton); }},
        {"Ctrl+T, window closed", layerKey,
         [&](TDrawWindow* w) {
             w->setModified(false);
             w->close();
         }},
        {"Ctrl+T, another document", layerKey, [&](TDrawWindow*) { document(); }},
    };
    for (const SWay& way : ways) {
        SCOPED_TRACE(way.name);
        // Another document behind, which the panes show once the transformed one has closed.
        document();
        TDrawWindow* w = document();
        const SOffer before = Offered(s);
        ASSERT_TRUE(before.brushList && before.nibList && before.layerNew && before.selTrans && !before.frameShown);
        way.start(w);
        ASSERT_TRUE(w->isFreeTransform());
        EXPECT_EQ(Offered(s), kWhileTransformed);
        way.end(w);
        QApplication::processEvents();
        EXPECT_EQ(Offered(s), before);
        for (TDrawWindow* d : s.form->drawWindows()) {
            d->setTransformEndQuestion([] { return int(mrNo); });
            d->setModified(false);
            d->close();
        }
        QApplication::processEvents();
    }
}

// The swatch pane's menu offers its five layouts, as its set's commands, only while the document's
// selection is neither transformed nor its text edited; a new colour waits only for the selection's
// transform. A transform of the layer alone leaves the whole menu free.
TEST(BrushNibPanes, TheSwatchLayoutsWaitForASelectionTransformAndATextEdit)
{
    PanesSession s;
    ASSERT_NE(s.tools(), nullptr);
    TDrawWindow* w = s.newDocument(240, 160);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    TSwatchPane* pane = s.sets()->SwatchPane();
    s.show(pane, {320, 300});
    const auto offered = [&](const char* why, bool layouts, bool newColour, bool revert) {
        std::map<std::string, bool> items = s.openMenu(pane);
        for (const char* l : {"テキストを表示(&1)", "アイコン(小)を表示(&2)", "アイコンを表示(&3)", "アイコン(大)を表示(&4)",
                              "リストを表示(&5)", "色見本を追加(&A)...", "色見本を保存(&S)...", "色見本の置き換え(&O)..."}) {
            ASSERT_EQ(items.count(l), 1u) << l;
            EXPECT_EQ(items[l], layouts) << why << ": " << l;
        }
        EXPECT_EQ(items["新規カラー(&N)..."], newColour) << why;
        EXPECT_EQ(items["色見本を復帰(&R)..."], revert) << why;
    };
    // The set saved to a file of its own, so that it has one to go back to.
    ASSERT_TRUE(s.tools()->Presets().SaveSet(psSwatches, s.dir + "/swatches.kpl"));
    ASSERT_FALSE(s.tools()->Presets().CanRevert(psSwatches));
    offered("nothing under way", true, true, false);
    // A swatch added: the set can go back to its file.
    s.mouse.click(pane->NewButton(), pane->NewButton()->rect().center());
    ASSERT_TRUE(s.tools()->Presets().CanRevert(psSwatches));
    offered("the set changed", true, true, true);

    CtrlKeyClick(s.form->windowHandle(), Qt::Key_T, 28, 't', "\x14");
    ASSERT_TRUE(w->isFreeTransform());
    ASSERT_FALSE(w->document()->isTransformSelection());
    offered("the layer transformed", true, true, true);
    KeyClick(s.form->windowHandle(), Qt::Key_Escape, 9, 0xff1b, "\x1b");
    ASSERT_TRUE(WaitUntil([w] { return !w->isFreeTransform(); }));

    s.form->toolSelection().setToolMode(tdFillText);
    const sFPos at = w->view().PaperPos2ViewPos({60.0f, 60.0f}, 0);
    s.mouse.click(w->canvas(), QPoint(int(at.x), int(at.y)));
    ASSERT_NE(w->textEditor(), nullptr);
    offered("a text edit", false, true, false);
    s.tools()->SetToolMode(tdPencil5);
    QApplication::processEvents();
    ASSERT_EQ(w->textEditor(), nullptr);
    offered("the text done", true, true, true);

    s.tools()->SetToolMode(tdSelectRectangle);
    s.mouse.drag(w, V(w, 20, 20), V(w, 120, 90));
    ASSERT_TRUE(GuiSession::settle(w));
    CtrlKeyClick(s.form->windowHandle(), Qt::Key_T, 28, 't', "\x14");
    ASSERT_TRUE(w->isFreeTransform());
    offered("a selection transformed", false, false, false);
    KeyClick(s.form->windowHandle(), Qt::Key_Escape, 9, 0xff1b, "\x1b");
    ASSERT_TRUE(WaitUntil([w] { return !w->isFreeTransform(); }));
    offered("the transform ended", true, true, true);
    w->setModified(false);
}

}  // namespace
