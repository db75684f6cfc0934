// The old layout of the option pane in the real main window on the offscreen platform: switched
// on at run time it shows the palette's own controls for brush tools (the other tools keep their
// frames), its size and opacity fields reach the stroke on the canvas, its switches reach the
// brush, and switching back shows the brush frame with the same values.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/base_form.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_label.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/pressure_gamma.h"
#include "palette/brush_options.h"
#include "palette/palette_operations.h"
#include "palette/tool_form_model.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_popup.h"
#include "brush/pen_shape.h"
#include "brush/pen_method.h"
#include "base/message_boxes.h"
#include "document/layer_data.h"
#include "palette/ui/old_option_controls.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/option_fixture.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

struct OldLayout {
    GuiSession s;
    TToolForm* p = nullptr;
    TOptionView* view = nullptr;
    OldLayout()
    {
        p = s.palette();
        if (p == nullptr) return;
        view = p->OptionView();
        view->setUseOldOptionView(true);
    }
    ~OldLayout() { AppProfile().UseOldOptionView = false; }
    // The palette's window has the keyboard, as after a person's click on it.
    bool activatePalette()
    {
        QWidget* palette = view->window();
        palette->activateWindow();
        return QTest::qWaitFor([palette] { return QGuiApplication::focusWindow() == palette->windowHandle(); });
    }
};

// A key as the window system hands it to the window that has the keyboard.
void TypeKey(int key, const QString& text = {})
{
    QWindow* to = QGuiApplication::focusWindow();
    ASSERT_NE(to, nullptr);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(to, type, key, Qt::NoModifier, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void TypeText(const QString& text)
{
    for (const QChar c : text) TypeKey(Qt::Key_A + (c.toUpper().unicode() - u'A'), QString(c));
}

// Size 40 and opacity 30 % typed into the old fields paint as the brush frame's do (the 30 %
// stroke 0.3 x 0.3 of the way to the full one), and the recording replays to the same picture.
TEST(OldOptionView, SizeAndOpacityReachTheCanvas)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    ASSERT_TRUE(t.view->oldLayoutShown());
    EXPECT_TRUE(AppProfile().UseOldOptionView);
    TOldOptionControls& o = *t.view->oldControls();
    TDrawWindow* w = t.s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    TPaintParam& a = t.p->Model().aliasParam();
    TypeInto(o.EdtNibRadius, "40");
    EXPECT_FLOAT_EQ(a.FRadius, 40.0f);
    EXPECT_FLOAT_EQ(o.FAspRot->Radius(), 40.0f);
    GuiSession::drag(w, {QPoint(40, 70), QPoint(120, 70), QPoint(200, 70), QPoint(300, 70)});
    TypeInto(o.EdtOptDens, "30");
    EXPECT_FLOAT_EQ(a.FDensity, 0.30f);
    GuiSession::drag(w, {QPoint(40, 200), QPoint(120, 200), QPoint(200, 200), QPoint(300, 200)});
    ASSERT_TRUE(GuiSession::settle(w));
    const sFPos pa = w->view().ViewPos2PaperPos({160.0f, 70.0f}, 0), pb = w->view().ViewPos2PaperPos({160.0f, 200.0f}, 0);
    const int full = 255 - DarkestRed(w, int(pa.x), int(pa.y) - 20, int(pa.y) + 20);
    const int part = 255 - DarkestRed(w, int(pb.x), int(pb.y) - 20, int(pb.y) + 20);
    ASSERT_GT(full, 200);
    EXPECT_NEAR(double(part) / full, 0.09, 0.02);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "old_opacity"));
}

