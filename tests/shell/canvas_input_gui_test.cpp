// The input of a document window as a person gives it: a press inside the selection moves it (on
// a zoomed, turned or mirrored view the moving outline stays under the pointer), the free
// transform's corners obey Ctrl and Alt, the magic wand combines with the selection, every figure
// snaps to the grid and to a perspective ruler, the older engines end a figure with one more
// sample, and a tool that fails stops without leaving anything half done. Each session's
// recording renders to the picture the window saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "aids/ruler_pers.h"
#include "aids/select_transform.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "events/event_mngr.h"
#include "palette/tool_form_model.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "window/figure_geometry.h"
#include "window/ui/canvas_cursors.h"
#include "window/ui/canvas_tools.h"

namespace {

int32_t Id(const char* name) { return FindAction(name)->id; }

std::vector<uint8_t> Mask(TDrawWindow* w)
{
    const sSize ps = w->document()->PaperSize();
    std::vector<uint8_t> out;
    for (int y = 0; y < ps.y; ++y)
        for (int x = 0; x < ps.x; ++x) out.push_back(uint8_t(MaskAt(w, x, y)));
    return out;
}

sRect MaskBounds(TDrawWindow* w)
{
    sRect r{0, 0, 0, 0};
    const CMaskData* m = w->document()->__getMaskMngr()->getActiveMask();
    if (m && m->hasMask()) m->getMaskEnbRect(r);
    return r;
}

// A drag with the button held through every step, the keys held as given.
void Drag(TDrawWindow* w, QPoint a, QPoint b, Qt::KeyboardModifiers mods = {})
{
    QWidget* c = w->canvas();
    QTest::mouseMove(c, a);
    QTest::mousePress(c, Qt::LeftButton, mods, a);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = a + (b - a) * i / 4;
        QMouseEvent e(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(c, &e);
    }
    QTest::mouseRelease(c, Qt::LeftButton, mods, b);
}

// The modifier keys of mods pressed (or let go) as a person does, so that the window reads them held.
void HoldKeys(TDrawWindow* w, Qt::KeyboardModifiers mods, bool down)
{
    const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {
        {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
    Qt::KeyboardModifiers held = down ? Qt::KeyboardModifiers() : mods;
    for (const auto& [m, k] : keys) {
        if (!(mods & m)) continue;
        if (down) {
            held |= m;
            QTest::keyPress(w->canvas(), k, held);
        } else {
            held &= ~m;
            QTest::keyRelease(w->canvas(), k, held);
        }
    }
}

// The pointer moved to p without a button, the keys of mods held (the caller lets them go).
void Hover(TDrawWindow* w, QPoint p, Qt::KeyboardModifiers mods = {})
{
    if (mods) HoldKeys(w, mods, true);
    QMouseEvent e(QEvent::MouseMove, p, w->canvas()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, mods);
    QApplication::sendEvent(w->canvas(), &e);
}

// A drag that starts inside a rectangle selection moves it by the drag's paper distance, at 200 %
// too; one that starts outside makes a new selection.
TEST(CanvasInput, ADragInsideTheSelectionMovesIt)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    w->ChangeZoom(72000, true);
    ASSERT_EQ(w->view().GetZoomLevel(), 2.0f);
    t.p->SetToolMode(tdSelectRectangle);
    Drag(w, V(w, 20, 20), V(w, 60, 50));
    ASSERT_EQ(MaskAt(w, 20, 20), 255);
    // The pointer goes 80 view pixels right and 50 down: the selection 40 and 25 paper pixels.
    const QPoint from = V(w, 30, 30);
    Drag(w, from, from + QPoint(80, 50));
    EXPECT_EQ(MaskAt(w, 60, 45), 255);
    EXPECT_EQ(MaskAt(w, 99, 74), 255);
    EXPECT_EQ(MaskAt(w, 100, 75), 0);
    EXPECT_EQ(MaskAt(w, 59, 45), 0);
    EXPECT_EQ(MaskAt(w, 25, 25), 0);
    EXPECT_EQ(t.p->ToolSubMode(), tskSelectRectangle);
    // Outside, the drag makes a new one in its place.
    Drag(w, V(w, 130, 100), V(w, 150, 120));
    EXPECT_EQ(MaskAt(w, 140, 110), 255);
    EXPECT_EQ(MaskAt(w, 70, 50), 0);
    // With Shift inside it adds a rectangle instead of moving.
    Drag(w, V(w, 135, 105), V(w, 170, 140), Qt::ShiftModifier);
    EXPECT_EQ(MaskAt(w, 165, 135), 255);
    EXPECT_EQ(MaskAt(w, 131, 101), 255);
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "selection_move"));
}

