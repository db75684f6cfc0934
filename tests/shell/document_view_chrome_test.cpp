// What the document window draws and does around the picture: a press in a scroll bar's trough
// moves the view by a whole view, the brush outline under the pointer is centred on it, a
// figure's dotted outline lies on the picture and a selection's on white, and the free
// transform's marks are 8 x 8 and its pivot a circle with a cross of 8 pixels.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

#include "aids/select_transform.h"
#include "palette/ui/tool_form.h"
#include "palette/tool_selection.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/system_input.h"
#include "window/ui/canvas_tools.h"

namespace {

QScrollBar* Bar(TDrawWindow* w, Qt::Orientation o)
{
    for (QScrollBar* b : w->findChildren<QScrollBar*>())
        if (b->orientation() == o) return b;
    return nullptr;
}

// The middle of the bar's trough before (sub) or after (add) its thumb, as its style lays it out.
QPoint TroughPoint(QScrollBar* b, QStyle::SubControl part)
{
    QStyleOptionSlider o;
    o.initFrom(b);
    o.subControls = QStyle::SC_All;
    o.orientation = b->orientation();
    o.minimum = b->minimum();
    o.maximum = b->maximum();
    o.sliderPosition = b->sliderPosition();
    o.sliderValue = b->value();
    o.singleStep = b->singleStep();
    o.pageStep = b->pageStep();
    if (b->orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
    return b->style()->subControlRect(QStyle::CC_ScrollBar, &o, part, b).center();
}

// A drag from a to b, the button still held: what the canvas shows then.
QImage ShownWhileHeld(TSystemMouse& mouse, TDrawWindow* w, QPoint a, QPoint b)
{
    mouse.move(w, a);
    mouse.press(w, a, Qt::LeftButton);
    mouse.move(w, (a + b) / 2);
    mouse.move(w, b);
    QApplication::processEvents();
    return w->canvas()->grab().toImage();
}

TEST(DocumentViewChrome, ATroughPressScrollsAWholeViewAndTheThumbIsAQuarter)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(3000, 2400);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    struct Case {
        Qt::Orientation o;
        QStyle::SubControl part;
        int sign;
    };
    for (const Case c : {Case{Qt::Horizontal, QStyle::SC_ScrollBarAddPage, 1},
                         Case{Qt::Horizontal, QStyle::SC_ScrollBarSubPage, -1},
                         Case{Qt::Vertical, QStyle::SC_ScrollBarAddPage, 1},
                         Case{Qt::Vertical, QStyle::SC_ScrollBarSubPage, -1}}) {
        QScrollBar* b = Bar(w, c.o);
        ASSERT_NE(b, nullptr);
        const bool horz = c.o == Qt::Horizontal;
        const int view = horz ? w->canvas()->width() : w->canvas()->height();
        ASSERT_GT(view, 100);
        EXPECT_EQ(b->pageStep(), view / 4) << horz;
        const int before = b->value();
        const sPos centre = w->view().GetViewCenterPaperPos();
        SystemClick(b, TroughPoint(b, c.part));
        QApplication::processEvents();
        EXPECT_EQ(b->value(), before + c.sign * view) << horz << " " << c.sign;
        // At 100 % the paper under the view's centre moves by as many pixels.
        const sPos after = w->view().GetViewCenterPaperPos();
        EXPECT_EQ(horz ? after.x - centre.x : after.y - centre.y, c.sign * view) << horz << " " << c.sign;
        EXPECT_EQ(horz ? after.y - centre.y : after.x - centre.x, 0) << horz << " " << c.sign;
    }
    // Near the end of the range the step stops at the end.
    QScrollBar* h = Bar(w, Qt::Horizontal);
    h->setValue(h->maximum() - 10);
    SystemClick(h, TroughPoint(h, QStyle::SC_ScrollBarAddPage));
    QApplication::processEvents();
    EXPECT_EQ(h->value(), h->maximum());
}

// The wheel over a scroll bar is the window's, as over the picture: a notch towards the user zooms
// in a step, away from the user out, and the bar stays where it was.
TEST(DocumentViewChrome, TheWheelOverAScrollBarZooms)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(3000, 2400);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    QWindow* top = s.form->windowHandle();
    struct Case {
        Qt::Orientation o;
        int delta;
        int32_t scale;
    };
    for (const Case c : {Case{Qt::Vertical, -120, 48000}, Case{Qt::Horizontal, 120, 36000},
                         Case{Qt::Horizontal, 120, 27000}}) {
        QScrollBar* b = Bar(w, c.o);
        ASSERT_NE(b, nullptr);
        const QPointF at = b->mapTo(s.form.get(), QPointF(b->rect().center()));
        QWindowSystemInterface::handleWheelEvent(top, at, top->mapToGlobal(at), QPoint(), QPoint(0, c.delta));
        QWindowSystemInterface::flushWindowSystemEvents();
        QApplication::processEvents();
        EXPECT_EQ(w->view().FViewScale, c.scale) << c.delta;
    }
}