// Only brush tools show the old controls; the switches write their parameter; the nib-size keys
// step the old radius field as its reshaped slider shows it (20 px to 23.9 px); back in the new
// layout the brush frame shows the values the old controls set.
TEST(OldOptionView, SwitchesKeysAndLayoutsAtRunTime)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    t.p->SetToolMode(tdFillRectangle);
    EXPECT_FALSE(t.view->oldLayoutShown());
    EXPECT_EQ(t.view->currentFrame(), eOptionFrame::fillFigure);
    t.p->SetToolMode(tdPencil5);
    ASSERT_TRUE(t.view->oldLayoutShown());
    EXPECT_TRUE(o.FBtnToolAA->isVisibleTo(t.view));

    const bool digitize = a.FDigitize;
    QTest::mouseClick(o.FBtnToolAA, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(a.FDigitize, !digitize);
    const bool size = a.FPrsRadius;
    QTest::mouseClick(o.FBtnPresSize, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(a.FPrsRadius, !size);
    TypeInto(o.EdtBrushSpace, "35");
    EXPECT_FLOAT_EQ(a.Space(), 0.35f);
    TypeInto(o.EdtNibMinRad, "40");
    EXPECT_FLOAT_EQ(a.FMinRadius, 0.40f);

    TDrawWindow* w = t.s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    TypeInto(o.EdtNibRadius, "20");
    t.s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    // The field's range follows the tool (the pencil's 0.1 .. 500 around 50 px); the step is taken
    // on the slider as the field's filters show it.
    EXPECT_EQ(o.NumNibRadius.ValueMax(), 500.0f);
    TNumMngr expect;
    expect.setValueMin(o.NumNibRadius.ValueMin());
    expect.setValueMax(500.0f);
    expect.setUseCenter(true);
    expect.setValueCenter(50.0f);
    expect.setValue(20.0f);
    StepNibSizeFiltered(expect, true, NibRadiusInFilter, NibRadiusOutFilter);
    ASSERT_GT(expect.Value(), 20.5f);
    QTest::keyClick(w->canvas(), Qt::Key_BracketRight);
    EXPECT_NEAR(a.FRadius, expect.Value(), 1e-3f);
    EXPECT_NEAR(o.NumNibRadius.Value(), a.FRadius, 1e-4f);

    t.view->setUseOldOptionView(false);
    EXPECT_FALSE(t.view->oldLayoutShown());
    EXPECT_FALSE(AppProfile().UseOldOptionView);
    ASSERT_EQ(t.view->currentFrame(), eOptionFrame::brush);
    TFrameOptBrushUtil& f = *t.view->brushFrame();
    EXPECT_FLOAT_EQ(f.row(eBrushControl::spacing).num.Value(), 35.0f);
    EXPECT_FLOAT_EQ(f.row(eBrushControl::maxRadius).num.Value(), a.FRadius);
    // Switching twice leaves the pane as it was.
    t.view->setUseOldOptionView(true);
    t.view->setUseOldOptionView(false);
    EXPECT_EQ(t.view->currentFrame(), eOptionFrame::brush);
    EXPECT_FALSE(t.view->oldLayoutShown());
}

// The arrow of the old nib control opens the nib set under it: a nib picked there shapes the brush
// at once; Enter keeps the pick as the nib the popup starts from next time, Esc gives back the
// index it started with, and shaping the nib by hand forgets it.
TEST(OldOptionView, NibPopupShapesTheBrush)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    CPenShapeMngr& nibs = t.p->Presets().PenNibMngr();
    ASSERT_GE(nibs.Count(), 3);
    auto open = [&] {
        const QRect r = o.FAspRot->DropRect();
        QTest::mouseClick(o.FAspRot, Qt::LeftButton, {}, r.center());
        return t.view->nibPopup();
    };
    auto pick = [&](int32_t row) {
        TkVListView* list = t.view->nibPopup()->ListView();
        list->UpdateDisplayFirst(row, true);
        const TRect r = list->GetItemRect(row);
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - list->scrollPosition()));
    };
    TPresetPopupForm* popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    const CPenShapeObj* nib = nibs.getObj(1);
    ASSERT_NE(nib, nullptr);
    TPaintParam expect(a.Mode());
    expect.Read(nib);
    // The nib differs from the brush's own, so the pick shows.
    ASSERT_TRUE(expect.FRadius != a.FRadius || expect.FAspect != a.FAspect || expect.FMinRadius != a.FMinRadius);
    pick(1);
    EXPECT_FLOAT_EQ(a.FRadius, expect.FRadius);
    EXPECT_FLOAT_EQ(a.FAspect, expect.FAspect);
    EXPECT_FLOAT_EQ(a.FMinRadius, expect.FMinRadius);
    EXPECT_FLOAT_EQ(o.NumNibRadius.Value(), expect.FRadius);
    QTest::keyClick(popup->ListView(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(t.view->nibPopup(), nullptr);
    EXPECT_EQ(t.view->oldNibIndex(), 1);

    popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->OldIndex(), 1);
    pick(2);
    QTest::keyClick(popup->ListView(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(t.view->nibPopup(), nullptr);
    EXPECT_EQ(t.view->oldNibIndex(), 1);

    TypeInto(o.EdtNibRadius, "12");
    EXPECT_EQ(t.view->oldNibIndex(), -1);

    // A pick is forgotten as well when another brush, of another name, is chosen.
    popup = open();
    ASSERT_NE(popup, nullptr);
    pick(2);
    QTest::keyClick(popup->ListView(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(t.view->oldNibIndex(), 2);
    CPenMethodMngr& brushes = t.p->Presets().PenMtdMngr();
    int other = -1;
    for (int row = 0; row < o.FDrpPenMtd->GetItemCount() && other < 0; ++row) {
        const int i = o.FDrpPenMtd->RowToIndex(row);
        if (i != o.FDrpPenMtd->GetSelectIndex() && brushes.getObj(i)->Name() != a.FItemName) other = i;
    }
    ASSERT_GE(other, 0);
    o.FDrpPenMtd->SelectItem(o.FDrpPenMtd->IndexToRow(other), true);
    EXPECT_EQ(o.EdtToolName->Caption().toStdString(), brushes.getObj(other)->Name());
    EXPECT_EQ(t.p->Model().aliasParam().FItemName, brushes.getObj(other)->Name());
    EXPECT_EQ(t.view->oldNibIndex(), -1);
}

// The new button keeps the brush as it paints as a preset at the end of the set; the delete button
// asks first and deletes the selected preset on Yes.
TEST(OldOptionView, NewAndDeleteButtonsKeepAndDropPresets)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    CPenMethodMngr& set = t.p->Presets().PenMtdMngr();
    TypeInto(o.EdtNibRadius, "33");
    const int before = set.Count();
    QTest::mouseClick(o.FBtnToolNew, Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_EQ(set.Count(), before + 1);
    TPaintParam stored(t.p->Model().aliasParam().Mode());
    ASSERT_TRUE(stored.Read(set.getObj(set.Count() - 1)));
    EXPECT_FLOAT_EQ(stored.FRadius, 33.0f);
    EXPECT_TRUE(set.Modified());
    o.FDrpPenMtd->SelectItem(o.FDrpPenMtd->IndexToRow(set.Count() - 1), true);
    t.s.answers.push_back(mrNo);
    QTest::mouseClick(o.FBtnToolDel, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(set.Count(), before + 1);
    t.s.answers.push_back(mrYes);
    QTest::mouseClick(o.FBtnToolDel, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(set.Count(), before);
    EXPECT_EQ(t.s.questions.size(), 2u);
}

// A number field of the old layout typed into key by key, as a person types, keeps its editor open
// until Return: each digit already reaches the brush, and nothing reloads the field under the
// editor.
TEST(OldOptionView, AFieldTypedKeyByKeyKeepsItsEditor)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    t.view->window()->activateWindow();
    QApplication::processEvents();
    TNumLabelEditPopup* field = t.view->oldControls()->EdtNibRadius;
    QTest::mouseClick(field, Qt::LeftButton, {}, field->LabelRect().center());
    QApplication::processEvents();
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_4, Qt::Key_0}) {
        ASSERT_TRUE(CaptureNumEdit().isVisible()) << k;
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(t.p->Model().aliasParam().FRadius, 40.0f);
    EXPECT_FLOAT_EQ(t.view->oldControls()->FAspRot->Radius(), 40.0f);
}

// A double click on a glyph label puts its field back to where it starts, and the brush follows;
// without the profile's permission the click does nothing.
TEST(OldOptionView, LabelDoubleClickPutsTheDefaultBack)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    const bool enabled = AppProfile().EnbLblDblClk;
    struct Case {
        QWidget* label;
        TNumLabelEditPopup* edit;
        const char* typed;
        std::function<float()> brush;
        float changed, reset;
    };
    const Case cases[] = {
        {o.FLblOptDens, o.EdtOptDens, "30", [&] { return a.FDensity; }, 0.30f, 1.0f},
        {o.FLblBrushSpace, o.EdtBrushSpace, "35", [&] { return a.Space(); }, 0.35f, 0.10f},
        {o.FLblNibMinRad, o.EdtNibMinRad, "40", [&] { return a.FMinRadius; }, 0.40f, 0.0f},
        {o.FLblSmoothLevel, o.EdtSmoothLevel, "9", [&] { return float(a.FSmoothLevel); }, 9.0f, 2.0f},
    };
    // The smoothing's label shows its own picture beside its field, as the glyph labels do theirs.
    ASSERT_NE(o.FLblSmoothLevel->Image(), nullptr);
    EXPECT_EQ(o.FLblSmoothLevel->Image()->Width(), 16);
    EXPECT_EQ(o.FLblSmoothLevel->geometry(), QRect(123, o.EdtSmoothLevel->y(), 16, 16));
    for (const Case& c : cases) {
        ASSERT_TRUE(c.label->isVisibleTo(t.view)) << c.typed;
        TypeInto(c.edit, c.typed);
        ASSERT_FLOAT_EQ(c.brush(), c.changed);
        AppProfile().EnbLblDblClk = false;
        QTest::mouseDClick(c.label, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_FLOAT_EQ(c.brush(), c.changed) << c.typed;
        AppProfile().EnbLblDblClk = true;
        QTest::mouseDClick(c.label, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_FLOAT_EQ(c.brush(), c.reset) << c.typed;
    }
    AppProfile().EnbLblDblClk = enabled;
}

// A sideways drag on the size label moves the nib's radius along its reshaped slider, or its scale
// while the nib is a picture (the scale's field shows then), a hundred pixels a whole slider.
TEST(OldOptionView, SizeLabelDragMovesTheScaleOfAPictureNib)
{
    TestApp();
    TOldOptionControls o;
    o.show();
    const bool enabled = AppProfile().EnbLblDrag;
    AppProfile().EnbLblDrag = true;
    auto drag = [&](int dx) {
        QTest::mousePress(o.FLblNibRadius, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseMove(o.FLblNibRadius, QPoint(8 + dx, 8));
        QTest::mouseRelease(o.FLblNibRadius, Qt::LeftButton, {}, QPoint(8 + dx, 8));
    };
    TPaintParam round(pmPencil5);
    round.FRadius = 10.0f;
    o.loadParam(round);
    o.layoutFor(round, tdPencil5, false, false);
    ASSERT_TRUE(o.EdtNibShpScl->isHidden());
    const float scale0 = o.NumNibShpScl.Value(), at = NibRadiusInFilter(o.NumNibRadius.Position());
    drag(25);
    EXPECT_NEAR(o.NumNibRadius.Position(), NibRadiusOutFilter(at + 0.25f), 1e-5f);
    EXPECT_FLOAT_EQ(o.NumNibShpScl.Value(), scale0);

    TPaintParam picture(pmPencil5);
    const std::vector<uint8_t> px(40 * 40, 255);
    picture.SetShapeImage(px.data(), 40, 40);
    picture.FShapeImageScale = 1.0f;
    o.loadParam(picture);
    o.layoutFor(picture, tdPencil5, false, false);
    ASSERT_FALSE(o.EdtNibShpScl->isHidden());
    const float radius0 = o.NumNibRadius.Value(), from = o.NumNibShpScl.Position();
    ASSERT_GT(from, 0.10f);
    drag(-10);
    EXPECT_NEAR(o.NumNibShpScl.Position(), from - 0.10f, 1e-5f);
    EXPECT_FLOAT_EQ(o.NumNibRadius.Value(), radius0);
    AppProfile().EnbLblDrag = enabled;
}

// While a text is edited in the window the old layout keeps only the brush's name and its values;
// the palette's gradient and tone switches wait with it. The end of the edit gives all back.
TEST(OldOptionView, AnOpenTextEditorTurnsTheSwitchesOffUntilABrushCompletesIt)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    TDrawWindow* w = t.s.newDocument(240, 160);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(t.p->GradientSwitch()->isEnabled());
    t.s.form->toolSelection().setToolMode(tdFillText);
    const sFPos at = w->view().PaperPos2ViewPos({60.0f, 60.0f}, 0);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(int(at.x), int(at.y)));
    QApplication::processEvents();
    ASSERT_NE(w->textEditor(), nullptr);
    EXPECT_FALSE(t.p->GradientSwitch()->isEnabled());
    EXPECT_FALSE(t.p->ToneSwitch()->isEnabled());

    // The select-text tool keeps the edit open; a brush completes it, the text kept as typed, and
    // the old layout comes back whole.
    QTest::keyClicks(w->canvas(), QStringLiteral("AB"));
    t.p->SetToolMode(tdSelectText);
    ASSERT_NE(w->textEditor(), nullptr);
    const int32_t layers = w->document()->getLayerCount();
    t.p->SetToolMode(tdPencil5);
    QApplication::processEvents();
    EXPECT_EQ(w->textEditor(), nullptr);
    EXPECT_EQ(w->document()->getLayerCount(), layers);
    EXPECT_TRUE(w->document()->getActiveLayerData()->isTextLayer());
    ASSERT_TRUE(t.view->oldLayoutShown());
    EXPECT_TRUE(t.p->GradientSwitch()->isEnabled());
    EXPECT_TRUE(t.p->ToneSwitch()->isEnabled());
    for (QWidget* widget : {static_cast<QWidget*>(o.FDrpPenMtd), static_cast<QWidget*>(o.FAspRot),
                            static_cast<QWidget*>(o.FBtnToolSave), static_cast<QWidget*>(o.EdtBrushSpace)})
        EXPECT_TRUE(widget->isVisibleTo(t.view)) << widget->toolTip().toStdString();
}

// Each control of the old layout names what it does: the short text of its hint, and where the
// hint has one, what a click does on the next line; each glyph label takes its field's hint.
TEST(OldOptionView, EachControlCarriesItsHint)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    const struct {
        QWidget* control;
        const char* tip;
    } cases[] = {
        {o.FDrpAirMap, "濃度分布範囲\nクリック: 濃度分布範囲の設定ウィンドウを開く"},
        {o.FDrpSubMode, "描画方法\nクリック: 描画方法の設定メニューを開く"},
        {o.EdtSmoothLevel, "手ぶれ補正強度"},
        {o.FLblSmoothLevel, "手ぶれ補正強度"},
        {o.EdtOptDens, "不透明度"},
        {o.FLblOptDens, "不透明度"},
        {o.EdtBrushSpace, "ブラシ間隔"},
        {o.FLblBrushSpace, "ブラシ間隔"},
        {o.EdtNibRadius, "ブラシ半径"},
        {o.EdtNibMinRad, "最小半径"},
        {o.EdtNibShpScl, "ブラシサイズ"},
        {o.FBtnToolNew, "新規ツール\nクリック: 新しいツールアイテムを作成"},
        {o.FBtnToolDel, "ツール削除\nクリック: 現在のツールアイテムを削除"},
        {o.FBtnToolSave, "設定を保存"},
        {o.FBtnPresDens, "筆圧でブラシ濃度をコントロールする"},
        {o.FBtnPresSize, "筆圧でブラシサイズをコントロールする"},
        {o.FBtnToolAA, "アンチエイリアスを有効にする"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.control->toolTip(), QString::fromUtf8(c.tip)) << c.tip;
    // The pressure curve keeps its own hint.
    EXPECT_TRUE(o.FPrsGam->toolTip().startsWith(QString::fromUtf8("筆圧補正\n")));
}

// The brush's name is a label that a click turns into an editor over it: Return, Tab and a click
// elsewhere take the typed name (the brush is called so, and with automatic saving its preset
// too), Esc gives the old name back; each way the edit ends and the editor lets the keyboard go.
TEST(OldOptionView, TheNameLabelTakesOrGivesBackTheTypedName)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    ASSERT_TRUE(t.activatePalette());
    TOldOptionControls& o = *t.view->oldControls();
    TLabelEdit& name = *o.EdtToolName;
    TPaintParam& a = t.p->Model().aliasParam();
    CPenMethodMngr& set = t.p->Presets().PenMtdMngr();
    ASSERT_TRUE(name.isVisibleTo(t.view));
    EXPECT_EQ(name.Caption().toStdString(), a.FItemName);
    const bool autoSave = AppProfile().DrawToolAutoSave;
    TSystemMouse mouse;
    const struct {
        const char* how;
        std::function<void()> end;
        bool taken;
    } cases[] = {
        {"Return", [] { TypeKey(Qt::Key_Return); }, true},
        {"Esc", [] { TypeKey(Qt::Key_Escape); }, false},
        {"Tab", [] { TypeKey(Qt::Key_Tab); }, true},
        {"a click elsewhere", [&] { mouse.click(&o, QPoint(100, 135)); }, true},
    };
    for (const bool save : {false, true}) {
        AppProfile().DrawToolAutoSave = save;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + (save ? ", saved at once" : ""));
            const std::string was = a.FItemName, preset = set.getCurObj()->Name();
            mouse.click(&name, QPoint(40, 8));
            ASSERT_TRUE(name.IsEditing());
            TCaptureEdit& ed = CaptureEdit();
            EXPECT_EQ(QApplication::focusWidget(), &ed);
            EXPECT_EQ(ed.text().toStdString(), was);
            const QString typed = QStringLiteral("Wet") + QString(QChar(save ? u'b' : u'a')) + c.how[0];
            TypeText(typed);
            ASSERT_EQ(ed.text(), typed);
            c.end();
            EXPECT_FALSE(name.IsEditing());
            EXPECT_FALSE(ed.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), nullptr);
            const std::string now = c.taken ? typed.toStdString() : was;
            EXPECT_EQ(name.Caption().toStdString(), now);
            EXPECT_EQ(a.FItemName, now);
            EXPECT_EQ(set.getCurObj()->Name(), save ? now : preset);
        }
    }
    AppProfile().DrawToolAutoSave = autoSave;
    // Another brush shows its own name.
    const int other = o.FDrpPenMtd->GetSelectIndex() == 0 ? 1 : 0;
    o.FDrpPenMtd->SelectItem(o.FDrpPenMtd->IndexToRow(other), true);
    EXPECT_EQ(name.Caption().toStdString(), t.p->Model().aliasParam().FItemName);
    EXPECT_EQ(name.Caption().toStdString(), set.getObj(other)->Name());
}