// After the layer moved with its selection, the selection is where it now lies: the pointer over
// it shows the move cursor, a click inside keeps it, a click at its old place clears it.
TEST(CanvasInput, AMovedSelectionIsHitWhereItNowLies)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 20, 20), V(w, 60, 50));
    t.p->SetToolMode(tdSelectRectangle);
    Drag(w, V(w, 20, 20), V(w, 60, 50));
    t.p->SetToolMode(tdLayerMoveWithSelection);
    Drag(w, V(w, 30, 30), V(w, 70, 30));
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(MaskAt(w, 80, 35), 255);
    ASSERT_EQ(MaskAt(w, 30, 35), 0);
    EXPECT_EQ(PixelAt(w, 80, 35), 0xC00000u);

    t.p->SetToolMode(tdSelectRectangle);
    Hover(w, V(w, 80, 35));
    EXPECT_EQ(w->cursorNumber(), kCursorDrag);
    Hover(w, V(w, 30, 35));
    EXPECT_EQ(w->cursorNumber(), kCursorSelect);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 80, 35));
    EXPECT_EQ(MaskAt(w, 80, 35), 255);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 30, 35));
    EXPECT_FALSE(w->document()->hasActiveMaskImage());
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "moved_hit"));
}

// While the selection moves, its outline is shown where the pointer takes it, within a screen
// pixel, on a zoomed, turned and mirrored view; the arrows move it along the paper's axes.
TEST(CanvasInput, TheMovingOutlineFollowsThePointer)
{
    struct SCase {
        int32_t scale;
        float degree;
        bool mirror;
        QPoint drag;
    };
    const SCase cases[] = {
        {72000, 0.0f, false, QPoint(80, 30)},
        {36000, 30.0f, false, QPoint(35, 20)},
        {72000, 30.0f, false, QPoint(-60, 44)},
        {72000, 0.0f, true, QPoint(50, -20)},
        {18000, 90.0f, true, QPoint(30, 40)},
    };
    SToolSession t(300, 240);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    QWidget* c = w->canvas();
    for (const SCase& k : cases) {
        w->ChangeZoom(k.scale, true);
        if (w->view().FViewFlipHorizontal != k.mirror) w->dispatchReverse(true);
        w->dispatchRotate(true, k.degree);
        t.p->SetToolMode(tdSelectRectangle);
        Drag(w, V(w, 100, 80), V(w, 200, 160));
        ASSERT_EQ(MaskAt(w, 150, 120), 255) << k.scale << " " << k.degree;
        const QPoint from = V(w, 150, 120);
        QTest::mouseMove(c, from);
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = from + k.drag * i / 4;
            QMouseEvent e(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(c, &e);
        }
        const sPos shown = w->canvasTools().antsShift();
        // The selection moves by whole paper pixels: the outline is under the pointer within a
        // screen pixel, or within the paper pixel a screen pixel is part of when zoomed in.
        const int32_t near = std::max(1, int32_t(w->view().GetZoomLevel()));
        EXPECT_LE(std::abs(shown.x - k.drag.x()), near) << k.scale << " " << k.degree << " " << k.mirror;
        EXPECT_LE(std::abs(shown.y - k.drag.y()), near) << k.scale << " " << k.degree << " " << k.mirror;
        const sRect r0 = MaskBounds(w);
        QTest::mouseRelease(c, Qt::LeftButton, {}, from + k.drag);
        EXPECT_FALSE(w->canvasTools().antsMoving());
        // The outline was shown exactly where the selection went.
        const sRect r1 = MaskBounds(w);
        const sPos went = PaperShiftToView(w->view(), {r1.x0 - r0.x0, r1.y0 - r0.y0});
        EXPECT_EQ(went.x, shown.x) << k.scale << " " << k.degree << " " << k.mirror;
        EXPECT_EQ(went.y, shown.y) << k.scale << " " << k.degree << " " << k.mirror;
        // The point under the press is under the release now.
        const sFPos at = w->view().ViewPos2PaperPos({float(from.x() + k.drag.x()), float(from.y() + k.drag.y())}, 0);
        EXPECT_EQ(MaskAt(w, int(std::floor(at.x)), int(std::floor(at.y))), 255) << k.scale << " " << k.degree;

        // Ten steps right with Shift and Right, then Enter: ten paper pixels along the paper's
        // axis, however the view is turned or mirrored.
        const std::vector<uint8_t> before = Mask(w);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
        ASSERT_TRUE(w->isInKeyOnly());
        QTest::keyClick(c, Qt::Key_Return);
        ASSERT_FALSE(w->isInKeyOnly());
        const sPos step{10, 0};
        const sSize ps = w->document()->PaperSize();
        for (int y = 0; y < ps.y; y += 7)
            for (int x = 0; x < ps.x; x += 7) {
                const int ox = x - step.x, oy = y - step.y;
                const int was = ox >= 0 && oy >= 0 && ox < ps.x && oy < ps.y ? before[size_t(oy * ps.x + ox)] : 0;
                ASSERT_EQ(MaskAt(w, x, y), was) << x << "," << y << " " << k.degree << " " << k.mirror;
            }
        QTest::mouseClick(c, Qt::LeftButton, {}, V(w, 5, 5));
    }
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "outline"));
}

