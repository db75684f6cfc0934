/*
 * Checks the pattern objects and the manager that owns the list of them. A plain pattern wraps its
 * own image, a tone pattern builds its lattice with a CToneMaker from dpi, line and percent, and
 * both can be tiled into a 32-bit image. CToneMngr tracks the current index through deletions and
 * keeps a working copy of the selected pattern, scaled to its zoom. A zoom or offset is set on the
 * pattern first, and setCurPat afterwards brings the working copy or the maker up to date.
 */
#include "brush/tone_mngr.h"

#include <gtest/gtest.h>

#include "image/tmtc.h"

namespace {

// The lattice pitch in pixels is dpi / line: 600 dpi with 60 lines gives 10.
SToneAttr Tone(float dpi, float line, float per, float deg = 0, int32_t shape = tptRound)
{
    SToneAttr a;
    a.pattern = shape;
    a.dpi = dpi;
    a.line = line;
    a.percent = per;
    a.degree = deg;
    a.name = "t";
    return a;
}

TEST(Patterns, PlainPatternsWrapAndReportTheirRanges)
{
    CPat8 p(7, 300, CPatObj::kFlagAlpha);
    // The smaller edge sets the lower limit: 1000 div 7 = 142, not 1000 div 300 = 3.
    EXPECT_EQ(p.getZoomRange().min, 142);
    EXPECT_EQ(p.getZoomRange().max, 200);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 7; ++x) *p.seek(x, y) = uint8_t(x + 7 * y);
    p.setOffset({2, -3});
    // (-1, -1) + (2, -3) wraps to (1, 296).
    EXPECT_EQ(p.seekPattern(-1, -1), p.seek(1, 296));
    // The offset is added before wrapping: x -3 + 2 = -1 becomes 6, y 3 - 3 = 0, so the value is
    // 6, and 255 - 6 = 249 once negated.
    EXPECT_EQ(p.getValue(-3, 3), *p.seek(6, 0));
    p.setNega(true);
    EXPECT_EQ(p.getValue(-3, 3), 255u - *p.seek(6, 0));
    // No image is smaller than a pixel.
    CPat8 none(0, -4, 0);
    EXPECT_EQ(none.Width(), 1);
    EXPECT_EQ(none.Height(), 1);
    EXPECT_EQ(none.getValue(123, -77), 0u);
}

TEST(Patterns, RepeatsCoverExactlyTheBox)
{
    CPat8 p(5, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) *p.seek(x, y) = uint8_t(10 * x + y);
    TMTC tc(20, 12);
    tc.PixelFill(0x11223344u);
    // Neither 13 nor 6 is a multiple of the 5 x 4 image, so the last column and row of repeats are
    // cut off at the box.
    p.drawImageRepeat(tc, sBox{1, 2, 13, 6});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 1 && x < 14 && y >= 2 && y < 8;
            // Repeats count from the box corner, and the inverted value goes to the three low
            // bytes while the top byte stays. Pixel (7, 3) reads image pixel (1, 1), which holds
            // 11, and becomes 0x11F4F4F4, as 255 - 11 = 244.
            const uint32_t want = inside ? (0x11000000u | 0x010101u * uint32_t(255 - (10 * ((x - 1) % 5) + (y - 2) % 4)))
                                         : 0x11223344u;
            ASSERT_EQ(tc.pixelAt(x, y)->all, want) << x << "," << y;
        }
}