// Every number field of the old layout has a small arrow button beside its text that opens a
// slider over the field's range: the brush takes each position at once; Esc puts the value back as
// it was when the slider opened, Return keeps it.
TEST(OldOptionView, EachValueFieldOpensItsSlider)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    ASSERT_TRUE(t.activatePalette());
    t.p->SetToolMode(tdWaterColor5);
    ASSERT_TRUE(t.view->oldLayoutShown());
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    TSystemMouse mouse;
    struct Case {
        const char* name;
        TNumLabelEditPopup* field;
        TNumMngr& num;
        std::function<float()> brush;  // in the field's units
        bool radius;
    };
    const Case cases[] = {
        {"opacity", o.EdtOptDens, o.NumToolDens, [&] { return a.FDensity * 100.0f; }, false},
        {"radius", o.EdtNibRadius, o.NumNibRadius, [&] { return a.FRadius; }, true},
        {"minimum radius", o.EdtNibMinRad, o.NumNibMinRad, [&] { return a.FMinRadius * 100.0f; }, false},
        {"spacing", o.EdtBrushSpace, o.NumBrushSpace, [&] { return a.Space() * 100.0f; }, false},
        {"smoothing", o.EdtSmoothLevel, o.NumSmoothLevel, [&] { return float(a.FSmoothLevel); }, false},
        {"effect 1", o.EdtBrushEfct[0], o.NumBrushEfct[0], [&] { return a.FEffect1; }, false},
        {"effect 2", o.EdtBrushEfct[1], o.NumBrushEfct[1], [&] { return a.FEffect2; }, false},
        {"effect 3", o.EdtBrushEfct[2], o.NumBrushEfct[2], [&] { return a.FEffect3; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.field->isVisibleTo(t.view));
        const float before = c.num.Value();
        ASSERT_NEAR(c.brush(), before, 1e-4f);
        auto open = [&] {
            mouse.click(c.field, c.field->ButtonRect().center());
            return c.field->PopupForm();
        };
        // A quarter of the slider's way, then Esc.
        TTrackPopupForm* f = open();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->TrackBar()->Orientation(), gtHorizontal);
        mouse.click(f->TrackBar(), QPoint(28, 7));
        // The radius slider bends its positions (the model's own position is linear).
        EXPECT_NEAR(c.num.Position(), c.radius ? NibRadiusOutFilter(0.25f) : 0.25f, 1e-5f);
        EXPECT_NE(c.num.Value(), before);
        EXPECT_NEAR(c.brush(), c.num.Value(), 1e-4f);
        EXPECT_EQ(c.field->Text().toStdString(), FormatNumber(c.field->FormatString(), c.num.Value()));
        TypeKey(Qt::Key_Escape);
        EXPECT_EQ(c.field->PopupForm(), nullptr);
        EXPECT_EQ(c.num.Value(), before);
        EXPECT_NEAR(c.brush(), before, 1e-4f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Three quarters, then Return.
        f = open();
        ASSERT_NE(f, nullptr);
        mouse.click(f->TrackBar(), QPoint(78, 7));
        const float taken = c.num.Value();
        EXPECT_NE(taken, before);
        TypeKey(Qt::Key_Return);
        EXPECT_EQ(c.field->PopupForm(), nullptr);
        EXPECT_EQ(c.num.Value(), taken);
        EXPECT_NEAR(c.brush(), taken, 1e-4f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The size sliders bend so that a useful size sits in their middle: about 50 px of a radius of
// 0.1 .. 500 px, and 100 % of a picture nib's scale, whatever its range.
TEST(OldOptionView, TheSizeSlidersHaveAUsefulMiddle)
{
    TestApp();
    TOldOptionControls o;
    o.show();
    o.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&o));
    TSystemMouse mouse;
    auto middle = [&](TNumLabelEditPopup* field) {
        mouse.click(field, field->ButtonRect().center());
        TTrackPopupForm* f = field->PopupForm();
        if (f == nullptr) return;
        mouse.click(f->TrackBar(), QPoint(53, 7));
        TypeKey(Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    TPaintParam round(pmPencil5);
    round.FRadius = 10.0f;
    o.loadParam(round);
    o.layoutFor(round, tdPencil5, false, false);
    ASSERT_EQ(o.NumNibRadius.ValueMax(), 500.0f);
    middle(o.EdtNibRadius);
    EXPECT_NEAR(o.NumNibRadius.Value(), 49.86f, 0.01f);

    for (const int side : {40, 400}) {
        TPaintParam picture(pmPencil5);
        const std::vector<uint8_t> px(size_t(side * side), 255);
        picture.SetShapeImage(px.data(), side, side);
        picture.FShapeImageScale = 0.5f;
        o.loadParam(picture);
        o.layoutFor(picture, tdPencil5, false, false);
        ASSERT_TRUE(o.EdtNibShpScl->isVisible());
        ASSERT_LT(o.NumNibShpScl.ValueMin(), 100.0f);
        ASSERT_GT(o.NumNibShpScl.ValueMax(), 100.0f);
        middle(o.EdtNibShpScl);
        EXPECT_NEAR(o.NumNibShpScl.Value(), 100.0f, 0.01f) << side;
    }
}

// Opacity and size set on the sliders, the opacity's by a press on the arrow held through a drag
// along the slider, paint the picture that the recording renders.
TEST(OldOptionView, ValuesSetOnTheSlidersPaintAsRecorded)
{
    struct SClock {
        uint32_t now = 70000;
        SClock() { TPopupBaseForm::SetClock([this] { return now; }); }
        ~SClock() { TPopupBaseForm::SetClock(nullptr); }
    } clock;
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TDrawWindow* w = t.s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(t.activatePalette());
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    TSystemMouse mouse;

    mouse.click(o.EdtNibRadius, o.EdtNibRadius->ButtonRect().center());
    TTrackPopupForm* f = o.EdtNibRadius->PopupForm();
    ASSERT_NE(f, nullptr);
    mouse.click(f->TrackBar(), QPoint(47, 7));
    TypeKey(Qt::Key_Return);
    EXPECT_EQ(o.EdtNibRadius->PopupForm(), nullptr);
    EXPECT_EQ(a.FRadius, o.NumNibRadius.Value());
    EXPECT_GT(a.FRadius, 5.0f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const float opacity = o.NumToolDens.Value();
    const QPoint button = o.EdtOptDens->ButtonRect().center();
    mouse.move(o.EdtOptDens, button);
    mouse.press(o.EdtOptDens, button, Qt::LeftButton);
    f = o.EdtOptDens->PopupForm();
    ASSERT_NE(f, nullptr);
    for (const int x : {70, 50, 41}) mouse.move(f->TrackBar(), QPoint(x, 7));
    clock.now += 1500;
    mouse.release(f->TrackBar(), QPoint(41, 7), Qt::LeftButton);
    EXPECT_EQ(o.EdtOptDens->PopupForm(), nullptr);
    EXPECT_NE(o.NumToolDens.Value(), opacity);
    EXPECT_NEAR(o.NumToolDens.Position(), 0.38f, 1e-5f);
    EXPECT_EQ(a.FDensity, o.NumToolDens.Value() / 100.0f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    mouse.drag(w, QPoint(30, 60), QPoint(270, 80));
    mouse.drag(w, QPoint(40, 150), QPoint(250, 120));
    ASSERT_TRUE(GuiSession::settle(w));
    const sFPos at = w->view().ViewPos2PaperPos({150.0f, 70.0f}, 0);
    EXPECT_LT(DarkestRed(w, int(at.x), int(at.y) - 20, int(at.y) + 20), 255);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "old_sliders"));
}

// The fields' sliders open upright or across as the preferences say, at the start and at once
// after the preferences dialog.
TEST(OldOptionView, TheSlidersOpenAsThePreferencesSay)
{
    AppProfile().UseVertSlider = true;
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    TOldOptionControls& o = *t.view->oldControls();
    TSystemMouse mouse;
    auto opensAs = [&](TNumLabelEditPopup* e) {
        mouse.click(e, e->ButtonRect().center());
        TTrackPopupForm* popup = e->PopupForm();
        if (!popup) return gtClockWise;
        const TGraphicTrackbarOrientation way = popup->TrackBar()->Orientation();
        popup->ClosePopUp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return way;
    };
    TNumLabelEditPopup* const fields[] = {o.EdtOptDens, o.EdtNibRadius, o.EdtBrushSpace, o.EdtSmoothLevel};
    for (TNumLabelEditPopup* e : fields) EXPECT_EQ(opensAs(e), gtVertical) << e->toolTip().toStdString();

    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* vertical = dlg->findChild<QCheckBox*>(QStringLiteral("ChkVerticalPopup"));
        ASSERT_NE(vertical, nullptr);
        vertical->setChecked(false);
        auto* ok = dynamic_cast<TDialogBaseForm*>(dlg);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok->ButtonOK(), Qt::LeftButton);
    });
    t.s.form->action(cmdEditPreferences)->trigger();
    ASSERT_FALSE(AppProfile().UseVertSlider);
    ASSERT_TRUE(t.view->oldLayoutShown());
    for (TNumLabelEditPopup* e : fields) EXPECT_EQ(opensAs(e), gtHorizontal) << e->toolTip().toStdString();
}