// Alt on a transform corner scales about the pivot; Ctrl on a corner moves only that corner. Neither
// key chooses another tool while the transform runs.
TEST(CanvasInput, TransformCornersObeyCtrlAndAlt)
{
    SToolSession t(300, 240);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    // The rectangle on a layer of its own, so that the frame is the rectangle's.
    ASSERT_TRUE(w->createLayer(LM_STD));
    t.p->setForegroundColor(0x2060A0u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 100, 80), V(w, 180, 140));
    ASSERT_TRUE(GuiSession::settle(w));
    const uint32_t fg = t.p->ForegroundColor();
    TPaper& p = *w->document();

    t.s.form->execute(Id("ActLyrTrans"));
    TSelectTransform* tr = p.getSelectTransform();
    ASSERT_NE(tr, nullptr);
    const sFPos tl0 = tr->getViewMarkerPoint(kMarkerTopLeft), br0 = tr->getViewMarkerPoint(kMarkerBottomRight);
    const sFPos pivot0 = tr->getViewMarkerPoint(kMarkerPivot);
    Drag(w, V(w, br0), V(w, br0) + QPoint(20, 10), Qt::AltModifier);
    EXPECT_EQ(t.s.form->tool().FToolSubMode, tskTransformSelectionWithLayer);
    EXPECT_EQ(t.p->ForegroundColor(), fg);
    const sFPos tl1 = tr->getViewMarkerPoint(kMarkerTopLeft), br1 = tr->getViewMarkerPoint(kMarkerBottomRight);
    const sFPos pivot1 = tr->getViewMarkerPoint(kMarkerPivot);
    EXPECT_NEAR(br1.x - br0.x, 20.0f, 1.0f);
    EXPECT_NEAR(br1.y - br0.y, 10.0f, 1.0f);
    EXPECT_NEAR(tl1.x - tl0.x, -20.0f, 1.0f);
    EXPECT_NEAR(tl1.y - tl0.y, -10.0f, 1.0f);
    EXPECT_NEAR(pivot1.x, pivot0.x, 0.5f);
    EXPECT_NEAR(pivot1.y, pivot0.y, 0.5f);
    EXPECT_GT(tr->scaleW(), 100.0f);

    // Ctrl on the bottom-left corner distorts: that corner alone moves.
    const sFPos c0[4] = {tr->getViewMarkerPoint(kMarkerTopLeft), tr->getViewMarkerPoint(kMarkerTopRight),
                         tr->getViewMarkerPoint(kMarkerBottomRight), tr->getViewMarkerPoint(kMarkerBottomLeft)};
    Hover(w, V(w, c0[3]), Qt::ControlModifier);
    EXPECT_EQ(w->cursorNumber(), kCursorTransformCtrl);
    HoldKeys(w, Qt::ControlModifier, false);
    Drag(w, V(w, c0[3]), V(w, c0[3]) + QPoint(-15, 12), Qt::ControlModifier);
    EXPECT_EQ(t.s.form->tool().FToolSubMode, tskTransformSelectionWithLayer);
    const sFPos c1[4] = {tr->getViewMarkerPoint(kMarkerTopLeft), tr->getViewMarkerPoint(kMarkerTopRight),
                         tr->getViewMarkerPoint(kMarkerBottomRight), tr->getViewMarkerPoint(kMarkerBottomLeft)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c1[i].x, c0[i].x, 0.5f) << i;
        EXPECT_NEAR(c1[i].y, c0[i].y, 0.5f) << i;
    }
    EXPECT_NEAR(c1[3].x - c0[3].x, -15.0f, 1.0f);
    EXPECT_NEAR(c1[3].y - c0[3].y, 12.0f, 1.0f);
    QTest::keyClick(w->canvas(), Qt::Key_Return);
    EXPECT_FALSE(w->isFreeTransform());
    ASSERT_TRUE(GuiSession::settle(w));
    // The distorted corner took the picture with it.
    EXPECT_EQ(PixelAt(w, int(c1[3].x) + 3, int(c1[3].y) - 3), 0x2060A0u);
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "transform_keys"));
}

