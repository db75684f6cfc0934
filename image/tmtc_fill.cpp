// Fills, bit operations on whole pixels and alpha, copies, flips, quarter turns and the exchange
// with 8-bit channels.
#include <algorithm>
#include <cstring>

#include "image/color_space.h"
#include "image/pixel_fill.h"
#include "image/tmtc.h"

namespace {

// op(row, width) over the rows of an already clipped box.
template <class RowOp>
void ForBoxRows(const TMTC& img, const sBox& box, RowOp op)
{
    // The box goes straight to pixelAt with no check, so it must lie inside the image; a height of
    // zero or less runs no row.
    for (int32_t i = 0; i < box.h; ++i) op(img.pixelAt(box.x, box.y + i), box.w);
}

template <class RowOp>
void ForAllRows(const TMTC& img, RowOp op)
{
    // An image that is not enabled is skipped before any row is addressed, so whole-image
    // operations on it do nothing.
    if (img.isEnable()) ForBoxRows(img, sBox{0, 0, img.Width(), img.Height()}, op);
}

void FillRun(sBGRA* p, int32_t n, uint32_t col) { FillPixels(p, n, col); }

// op(pixel, channel byte) over box of ch placed at dpos of img, clipped to both.
template <class PairOp>
bool ForChannelPairs(const TMTC& img, const TChannel& ch, sPos dpos, sBox box, PairOp op)
{
    // dpos and box are by-value copies, so clipping adjusts them without touching what the caller
    // passed in. On failure op has not run for any pixel.
    if (!ClipBltBox(img.PSZ(), ch.PSZ(), &dpos, &box)) return false;
    for (int32_t i = 0; i < box.h; ++i) {
        sBGRA* p = img.pixelAt(dpos.x, dpos.y + i);
        const uint8_t* c = ch.seek(box.x, box.y + i);
        for (int32_t j = 0; j < box.w; ++j) op(p[j], c[j]);
    }
    return true;
}

// A checkerboard of sz cells whose cell (0, 0) starts at origin; (i + j) odd gives c1. Runs are
// filled cell by cell, the divisions done once per row and per cell.
void FillChecker(const TMTC& img, const sBox& box, const sPos& origin, const sSize& sz, uint32_t c0, uint32_t c1)
{
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        // Division truncates toward zero, so the origin must not lie right of or below the start
        // of the box, or the first cells would merge. Both callers keep to this: one passes the
        // clipped box's own corner, the other the image corner.
        const int32_t row = (y - origin.y) / sz.y;
        sBGRA* p = img.pixelAt(0, y);
        int32_t x = box.x;
        while (x < box.x + box.w) {
            const int32_t col = (x - origin.x) / sz.x;
            // The cell's right edge is computed in 64 bits because a very large cell width could
            // overflow 32 bits. With origin 0, cells 8 wide and a box covering columns 5 to 19,
            // the runs are 5-7, 8-15 and 16-19.
            const int32_t end = int32_t(std::min<int64_t>(origin.x + int64_t(col + 1) * sz.x, box.x + box.w));
            FillRun(p + x, end - x, ((row + col) & 1) ? c1 : c0);
            x = end;
        }
    }
}

// Lays every pixel that is not opaque over the background that bg(x, y, end) gives for the run
// of columns x .. end - 1; the pixel takes the background's alpha.
template <class Background>
bool MixInvOver(TMTC& img, sRect* r, Background bg)
{
    if (!img.clipping(r)) return false;
    for (int32_t y = r->y0; y < r->y1; ++y) {
        sBGRA* p = img.pixelAt(0, y);
        for (int32_t x = r->x0; x < r->x1;) {
            // The run defaults to the rest of the row; bg may shorten it through end. Any end it
            // sets must be greater than x, or the loop would stop advancing.
            int64_t end = r->x1;
            const uint32_t back = bg(x, y, end);
            const int32_t stop = int32_t(std::min<int64_t>(end, r->x1));
            for (; x < stop; ++x) {
                // An opaque pixel hides the background completely, so it stays as it is.
                if (p[x].A == 255) continue;
                sBGRA b;
                b.all = back;
                PutNormal(&b, p[x].all, p[x].A);
                p[x] = b;
            }
        }
    }
    return true;
}

