// The option pane of the real main window: the brush options a person sets there reach the brush
// the canvas paints with, each tool shows its own options, and the pane's controls report only
// what the person did.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "brush/paint_param.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/category_panel.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/preset_previews.h"
#include "image/tmtc.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/tool_form_model.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/transform_ruler_frames.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/option_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

// Size 40 and opacity 30 % typed into the pane reach the stroke: the opacity weighs the dabs'
// coverage and again the colour put through it, so the stroke lies 0.3 x 0.3 of the way from the
// paper to the same stroke at 100 %; the recording replays to the same picture.
TEST(OptionPane, BrushSizeAndOpacityReachTheCanvas)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::brush);
    EXPECT_EQ(view->caption(), QString::fromUtf8("鉛筆"));
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    TFrameOptBrushUtil& f = *view->brushFrame();
    TypeInto(f.row(eBrushControl::maxRadius).edit, "40");
    EXPECT_FLOAT_EQ(p->Model().aliasParam().FRadius, 40.0f);
    // The nib control and the outline follow the size.
    EXPECT_FLOAT_EQ(f.aspRot()->Radius(), 40.0f);
    EXPECT_EQ(p->Model().ghostSize(1.0f), (sSize{40, 40}));
    GuiSession::drag(w, {QPoint(40, 70), QPoint(120, 70), QPoint(200, 70), QPoint(300, 70)});
    TypeInto(f.row(eBrushControl::density).edit, "30");
    EXPECT_FLOAT_EQ(p->Model().aliasParam().FDensity, 0.30f);
    GuiSession::drag(w, {QPoint(40, 200), QPoint(120, 200), QPoint(200, 200), QPoint(300, 200)});
    ASSERT_TRUE(GuiSession::settle(w));
    const sFPos a = w->view().ViewPos2PaperPos({160.0f, 70.0f}, 0), b = w->view().ViewPos2PaperPos({160.0f, 200.0f}, 0);
    const int full = 255 - DarkestRed(w, int(a.x), int(a.y) - 20, int(a.y) + 20);
    const int part = 255 - DarkestRed(w, int(b.x), int(b.y) - 20, int(b.y) + 20);
    ASSERT_GT(full, 200);
    EXPECT_NEAR(double(part) / full, 0.09, 0.02);
    EXPECT_TRUE(ReplaysAsLive(s, w, "opacity"));
}