// With a selection the wand's Alt takes the clicked area away and Shift+Alt keeps only what both
// hold; neither picks a colour.
TEST(CanvasInput, TheWandSubtractsAndIntersects)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 50, 40));
    ASSERT_TRUE(GuiSession::settle(w));
    t.p->setForegroundColor(0x000000u);
    for (const bool intersect : {false, true}) {
        t.p->SetToolMode(tdSelectRectangle);
        QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, V(w, 150, 120));
        Drag(w, V(w, 0, 0), V(w, 100, 100));
        ASSERT_EQ(MaskAt(w, 70, 70), 255);
        t.p->SetToolMode(tdMagicWand);
        const Qt::KeyboardModifiers keys = intersect ? Qt::ShiftModifier | Qt::AltModifier : Qt::AltModifier;
        Hover(w, V(w, 30, 25), keys);
        EXPECT_EQ(w->cursorNumber(), kCursorMagicWand + (intersect ? 3 : 2));
        HoldKeys(w, keys, false);
        QTest::mouseClick(w->canvas(), Qt::LeftButton, keys, V(w, 30, 25));
        EXPECT_EQ(t.p->ForegroundColor(), 0x000000u);
        EXPECT_EQ(t.p->ToolSubMode(), tskMagicWand);
        EXPECT_EQ(MaskAt(w, 30, 25), intersect ? 255 : 0) << intersect;
        EXPECT_EQ(MaskAt(w, 70, 70), intersect ? 0 : 255) << intersect;
        EXPECT_EQ(MaskAt(w, 150, 120), 0) << intersect;
    }
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "wand"));
}

// ---- figures ----

enum eInput { inDrag, inClicks, inCurve };

struct SFigure {
    const char* name;
    TToolDetail tool;
    uint8_t sub;  // a drawn figure's sub-kind, else the tool's own
    eInput input;
};