// Cell index of offset d from the anchor along one axis, truncated toward zero as the display
// has always counted (the cells either side of the anchor meet in one cell 2 x size - 1 wide),
// and the offset at which the next cell starts.
int64_t TruncCell(int64_t d, int64_t size, int64_t& next)
{
    const int64_t q = d / size;
    // For size 4, offsets -7 to -4 give cell -1 with next -3, offsets -3 to 3 give cell 0 with
    // next 4, and 4 to 7 give cell 1 with next 8. The result is greater than d in each case, which
    // MixInvOver relies on to advance.
    next = d >= 0 ? (q + 1) * size : (q == 0 ? size : q * size + 1);
    return q;
}

}  // namespace

// ---- fills ----

void TMTC::PixelFill(uint32_t color) { fillAll(color); }

void TMTC::fillAll(uint32_t color)
{
    ForAllRows(*this, [&](sBGRA* p, int32_t n) { FillRun(p, n, color); });
}

void TMTC::fillImageAll(uint32_t color)
{
    sBox box{0, 0, Width(), Height()};
    // The mask leaves out the top byte, so the colour is replaced while each pixel keeps its
    // alpha; the alpha in color is ignored.
    maskImage(&box, 0x00FFFFFFu, color);
}

bool TMTC::fillBox(sBox* box, uint32_t col)
{
    if (!clipping(box)) return false;
    fillBoxNC(box, col);
    return true;
}

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col)
{
    sBox box{x, y, w, h};
    return fillBox(&box, col);
}

// Works on a copy because fillBox clips the box it is given in place; the caller's box stays
// unchanged.
bool TMTC::fillBoxC(const sBox* box, uint32_t col)
{
    sBox b = *box;
    return fillBox(&b, col);
}

// Does no clipping of its own: the box must already lie inside the image, as it does when fillBox
// calls here.
void TMTC::fillBoxNC(const sBox* box, uint32_t col)
{
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) { FillRun(p, n, col); });
}

bool TMTC::fillBox(sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    if (!clipping(box)) return false;
    return fillBoxNC(box, col, a, fnPut);
}

// Calls fnPut once per pixel with the same colour and alpha, so the routine alone decides the
// blend. The box must already be clipped, and the result is always true.
bool TMTC::fillBoxNC(const sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) fnPut(p + j, col, a);
    });
    return true;
}

bool TMTC::fillBox(sBox* box, uint32_t col, uint32_t a) { return fillBox(box, col, a, PutNormal); }

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a)
{
    sBox box{x, y, w, h};
    return fillBox(&box, col, a, PutNormal);
}

// Takes the same path as the plain alpha fill, with PutNormalTable in place of PutNormal as the
// pixel routine.
bool TMTC::kv11_BltFill(sBox* box, uint32_t color, uint8_t alpha) { return fillBox(box, color, alpha, PutNormalTable); }

bool TMTC::kv11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint8_t alpha)
{
    sBox box{x, y, w, h};
    return kv11_BltFill(&box, color, alpha);
}

bool TMTC::fillCheckBoard(sBox* box, const sSize* sz, uint32_t c0, uint32_t c1)
{
    if (sz->x <= 0 || sz->y <= 0 || !clipping(box)) return false;
    // The origin is read after clipping, so the pattern starts with a c0 cell at the visible
    // corner of the box, even when the requested box began outside the image.
    FillChecker(*this, *box, sPos{box->x, box->y}, *sz, c0, c1);
    return true;
}

bool TMTC::fillCheckBoardEx(sBox* box, const sSize* sz, uint32_t c0, uint32_t c1)
{
    if (sz->x <= 0 || sz->y <= 0 || !clipping(box)) return false;
    // The pattern is anchored to the image corner rather than to the box, so separate fills with
    // the same cell size and colours line up with each other.
    FillChecker(*this, *box, sPos{0, 0}, *sz, c0, c1);
    return true;
}

bool TMTC::mixInvCheckBoard(sRect* r, const sPos* cp, const sSize* sz, uint32_t c0, uint32_t c1)
{
    if (sz->x <= 0 || sz->y <= 0) return false;
    const sPos origin = *cp;
    const sSize cell = *sz;
    return MixInvOver(*this, r, [&](int32_t x, int32_t y, int64_t& end) {
        int64_t next;
        const int64_t row = TruncCell(int64_t(y) - origin.y, cell.y, next);
        // The row call must come first: both calls write next, and the run end below needs the
        // value from the column call.
        const int64_t col = TruncCell(int64_t(x) - origin.x, cell.x, next);
        end = origin.x + next;
        // Cells before the anchor have negative indices, and the remainder can then be -1. Testing
        // for non-zero rather than for 1 keeps the colours alternating there.
        return ((row + col) % 2) ? c1 : c0;
    });
}

