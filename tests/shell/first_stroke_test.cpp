// The first stroke on a new large document keeps every sample: moves that arrive while the first
// press is still being handled are all painted, and the stroke's picture equals the same stroke
// drawn as the second stroke of another new document.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include <cmath>

#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "tests/shell/gui_fixture.h"

namespace {

constexpr int32_t kSide = 10000;
constexpr int kMoves = 800;

// The zigzag of the stroke in view coordinates: sweeps of 160 px right and left, drifting down,
// every step at least two pixels long.
QPoint ZigzagPoint(int i)
{
    const int leg = i / 40, t = i % 40;
    const int x = (leg % 2 == 0) ? 200 + 4 * t : 360 - 4 * t;
    return QPoint(x, 120 + i / 2);
}

// Posts the moves and the release of the stroke the moment its press reaches the canvas, before
// the press is handled, so that they wait in the queue while the window sets the stroke up.
class PostStrokeOnPress : public QObject {
public:
    explicit PostStrokeOnPress(TDrawWindow* w) : m_w(w) {}
    uint32_t samplesAtRelease = 0;
    bool released = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        QWidget* c = m_w->canvas();
        if (o != c) return false;
        if (e->type() == QEvent::MouseButtonPress && !m_posted) {
            m_posted = true;
            for (int i = 1; i <= kMoves; ++i) {
                const QPointF p = ZigzagPoint(i);
                QCoreApplication::postEvent(c, new QMouseEvent(QEvent::MouseMove, p, p, c->mapToGlobal(p),
                                                               Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
            }
            const QPointF end = ZigzagPoint(kMoves);
            QCoreApplication::postEvent(c, new QMouseEvent(QEvent::MouseButtonRelease, end, end, c->mapToGlobal(end),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        } else if (e->type() == QEvent::MouseButtonRelease) {
            samplesAtRelease = m_w->feed().getStrokingCount();
            released = true;
        }
        return false;
    }

private:
    TDrawWindow* m_w;
    bool m_posted = false;
};

// Draws the stroke into a window through the real event path; returns the samples the recorder
// held when the button came up.
uint32_t DrawStroke(TDrawWindow* w)
{
    PostStrokeOnPress post(w);
    w->canvas()->installEventFilter(&post);
    QTest::mousePress(w->canvas(), Qt::LeftButton, Qt::NoModifier, ZigzagPoint(0));
    for (int i = 0; i < 1000 && !post.released; ++i) QCoreApplication::processEvents();
    w->canvas()->removeEventFilter(&post);
    EXPECT_TRUE(post.released);
    EXPECT_TRUE(GuiSession::settle(w));
    return post.samplesAtRelease;
}

// The layer's pixels under the part of the view the stroke crosses.
std::vector<uint32_t> StrokeArea(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    const TViewGeometry& g = w->view();
    const sFPos a = g.ViewPos2PaperPos(sFPos{150.0f, 80.0f}, 0);
    const sFPos b = g.ViewPos2PaperPos(sFPos{420.0f, 560.0f}, 0);
    const CBlockVMTC& img = *w->document()->getLayerData(0)->Image();
    std::vector<uint32_t> px;
    for (int32_t y = int32_t(std::floor(a.y)); y < int32_t(std::ceil(b.y)); ++y)
        for (int32_t x = int32_t(std::floor(a.x)); x < int32_t(std::ceil(b.x)); ++x) px.push_back(img.getColor(x, y));
    return px;
}

TEST(FirstStroke, EverySampleOfTheFirstStrokeOnALargeNewDocument)
{
    std::vector<uint32_t> first;
    {
        GuiSession s;
        s.form->tool().SetPenRadius(3.0f);
        TDrawWindow* w = s.newDocument(kSide, kSide);
        ASSERT_NE(w, nullptr);
        // The begin and every one of the moves are in the recording before the release.
        EXPECT_EQ(DrawStroke(w), uint32_t(kMoves + 1));
        first = StrokeArea(w);
    }
    GuiSession s;
    s.form->tool().SetPenRadius(3.0f);
    TDrawWindow* w = s.newDocument(kSide, kSide);
    ASSERT_NE(w, nullptr);
    // The new document's working copy is laid ahead of the first press, off the interface thread.
    w->finishPrepareStroke();
    EXPECT_FALSE(w->document()->getActiveFlow().strokeImagePending());
    const std::vector<uint32_t> blank = StrokeArea(w);
    DrawStroke(w);
    s.form->execute(cmdEditUndo);
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(StrokeArea(w), blank);
    EXPECT_EQ(DrawStroke(w), uint32_t(kMoves + 1));
    const std::vector<uint32_t> second = StrokeArea(w);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(second, blank);
    EXPECT_TRUE(second == first);
}

}  // namespace