const SFigure kFigures[] = {
    {"rect", tdPencil5, tskDrawRectangle, inDrag},     {"ellipse", tdPencil5, tskDrawEllipse, inDrag},
    {"line", tdPencil5, tskDrawLine, inDrag},          {"polygon", tdPencil5, tskDrawPolygon, inClicks},
    {"polyline", tdPencil5, tskDrawMultiLine, inClicks}, {"curve", tdPencil5, tskDrawCurve, inCurve},
    {"fill rect", tdFillRectangle, kNoSubKind, inDrag}, {"fill ellipse", tdFillEllipse, kNoSubKind, inDrag},
    {"fill polygon", tdFillPolygon, kNoSubKind, inClicks}, {"select rect", tdSelectRectangle, kNoSubKind, inDrag},
    {"select ellipse", tdSelectEllipse, kNoSubKind, inDrag},
    {"select polygon", tdSelectPolygon, kNoSubKind, inClicks},
};

void ChooseFigure(SToolSession& t, const SFigure& f)
{
    t.p->SetToolMode(f.tool);
    if (f.sub != kNoSubKind) t.s.form->toolSelection().onSubKindChange(f.sub);
}

// Enters a figure through its points (view positions): a drag from the first to the second; clicks
// on each and a double click on the last; a curve's line dragged and bent by the third.
void EnterFigure(TDrawWindow* w, eInput input, const std::vector<QPoint>& pts)
{
    QWidget* c = w->canvas();
    switch (input) {
        case inDrag: Drag(w, pts[0], pts[1]); break;
        case inClicks:
            for (size_t i = 0; i < pts.size(); ++i) {
                Hover(w, pts[i]);
                QTest::mouseClick(c, Qt::LeftButton, {}, pts[i]);
            }
            QTest::mouseDClick(c, Qt::LeftButton, {}, pts.back());
            break;
        case inCurve:
            Drag(w, pts[0], pts[1]);
            Hover(w, pts[2]);
            QTest::mouseClick(c, Qt::LeftButton, {}, pts[2]);
            break;
    }
}

// What a figure left: the picture, or for a selection the selection.
std::vector<uint32_t> Result(TDrawWindow* w, const SFigure& f)
{
    if (f.tool >= tdSelectRectangle && f.tool <= tdSelectLasso) {
        const std::vector<uint8_t> m = Mask(w);
        return std::vector<uint32_t>(m.begin(), m.end());
    }
    EXPECT_TRUE(GuiSession::settle(w));
    return MergedRGB(w);
}

void CloseUnsaved(TDrawWindow* w)
{
    w->setModified(false);
    w->close();
    QApplication::processEvents();
}

// A figure entered two ways made the same result, and made something.
void ExpectSameFigure(const std::vector<uint32_t> (&results)[2], const char* name)
{
    EXPECT_EQ(results[1], results[0]) << name;
    EXPECT_NE(std::count(results[0].begin(), results[0].end(), results[0].front()), long(results[0].size())) << name;
}

// Every figure kind entered a few pixels off the grid's points is the one entered on them.
TEST(CanvasInput, EveryFigureSnapsToTheGrid)
{
    AppProfile().gridSizeW = 32;
    AppProfile().gridSizeH = 32;
    // Off the grid by up to 4 pixels, and the grid points they snap to; the curve's bend is free.
    const std::vector<sFPos> off = {{35, 29}, {93, 99}, {30, 130}, {118, 70}};
    const std::vector<sFPos> on = {{32, 32}, {96, 96}, {32, 128}, {118, 70}};
    SToolSession t(200, 160);
    ASSERT_TRUE(t.p);
    for (const SFigure& f : kFigures) {
        std::vector<uint32_t> results[2];
        for (int snapped = 0; snapped < 2; ++snapped) {
            TDrawWindow* w = t.s.newDocument(200, 160);
            ASSERT_NE(w, nullptr);
            t.p->setForegroundColor(0x000000u);
            t.p->Model().SetPenRadius(1.5f);
            if (snapped) {
                t.s.form->execute(Id("ActViewGrid"));
                t.s.form->execute(Id("ActViewSnapGrid"));
                ASSERT_TRUE(w->rulers().canSnapGrid());
            }
            ChooseFigure(t, f);
            std::vector<QPoint> pts;
            const size_t n = f.input == inDrag ? 2 : 3;
            for (size_t i = 0; i < n; ++i) {
                const sFPos q = snapped ? off[f.input == inCurve && i == 2 ? 3 : i] : on[f.input == inCurve && i == 2 ? 3 : i];
                pts.push_back(V(w, q));
            }
            EnterFigure(w, f.input, pts);
            results[snapped] = Result(w, f);
            if (snapped) {
                EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "grid")) << f.name;
            }
            CloseUnsaved(w);
        }
        ExpectSameFigure(results, f.name);
    }
}