// Beside the slider button each field still shows its widest value whole (500.0 of a radius or a
// picture nib's scale), and its unit stands clear of it.
TEST(OldOptionView, EveryFieldShowsItsWidestValueWhole)
{
    TestApp();
    TOldOptionControls o;
    const struct {
        TNumLabelEditPopup* field;
        float lo, hi;
        QLabel* unit;
    } cases[] = {
        {o.EdtOptDens, 1, 100, o.StaticOptDens},      {o.EdtNibRadius, 0.1f, 500, o.LblNibRadius},
        {o.EdtNibShpScl, 1, 500, o.LblNibRadius},     {o.EdtNibMinRad, 0, 100, o.StaticNibMinRad},
        {o.EdtBrushSpace, 1, 200, o.StaticBrushSpace}, {o.EdtSmoothLevel, 0, 24, nullptr},
        {o.EdtBrushEfct[0], 0, 100, nullptr},
    };
    for (const auto& c : cases) {
        const std::string tip = c.field->toolTip().toStdString();
        EXPECT_GE(c.field->LabelRect().width(),
                  WidestNumberWidth(c.field->fontMetrics(), c.field->FormatString(), c.lo, c.hi))
            << tip;
        EXPECT_EQ(c.field->x(), 141) << tip;
        if (c.unit) {
            EXPECT_GT(c.unit->x(), c.field->geometry().right()) << tip;
        }
    }
}

