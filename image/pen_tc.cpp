/*
 * Captures a square of the source around a stroke point and later tells where a dab of a given
 * radius starts inside it. init must succeed before getOffset gives a useful answer, since both
 * overloads measure from the half size and centre fraction it stores.
 */
#include "image/pen_tc.h"

#include <algorithm>
#include <cmath>

// A zero half size makes getOffset refuse any positive radius; the pixels and imgBox are left as
// they were.
void CPenTC::clear() {
    iszR = sSize{0, 0};
    fszR = sFSize{0.0f, 0.0f};
    center = sFPos{0.0f, 0.0f};
}

bool CPenTC::init(const TMTC& source, float x, float y, float r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || r < 0.0f) return false;
    if (r > static_cast<float>(kMaxHalfSize) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) return false;
    fszR = sFSize{r, r};
    // Three spare pixels on each side leave room for rounding and the centre's fraction.
    const int32_t half = static_cast<int32_t>(std::ceil(r)) + 3;
    iszR = sSize{half, half};
    center = sFPos{x, y};
    imgBox = sBox{static_cast<int32_t>(x) - half, static_cast<int32_t>(y) - half, 2 * half + 1, 2 * half + 1};
    fracOfs = sFPos{x - std::floor(x), y - std::floor(y)};
    if (!Resize(imgBox.w, imgBox.h)) return false;
    if (!source.isEnable()) return true;
    for (int32_t j = 0; j < imgBox.h; ++j) {
        sBGRA* row = pixelAt(0, j);
        for (int32_t i = 0; i < imgBox.w; ++i) row[i].all = source.PixelGet(imgBox.x + i, imgBox.y + j);
    }
    return true;
}

bool CPenTC::getOffset(sPos& offset, float r) const {
    if (!std::isfinite(r)) return false;
    const int32_t need = static_cast<int32_t>(std::ceil(std::clamp(r, -1e6f, 1e6f)));
    if (need > iszR.x) return false;
    // For a capture with r = 10, iszR.x is 13; a dab of 10 with fraction 0.25 needs ceil(9.75) =
    // 10, so it starts at 3.
    const int32_t o = std::max(0, iszR.x - static_cast<int32_t>(std::ceil(std::clamp(r - fracOfs.x, -1e6f, 1e6f))));
    offset = sPos{o, o};
    return true;
}

bool CPenTC::getOffset(sPos& offset, const sSize& sizeFix) const {
    if (iszR.x < FixCeil(sizeFix.x) || iszR.y < FixCeil(sizeFix.y)) return false;
    const int32_t fx = static_cast<int32_t>(std::nearbyint(fracOfs.x * 65536.0f));
    const int32_t fy = static_cast<int32_t>(std::nearbyint(fracOfs.y * 65536.0f));
    offset.x = std::max(0, iszR.x - FixCeil(sizeFix.x - fx));
    offset.y = std::max(0, iszR.y - FixCeil(sizeFix.y - fy));
    return true;
}