TEST(DocumentViewChrome, TheBrushOutlineIsCentredOnThePointer)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(300, 240);
    ASSERT_TRUE(p && w);
    ASSERT_TRUE(GuiSession::settle(w));
    CAppProfile& prof = AppProfile();
    prof.BrushGhost = true;
    p->SetToolMode(tdPencil5);
    const QImage paper = w->canvas()->grab().toImage();
    const QPoint at(150, 120);
    ASSERT_EQ(paper.pixel(at) & 0xFFFFFFu, 0xFFFFFFu);
    TSystemMouse mouse;
    // The outline's box is the pointer's pixel and the brush radius (1 for the 1-pixel pencil) on
    // every side, and it is drawn inverted against the white paper; a brush of less than a pixel's
    // radius shows the pointer's pixel alone.
    for (const float radius : {1.0f, 4.0f, 5.0f, 0.5f}) {
        p->SetPenRadius(radius);
        mouse.move(w, at + QPoint(1, 1));
        mouse.move(w, at);
        QApplication::processEvents();
        const QImage shown = w->canvas()->grab().toImage();
        QRect box;
        std::vector<QPoint> drawn;
        for (int y = at.y() - 12; y <= at.y() + 12; ++y)
            for (int x = at.x() - 12; x <= at.x() + 12; ++x) {
                const uint32_t px = shown.pixel(x, y) & 0xFFFFFFu;
                if (px == (paper.pixel(x, y) & 0xFFFFFFu)) continue;
                EXPECT_EQ(px, 0x555555u) << x << "," << y;
                box |= QRect(x, y, 1, 1);
                drawn.push_back(QPoint(x, y));
            }
        const int g = int(radius);
        EXPECT_EQ(box, QRect(at.x() - g, at.y() - g, 2 * g + 1, 2 * g + 1)) << radius;
        // Centred: the outline is its own mirror image about the pointer on both axes.
        for (const QPoint& d : drawn) {
            const QPoint m = 2 * at - d;
            EXPECT_NE(shown.pixel(m) & 0xFFFFFFu, paper.pixel(m) & 0xFFFFFFu) << radius << ": " << d.x() << "," << d.y();
        }
    }
    prof.BrushGhost = false;
}

TEST(DocumentViewChrome, AFiguresDotsLieOnThePictureAndASelectionsOnWhite)
{
    SToolSession t(240, 180);
    TDrawWindow* w = t.w;
    ASSERT_NE(w, nullptr);
    TSystemMouse mouse;
    t.p->setForegroundColor(0x000000u);
    t.p->SetToolMode(tdFillRectangle);
    mouse.drag(w, V(w, -10, -10), V(w, 250, 190));
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(PixelAt(w, 120, 90), 0x000000u);
    struct Case {
        TToolDetail tool;
        uint8_t sub;
        bool onWhite;
    };
    for (const Case c : {Case{tdPencil5, tskDrawRectangle, false}, Case{tdFillRectangle, 0xFF, false},
                         Case{tdSelectRectangle, 0xFF, true}}) {
        t.p->SetToolMode(c.tool);
        if (c.sub != 0xFF) t.s.form->toolSelection().onSubKindChange(c.sub);
        const QPoint a = V(w, 40, 40), b = V(w, 200, 140);
        const QImage shown = ShownWhileHeld(mouse, w, a, b);
        int white = 0, black = 0;
        for (int x = a.x() + 4; x <= b.x() - 4; ++x) {
            const uint32_t px = shown.pixel(x, a.y()) & 0xFFFFFFu;
            white += px == 0xFFFFFFu;
            black += px == 0x000000u;
        }
        const int n = b.x() - a.x() - 7;
        // Over black paper the dots of a figure vanish; a selection's gaps show white.
        EXPECT_EQ(black + white, n) << int(c.tool);
        EXPECT_EQ(white > 0, c.onWhite) << int(c.tool) << " " << white;
        EXPECT_GT(black, 0) << int(c.tool);
        mouse.release(w, b, Qt::LeftButton);
        ASSERT_TRUE(GuiSession::settle(w));
    }
}

// A selection being moved shows its outline where the move takes it, under the grid as the
// outline at rest is: a line crossing the outline is blended over the stripes.
TEST(DocumentViewChrome, AMovedSelectionsOutlineLiesUnderTheGrid)
{
    SToolSession t(240, 180);
    TDrawWindow* w = t.w;
    ASSERT_NE(w, nullptr);
    CAppProfile& prof = AppProfile();
    const CAppProfile saved = prof;
    prof.gridSizeW = prof.gridSizeH = 32;
    prof.GridColor.all = 0xFF000000u;
    TSystemMouse mouse;
    t.p->SetToolMode(tdSelectRectangle);
    mouse.drag(w, V(w, 20, 20), V(w, 60, 60));
    ASSERT_TRUE(GuiSession::settle(w));
    w->switchVisibleGrid();
    // Held 44 pixels right and down: the outline's top edge runs along y = 64, a grid line.
    const QPoint from = V(w, 40, 40), to = V(w, 84, 84);
    const QImage shown = ShownWhileHeld(mouse, w, from, to);
    ASSERT_TRUE(w->canvasTools().antsMoving());
    const QPoint edge = V(w, 64, 64);
    for (int x = edge.x() + 1; x < edge.x() + 20; ++x)
        EXPECT_EQ(shown.pixel(x, edge.y()) & 0xFFFFFFu, 0u) << x;
    mouse.release(w, to, Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(w));
    prof.gridSizeW = saved.gridSizeW;
    prof.gridSizeH = saved.gridSizeH;
    prof.GridColor = saved.GridColor;
}