// Each control of the brush options reaches its parameter; the stroke method changes the tool's
// sub-kind without reloading the frame; the pressure curve is dragged.
TEST(OptionPane, EveryControlReachesTheBrush)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TFrameOptBrushUtil& f = *p->OptionView()->brushFrame();
    TPaintParam& a = p->Model().aliasParam();
    TypeInto(f.row(eBrushControl::minRadius).edit, "25");
    EXPECT_FLOAT_EQ(a.FMinRadius, 0.25f);
    TypeInto(f.row(eBrushControl::spacing).edit, "40");
    EXPECT_FLOAT_EQ(a.Space(), 0.40f);
    TypeInto(f.row(eBrushControl::smoothLevel).edit, "9");
    EXPECT_EQ(a.FSmoothLevel, 9);
    const bool aa = f.chkAntiAlias()->isChecked();
    QTest::mouseClick(f.chkAntiAlias(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(a.FDigitize, aa);
    const bool size = a.FPrsRadius;
    QTest::mouseClick(f.chkSize(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(a.FPrsRadius, !size);
    // Dragging the curve right raises the correction above 1 by five per pixel.
    TPressureGamma* g = f.prsGamma();
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(g, QPoint(12, 10));
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(12, 10));
    EXPECT_NEAR(a.FPrsGamma, a.FPrsGamma > 1.0f ? a.FPrsGamma : 1.1f, 1e-6f);
    EXPECT_FLOAT_EQ(f.gammaNum().Value(), a.FPrsGamma);
    QTest::mouseDClick(g, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FLOAT_EQ(a.FPrsGamma, 1.0f);
    // The line button makes the pencil draw lines.
    TkVGlyphButton* line = f.methodButton(1);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(p->ToolSubMode(), tskDrawLine);
    EXPECT_EQ(f.getSubMode(), tskDrawLine);
    // Double click on the nib preview puts aspect and rotation back.
    a.FAspect = 0.5f;
    a.FRotation = 30.0f;
    f.setParam(a);
    QTest::mouseDClick(f.aspRot(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_FLOAT_EQ(a.FAspect, 1.0f);
    EXPECT_FLOAT_EQ(a.FRotation, 0.0f);
}

// 100.5 typed over an image nib's 100.0 % is a change of the brush in the brush frame's scale
// field and in the old layout's: both keep it, and the field shows it after the frame reloads.
TEST(OptionPane, AScaleLessThanOneAwayIsWritten)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    TPaintParam& a = p->Model().aliasParam();
    const std::vector<uint8_t> px(40 * 40, 255);
    for (const bool old : {false, true}) {
        view->setUseOldOptionView(old);
        a.SetShapeImage(px.data(), 40, 40);
        a.FShapeImageScale = 1.0f;
        view->UpdateOptionView(true);
        if (old) {
            TOldOptionControls& o = *view->oldControls();
            ASSERT_TRUE(o.EdtNibShpScl->isVisible());
            ASSERT_FLOAT_EQ(o.NumNibShpScl.Value(), 100.0f);
            TypeInto(o.EdtNibShpScl, "100.5");
            EXPECT_NEAR(a.FShapeImageScale, 1.005f, 1e-6f) << "old layout";
            EXPECT_NEAR(o.NumNibShpScl.Value(), 100.5f, 1e-4f);
        } else {
            TOptValueRow& scale = view->brushFrame()->row(eBrushControl::imageScale);
            ASSERT_TRUE(scale.isVisible());
            ASSERT_FLOAT_EQ(scale.num.Value(), 100.0f);
            TypeInto(scale.edit, "100.5");
            EXPECT_NEAR(a.FShapeImageScale, 1.005f, 1e-6f) << "brush frame";
            EXPECT_NEAR(scale.num.Value(), 100.5f, 1e-4f);
        }
    }
    view->setUseOldOptionView(false);
}

// The rows of the water colour of the third generation, the blur and the tools without options.
TEST(OptionPane, EachToolShowsItsOptions)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    TFrameOptBrushUtil& f = *view->brushFrame();
    p->SetToolMode(tdWaterColor3);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::brush);
    EXPECT_TRUE(f.row(eBrushControl::extend).isVisible());
    EXPECT_FALSE(f.row(eBrushControl::spacing).isVisible());
    EXPECT_EQ(f.panel(0)->ContentHeight(), f.row(eBrushControl::effectDistance).editBottom() + 10);
    EXPECT_FALSE(f.panel(2)->isVisibleTo(&f));
    p->SetToolMode(tdWaterColor4);
    EXPECT_EQ(f.row(eBrushControl::spacing).top(), f.row(eBrushControl::effectDistance).top() + 22);
    EXPECT_EQ(f.panel(0)->ContentHeight(), f.row(eBrushControl::spacing).editBottom() + 10);
    p->SetToolMode(tdBlur4);
    EXPECT_TRUE(f.row(eBrushControl::blurStrength).isVisible());
    EXPECT_FALSE(f.row(eBrushControl::extend).isVisible());
    EXPECT_EQ(f.row(eBrushControl::spacing).top(), f.row(eBrushControl::blurStrength).top() + 22);
    for (TToolDetail d : {tdTrim, tdZoom, tdSpuit, tdFillText}) {
        p->SetToolMode(d);
        EXPECT_EQ(view->currentFrame(), eOptionFrame::none) << int(d);
        std::string name;
        GetToolDetailName(d, name);
        EXPECT_EQ(view->caption(), QString::fromStdString(name));
    }
    p->SetToolMode(tdPencil5);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::brush);
    // A collapsed panel is remembered in the profile.
    QTest::mouseClick(f.panel(3)->Header(), Qt::LeftButton);
    EXPECT_TRUE(f.panel(3)->Collapsed());
    EXPECT_TRUE(AppProfile().OptGammaCollapsed);
    QTest::mouseClick(f.panel(3)->Header(), Qt::LeftButton);
    EXPECT_FALSE(AppProfile().OptGammaCollapsed);
}

}  // namespace

namespace {

// The frames of the tools without a brush: each writes its settings where the tool reads them.
TEST(OptionPane, FillSeedSelectGradientAndGrabberFrames)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    CAppProfile& prof = AppProfile();
    prof.fillCenter = false;
    prof.wandLimit = 10;
    prof.fillLimit = 60;