bool TMTC::mixInvFill(sRect* r, uint32_t col)
{
    // Leaves the run end alone, so the single colour serves the whole row.
    return MixInvOver(*this, r, [&](int32_t, int32_t, int64_t&) { return col; });
}

// ---- masks and alpha ----

bool TMTC::maskImage(sBox* box, uint32_t mask, uint32_t data)
{
    if (!clipping(box)) return false;
    // Bits set in mask come from data, the others stay. With mask 0x00FFFFFF and data 0xFF102030,
    // a pixel 0x80AABBCC becomes 0x80102030.
    const uint32_t set = mask & data, keep = ~mask;
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) p[j].all = set | (keep & p[j].all);
    });
    return true;
}

void TMTC::setAlphaPart(sBox* box, uint8_t val) { maskImage(box, 0xFF000000u, uint32_t(val) << 24); }

void TMTC::setAlphaAll(uint8_t val)
{
    ForAllRows(*this, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) p[j].A = val;
    });
}

void TMTC::AlphaClear() { setAlphaAll(0); }

bool TMTC::effectOr(sBox* box, uint32_t mask)
{
    if (!clipping(box)) return false;
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) p[j].all |= mask;
    });
    return true;
}

// Zero bits in mask clear the matching pixel bits, so 0x00FFFFFF sets alpha to 0 and keeps the
// colour.
bool TMTC::effectAnd(sBox* box, uint32_t mask)
{
    if (!clipping(box)) return false;
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) p[j].all &= mask;
    });
    return true;
}

bool TMTC::effectXor(sBox* box, uint32_t mask)
{
    if (!clipping(box)) return false;
    ForBoxRows(*this, *box, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) p[j].all ^= mask;
    });
    return true;
}

bool TMTC::effectXorAll(uint32_t mask)
{
    sBox box{0, 0, Width(), Height()};
    return effectXor(&box, mask);
}

void TMTC::FilterAnd(uint32_t mask)
{
    sBox box{0, 0, Width(), Height()};
    effectAnd(&box, mask);
}

void TMTC::FilterOr(uint32_t mask)
{
    sBox box{0, 0, Width(), Height()};
    effectOr(&box, mask);
}

void TMTC::FilterXor(uint32_t mask) { effectXorAll(mask); }

// Inverts the three colour bytes and leaves alpha alone; running it twice restores the image.
void TMTC::FilterNot() { effectXorAll(0x00FFFFFFu); }

void TMTC::clipByAlphaChannel(const TChannel& AChannel, const sPos* AImagePos, const sBox* AChannelBox, bool AInvert)
{
    ForChannelPairs(*this, AChannel, *AImagePos, *AChannelBox, [&](sBGRA& p, uint8_t m) {
        const uint32_t k = AInvert ? 255u - m : m;
        // Scales the existing alpha rather than replacing it, rounding down. Alpha 200 with
        // channel value 128 gives 25600 / 255 = 100, or 99 when inverted (k = 127). Pixels outside
        // the overlap keep their alpha.
        p.A = uint8_t(p.A * k / 255);
    });
}

void TMTC::convert32to24(uint32_t bgCol)
{
    sBGRA bg;
    bg.all = bgCol;
    ForAllRows(*this, [&](sBGRA* p, int32_t n) {
        for (int32_t j = 0; j < n; ++j) {
            // Kept signed because the colour difference below can be negative; an unsigned alpha
            // would make the product wrap. Background 200, pixel 100 and alpha 128 give 200 +
            // (-100 * 128 / 255) = 150.
            const int32_t a = p[j].A;
            if (a == 255) continue;
            // Signed difference, truncated toward zero.
            p[j].B = uint8_t(bg.B + (int32_t(p[j].B) - bg.B) * a / 255);
            p[j].G = uint8_t(bg.G + (int32_t(p[j].G) - bg.G) * a / 255);
            p[j].R = uint8_t(bg.R + (int32_t(p[j].R) - bg.R) * a / 255);
            p[j].A = 255;
        }
    });
}

// ---- copies ----

bool TMTC::copyArea(int32_t dx, int32_t dy, const TMTC& src)
{
    const sPos dpos{dx, dy};
    const sBox box{0, 0, src.Width(), src.Height()};
    return copyArea(src, &dpos, &box);
}