// Space during a held drag makes the figure from the press to where the pointer last was, as a
// release there would, and ends the drag: what the pointer and the release do afterwards adds
// nothing.
TEST(CanvasInput, SpaceMakesAHeldFigureWhereThePointerIs)
{
    SToolSession t(200, 160);
    ASSERT_TRUE(t.p);
    for (const SFigure& f : kFigures) {
        if (f.input != inDrag) continue;
        std::vector<uint32_t> results[2];
        for (int bySpace = 0; bySpace < 2; ++bySpace) {
            TDrawWindow* w = t.s.newDocument(200, 160);
            ASSERT_NE(w, nullptr);
            t.p->setForegroundColor(0x000000u);
            t.p->Model().SetPenRadius(1.5f);
            ChooseFigure(t, f);
            QWidget* c = w->canvas();
            const QPoint a = V(w, 30, 30), b = V(w, 110, 90), later = V(w, 170, 140);
            if (!bySpace) {
                Drag(w, a, b);
            } else {
                const sPos centre = w->view().GetViewCenterPaperPos();
                QTest::mouseMove(c, a);
                QTest::mousePress(c, Qt::LeftButton, {}, a);
                for (int i = 1; i <= 4; ++i) {
                    const QPoint p = a + (b - a) * i / 4;
                    QMouseEvent e(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
                    QApplication::sendEvent(c, &e);
                }
                c->setFocus();
                QTest::keyClick(c, Qt::Key_Space);
                EXPECT_FALSE(w->dispatch().drawState.has(stLBtn)) << f.name;
                QMouseEvent e(QEvent::MouseMove, later, c->mapToGlobal(later), Qt::NoButton, Qt::LeftButton, {});
                QApplication::sendEvent(c, &e);
                QTest::mouseRelease(c, Qt::LeftButton, {}, later);
                // Nor did the hand that Space calls up before a press take the pointer over.
                EXPECT_EQ(w->view().GetViewCenterPaperPos().x, centre.x) << f.name;
                EXPECT_EQ(w->view().GetViewCenterPaperPos().y, centre.y) << f.name;
            }
            results[bySpace] = Result(w, f);
            CloseUnsaved(w);
        }
        ExpectSameFigure(results, f.name);
    }
}

// Every figure kind that a perspective ruler guides is entered as the figure the guide makes of
// it: a line held on the horizon or an upright, a box laid on the ruler's plane, which fills and
// selects as a polygon of its corners.
TEST(CanvasInput, FiguresSnapToAPerspectiveRuler)
{
    struct SCase {
        const char* name;
        SFigure snapped, plain;  // as entered with the ruler, and the figure it must give
    };
    const SCase cases[] = {
        {"rect", {"", tdPencil5, tskDrawRectangle, inDrag}, {"", tdPencil5, tskDrawPolygon, inClicks}},
        {"line", {"", tdPencil5, tskDrawLine, inDrag}, {"", tdPencil5, tskDrawLine, inDrag}},
        {"polygon", {"", tdPencil5, tskDrawPolygon, inClicks}, {"", tdPencil5, tskDrawPolygon, inClicks}},
        {"polyline", {"", tdPencil5, tskDrawMultiLine, inClicks}, {"", tdPencil5, tskDrawMultiLine, inClicks}},
        {"curve", {"", tdPencil5, tskDrawCurve, inCurve}, {"", tdPencil5, tskDrawCurve, inCurve}},
        {"fill rect", {"", tdFillRectangle, kNoSubKind, inDrag}, {"", tdFillPolygon, kNoSubKind, inClicks}},
        {"fill polygon", {"", tdFillPolygon, kNoSubKind, inClicks}, {"", tdFillPolygon, kNoSubKind, inClicks}},
        {"select rect", {"", tdSelectRectangle, kNoSubKind, inDrag}, {"", tdSelectPolygon, kNoSubKind, inClicks}},
        {"select polygon", {"", tdSelectPolygon, kNoSubKind, inClicks},
         {"", tdSelectPolygon, kNoSubKind, inClicks}},
    };
    SToolSession t(300, 240);
    ASSERT_TRUE(t.p);
    for (const SCase& k : cases) {
        TDrawWindow* wa = t.s.newDocument(300, 240);
        ASSERT_NE(wa, nullptr);
        t.p->setForegroundColor(0x000000u);
        t.p->Model().SetPenRadius(1.5f);
        t.s.form->execute(Id("actRlrOnePointPers"));
        ChooseFigure(t, k.snapped);
        ASSERT_TRUE(wa->rulers().canSnapRuler()) << k.name;
        auto* pers = static_cast<TPerspectiveData*>(wa->document()->getActiveRulerData());
        // Below and left of the vanishing point: a nearly level stroke, then an upright one.
        const QPoint a = V(wa, pers->FVanishingPoints[0].vanishingPoint.pos) + QPoint(-120, 60);
        const QPoint b = a + QPoint(80, 4), level(b.x(), a.y()), up = level + QPoint(0, 60), bend = a + QPoint(40, 40);
        std::vector<QPoint> entered, want;
        switch (k.snapped.input) {
            case inDrag: entered = {a, b}; break;
            case inClicks: entered = {a, b, up}; break;
            case inCurve: entered = {a, b, bend}; break;
        }
        if (k.snapped.input == inDrag && k.plain.input == inClicks) {
            // The box as the ruler lays it: its dragged corners fitted to the plane.
            const sFPos pa = wa->view().ViewPos2PaperPos({float(a.x()), float(a.y())}, 0);
            const sFPos pb = wa->view().ViewPos2PaperPos({float(b.x()), float(b.y())}, 0);
            const std::array<sPos, 4> c = RectCorners(pa, pb, false, false);
            sFPos q[4];
            wa->rulers().snapBox({float(c[0].x), float(c[0].y)}, {float(c[2].x), float(c[2].y)}, q[0], q[1], q[2], q[3]);
            for (const sFPos& corner : q) {
                const sFPos v = wa->view().PaperPos2ViewPos(corner, 0);
                want.push_back(QPoint(int(std::floor(v.x + 0.5f)), int(std::floor(v.y + 0.5f))));
            }
            // Laid on the plane, the box is no upright rectangle any more.
            EXPECT_TRUE(want[0].x() != want[3].x() || want[1].x() != want[2].x()) << k.name;
        } else {
            want = entered;
            want[1] = level;
        }
        EnterFigure(wa, k.snapped.input, entered);
        const std::vector<uint32_t> got = Result(wa, k.snapped);
        EXPECT_TRUE(SavedPictureIsRendered(t.s, wa, "ruler")) << k.name;

        TDrawWindow* wb = t.s.newDocument(300, 240);
        ASSERT_NE(wb, nullptr);
        ChooseFigure(t, k.plain);
        std::vector<QPoint> plain;
        for (const QPoint& v : want) plain.push_back(V(wb, wa->view().ViewPos2PaperPos({float(v.x()), float(v.y())}, 0)));
        EnterFigure(wb, k.plain.input, plain);
        EXPECT_EQ(got, Result(wb, k.plain)) << k.name;
        EXPECT_NE(std::count(got.begin(), got.end(), got.front()), long(got.size())) << k.name;
        for (TDrawWindow* w : {wa, wb}) {
            w->setModified(false);
            w->close();
        }
        QApplication::processEvents();
    }
}

// The end sample of a drawn figure at the older engines: a closed outline below the newest engine
// and an open one at the oldest gets one more sample, without pressure; the painting renders as
// the window shows it.
TEST(CanvasInput, TheOlderEnginesEndAFigureWithOneMoreSample)
{
    // The samples the strokes recorded from a stream position on.
    auto samples = [](TDrawWindow* w, uint32_t from) {
        const CEventMngr& m = *w->document()->__getEventMngr();
        int n = 0;
        for (uint32_t p = from; p < m.getTopEventPos();) {
            uint8_t h[2];
            if (m.readAt(p, h, 2) != 2) return -1;
            const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
            if (len < 0) return -1;
            if (h[0] == 17 || h[0] == 18) n += h[1];
            p += 2 + uint32_t(len);
        }
        return n;
    };
    struct SCase {
        uint8_t sub;
        ePaintLevel level;
        int extra;
    };
    const SCase cases[] = {
        {tskDrawRectangle, PAINT_LEVEL_kV5, 0}, {tskDrawRectangle, PAINT_LEVEL_kV4, 1},
        {tskDrawRectangle, PAINT_LEVEL_kV2, 1}, {tskDrawLine, PAINT_LEVEL_kV4, 0},
        {tskDrawLine, PAINT_LEVEL_kV2, 1},
    };
    SToolSession t(200, 160);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0x203040u);
    int y = 10;
    for (const SCase& c : cases) {
        ASSERT_TRUE(t.s.form->switchPaintLevel(c.level));
        ASSERT_EQ(w->document()->getActPaintLevel(), c.level);
        t.p->Model().SetPenRadius(2.0f);
        t.s.form->toolSelection().onSubKindChange(c.sub);
        ASSERT_EQ(t.p->ToolSubMode(), c.sub);
        const uint32_t from = w->document()->__getEventMngr()->getTopEventPos();
        Drag(w, V(w, 20, float(y)), V(w, 170, float(y + 20)));
        // A box feeds its four corners and its start again; a line its two ends.
        const int fed = c.sub == tskDrawRectangle ? 5 : 2;
        EXPECT_EQ(samples(w, from), fed + c.extra) << int(c.level) << " " << int(c.sub);
        y += 28;
    }
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "end_sample"));
}