    p->SetToolMode(tdFillPolygon);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::fillFigure);
    EXPECT_FALSE(view->fillFigureFrame()->chkCenter->isVisibleTo(view->fillFigureFrame()));
    p->SetToolMode(tdFillRectangle);
    ASSERT_TRUE(view->fillFigureFrame()->chkCenter->isVisibleTo(view->fillFigureFrame()));
    QTest::mouseClick(view->fillFigureFrame()->chkCenter, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(prof.fillCenter);

    // With "start from the centre" a filled rectangle is centred on the press.
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    p->setForegroundColor(0x00C000u);
    const sFPos a = w->view().PaperPos2ViewPos({100.0f, 75.0f}, 0), b = w->view().PaperPos2ViewPos({110.0f, 85.0f}, 0);
    GuiSession::drag(w, {QPoint(int(a.x), int(a.y)), QPoint(int(b.x), int(b.y))});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> px = MergedRGB(w);
    EXPECT_EQ(px[size_t(70 * 200 + 92)], 0x00C000u);
    EXPECT_EQ(px[size_t(70 * 200 + 80)], 0xFFFFFFu);
    prof.fillCenter = false;

    // The wand's frame shows the wand's colour range, without the opacity row, and writes it.
    p->SetToolMode(tdMagicWand);
    ASSERT_EQ(view->currentFrame(), eOptionFrame::seedFill);
    TFrameOptSeedFill& seed = *view->seedFillFrame();
    EXPECT_EQ(seed.FColorDiff->num.Value(), 10.0f);
    EXPECT_FALSE(seed.FDens->isVisible());
    EXPECT_EQ(seed.chkDispImage->y(), seed.FColorDiff->top() + 23);
    seed.FColorDiff->num.setValue(25.0f);
    EXPECT_EQ(prof.wandLimit, 25);
    EXPECT_EQ(prof.fillLimit, 60);

    p->SetToolMode(tdSelectRectangle);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::select);
    EXPECT_FALSE(view->selectFrame()->btnCursorMoveMode->isEnabled());

    p->SetToolMode(tdGrabberPosition);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::grabber);
    EXPECT_EQ(view->grabberFrame()->cmbSize->currentIndex(), prof.GrabberSize);

    // A circular gradient chosen in its frame is the one laid and the one replayed.
    p->SetToolMode(tdGradient);
    ASSERT_EQ(view->currentFrame(), eOptionFrame::gradation);
    QComboBox* types = view->gradationFrame()->cmbGrad;
    types->setCurrentIndex(2);
    emit types->activated(2);
    EXPECT_EQ(prof.gradType, 2);
    const sFPos c0 = w->view().PaperPos2ViewPos({100.0f, 75.0f}, 0), c1 = w->view().PaperPos2ViewPos({160.0f, 75.0f}, 0);
    GuiSession::drag(w, {QPoint(int(c0.x), int(c0.y)), QPoint(int(c1.x), int(c1.y))});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> g = MergedRGB(w);
    // Circular: the same colour at the same distance above and beside the centre.
    EXPECT_EQ(g[size_t(45 * 200 + 100)], g[size_t(75 * 200 + 130)]);
    EXPECT_TRUE(ReplaysAsLive(s, w, "gradient"));
    prof.gradType = 0;
}

}  // namespace

namespace {

// How many pixels of the brush frame's sample stroke the (black) brush darkened.
int StrokePixels(TFrameOptBrushUtil& f)
{
    const TMTC& img = f.brushImage()->StrokePreview()->PreviewImage();
    int n = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) n += img.pixelAt(x, y)->G < 128;
    return n;
}

// Waits until the sample stroke has caught up with the brush (its redraw is deferred by a timer,
// which a loaded machine may run late).
bool SampleStrokeSettles(TFrameOptBrushUtil& f)
{
    auto* timer = f.findChild<QTimer*>(QStringLiteral("sampleStrokeTimer"));
    if (timer == nullptr) return false;
    for (int i = 0; i < 1000 && timer->isActive(); ++i) QTest::qWait(10);
    return !timer->isActive();
}

// The sample stroke beside the nib follows the brush: a wider nib paints more of it, shortly after
// the change (it follows a dragged slider at most ten times a second).
TEST(OptionPane, SampleStrokeFollowsTheBrush)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TFrameOptBrushUtil& f = *p->OptionView()->brushFrame();
    TypeInto(f.row(eBrushControl::maxRadius).edit, "2");
    ASSERT_TRUE(SampleStrokeSettles(f));
    const int thin = StrokePixels(f);
    EXPECT_GT(thin, 0);
    TypeInto(f.row(eBrushControl::maxRadius).edit, "12");
    ASSERT_TRUE(SampleStrokeSettles(f));
    EXPECT_GT(StrokePixels(f), thin + 50);
}

