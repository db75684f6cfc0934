/*
 * Turns a play position into one line of text and a picture of a partly filled bar. The caller
 * makes the text with ProgressText and passes it to DrawProgressBar, which takes the bar's length
 * from the same fraction as the percentage. No state is kept between calls.
 */
#include "controls/graphic_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/appearance.h"
#include "controls/num_mngr.h"
#include "controls/memory_graphic.h"
#include "image/text_format.h"

namespace {

// A fraction whose denominator is 0 counts as far past the end.
constexpr float kNoMaxFraction = 32767.0f;

float Fraction(int32_t position, int32_t positionMax)
{
    return positionMax == 0 ? kNoMaxFraction : float(position) / float(positionMax);
}

// Hours are not wrapped at a day: t = 3723004 ms gives 1:02:03.004.
std::string TimeText(const char* label, uint32_t t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s: %u:%2.2u:%2.2u.%3.3u", label, t / 3600000u, (t % 3600000u) / 60000u,
                  (t % 60000u) / 1000u, t % 1000u);
    return buf;
}

}  // namespace

uint32_t ProgressRestTime(int32_t position, int32_t positionMax, uint32_t pastTime)
{
    if (position <= 0) return 0;
    // The product needs 64 bits. With 10000 ms past at 4 of 24 this is 10000 * 20 / 4 = 50000; a
    // position beyond the end leaves 0.
    return uint32_t(uint64_t(pastTime) * uint64_t(std::max(0, positionMax - position)) / uint64_t(position));
}

std::string ProgressText(TGraphicProgressBarType type, int32_t position, int32_t positionMax, uint32_t pastTime)
{
    char buf[64];
    switch (type) {
        case gpbPosition:
            std::snprintf(buf, sizeof buf, "%d / %d", position, positionMax);
            return buf;
        case gpbPastTime: return TimeText("経過", pastTime);
        case gpbRestTime: return TimeText("残り", ProgressRestTime(position, positionMax, pastTime));
        case gpbPercent:
        default: {
            // The clamp turns the no-maximum fraction into 100.00%.
            const float v = std::clamp(100.0f * Fraction(position, positionMax), 0.0f, 100.0f);
            return FormatNumber("%1.2f", v) + "%";
        }
    }
}

void DrawProgressBar(TMemoryGraphic& image, int32_t position, int32_t positionMax, const std::string& text,
                     const TUIFont& font)
{
    const int32_t w = image.Width(), h = image.Height();
    if (!image.GetPrepared() || w < 4 || h < 4) return;
    image.DrawRectangle({0, 0, w, h}, 1, SysColor32GrayText, BlendReplace, BlendKeep);
    image.DrawRectangle({1, 1, w - 1, h - 1}, 1, SysColor32Window, BlendReplace, BlendKeep);
    // The face is filled anew before the blended bar, or the bar of an earlier call would show
    // through.
    image.FillRectangle({2, 2, w - 2, h - 2}, SysColor32BtnFace, BlendReplace, BlendKeep);
    const int32_t inner = w - 4;
    const float f = Fraction(position, positionMax);
    // Rounds to the nearest pixel: 3 of 24 in an image 104 wide is 12.5 + 0.5, so 13. The cap
    // keeps a huge fraction within int32_t for the cast.
    const int32_t bar = int32_t(std::min(1e9f, std::trunc(f * float(inner) + 0.5f)));
    if (bar > 0) image.FillRectangle({2, 2, 2 + std::min(bar, w), h - 2}, SysColor32HighlightA128, BlendNormal, BlendKeep);
    TRect r{2, 2, w - 2, h - 2};
    image.DrawText(text, r, font, SysColor32WindowText, kDT_RIGHT | kDT_VCENTER | kDT_SINGLELINE | kDT_END_ELLIPSIS);
}