bool TMTC::copyArea(const TMTC& src, const sPos* dpos, const sBox* sbox)
{
    sPos p = *dpos;
    sBox b = *sbox;
    // Clipping moves the position and the box together, which is why both were copied from the
    // const arguments first.
    if (!ClipBltBox(PSZ(), src.PSZ(), &p, &b)) return false;
    copyAreaNC(src, &p, &b);
    return true;
}

bool TMTC::copyArea(const TChannel& ch, const sPos* dpos, const sBox* sbox)
{
    // Zero becomes fully transparent black; any other value becomes an opaque grey with that value
    // in all three colour bytes, so 0x40 gives 0xFF404040.
    return ForChannelPairs(*this, ch, *dpos, *sbox, [](sBGRA& p, uint8_t v) {
        p.all = v == 0 ? 0u : (0xFF000000u | uint32_t(v) * 0x010101u);
    });
}

bool TMTC::copyArea(const TChannel& ch, const sPos* dpos, const sBox* sbox, uint32_t col, fptrPixelPut4core fnPut)
{
    // The channel value serves as the alpha of col at each pixel, so the channel acts as a stencil
    // for a single colour.
    return ForChannelPairs(*this, ch, *dpos, *sbox, [&](sBGRA& p, uint8_t v) { fnPut(&p, col, v); });
}

void TMTC::copyAreaNC(const TMTC& src, const sBox* box)
{
    const sPos dpos{box->x, box->y};
    copyAreaNC(src, &dpos, box);
}

// The position and box must already fit both images. A negative width would turn into a huge byte
// count.
void TMTC::copyAreaNC(const TMTC& src, const sPos* dpos, const sBox* box)
{
    const size_t bytes = size_t(box->w) * 4;
    // Copying within one image downwards must start from the last row.
    const bool backwards = &src == this && dpos->y > box->y;
    for (int32_t k = 0; k < box->h; ++k) {
        // Moving rows 0 to 2 down by one copies row 2 to 3, then 1 to 2, then 0 to 1; from the
        // top, row 1 would be overwritten before it was read. memmove covers overlap within a
        // single row.
        const int32_t i = backwards ? box->h - 1 - k : k;
        std::memmove(pixelAt(dpos->x, dpos->y + i), src.pixelAt(box->x, box->y + i), bytes);
    }
}

// ---- flips and rotations ----

bool TMTC::flipTB(sBox* box)
{
    if (!clipping(box)) return false;
    // Stops at half the height, since going further would swap the rows back. With an odd height
    // the middle row stays in place.
    for (int32_t k = 0; k < box->h / 2; ++k) {
        sBGRA* a = pixelAt(box->x, box->y + k);
        std::swap_ranges(a, a + box->w, pixelAt(box->x, box->y + box->h - 1 - k));
    }
    return true;
}

bool TMTC::flipLR(sBox* box)
{
    if (!clipping(box)) return false;
    ForBoxRows(*this, *box, [](sBGRA* p, int32_t n) { std::reverse(p, p + n); });
    return true;
}

bool TMTC::rot180(sBox* box)
{
    if (!clipping(box)) return false;
    const int32_t w = box->w;
    for (int32_t k = 0; k < box->h / 2; ++k) {
        sBGRA* a = pixelAt(box->x, box->y + k);
        sBGRA* b = pixelAt(box->x, box->y + box->h - 1 - k);
        // Swapping each pixel with its mirror in the opposite row turns both rows at once, with no
        // spare buffer.
        for (int32_t i = 0; i < w; ++i) std::swap(a[i], b[w - 1 - i]);
    }
    // The middle row of an odd height is its own partner, so it is reversed by itself; the swap
    // loop above would exchange each pair twice and leave it unchanged.
    if (box->h & 1) {
        sBGRA* m = pixelAt(box->x, box->y + box->h / 2);
        std::reverse(m, m + w);
    }
    return true;
}

void TMTC::flipTB()
{
    sBox box{0, 0, Width(), Height()};
    flipTB(&box);
}

void TMTC::flipLR()
{
    sBox box{0, 0, Width(), Height()};
    flipLR(&box);
}

void TMTC::rot180()
{
    sBox box{0, 0, Width(), Height()};
    rot180(&box);
}