// A red rectangle under the free transform that Ctrl+T begins: the canvas before and after, and
// where one marker of the frame lies on it.
struct STransformMarks {
    QImage before, shown;
    int x = 0, y = 0;
};
void BeginTransformOverARectangle(SToolSession& t, int marker, STransformMarks& out)
{
    TDrawWindow* w = t.w;
    ASSERT_NE(w, nullptr);
    TSystemMouse mouse;
    t.p->SetToolMode(tdFillRectangle);
    t.p->setForegroundColor(0xC00000u);
    mouse.drag(w, V(w, 100, 80), V(w, 220, 160));
    ASSERT_TRUE(GuiSession::settle(w));
    out.before = w->canvas()->grab().toImage();
    CtrlKeyClick(t.s.form->windowHandle(), Qt::Key_T, 28, 't', "\x14");
    ASSERT_TRUE(w->isFreeTransform());
    ASSERT_TRUE(GuiSession::settle(w));
    sFPos m;
    {
        std::lock_guard lk(w->documentLock());
        m = w->view().PaperPos2ViewPos(w->document()->getSelectTransform()->getViewMarkerPoint(marker), 0);
    }
    out.x = int(std::floor(m.x));
    out.y = int(std::floor(m.y));
    out.shown = w->canvas()->grab().toImage();
}

TEST(DocumentViewChrome, TheFreeTransformsMarksAreEightPixelsSquare)
{
    SToolSession t(480, 360);
    TDrawWindow* w = t.w;
    // The left edge's mark: its box is (x - 4, y - 4) .. (x + 4, y + 4) without the right and
    // bottom edges, and the vertical outline through x is drawn over it in the same inverting pen,
    // so the two cancel where they cross.
    STransformMarks k;
    ASSERT_NO_FATAL_FAILURE(BeginTransformOverARectangle(t, kMarkerLeft, k));
    const QImage &before = k.before, &shown = k.shown;
    const int x = k.x, y = k.y;
    auto marked = [&](int row) {
        std::vector<int> xs;
        for (int i = x - 8; i <= x + 8; ++i)
            if (shown.pixel(i, row) != before.pixel(i, row)) xs.push_back(i);
        return xs;
    };
    const std::vector<int> edge{x - 4, x - 3, x - 2, x - 1, x + 1, x + 2, x + 3};
    EXPECT_EQ(marked(y - 4), edge);
    EXPECT_EQ(marked(y + 3), edge);
    EXPECT_EQ(marked(y + 4), std::vector<int>{x});
    EXPECT_EQ(marked(y - 3), (std::vector<int>{x - 4, x, x + 3}));
    EXPECT_EQ(shown.pixel(x - 4, y - 3) & 0xFFFFFFu, (before.pixel(x - 4, y - 3) ^ 0xAAAAAAu) & 0xFFFFFFu);
    KeyClick(t.s.form->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
    EXPECT_FALSE(w->isFreeTransform());
}


// The pivot is a circle in the box (x - 4, y - 4) .. (x + 4, y + 4) and a cross whose arms run
// from 4 pixels before it to 4 after it, the last pixel left out, all inverted: where the cross
// meets the circle or itself the two cancel.
TEST(DocumentViewChrome, ThePivotIsACircleWithACrossOfEightPixels)
{
    SToolSession t(480, 360);
    TDrawWindow* w = t.w;
    STransformMarks k;
    ASSERT_NO_FATAL_FAILURE(BeginTransformOverARectangle(t, kMarkerPivot, k));
    const QImage &before = k.before, &shown = k.shown;
    const int x = k.x, y = k.y;
    std::vector<std::string> rows;
    for (int j = y - 6; j <= y + 6; ++j) {
        std::string row;
        for (int i = x - 6; i <= x + 6; ++i) row += shown.pixel(i, j) != before.pixel(i, j) ? '#' : '.';
        rows.push_back(row);
    }
    const std::vector<std::string> pivot{
        ".............",
        ".............",
        "....##.#.....",
        "...#..#.#....",
        "..#...#..#...",
        "..#...#..#...",
        "...###.##....",
        "..#...#..#...",
        "...#..#.#....",
        "....##.#.....",
        ".............",
        ".............",
        ".............",
    };
    EXPECT_EQ(rows, pivot);
    EXPECT_EQ(shown.pixel(x - 3, y) & 0xFFFFFFu, (before.pixel(x - 3, y) ^ 0xAAAAAAu) & 0xFFFFFFu);
    KeyClick(t.s.form->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
    EXPECT_FALSE(w->isFreeTransform());
}

}  // namespace