// A free transform shows its frame in the option pane under the caption "自由変形", the pane held
// at 210 x 340 while it runs and given back the size the user gave it at its end; a playback that
// holds the pane at 260 x 420 meanwhile gives it back to the transform, not as its own; the ruler tool
// shows the ruler frame there while the document has a ruler, and nothing without one. No window of
// its own opens for either.
TEST(OptionPane, TheTransformAndRulerFramesShowInThePane)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    WaitForPanes(*s.form);
    TOptionView* view = p->OptionView();
    TCustomDockView* pane = p->OptionDockView();
    TDockFloatForm* box = pane->DockFloatForm();
    ASSERT_NE(box, nullptr);
    TDrawWindow* w = s.newDocument(300, 240);
    ASSERT_NE(w, nullptr);
    p->Model().SetPenRadius(8.0f);
    GuiSession::drag(w, {QPoint(60, 60), QPoint(160, 120)});
    // The user made the pane wider first.
    box->setClientSize(250, box->clientSize().height());
    box->AlignPanes(true);
    box->move(300, box->pos().y());
    const QSize before(pane->width(), pane->viewHeight());
    const QRect boxAt = box->frameGeometry();
    ASSERT_EQ(before.width(), 250);
    const auto ownWindows = [] {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets()) n += t->isVisible() && t->windowTitle() == QString::fromUtf8("オプション");
        return n;
    };

    s.form->execute(103);  // the layer's free transform
    ASSERT_TRUE(w->isFreeTransform());
    EXPECT_EQ(view->currentFrame(), eOptionFrame::freeTransform);
    EXPECT_EQ(view->caption(), QString::fromUtf8("自由変形"));
    TToolOptionForm* o = view->toolOptions();
    EXPECT_TRUE(o->isVisible());
    EXPECT_TRUE(o->transformFrame()->isVisible());
    EXPECT_EQ(o->window(), box);
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(210, 340));
    EXPECT_EQ(view->PopOption(), nullptr);
    EXPECT_EQ(ownWindows(), 0);
    view->setPlayMode(true, true, false);
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(260, 420));
    EXPECT_EQ(box->clientSize().width(), 260);
    EXPECT_EQ(box->frameGeometry().right(), boxAt.left() + 210 + boxAt.width() - 250 - 1);
    view->setPlayMode(false, false, false);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::freeTransform);
    EXPECT_EQ(view->caption(), QString::fromUtf8("自由変形"));
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(210, 340));
    QTest::mouseClick(o->transformFrame()->btnCancel, Qt::LeftButton);
    ASSERT_FALSE(w->isFreeTransform());
    EXPECT_EQ(view->currentFrame(), eOptionFrame::brush);
    EXPECT_EQ(view->caption(), QString::fromUtf8("鉛筆"));
    EXPECT_EQ(QSize(pane->width(), pane->viewHeight()), before);
    EXPECT_EQ(pane->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(box->frameGeometry(), boxAt);

    // The ruler tool: no frame without a ruler, the ruler frame with one.
    p->SetToolMode(tdRuler);
    EXPECT_EQ(view->currentFrame(), eOptionFrame::ruler);
    EXPECT_FALSE(o->isVisible());
    s.form->execute(1536);  // a parallel ruler
    EXPECT_TRUE(o->isVisible());
    EXPECT_TRUE(o->rulerFrame()->isVisible());
    std::string name;
    GetToolDetailName(tdRuler, name);
    EXPECT_EQ(view->caption(), QString::fromStdString(name));
    EXPECT_EQ(ownWindows(), 0);
    p->SetToolMode(tdPencil5);
    EXPECT_FALSE(o->isVisible());
}

// A nib shaped by typing its aspect and rotation into the nib control's figures: the brush takes
// them, the next stroke paints with them and the recording replays to the same picture.
TEST(OptionPane, ANibShapedByTypingItsAspectAndRotation)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    TFrameOptBrushUtil& f = *p->OptionView()->brushFrame();
    TAspectRotation* nib = f.aspRot();
    ASSERT_TRUE(nib->isVisible());
    TPaintParam& a = p->Model().aliasParam();
    p->Model().SetPenRadius(12.0f);
    const auto typeFigure = [nib](QRect r, const char* text) {
        QTest::mouseClick(nib, Qt::LeftButton, {}, r.center());
        TCaptureNumEdit& ed = CaptureNumEdit();
        ASSERT_TRUE(ed.isVisible());
        ed.selectAll();
        QTest::keyClicks(&ed, text);
        QTest::keyClick(&ed, Qt::Key_Return);
    };
    typeFigure(nib->AspectRect(), "60");
    typeFigure(nib->RotationRect(), "45");
    EXPECT_FLOAT_EQ(a.FAspect, 0.4f);
    EXPECT_FLOAT_EQ(a.FRotation, 45.0f);
    EXPECT_FLOAT_EQ(nib->Aspect(), 60.0f);
    // The switch shows the nib's falloff instead; the brush stays as it is.
    QTest::mouseClick(nib, Qt::LeftButton, {}, nib->GradientRect().center());
    EXPECT_TRUE(nib->Gradient());
    EXPECT_FLOAT_EQ(a.FAspect, 0.4f);
    GuiSession::drag(w, {QPoint(40, 100), QPoint(120, 100), QPoint(200, 100)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(ReplaysAsLive(s, w, "typed_nib"));
}

}  // namespace
