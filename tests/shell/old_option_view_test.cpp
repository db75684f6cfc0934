// The old layout of the option pane in the real main window on the offscreen platform: switched
// on at run time it shows the palette's own controls for brush tools (the other tools keep their
// frames), its size and opacity fields reach the stroke on the canvas, its switches reach the
// brush, and switching back shows the brush frame with the same values.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <vector>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/glyph_label.h"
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
};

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
        TkVGlyphLabel* label;
        TNumLabelEditPopup* edit;
        const char* typed;
        std::function<float()> brush;
        float changed, reset;
    };
    const Case cases[] = {
        {o.FLblOptDens, o.EdtOptDens, "30", [&] { return a.FDensity; }, 0.30f, 1.0f},
        {o.FLblBrushSpace, o.EdtBrushSpace, "35", [&] { return a.Space(); }, 0.35f, 0.10f},
        {o.FLblNibMinRad, o.EdtNibMinRad, "40", [&] { return a.FMinRadius; }, 0.40f, 0.0f},
    };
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

}  // namespace
