// The shared pictures of the controls and the picture label that drags a value.
#include <gtest/gtest.h>

#include <memory>

#include <QMouseEvent>
#include <QTest>

#include "controls/appearance.h"
#include "controls/picture_draw.h"
#include "controls/ui/graphic_label.h"
#include "controls/ui/qt_graphic.h"
#include "controls/unit_pictures.h"
#include "tests/qt_app.h"

namespace {

// Which of the four palette entries a marker pixel took, read back by its colour.
std::string MarkerRow(const TMemoryGraphic& m, int32_t y, const TColor32 pal[4])
{
    // Returns one digit for each of the kStopMarkerSide pixels of row y, so a whole row compares
    // as a string; a colour outside the palette shows as a question mark.
    std::string s;
    for (int32_t x = 0; x < kStopMarkerSide; ++x) {
        const TColor32 c = m.GetPixel(x, y);
        char k = '?';
        // Counting down without stopping lets the lowest matching entry win: in the unselected
        // palette, where entries 1 and 3 are the same grey, both would read as 1.
        for (int i = 3; i >= 0; --i)
            if (c.bgra == pal[i].bgra) k = char('0' + i);
        s += k;
    }
    return s;
}

TEST(UnitPictures, StopMarkersAreDiamondsOfFourValues)
{
    // Colours of their own for the roles the markers use, so that a wrong role shows.
    SysColor32BtnFace = MakeColor32(0xC2, 0xC1, 0xC0, 255);
    SysColor32GrayText = MakeColor32(0x79, 0x78, 0x77, 255);
    SysColor32WindowFrame = MakeColor32(0x12, 0x11, 0x10, 255);
    SysColor32Highlight = MakeColor32(0xCC, 0x66, 0x33, 255);
    SysColor32HighlightText = MakeColor32(0xFC, 0xFD, 0xFE, 255);
    // Has to follow the assignments above and come before the palettes below, which copy the
    // global colours by value.
    SetSysColor32Derived();
    TColor32 grey = SysColor32GrayText, face = SysColor32BtnFace;
    grey.a = 170;
    face.a = 170;
    const TColor32 normal[4] = {SysColor32BtnFaceA0, grey, face, grey};
    const TColor32 selected[4] = {SysColor32BtnFaceA0, SysColor32WindowFrame, SysColor32HighlightText,
                                  SysColor32Highlight};
    auto draw = [](bool united, bool chosen) {
        auto img = std::make_unique<TMemoryGraphic>();
        DrawStopMarker(*img, united, chosen);
        return img;
    };
    // Normal 1 and 3 share a colour; the selected palette tells every value apart.
    const auto sel = draw(false, true);
    ASSERT_EQ(sel->Width(), 15);
    // Row y of the upper half is 2y + 1 pixels wide: 1 at the tip, 5 in row 2 and all 15 in row 7.
    // An edge of value 1 encloses a band of 2 and then the core of 3.
    EXPECT_EQ(MarkerRow(*sel, 7, selected), "122333333333221");
    EXPECT_EQ(MarkerRow(*sel, 0, selected), "000000010000000");
    EXPECT_EQ(MarkerRow(*sel, 2, selected), "000001222100000");
    const auto barred = draw(true, true);
    EXPECT_EQ(MarkerRow(*barred, 0, selected), "000000010000000");
    // The united marker differs at column 7, where a 1 splits the core into two runs of four.
    EXPECT_EQ(MarkerRow(*barred, 7, selected), "122333313333221");
    EXPECT_EQ(MarkerRow(*barred, 14, selected), "000000010000000");
    EXPECT_EQ(draw(false, false)->GetPixel(7, 7).bgra, normal[3].bgra);
    EXPECT_EQ(draw(false, false)->GetPixel(2, 7).bgra, normal[2].bgra);
    EXPECT_EQ(draw(true, false)->GetPixel(0, 0).a, 0);
}

TEST(UnitPictures, GrabberPicturesOfBothSetsShareTheirSize)
{
    TestApp();
    const TMemoryGraphic& ref = GrabberPicture(gpZoomCancel, false);
    ASSERT_TRUE(ref.GetPrepared());
    for (int k = 0; k < gpCount; ++k)
        for (bool active : {false, true}) {
            const TMemoryGraphic& p = GrabberPicture(TGrabberPicture(k), active);
            EXPECT_EQ(p.Width(), ref.Width()) << k;
            EXPECT_EQ(p.Height(), ref.Height()) << k;
        }
    // The flip pictures pressed and not pressed, and the two sets, are told apart.
    auto differ = [](const TMemoryGraphic& a, const TMemoryGraphic& b) {
        // Only the bounds of a are walked, so both pictures need the same size, which the loop
        // above checks.
        for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x)
                if (a.GetPixel(x, y).bgra != b.GetPixel(x, y).bgra) return true;
        return false;
    };
    EXPECT_TRUE(differ(GrabberPicture(gpFlipHorizon, false), GrabberPicture(gpFlipHorizonPress, false)));
    EXPECT_TRUE(differ(GrabberPicture(gpActualPixel, false), GrabberPicture(gpActualPixel, true)));
}

