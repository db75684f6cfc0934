/*
 * Draws small folder, letter and perspective pictures from rectangles and lines, and hands out
 * stored copies of them. Each public function fills its own static table on its first call, and
 * later calls only index it. The folder and letter helpers scale fractions of the side, while the
 * rulers use fixed coordinates for a 25-pixel square. The tables own the pictures until the
 * program ends, so callers must not delete them.
 */
#include "controls/list_glyphs.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr TColor32 kClear{.bgra = 0x00000000u};
constexpr TColor32 kInk{.bgra = 0xFF303030u};
constexpr TColor32 kFolderBack{.bgra = 0xFFD8A830u};
constexpr TColor32 kFolderFront{.bgra = 0xFFF2CE60u};
constexpr TColor32 kPaper{.bgra = 0xFFFFFFFFu};
constexpr TColor32 kRulerInk{.bgra = 0xFF2050A0u};

// Maps fractions of the side to whole pixels, with Right and Bottom exclusive. At s = 17 the
// folder's back becomes {1, 4, 16, 15} and its tab {1, 3, 7, 5}, which overlap by one row and so
// join.
TRect R(float x0, float y0, float x1, float y1, int32_t s)
{
    auto at = [s](float f) { return int32_t(std::lround(f * float(s))); };
    return {at(x0), at(y0), at(x1), at(y1)};
}

// A folder: the back with its tab, and the front either closed over it or opened down and out.
std::unique_ptr<TMemoryGraphic> DrawFolder(int32_t s, bool open)
{
    auto g = std::make_unique<TMemoryGraphic>(s, s, kClear);
    const TRect tab = R(0.06f, 0.16f, 0.42f, 0.30f, s);
    const TRect back = R(0.06f, 0.26f, 0.94f, 0.86f, s);
    g->FillRectangle(tab, kFolderBack, BlendReplace, BlendReplace);
    g->FillRectangle(back, kFolderBack, BlendReplace, BlendReplace);
    g->DrawRectangle(back, 1, kInk, BlendReplace, BlendReplace);
    if (open) {
        // A sheet inside, the front tilted open below it.
        g->FillRectangle(R(0.16f, 0.34f, 0.84f, 0.62f, s), kPaper, BlendReplace, BlendReplace);
        const float fs = float(s);
        for (int32_t y = int32_t(0.50f * fs); y < int32_t(0.86f * fs); ++y) {
            // t runs from about 0 at the top of the front to about 1 at its bottom, moving the
            // left edge from 0.20 to 0.06 of the side and the right edge from 1.00 to 0.94.
            const float t = (float(y) - 0.50f * fs) / (0.36f * fs);
            const int32_t x0 = int32_t(std::lround((0.20f - 0.14f * t) * fs));
            const int32_t x1 = int32_t(std::lround((1.00f - 0.06f * t) * fs));
            // x1 is an exclusive edge, so it is held to s here and the ink goes to the pixel
            // before it.
            g->FillRectangle({x0, y, std::min(x1, s), y + 1}, kFolderFront, BlendReplace, BlendReplace);
            g->SetPixel(x0, y, kInk);
            g->SetPixel(std::min(x1, s) - 1, y, kInk);
        }
        g->FillRectangle(R(0.06f, 0.85f, 0.94f, 0.86f, s), kInk, BlendReplace, BlendReplace);
        g->FillRectangle(R(0.20f, 0.50f, 1.00f, 0.51f, s), kInk, BlendReplace, BlendReplace);
    } else {
        g->FillRectangle(R(0.06f, 0.38f, 0.94f, 0.86f, s), kFolderFront, BlendReplace, BlendReplace);
        g->DrawRectangle(R(0.06f, 0.38f, 0.94f, 0.86f, s), 1, kInk, BlendReplace, BlendReplace);
    }
    g->DrawRectangle(tab, 1, kInk, BlendReplace, BlendReplace);
    return g;
}

// A capital T on a sheet.
std::unique_ptr<TMemoryGraphic> DrawText(int32_t s)
{
    auto g = std::make_unique<TMemoryGraphic>(s, s, kClear);
    // The stroke grows with the side: 1 pixel at 11, 2 at 17, 3 at 25 and 5 at 41.
    const int32_t stroke = std::max(1, s / 8);
    const TRect top = R(0.16f, 0.14f, 0.84f, 0.14f, s);
    g->FillRectangle({top.Left, top.Top, top.Right, top.Top + stroke}, kInk, BlendReplace, BlendReplace);
    const int32_t cx = s / 2 - stroke / 2;
    g->FillRectangle({cx, top.Top, cx + stroke, int32_t(std::lround(0.86f * float(s)))}, kInk, BlendReplace,
                     BlendReplace);
    return g;
}