void TMTC::FilterRotate180(TMTC& dst) const
{
    const int32_t w = Width(), h = Height();
    // A destination that is too small is left untouched, with no sign to the caller; a larger one
    // is written only in its top left w by h pixels. It must not be this image, as source rows
    // would be overwritten before being read; rot180 turns in place.
    if (!isEnable() || !dst.isEnable() || dst.Width() < w || dst.Height() < h) return;
    for (int32_t y = 0; y < h; ++y) {
        sBGRA* d = dst.pixelAt(0, y);
        const sBGRA* s = pixelAt(0, h - 1 - y);
        for (int32_t x = 0; x < w; ++x) d[x] = s[w - 1 - x];
    }
}

void TMTC::FilterRotateRight(TMTC& dest) const
{
    const int32_t w = Width(), h = Height();
    if (!isEnable() || !dest.isEnable() || dest.Width() < h || dest.Height() < w) return;
    for (int32_t i = 0; i < w; ++i) {
        sBGRA* d = dest.pixelAt(0, i);
        // Source column i, read from the bottom up, becomes destination row i, which is a
        // clockwise turn: the bottom left pixel lands at the top left. The destination therefore
        // needs width h and height w.
        for (int32_t j = 0; j < h; ++j) d[j] = *pixelAt(i, h - 1 - j);
    }
}

void TMTC::FilterRotateLeft(TMTC& dest) const
{
    const int32_t w = Width(), h = Height();
    if (!isEnable() || !dest.isEnable() || dest.Width() < h || dest.Height() < w) return;
    for (int32_t i = 0; i < w; ++i) {
        sBGRA* d = dest.pixelAt(0, i);
        // Columns are taken from the right and read downwards, a counterclockwise turn: the top
        // right pixel lands at the top left.
        for (int32_t j = 0; j < h; ++j) d[j] = *pixelAt(w - 1 - i, j);
    }
}

// ---- channel exchange ----

bool TMTC::bltToChannel(TChannel& ADstChannel, const sPos* ADstPos, const sBox* ASrcBox, TChannelType AType) const
{
    sPos dpos = *ADstPos;
    sBox box = *ASrcBox;
    if (!ClipBltBox(ADstChannel.PSZ(), PSZ(), &dpos, &box)) return false;
    for (int32_t i = 0; i < box.h; ++i) {
        uint8_t* v = ADstChannel.seek(dpos.x, dpos.y + i);
        // AType is used as a byte offset into the four-byte pixel; the loop then steps by 4 to
        // stay on that component.
        const uint8_t* s = reinterpret_cast<const uint8_t*>(pixelAt(box.x, box.y + i)) + AType;
        for (int32_t j = 0; j < box.w; ++j) {
            const uint32_t c = s[4 * j], d = v[j];
            // Merges with what the channel already holds instead of overwriting it. 128 with 128
            // gives 256 - 64 = 192; the result never drops below either value nor exceeds 255, so
            // the cast loses nothing.
            v[j] = uint8_t(d + c - d * c / 255);
        }
    }
    return true;
}

bool TMTC::mapToChannel(TChannel& ch, const sPos* pos, const sBox* box, MapToChannelFn fn) const
{
    sPos dpos = *pos;
    sBox b = *box;
    if (!ClipBltBox(ch.PSZ(), PSZ(), &dpos, &b)) return false;
    for (int32_t i = 0; i < b.h; ++i) {
        uint8_t* v = ch.seek(dpos.x, dpos.y + i);
        const sBGRA* s = pixelAt(b.x, b.y + i);
        // fn receives the channel byte first and the pixel second, and decides itself whether to
        // replace or combine the old byte.
        for (int32_t j = 0; j < b.w; ++j) fn(v + j, s + j);
    }
    return true;
}

void LumaToByte(uint8_t* dst, const sBGRA* src)
{
    *dst = uint8_t(PixelLuminance(*src));
}

bool TMTC::grayToChannelBox(TChannel& ch, const sPos* pos, const sBox* box) const
{
    // LumaToByte ignores the old byte, so the channel is overwritten here, unlike the merge in
    // bltToChannel.
    return mapToChannel(ch, pos, box, LumaToByte);
}

void TMTC::grayToChannel(TChannel& ch) const
{
    const sPos pos{0, 0};
    const sBox box{0, 0, Width(), Height()};
    // The box spans the whole image and is clipped to the channel, so a smaller channel receives
    // just the top left part.
    grayToChannelBox(ch, &pos, &box);
}