TEST(UnitPictures, DisabledLookTurnsInkGreyAndLightTransparent)
{
    TMemoryGraphic src(4, 1);
    src.SetPixel(0, 0, MakeColor32(0, 0, 0, 255));
    src.SetPixel(1, 0, MakeColor32(255, 255, 255, 255));
    src.SetPixel(2, 0, MakeColor32(128, 128, 128, 255));
    src.SetPixel(3, 0, MakeColor32(0, 0, 0, 100));
    TMemoryGraphic dis;
    const TColor32 grey = MakeColor32(0x6D, 0x6D, 0x6D, 255);
    MakeDisabledImage(src, dis, grey);
    ASSERT_EQ(dis.Width(), 4);
    // The darkness of the ink scales its alpha while the colour becomes the given grey: black
    // keeps 255, white falls to 0, 128 gives 255 - 128 = 127, and black at alpha 100 stays at 100.
    EXPECT_EQ(dis.GetPixel(0, 0).bgra, grey.bgra);
    EXPECT_EQ(dis.GetPixel(1, 0).a, 0);
    EXPECT_EQ(dis.GetPixel(2, 0).a, 127);
    EXPECT_EQ(dis.GetPixel(2, 0).r, grey.r);
    EXPECT_EQ(dis.GetPixel(3, 0).a, 100);
}

TEST(GraphicLabel, DragReportsAHundredthPerPixelFromTheOwnersStart)
{
    TestApp();
    QWidget parent;
    parent.resize(100, 60);
    // Declared after its parent, the label is destroyed first and leaves the parent's child list,
    // so the parent does not try to delete an object on the stack.
    TGraphicLabel label(&parent);
    label.setGeometry(0, 0, 80, 40);
    label.SetImage(LoadPictureResource("SmoothLevel.png"));
    ASSERT_NE(label.Image(), nullptr);
    ASSERT_NE(label.ImageDisabled(), nullptr);
    EXPECT_EQ(label.ImageDisabled()->Width(), label.Image()->Width());
    parent.show();
    float dragged = -1, ended = -1;
    int begins = 0;
    label.OnBeginDrag = [&](float& p) {
        ++begins;
        p = 3.0f;
    };
    label.OnDrag = [&](float p) { dragged = p; };
    label.OnEndDrag = [&](float p) { ended = p; };
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(30, 10));
    QTest::mouseMove(&label, QPoint(55, 10));
    // The owner wrote 3.0 through the reference in OnBeginDrag, and 25 pixels to the right add
    // 0.25.
    EXPECT_FLOAT_EQ(dragged, 3.25f);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(55, 10));
    EXPECT_FLOAT_EQ(ended, 3.25f);
    EXPECT_FALSE(label.Dragging());
    // No move comes between, so the release alone has to work out the value: 10 - 160 = -150
    // pixels, or -1.5 from a start of 3.0 asked for afresh, not from the 3.25 of the last drag.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(160, 10));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FLOAT_EQ(ended, 1.5f);
    EXPECT_EQ(begins, 2);
    // The second press of a double click goes to the owner and starts no drag.
    int doubles = 0;
    label.OnDblClick = [&] { ++doubles; };
    // Built by hand because QTest::mouseDClick also sends ordinary presses and releases, which
    // would start drags of their own and raise the count of begins.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(30, 10), label.mapToGlobal(QPointF(30, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &dbl);
    EXPECT_EQ(doubles, 1);
    EXPECT_FALSE(label.Dragging());
    // A read-only label takes no press.
    label.setReadOnly(true);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(label.Dragging());
    EXPECT_EQ(begins, 2);
}

}  // namespace
