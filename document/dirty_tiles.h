// The parts of a derived image (a merged level, the reduced levels of the flow image) that no
// longer match what they are made from, kept as a grid of square tiles. Changes only mark tiles;
// whoever reads the image first takes the stale tiles inside what it reads and makes them anew,
// so that work nobody looks at is never done.
#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

class CDirtyTiles {
public:
    // Covers an image of size in tiles of 1 << shift pixels, every tile stale or every one current.
    void reset(sSize size, int32_t shift, bool stale);
    bool any() const { return count_ > 0; }
    // Grows with every mark: a maker that saw it unchanged across its work settles what it made.
    uint64_t markCount() const { return marks_; }
    const sSize& size() const { return size_; }
    int32_t tileEdge() const { return 1 << shift_; }

    // Every tile that r touches (clipped to the image) becomes stale.
    void mark(sRect r);
    // Every tile whose pixels lie wholly inside r becomes current.
    void settle(sRect r);
    // Whether a stale tile touches r.
    bool touches(sRect r) const;
    // The stale tiles that r touches, as rectangles clipped to the image, become current. Runs of
    // neighbouring tiles along a row are one rectangle, joined with the rows below while those
    // have the very same runs, so that a wholly stale image comes back as one rectangle.
    std::vector<sRect> take(sRect r);
    std::vector<sRect> takeAll() { return take(SizeToRect(size_)); }

private:
    // The tile columns and rows that r touches; false when r misses the image.
    bool tileSpan(sRect r, sRect& t) const;
    sRect tileRect(int32_t tx0, int32_t ty0, int32_t tx1, int32_t ty1) const;

    sSize size_{0, 0};
    int32_t shift_ = 6;
    int32_t cols_ = 0;
    int32_t rows_ = 0;
    std::vector<uint8_t> stale_;
    int64_t count_ = 0;
    uint64_t marks_ = 0;
};
