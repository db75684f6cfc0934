// The progress bar's texts and picture.
#include "controls/graphic_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/ui/qt_graphic.h"
#include "tests/qt_app.h"

namespace {

// The arguments are the kind, the position, the maximum and the elapsed milliseconds. A position
// outside the range is clamped to 0 or 100 percent, and a maximum of 0 counts as finished instead
// of being divided by.
TEST(GraphicProgress, TextsOfEachKind)
{
    EXPECT_EQ(ProgressText(gpbPercent, 1, 8, 0), "12.50%");
    EXPECT_EQ(ProgressText(gpbPercent, 9, 8, 0), "100.00%");
    EXPECT_EQ(ProgressText(gpbPercent, 3, 0, 0), "100.00%");
    EXPECT_EQ(ProgressText(gpbPercent, -2, 8, 0), "0.00%");
    EXPECT_EQ(ProgressText(gpbPosition, 3, 24, 0), "3 / 24");
    // 3723004 ms are 3600000 + 120000 + 3000 + 4.
    EXPECT_EQ(ProgressText(gpbPastTime, 3, 24, 3723004), "経過: 1:02:03.004");
    // Two of eight parts took 1000 ms, so the six left take 1000 * 6 / 2 = 3000 ms.
    EXPECT_EQ(ProgressText(gpbRestTime, 2, 8, 1000), "残り: 0:00:03.000");
    // With nothing done there is no rate to reckon from, and the answer is 0.
    EXPECT_EQ(ProgressRestTime(0, 8, 5000), 0u);
    // 2000 * 4 / 3 is 2666.67; the fraction is dropped.
    EXPECT_EQ(ProgressRestTime(3, 7, 2000), 2666u);
}

// Each side has two frame lines, grey outside and window colour inside, so 44 columns leave 40
// that start at x = 2.
TEST(GraphicProgress, FramedBarOfTheFractionPlayed)
{
    SysColor32GrayText = MakeColor32(0x80, 0x80, 0x80, 255);
    SysColor32Window = MakeColor32(0xFF, 0xFF, 0xFF, 255);
    SysColor32BtnFace = MakeColor32(0xD0, 0xD0, 0xD0, 255);
    SysColor32Highlight = MakeColor32(0xD7, 0x78, 0x00, 255);
    SetSysColor32Derived();
    TMemoryGraphic img(44, 10);
    img.Clear();
    DrawProgressBar(img, 1, 4, std::string(), TUIFont());
    EXPECT_EQ(img.GetPixel(0, 5).bgra & 0xFFFFFFu, SysColor32GrayText.bgra & 0xFFFFFFu);
    EXPECT_EQ(img.GetPixel(1, 5).bgra & 0xFFFFFFu, SysColor32Window.bgra & 0xFFFFFFu);
    // A quarter of the 40 inner pixels carries the bar.
    const TColor32 face = SysColor32BtnFace;
    TColor32 bar = face;
    const TColor32 hl = SysColor32HighlightA128;
    // Red alone is enough to tell bar from face: it is 0xD0 in the face and 0 in the highlight.
    bar.r = BlendNormal(face.r, hl.r, float(hl.a) / 255.0f);
    // A quarter of 40 is 10 columns, 2 to 11; column 12 is face again.
    EXPECT_EQ(img.GetPixel(2 + 9, 5).r, bar.r);
    EXPECT_EQ(img.GetPixel(2 + 10, 5).r, face.r);
}

TEST(GraphicProgress, ATextWiderThanTheBarEndsInAnEllipsisAndKeepsItsStart)
{
    // Clipped at the left, two times that differ only in their hours would look the same.
    TestApp();
    EnsureControlLibrary();
    TUIFont f;
    f.pixelHeight = 12;
    constexpr int32_t kH = 18;
    // The pixels, row by row.
    const auto draw = [&f](const std::string& text, int32_t w) {
        // A fresh image for each call, so nothing of an earlier text can remain in the comparison.
        TMemoryGraphic img(w, kH);
        img.Clear();
        DrawProgressBar(img, 0, 100, text, f);
        std::vector<uint32_t> px;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < w; ++x) px.push_back(img.GetPixel(x, y).bgra & 0xFFFFFFu);
        return px;
    };
    for (const int32_t width : {200, 60, 40}) {
        SCOPED_TRACE(width);
        const std::vector<uint32_t> one = draw("経過: 1:02:03.456", width), nine = draw("経過: 9:02:03.456", width);
        // The start of the text is what stays in sight.
        EXPECT_NE(one, draw("残り: 1:02:03.456", width));
        // Only the wide bar is sure to have room for the hour; the narrower ones may cut the text
        // before it.
        if (width >= 200) {
            EXPECT_NE(one, nine);
        }
        // The frames are never written over.
        for (int32_t y = 1; y + 1 < kH; ++y) {
            EXPECT_EQ(one[size_t(y * width)], SysColor32GrayText.bgra & 0xFFFFFFu);
            EXPECT_EQ(one[size_t(y * width + 1)], SysColor32Window.bgra & 0xFFFFFFu);
        }
    }
}

}  // namespace
