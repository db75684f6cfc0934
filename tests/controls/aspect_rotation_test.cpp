// The nib control: its aspect and rotation figures become an edit when clicked, each part names
// what it does when pointed at, the switch changes the view its owner paints (and a double click on
// it is two clicks of the switch, no reset), and the values are held to their ranges.
#include "controls/ui/aspect_rotation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <vector>

#include "controls/ui/num_edits.h"
#include "tests/qt_app.h"

namespace {

struct NibHost {
    QApplication& app = TestApp();
    QWidget parent;
    TAspectRotation* nib;
    int changes = 0;
    std::vector<bool> painted;  // the view of each preview the owner was asked for
    NibHost()
    {
        parent.resize(200, 140);
        nib = new TAspectRotation(&parent);
        nib->setGeometry(10, 8, 86, 106);
        nib->setMaxRadius(500.0f);
        nib->OnChange = [this] { ++changes; };
        nib->OnDrawPreview = [this](QImage&) { painted.push_back(nib->Gradient()); };
        parent.show();
        (void)QTest::qWaitForWindowExposed(&parent);
    }
};

// Clicks the figure, types into the editor that opens there and ends with the key given.
void TypeFigure(TAspectRotation* nib, QRect figure, const char* text, Qt::Key end)
{
    QTest::mouseClick(nib, Qt::LeftButton, {}, figure.center());
    TCaptureNumEdit& ed = CaptureNumEdit();
    ASSERT_TRUE(ed.isVisible());
    // Over the figure, in the control's parent, reaching left of it as far as the widest value
    // of the figure needs beside the editor's margins.
    EXPECT_EQ(ed.parentWidget(), nib->parentWidget());
    const QRect at = figure.translated(nib->pos()), got = ed.geometry();
    EXPECT_EQ(got.right(), at.right());
    EXPECT_EQ(got.top(), at.top());
    EXPECT_EQ(got.height(), at.height());
    EXPECT_LE(got.left(), at.left());
    const TNumMngr& m = *ed.Associate();
    EXPECT_GE(LineEditTextRoom(ed, got.width(), ed.hasFrame()),
              ed.fontMetrics().horizontalAdvance(WidestNumberText(ed.fontMetrics(), ed.FormatString(), m.ValueMin(), m.ValueMax())));
    ed.selectAll();
    QTest::keyClicks(&ed, text);
    QTest::keyClick(&ed, end);
    EXPECT_FALSE(ed.isVisible());
}

// The pointer moved over the control with no button held.
void Hover(QWidget* w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A double click as the window system delivers it: a click, then the second press as a double
// click, then its release.
void DoubleClick(QWidget* w, QPoint pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

TEST(AspectRotation, TheFiguresTakeTypedValues)
{
    NibHost h;
    TypeFigure(h.nib, h.nib->AspectRect(), "40", Qt::Key_Return);
    EXPECT_FLOAT_EQ(h.nib->Aspect(), 40.0f);
    EXPECT_GT(h.changes, 0);
    // A typed rotation wraps into a half turn either way.
    TypeFigure(h.nib, h.nib->RotationRect(), "200", Qt::Key_Return);
    EXPECT_FLOAT_EQ(h.nib->Rotation(), -160.0f);
    // Past the end of its range an aspect is held there.
    TypeFigure(h.nib, h.nib->AspectRect(), "150", Qt::Key_Return);
    EXPECT_FLOAT_EQ(h.nib->Aspect(), 99.0f);
    // Esc puts back what the figure showed.
    TypeFigure(h.nib, h.nib->RotationRect(), "12", Qt::Key_Escape);
    EXPECT_FLOAT_EQ(h.nib->Rotation(), -160.0f);
    // Without the aspect the figures are only shown.
    h.nib->setSupportAspect(false);
    QTest::mouseClick(h.nib, Qt::LeftButton, {}, h.nib->AspectRect().center());
    EXPECT_FALSE(CaptureNumEdit().isVisible());
}

TEST(AspectRotation, EachPartNamesWhatItDoes)
{
    NibHost h;
    h.nib->setSupportDrop(true);
    const auto at = [&](QPointF p) { return p.toPoint(); };
    const struct {
        QPoint pos;
        TAspectRotation::ePart part;
        const char* tip;
    } cases[] = {
        {at(h.nib->HandlePos(TAspectRotation::arRadius)), TAspectRotation::arRadius, "最大半径\n"},
        {at(h.nib->HandlePos(TAspectRotation::arMinRadius)), TAspectRotation::arMinRadius, "最小半径\n"},
        {at(h.nib->HandlePos(TAspectRotation::arAspectRotation)), TAspectRotation::arAspectRotation, "扁平率と回転角\n"},
        {h.nib->DropRect().center(), TAspectRotation::arDrop, "ペン先リスト\n"},
        {h.nib->GradientRect().center(), TAspectRotation::arGradient, "表示切替\n"},
        {h.nib->AspectRect().center(), TAspectRotation::arAspectLabel, "扁平率\n扁平率を変更"},
        {h.nib->RotationRect().center(), TAspectRotation::arRotationLabel, "回転角\n回転角を変更"},
        {QPoint(20, 12), TAspectRotation::arPreview, "ダブルクリック: 扁平率と回転角をリセット"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(h.nib->GetAreaType(c.pos), c.part) << c.tip;
        Hover(h.nib, c.pos);
        EXPECT_TRUE(h.nib->toolTip().startsWith(QString::fromUtf8(c.tip))) << c.tip << " / " << h.nib->toolTip().toStdString();
    }
    // An image nib's handle scales the image, and the image has no mapping view.
    h.nib->SetShapeImage(true, 40, 20, 100.0f);
    EXPECT_EQ(h.nib->GetAreaType(at(h.nib->HandlePos(TAspectRotation::arRadius))), TAspectRotation::arShapeScale);
    EXPECT_EQ(h.nib->GetAreaType(h.nib->GradientRect().center()), TAspectRotation::arPreview);
}

TEST(AspectRotation, TheSwitchChangesTheViewAndItsDoubleClickResetsNothing)
{
    NibHost h;
    h.nib->SetAspectRotation(30.0f, 20.0f);
    h.painted.clear();
    QTest::mouseClick(h.nib, Qt::LeftButton, {}, h.nib->GradientRect().center());
    EXPECT_TRUE(h.nib->Gradient());
    ASSERT_FALSE(h.painted.empty());
    EXPECT_TRUE(h.painted.back());
    // A double click on the switch is two clicks of it; the nib stays as it was.
    DoubleClick(h.nib, h.nib->GradientRect().center());
    EXPECT_TRUE(h.nib->Gradient());
    EXPECT_FLOAT_EQ(h.nib->Aspect(), 30.0f);
    EXPECT_FLOAT_EQ(h.nib->Rotation(), 20.0f);
    // Elsewhere on the preview a double click makes the nib round and upright.
    DoubleClick(h.nib, QPoint(20, 12));
    EXPECT_FLOAT_EQ(h.nib->Aspect(), 0.0f);
    EXPECT_FLOAT_EQ(h.nib->Rotation(), 0.0f);
}

TEST(AspectRotation, ValuesAreHeldToTheirRanges)
{
    NibHost h;
    const struct {
        float in[6];
        float out[6];
    } cases[] = {
        // radius, min radius, aspect, rotation, flat, add
        {{600, 0, -3, 200, -5, 150}, {500, 1, 0, -160, 0, 100}},
        {{0, 120, 120, -190, 40, 60}, {0.1f, 100, 99, 170, 40, 60}},
        {{12.5f, 50, 20, 180, 100, 0}, {12.5f, 50, 20, 180, 100, 0}},
        {{12.5f, 50, 20, 540, 100, 0}, {12.5f, 50, 20, 180, 100, 0}},
        {{12.5f, 50, 20, -180, 100, 0}, {12.5f, 50, 20, -180, 100, 0}},
    };
    for (const auto& c : cases) {
        h.nib->SetParams(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], true);
        const float got[6] = {h.nib->Radius(), h.nib->MinRadius(), h.nib->Aspect(),
                              h.nib->Rotation(), h.nib->Flat(),      h.nib->Add()};
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], c.out[i]) << i;
    }
    // A change is reported once; the same values again report nothing.
    h.changes = 0;
    h.nib->SetParams(10, 50, 20, 30, 0, 0, true);
    EXPECT_EQ(h.changes, 1);
    h.nib->SetParams(10, 50, 20, 30, 0, 0, true);
    EXPECT_EQ(h.changes, 1);
}

}  // namespace