// ---- failures ----

// A tool that fails in the middle of its drag is stopped with the warning: a moved layer goes back,
// a figure is dropped, and nothing is recorded.
TEST(CanvasInput, AFailingToolStopsWithoutLeavingAnythingHalfDone)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    Drag(w, V(w, 10, 10), V(w, 30, 30));
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> before = MergedRGB(w);

    struct SCase {
        TToolDetail tool;
        uint8_t group;
        bool outOfMemory;
        const char* message;
    };
    const SCase cases[] = {
        {tdLayerMove, tsgDrag, true, "メモリ不足のため実行できませんでした"},
        {tdFillRectangle, tsgFillFigure, false, "例外発生のため実行できません"},
    };
    for (const SCase& c : cases) {
        t.p->SetToolMode(c.tool);
        SEventProcs::MouseProc& hold = w->dispatch().table[c.group].onLHold;
        const SEventProcs::MouseProc real = hold;
        int calls = 0;
        hold = [&](const SShiftState& s, sPos pos) {
            real(s, pos);
            if (++calls == 3) {
                if (c.outOfMemory) throw std::bad_alloc();
                throw std::runtime_error("injected");
            }
        };
        t.s.warnings.clear();
        Drag(w, V(w, 20, 20), V(w, 120, 90));
        hold = real;
        ASSERT_EQ(t.s.warnings.size(), 1u) << c.message;
        EXPECT_EQ(t.s.warnings[0], c.message);
        EXPECT_FALSE(w->dispatch().drawState.has(stLBtn));
        EXPECT_FALSE(w->dispatch().drawState.has(stShowGlyph));
        EXPECT_TRUE(w->canvasTools().figurePoints().empty());
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), before) << c.message;
    }
    // The tools work on afterwards.
    Drag(w, V(w, 20, 20), V(w, 60, 40));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 50, 35), 0xC00000u);
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "failure"));
}

}  // namespace