TEST(Patterns, TonesBuildKeepTheirImageAndReadTheirOwnLattice)
{
    CToneMaker shared;
    CPat8Tone a, b;
    const SToneAttr coarse = Tone(600, 60, 30);
    ASSERT_TRUE(a.build(&coarse, &shared, true, nullptr));
    const SToneAttr fine = Tone(600, 100, 60, 45);
    ASSERT_TRUE(b.build(&fine, &shared, true, nullptr));
    // a reads its own 10-pixel lattice although b built last.
    CPat8Tone alone;
    const SToneAttr own = Tone(600, 60, 30);
    ASSERT_TRUE(alone.build(&own, nullptr, true, nullptr));
    for (int x = -20; x < 20; ++x) ASSERT_EQ(a.getValue(x, 2 * x), alone.getValue(x, 2 * x)) << x;
    EXPECT_EQ(a.getZoomRange().min, 35);    // 3.5 x 60 x 100 / 600
    EXPECT_EQ(a.getZoomRange().max, 1275);  // 127.5 x 60 x 100 / 600

    // From a file: the stored image stays and the maker is not touched.
    TChannel stored(64, 64);
    stored.PixelFill(77);
    const uint32_t serial = shared.buildSerial();
    CPat8Tone c;
    // With the third argument false the given image is taken as it is, so the shared maker's
    // serial must not move.
    ASSERT_TRUE(c.build(&own, &shared, false, &stored));
    EXPECT_EQ(shared.buildSerial(), serial);
    EXPECT_EQ(*c.Image().seek(5, 5), 77);

    // The preview tiles the 64 x 64 image over a larger box.
    TMTC tc(100, 70);
    *c.seek(3, 4) = 200;
    c.drawPreview(tc, sBox{0, 0, 100, 70});
    // 67 - 64 = 3 and 68 - 64 = 4, so this is the changed pixel again, inverted to 255 - 200 = 55.
    EXPECT_EQ(tc.pixelAt(67, 68)->all, 0xFF000000u | 0x010101u * 55u);
    EXPECT_EQ(tc.pixelAt(3, 4)->all, 0xFF000000u | 0x010101u * 55u);
    EXPECT_EQ(tc.pixelAt(0, 0)->all, 0xFF000000u | 0x010101u * 178u);
}

TEST(ToneMngr, SelectionFollowsDeletions)
{
    CToneMngr m;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(m.appendPattern(16, 16, 8, 2), i);
    EXPECT_EQ(m.setCurPat(99), 3);
    CPatObj* last = m.getCurPat();
    ASSERT_TRUE(m.deletePattern(3));
    EXPECT_EQ(m.getCurIndex(), 2);
    ASSERT_NE(m.getCurModPat(), nullptr);
    m.setCurPat(2);
    last = m.getCurPat();
    ASSERT_TRUE(m.deletePattern(0));
    // Deleting an entry below the selection moves its index from 2 to 1, and the selected object
    // stays the same.
    EXPECT_EQ(m.getCurIndex(), 1);
    EXPECT_EQ(m.getCurPat(), last);
    ASSERT_TRUE(m.deletePattern(1));
    ASSERT_TRUE(m.deletePattern(0));
    EXPECT_EQ(m.getCurIndex(), -1);
    EXPECT_EQ(m.getCurModPat(), nullptr);
    EXPECT_FALSE(m.deletePattern(0));
    int events = 0;
    // The callback is installed after the deletions, so the one event comes from setModified,
    // which reports even a change to false.
    m.setOnChange([&] { ++events; });
    m.setModified(false);
    EXPECT_EQ(events, 1);
}