// A slider opened and taken without a move leaves the value as it was typed: the brush paints
// with the 57 % and the 33.3 px its fields show, not with what their slider positions give back.
TEST(OldOptionView, ASliderTakenUnmovedLeavesTheValue)
{
    OldLayout t;
    ASSERT_NE(t.view, nullptr);
    ASSERT_TRUE(t.activatePalette());
    TOldOptionControls& o = *t.view->oldControls();
    TPaintParam& a = t.p->Model().aliasParam();
    TSystemMouse mouse;
    const struct {
        TNumLabelEditPopup* field;
        const char* typed;
        std::function<float()> brush;
    } cases[] = {
        {o.EdtOptDens, "57", [&] { return a.FDensity; }},
        {o.EdtNibRadius, "20", [&] { return a.FRadius; }},
        {o.EdtNibRadius, "33.3", [&] { return a.FRadius; }},
    };
    for (const auto& c : cases) {
        TypeInto(c.field, c.typed);
        const float value = c.field->Associate()->Value(), brush = c.brush();
        mouse.click(c.field, c.field->ButtonRect().center());
        ASSERT_NE(c.field->PopupForm(), nullptr) << c.typed;
        TypeKey(Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(c.field->Associate()->Value(), value) << c.typed;
        EXPECT_EQ(c.brush(), brush) << c.typed;
    }
}

}  // namespace
