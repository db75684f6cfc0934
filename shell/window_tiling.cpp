#include "shell/window_tiling.h"

#include <algorithm>
#include <cmath>

namespace {

// Up to this many windows each get a strip of their own.
constexpr int32_t kSingleStripMax = 3;

// The i-th of n equal parts of a span, the remainder spread so the parts meet exactly.
void Part(int32_t start, int32_t length, int32_t i, int32_t n, int32_t& from, int32_t& size)
{
    from = start + int32_t(int64_t(length) * i / n);
    size = start + int32_t(int64_t(length) * (i + 1) / n) - from;
}

}  // namespace

std::vector<sBox> TileWindowBoxes(int32_t count, sBox area, bool sideBySide)
{
    std::vector<sBox> boxes;
    if (count <= 0 || area.w <= 0 || area.h <= 0) return boxes;
    const int32_t strips = count <= kSingleStripMax ? count : int32_t(std::sqrt(double(count)));
    const int32_t perStrip = count / strips, longer = count % strips;
    // Along the strips' run and across it: columns run down, rows run across.
    const int32_t along0 = sideBySide ? area.y : area.x, alongLen = sideBySide ? area.h : area.w;
    const int32_t across0 = sideBySide ? area.x : area.y, acrossLen = sideBySide ? area.w : area.h;
    for (int32_t s = 0; s < strips; ++s) {
        int32_t a, aw;
        Part(across0, acrossLen, s, strips, a, aw);
        const int32_t n = perStrip + (s >= strips - longer ? 1 : 0);
        for (int32_t k = 0; k < n; ++k) {
            int32_t b, bw;
            Part(along0, alongLen, k, n, b, bw);
            boxes.push_back(sideBySide ? sBox{a, b, aw, bw} : sBox{b, a, bw, aw});
        }
    }
    return boxes;
}

std::vector<sPos> ArrangeIconPositions(int32_t count, sSize icon, sBox area)
{
    std::vector<sPos> places;
    if (count <= 0 || icon.x <= 0 || icon.y <= 0) return places;
    const int32_t perRow = std::max<int32_t>(1, area.w / icon.x);
    for (int32_t i = 0; i < count; ++i)
        places.push_back({area.x + (i % perRow) * icon.x, area.y + area.h - (i / perRow + 1) * icon.y});
    return places;
}