TEST(ToneMngr, WorkingCopiesFollowTheZoom)
{
    CToneMngr m;
    ASSERT_TRUE(m.makeDefault());
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.getCurIndex(), 0);
    EXPECT_FALSE(m.Modified());
    // Dots of radius 2 every 8 pixels and of radius 3 every 16, the first centred at pitch x
    // sqrt(2) / 2 on both axes.
    const auto& dots8 = static_cast<const CPat8&>(*m.getPattern(0));
    const auto& dots16 = static_cast<const CPat8&>(*m.getPattern(1));
    // 8 x 0.707 = 5.66 lies in pixel 5; the next dots follow at 5 + 8 = 13 and 5 + 16 = 21, and
    // (9, 9) falls in the gap between dots.
    EXPECT_EQ(*dots8.Image().seek(5, 5), 255);
    EXPECT_EQ(*dots8.Image().seek(13, 21), 255);
    EXPECT_EQ(*dots8.Image().seek(9, 9), 0);
    EXPECT_EQ(*dots16.Image().seek(11, 11), 255);
    EXPECT_EQ(*dots16.Image().seek(11, 15), 0);
    EXPECT_GT(*dots16.Image().seek(11, 13), 0);
    struct Case {
        int32_t zoom;
        int32_t edge;
    };
    // Zooms outside a pattern's range are held to it: 1000 div 64 .. 200.
    for (const Case& c : {Case{100, 64}, Case{50, 32}, Case{150, 96}, Case{1, 9}, Case{0, 9}, Case{-20, 9}, Case{900, 128}}) {
        m.getPattern(0)->setZoom(c.zoom);
        // Selecting the index that is already current still has to remake the copy at the new
        // zoom.
        m.setCurPat(0);
        ASSERT_NE(m.getCurModPat(), nullptr);
        // Zoom 1 is held to 1000 div 64 = 15, and 64 x 15 / 100 = 9.6 is cut to 9; zoom 900 is
        // held to 200 and gives 128.
        EXPECT_EQ(m.getCurModPat()->Width(), c.edge) << c.zoom;
        EXPECT_EQ(m.getCurModPat()->Height(), c.edge) << c.zoom;
        // The scaling is already in the copy's pixels, so its own zoom is 100.
        EXPECT_EQ(m.getCurModPat()->Zoom(), 100);
    }

    // A pattern too small for its smallest zoom still keeps to the largest.
    TChannel tiny(3, 3);
    const int t = m.appendPattern(tiny, 16711760, nullptr);
    m.setCurPat(t);
    ASSERT_NE(m.getCurModPat(), nullptr);
    // The lower limit 1000 div 3 = 333 lies above the upper one, so 200 must win: 3 x 200 / 100 =
    // 6. std::clamp is undefined for such crossed limits.
    EXPECT_EQ(m.getCurModPat()->Width(), 6);
    m.deletePattern(t);

    // A tone at zoom 200 paints with twice its pitch.
    const int idx = m.appendTone(Tone(600, 60, 40), true, nullptr);
    ASSERT_EQ(idx, 2);
    m.getPattern(idx)->setZoom(200);
    m.getPattern(idx)->setOffset({3, 1});
    m.setCurPat(idx);
    EXPECT_EQ(m.maker().pitch(), 20.0f);
    CToneMaker twice;
    ASSERT_TRUE(twice.buildTone(tptRound, 20, 0, 40, 0));
    for (int x = 0; x < 40; ++x) {
        const uint32_t v = twice.getTone(x - 3, 7 - 1);
        // Multiplying by 32897 and shifting by 23 divides by 255: v = 255 gives 200 and v = 0
        // gives 0. The offset (3, 1) is subtracted here, whereas a plain pattern's seekPattern
        // adds it.
        ASSERT_EQ(m.effectScreenTone(x, 7, 200), (200u * v * 32897u) >> 23) << x;
    }
}

TEST(ToneMngr, TonesAreRebuiltDuplicatedAndRefused)
{
    CToneMngr m;
    EXPECT_EQ(m.appendTone(Tone(600, 0, 40), true, nullptr), -1);  // line 0
    const int idx = m.appendTone(Tone(600, 60, 40), true, nullptr);
    ASSERT_EQ(idx, 0);
    const int32_t id = m.getPattern(0)->ID();
    ASSERT_TRUE(m.changeToneAttr(0, Tone(600, 30, 20, 0, tptLine), true));
    EXPECT_NE(m.getPattern(0)->ID(), id);
    EXPECT_EQ(m.getToneObj(0)->Tone().pattern, tptLine);
    EXPECT_FALSE(m.changeToneAttr(0, Tone(600, 500, 20), false));  // a 1.2-pixel pitch
    EXPECT_EQ(m.duplicateTone(0), 1);
    EXPECT_NE(m.getPattern(1)->ID(), m.getPattern(0)->ID());
    // The copy carries 30 lines, not 500, so the refused change left the tone's attributes alone.
    EXPECT_EQ(m.getToneObj(1)->Tone().line, 30.0f);
    EXPECT_EQ(m.duplicateTone(7), -1);
}

}  // namespace