void Line(TMemoryGraphic& g, float x0, float y0, float x1, float y1)
{
    g.DrawLine({x0, y0}, {x1, y1}, kRulerInk, BlendNormal, BlendNormal);
}

std::unique_ptr<TMemoryGraphic> DrawRuler(int32_t kind)
{
    const int32_t s = kRulerGlyphSide;
    auto g = std::make_unique<TMemoryGraphic>(s, s, kClear);
    // Mirrors 1.5 about the centre at 12.5, so both margins are equal: 25 - 1.5 = 23.5.
    const float e = float(s) - 1.5f;
    switch (kind) {
        case 1:  // lines running to one point on the horizon
            Line(*g, 1.5f, 9.5f, e, 9.5f);
            for (float x : {1.5f, 7.5f, 17.5f, e}) Line(*g, 12.5f, 9.5f, x, e);
            break;
        case 2:  // two points at the ends of the horizon
            Line(*g, 1.5f, 8.5f, e, 8.5f);
            for (float y : {14.5f, 20.5f}) {
                Line(*g, 1.5f, 8.5f, 12.5f, y);
                Line(*g, e, 8.5f, 12.5f, y);
            }
            Line(*g, 12.5f, 12.5f, 12.5f, e);
            break;
        case 3:  // two on the horizon and one far below
            Line(*g, 1.5f, 5.5f, e, 5.5f);
            Line(*g, 1.5f, 5.5f, 12.5f, 11.5f);
            Line(*g, e, 5.5f, 12.5f, 11.5f);
            Line(*g, 12.5f, 11.5f, 12.5f, e);
            Line(*g, 7.5f, 8.5f, 12.5f, e);
            Line(*g, 17.5f, 8.5f, 12.5f, e);
            break;
        case 4:  // parallel lines
            // Each line falls by 5 over the width and d sets them 7 apart: the first goes from y
            // 3.5 to 8.5, the last from 17.5 to 22.5.
            for (float d : {0.0f, 7.0f, 14.0f}) Line(*g, 1.5f, 10.5f + d - 7.0f, e, 1.5f + d + 7.0f);
            break;
        case 5:  // lines radiating from a centre
            for (int k = 0; k < 8; ++k) {
                const float a = float(k) * 3.14159265f / 4.0f;
                // Spokes 45 degrees apart run from radius 3 to 11, leaving the centre open; 12.5 +
                // 11 ends at the same margin as e.
                Line(*g, 12.5f + 3.0f * std::cos(a), 12.5f + 3.0f * std::sin(a), 12.5f + 11.0f * std::cos(a),
                     12.5f + 11.0f * std::sin(a));
            }
            break;
        default: break;
    }
    return g;
}

}  // namespace

const TMemoryGraphic& LayerSetGlyph(TLayerGlyphSize size, bool expanded)
{
    // Closed folders take slots 0 to 3 and open ones 4 to 7, both in the order of TLayerGlyphSize:
    // an open lgsLarge reads slot 4 + 2 = 6, which is 41 pixels wide.
    static const auto glyphs = [] {
        std::array<std::unique_ptr<TMemoryGraphic>, 8> a;
        for (int i = 0; i < 4; ++i) {
            a[size_t(i)] = DrawFolder(kLayerGlyphSides[i], false);
            a[size_t(4 + i)] = DrawFolder(kLayerGlyphSides[i], true);
        }
        return a;
    }();
    // The mask keeps any size value inside its group of four.
    return *glyphs[size_t((expanded ? 4 : 0) + (size & 3))];
}

const TMemoryGraphic& TextLayerGlyph(TLayerGlyphSize size)
{
    static const auto glyphs = [] {
        std::array<std::unique_ptr<TMemoryGraphic>, 4> a;
        for (int i = 0; i < 4; ++i) a[size_t(i)] = DrawText(kLayerGlyphSides[i]);
        return a;
    }();
    return *glyphs[size_t(size & 3)];
}

const TMemoryGraphic* RulerGlyph(int32_t kind)
{
    static const auto glyphs = [] {
        std::array<std::unique_ptr<TMemoryGraphic>, 5> a;
        for (int i = 0; i < 5; ++i) a[size_t(i)] = DrawRuler(i + 1);
        return a;
    }();
    // Has to come before the subtraction below, as kind 0 would index outside the table.
    if (kind < 1 || kind > 5) return nullptr;
    return glyphs[size_t(kind - 1)].get();
}
