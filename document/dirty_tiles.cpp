/*
 * Keeps one byte per tile, row by row, 1 for stale and 0 for current, with a running count of the
 * ones that lets queries on a wholly current grid return at once. Marking rounds a rectangle
 * outward to whole tiles and settling rounds it inward, so a partly remade tile stays stale.
 * Taking clears tiles before they are remade, so the caller must remake every rectangle it gets.
 * Nothing here locks; the flow image calls it under its own mutex.
 */
#include "document/dirty_tiles.h"

#include <algorithm>

void CDirtyTiles::reset(sSize size, int32_t shift, bool stale)
{
    size_ = {std::max(size.x, 0), std::max(size.y, 0)};
    shift_ = shift;
    const int32_t edge = 1 << shift_;
    cols_ = (size_.x + edge - 1) >> shift_;
    rows_ = (size_.y + edge - 1) >> shift_;
    stale_.assign(size_t(cols_) * size_t(rows_), stale ? 1 : 0);
    count_ = stale ? int64_t(stale_.size()) : 0;
    // Counted on rather than zeroed, so a maker whose work spans a reset sees a change.
    ++marks_;
}

bool CDirtyTiles::tileSpan(sRect r, sRect& t) const
{
    if (!RectClipToSize(r, size_)) return false;
    // x1 is exclusive, hence the - 1: with 16-pixel tiles, x 10 to 32 gives columns 0 and 1, not
    // 2.
    t = {r.x0 >> shift_, r.y0 >> shift_, ((r.x1 - 1) >> shift_) + 1, ((r.y1 - 1) >> shift_) + 1};
    return true;
}

sRect CDirtyTiles::tileRect(int32_t tx0, int32_t ty0, int32_t tx1, int32_t ty1) const
{
    return {tx0 << shift_, ty0 << shift_, std::min(tx1 << shift_, size_.x), std::min(ty1 << shift_, size_.y)};
}

void CDirtyTiles::mark(sRect r)
{
    ++marks_;
    sRect t;
    if (!tileSpan(r, t)) return;
    for (int32_t ty = t.y0; ty < t.y1; ++ty) {
        uint8_t* row = &stale_[size_t(ty) * size_t(cols_)];
        for (int32_t tx = t.x0; tx < t.x1; ++tx) {
            // Adds nothing for a tile already stale, so overlapping marks keep the count exact.
            count_ += 1 - row[tx];
            row[tx] = 1;
        }
    }
}

void CDirtyTiles::settle(sRect r)
{
    if (count_ == 0 || !RectClipToSize(r, size_)) return;
    // A tile counts as covered when its part inside the image is: the image's own edge closes it.
    const int32_t edge = 1 << shift_;
    // With 16-pixel tiles, x 10 to 40 settles only column 1; in an image 40 wide it also settles
    // the cut-off column 2. A rectangle inside one tile can give tx0 above tx1, and the loop then
    // does nothing.
    const int32_t tx0 = (r.x0 + edge - 1) >> shift_, ty0 = (r.y0 + edge - 1) >> shift_;
    const int32_t tx1 = r.x1 == size_.x ? cols_ : r.x1 >> shift_;
    const int32_t ty1 = r.y1 == size_.y ? rows_ : r.y1 >> shift_;
    for (int32_t ty = ty0; ty < ty1; ++ty) {
        uint8_t* row = &stale_[size_t(ty) * size_t(cols_)];
        for (int32_t tx = tx0; tx < tx1; ++tx) {
            count_ -= row[tx];
            row[tx] = 0;
        }
    }
}

bool CDirtyTiles::touches(sRect r) const
{
    sRect t;
    if (count_ == 0 || !tileSpan(r, t)) return false;
    for (int32_t ty = t.y0; ty < t.y1; ++ty) {
        const uint8_t* row = &stale_[size_t(ty) * size_t(cols_)];
        if (std::find(row + t.x0, row + t.x1, uint8_t(1)) != row + t.x1) return true;
    }
    return false;
}

std::vector<sRect> CDirtyTiles::take(sRect r)
{
    std::vector<sRect> out;
    sRect t;
    if (count_ == 0 || !tileSpan(r, t)) return out;
    // Runs [x0, x1) of the previous tile row and the row each began on.
    std::vector<std::pair<int32_t, int32_t>> open, runs;
    int32_t openFrom = t.y0;
    auto close = [&](int32_t ty) {
        for (const auto& [x0, x1] : open) out.push_back(tileRect(x0, openFrom, x1, ty));
        open.clear();
    };
    for (int32_t ty = t.y0; ty < t.y1; ++ty) {
        uint8_t* row = &stale_[size_t(ty) * size_t(cols_)];
        runs.clear();
        for (int32_t tx = t.x0; tx < t.x1;) {
            if (row[tx] == 0) {
                ++tx;
                continue;
            }
            const int32_t x0 = tx;
            while (tx < t.x1 && row[tx] != 0) {
                row[tx] = 0;
                --count_;
                ++tx;
            }
            runs.emplace_back(x0, tx);
        }
        // A row without stale tiles differs from open runs too, so a gap ends the rectangles above
        // it.
        if (runs != open) {
            close(ty);
            open.swap(runs);
            openFrom = ty;
        }
    }
    // Runs reaching the last row have no differing row after them to close them.
    close(t.y1);
    return out;
}
