/*
 * Grows an area from a seed pixel and writes it to the output mask, then optionally grades the
 * pixels just outside its edge. FloodFill has prepare check the seed, clip the range and clear the
 * visited map. runFill then fills one horizontal run and queues it, and each range taken from the
 * queue seeds new runs in the rows above and below. The visited map, not the mask, records what is
 * filled: it stops a pixel from being filled twice, and the anti-aliasing passes read it once the
 * queue is empty.
 */
#include "brush/flood_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/block_vch.h"
#include "image/tmtc.h"

namespace {

constexpr uint8_t kFilled = 255;
// What a lone edge pixel gets for each filled pixel beside it.
constexpr int32_t kSingularStep = 64;

uint8_t Level(double v) { return uint8_t(std::clamp(std::floor(v), 0.0, 255.0)); }

}  // namespace

// ---------------------------------------------------------------- queue

void CFloodFillRangeQueue::Enqueue(const SFloodFillRange& r)
{
    // Ranges already taken are dropped once they make up half the storage, so the queue stays
    // proportional to what is pending.
    if (FHead > 0 && FHead >= FArray.size() / 2) {
        // The pending ranges move to the front, so the head index has to return to 0 with them.
        // With 6 stored and 3 taken, the 3 left become entries 0 to 2.
        FArray.erase(FArray.begin(), FArray.begin() + ptrdiff_t(FHead));
        FHead = 0;
    }
    FArray.push_back(r);
}

SFloodFillRange CFloodFillRangeQueue::Dequeue()
{
    // The zero range also describes pixel (0, 0), so a caller tells an empty queue by empty(), not
    // by the result.
    if (empty()) return {};
    return FArray[FHead++];
}

SFloodFillRange CFloodFillRangeQueue::first() const { return empty() ? SFloodFillRange{} : FArray[FHead]; }

void CFloodFillRangeQueue::clear()
{
    // Both are reset together: size() subtracts the head from the unsigned storage size and would
    // wrap round if the head stayed behind.
    FArray.clear();
    FHead = 0;
}

// ---------------------------------------------------------------- common part

CAbstractFloodFiller::CAbstractFloodFiller(const TMTC& tc, TChannel& ch, uint8_t tolerance)
    : FImageTC(tc), FImageWidth(tc.isEnable() ? tc.Width() : 0), FImageHeight(tc.isEnable() ? tc.Height() : 0),
      FMaskCH(ch), FTolerance(tolerance)
{
}

CAbstractFloodFiller::~CAbstractFloodFiller() = default;

// Must succeed before any pixel is filled. The clipping comes first because the later steps index
// the image, the selection and the visited map by the seed without further checks. It touches no
// mask pixel, so a refused seed leaves the output as it was.
bool CAbstractFloodFiller::prepare(const sPos& seed)
{
    if (FImageWidth <= 0 || FImageHeight <= 0) return false;
    sRect range = FFillRange;
    // The inclusive range never reaches beyond the image.
    range.x0 = std::max(range.x0, 0);
    range.y0 = std::max(range.y0, 0);
    range.x1 = std::min(range.x1, FImageWidth - 1);
    range.y1 = std::min(range.y1, FImageHeight - 1);
    FFillRange = range;
    if (range.x0 > range.x1 || range.y0 > range.y1) return false;
    if (seed.x < range.x0 || seed.x > range.x1 || seed.y < range.y0 || seed.y > range.y1) return false;
    if (!selected(seed.x, seed.y)) return false;
    // One byte for each pixel of the whole image, not just of the range, so index() needs no
    // offset. Clearing it here lets the same filler run again from another seed.
    FPixelsChecked.assign(size_t(FImageWidth) * size_t(FImageHeight), 0);
    FRanges.clear();
    const sBGRA s = *FImageTC.pixelAt(seed.x, seed.y);
    FIsTransparency = s.A == 0;
    // The seed is premultiplied exactly as every pixel it is compared with, so a uniform area
    // always matches its own seed at tolerance 0.
    FStartColor = MakeBGRA(uint8_t(s.B * s.A / 255), uint8_t(s.G * s.A / 255), uint8_t(s.R * s.A / 255), s.A);
    return true;
}

// Compares with the seed, not with the neighbour, so a slow colour ramp cannot carry the fill
// further and further from the start colour. Colours are weighted by alpha: at tolerance 10 a seed
// of alpha 128 and red 200 is kept as red 100, and a pixel of alpha 130 and red 210 gives 107,
// which passes. Fully transparent pixels all weigh 0, so their hidden colours do not matter.
bool CAbstractFloodFiller::matches(int32_t x, int32_t y) const
{
    const sBGRA p = *FImageTC.pixelAt(x, y);
    const int32_t a = p.A, t = FTolerance;
    return std::abs(a - FStartColor.A) <= t && std::abs(a * p.R / 255 - FStartColor.R) <= t &&
           std::abs(a * p.G / 255 - FStartColor.G) <= t && std::abs(a * p.B / 255 - FStartColor.B) <= t;
}

// Without a selection each pixel counts as selected; with one, any non-zero value does, however
// weak. The coordinates must lie inside the image.
bool CAbstractFloodFiller::selected(int32_t x, int32_t y) const
{
    return FMaskJudge == nullptr || *FMaskJudge->seek(x, y) != 0;
}

// A pixel that falls outside the mask is dropped, but it stays visited, so the fill can pass
// through it and come back into the mask elsewhere.
void CAbstractFloodFiller::writeMask(int32_t x, int32_t y, uint8_t v, bool onlyHigher)
{
    const int32_t mx = x + FLyrViewPos.x, my = y + FLyrViewPos.y;
    if (mx < 0 || my < 0 || mx >= FMaskCH.Width() || my >= FMaskCH.Height()) return;
    uint8_t* p = FMaskCH.seek(mx, my);
    if (!onlyHigher || v > *p) *p = v;
}

uint8_t CAbstractFloodFiller::maskAt(int32_t x, int32_t y) const
{
    const int32_t mx = x + FLyrViewPos.x, my = y + FLyrViewPos.y;
    if (mx < 0 || my < 0 || mx >= FMaskCH.Width() || my >= FMaskCH.Height()) return 0;
    return *FMaskCH.seek(mx, my);
}

// The caller has already found (x, y) in range, unvisited, matching and selected. Pixels are
// marked as they are filled, before the run is queued, so no pixel enters two runs and the fill
// must end.
void CAbstractFloodFiller::runFill(int32_t x, int32_t y)
{
    FPixelsChecked[index(x, y)] = 1;
    writeMask(x, y, kFilled, false);
    int32_t l = x;
    // The bound is tested first: in column -1 the visited lookup would read the last pixel of the
    // row above.
    while (l - 1 >= FFillRange.x0 && !visited(l - 1, y) && matches(l - 1, y) && selected(l - 1, y)) {
        --l;
        FPixelsChecked[index(l, y)] = 1;
        writeMask(l, y, kFilled, false);
    }
    int32_t r = x;
    while (r + 1 <= FFillRange.x1 && !visited(r + 1, y) && matches(r + 1, y) && selected(r + 1, y)) {
        ++r;
        FPixelsChecked[index(r, y)] = 1;
        writeMask(r, y, kFilled, false);
    }
    FRanges.Enqueue({l, r, y, 0});
}

// ---- anti-aliasing

bool CAbstractFloodFiller::seen(int32_t x, int32_t y, int32_t fromX, int32_t fromY) const
{
    // Each axis falls back by itself. Stepping diagonally from (x, y) to (x + 1, y - 1) past the
    // right bound reads (x, y - 1), so an edge carries on straight at the border instead of ending
    // there.
    if (x < FFillRange.x0 || x > FFillRange.x1) x = fromX;
    if (y < FFillRange.y0 || y > FFillRange.y1) y = fromY;
    return visited(x, y);
}

// Grades the n unvisited pixels of an edge run starting at (x0, y0), sampling the ramp at pixel
// centres. For n = 4 the step is 63.75, so a run rising towards its closed end gets 31, 95, 159,
// 223 and a falling one the reverse.
void CAbstractFloodFiller::writeRun(int32_t x0, int32_t y0, int32_t n, bool vertical, TFillState st)
{
    auto put = [&](int32_t k, double v, bool onlyHigher) {
        const int32_t x = vertical ? x0 : x0 + k, y = vertical ? y0 + k : y0;
        writeMask(x, y, Level(v), onlyHigher);
    };
    const double e = n >= 2 ? 255.0 / n : 255.0;
    switch (st) {
    case stToLeft:
    case stToUp:
        for (int32_t k = 0; k < n; ++k) put(k, (k + 0.5) * e, false);
        return;
    case stToRight:
    case stToDown:
        for (int32_t k = 0; k < n; ++k) put(k, 255.0 - (k + 0.5) * e, false);
        return;
    case stConvexX:
    case stConvexY:
    case stDentX:
    case stDentY: {
        // A run open at both ends peaks in the middle, one closed at both ends dips there: for n =
        // 4 they give 63, 191, 191, 63 and 191, 63, 63, 191. Dents write only higher values, so
        // they never lower what the mask already holds.
        const bool dent = st == stDentX || st == stDentY;
        const int32_t h = n / 2;
        const double eh = h >= 2 ? 255.0 / h : 255.0;
        // The two halves meet at pixel h, which keeps the second half's value.
        for (int32_t k = 0; k <= h; ++k) put(k, dent ? 255.0 - (k + 0.5) * eh : (k + 0.5) * eh, dent);
        for (int32_t k = h; k < n; ++k) {
            const double r = (k - h + 0.5) * eh;
            put(k, dent ? r : 255.0 - r, dent);
        }
        return;
    }
    case stSinglarX:
    case stSinglarY: {
        const int32_t x = x0, y = y0;
        // One filled neighbour gives 64, two 128, three 192; the cap matters only for four, where
        // 256 would wrap to 0 in a byte.
        const int32_t c = int32_t(seen(x - 1, y, x, y)) + int32_t(seen(x + 1, y, x, y)) + int32_t(seen(x, y - 1, x, y)) +
                          int32_t(seen(x, y + 1, x, y));
        writeMask(x, y, uint8_t(std::min(c * kSingularStep, 255)), false);
        return;
    }
    }
}

// Finds runs of unvisited pixels along a horizontal edge and grades them. If the row above is
// filled up to column 9 and this one up to column 5, pixels 6 to 9 form a run closed on the left
// and get 223, 159, 95, 31.
void CAbstractFloodFiller::horizontalPass(const sRect& scan)
{
    for (int32_t y = scan.y0; y <= scan.y1; ++y) {
        bool inRun = false, edgeAbove = false, leftClosed = false;
        int32_t start = 0;
        for (int32_t x = scan.x0; x <= scan.x1; ++x) {
            if (!inRun) {
                if (visited(x, y)) continue;
                const bool up = seen(x, y - 1, x, y), down = seen(x, y + 1, x, y);
                // Filled on both sides or on neither means there is no single edge to follow here.
                if (up == down) continue;
                inRun = true;
                edgeAbove = up;
                start = x;
                leftClosed = seen(x - 1, y, x, y);
            }
            // The next column decides whether the run goes on along its edge.
            bool rightClosed = false;
            if (seen(x + 1, edgeAbove ? y - 1 : y + 1, x, y)) {
                // The run goes on while the edge side stays filled and the next pixel is not. At
                // the last column it is closed instead, or it would never be written.
                if (!seen(x + 1, y, x, y) && x < scan.x1) continue;
                rightClosed = true;
            }
            const int32_t n = x - start + 1;
            const TFillState st = n == 1       ? stSinglarX
                                  : leftClosed ? (rightClosed ? stDentX : stToRight)
                                               : (rightClosed ? stToLeft : stConvexX);
            writeRun(start, y, n, false, st);
            inRun = false;
        }
    }
}

// The same search turned by a quarter, along vertical edges. It runs second, so where both passes
// reach a pixel its value replaces the row's, except in dents, where the higher one stays.
void CAbstractFloodFiller::verticalPass(const sRect& scan)
{
    for (int32_t x = scan.x0; x <= scan.x1; ++x) {
        bool inRun = false, edgeLeft = false, topClosed = false, belowFirst = false;
        int32_t start = 0;
        for (int32_t y = scan.y0; y <= scan.y1; ++y) {
            if (!inRun) {
                if (visited(x, y)) continue;
                const bool left = seen(x - 1, y, x, y), right = seen(x + 1, y, x, y);
                if (left == right) continue;
                inRun = true;
                edgeLeft = left;
                start = y;
                topClosed = seen(x, y - 1, x, y);
                belowFirst = seen(x, y + 1, x, y);
            }
            bool bottomClosed = false;
            if (seen(edgeLeft ? x - 1 : x + 1, y + 1, x, y)) {
                if (!seen(x, y + 1, x, y) && y < scan.y1) continue;
                bottomClosed = true;
            }
            const int32_t n = y - start + 1;
            inRun = false;
            if (n == 1) {
                // A lone pixel with a filled pixel above or below belongs to a row run already.
                if (!topClosed && !belowFirst) writeRun(x, start, 1, true, stSinglarY);
                continue;
            }
            const TFillState st =
                topClosed ? (bottomClosed ? stDentY : stToDown) : (bottomClosed ? stToUp : stConvexY);
            writeRun(x, start, n, true, st);
        }
    }
}

void CAbstractFloodFiller::antiAlias()
{
    sRect r;
    if (!FMaskCH.findRect(&r)) return;
    RectOffset(r, -FLyrViewPos.x, -FLyrViewPos.y);
    // One pixel wider than the found rectangle, because the pixels to grade lie just outside the
    // filled ones. The clip keeps direct visited lookups inside the map.
    const sRect scan{std::max(r.x0 - 1, FFillRange.x0), std::max(r.y0 - 1, FFillRange.y0),
                     std::min(r.x1 + 1, FFillRange.x1), std::min(r.y1 + 1, FFillRange.y1)};
    if (scan.x0 > scan.x1 || scan.y0 > scan.y1) return;
    horizontalPass(scan);
    verticalPass(scan);
}

// ---------------------------------------------------------------- the fill

CQLFloodFiller::CQLFloodFiller(const TMTC& tc, TChannel& ch, const sPos& lyrViewPos, const sRect&, uint8_t tolerance)
    : CAbstractFloodFiller(tc, ch, tolerance)
{
    FLyrViewPos = lyrViewPos;
    FFillRange = {0, 0, FImageWidth - 1, FImageHeight - 1};
}

// Returns false without filling when prepare refuses the seed.
bool CQLFloodFiller::FloodFill(const sPos& pos)
{
    if (!prepare(pos)) return false;
    runFill(pos.x, pos.y);
    while (!FRanges.empty()) {
        const SFloodFillRange rg = FRanges.Dequeue();
        const int32_t y = rg.y;
        // Each column is tested, but runFill extends both ways, so one hit covers its whole run.
        // Below a range 3 to 7, matches at 1 to 4 and 6 to 9 are filled from x = 3 and x = 6; x =
        // 4 and 7 are then already visited.
        for (int32_t x = rg.startX; x <= rg.endX; ++x) {
            if (y > FFillRange.y0 && !visited(x, y - 1) && matches(x, y - 1) && selected(x, y - 1)) runFill(x, y - 1);
            if (y < FFillRange.y1 && !visited(x, y + 1) && matches(x, y + 1) && selected(x, y + 1)) runFill(x, y + 1);
        }
    }
    // The edge is final only now; grading earlier would treat pixels still to be filled as
    // outside.
    if (FIsAntiAlias) antiAlias();
    return true;
}

CQLFloodFillerWithMask::CQLFloodFillerWithMask(const TMTC& tc, TChannel& ch, const sPos& lyrViewPos,
                                               const sPos& mskViewPos, const sRect& viewRect, uint8_t tolerance,
                                               const CBlockVCH& mask)
    : CQLFloodFiller(tc, ch, lyrViewPos, viewRect, tolerance)
{
    FMskViewPos = mskViewPos;
    FFillRange = {0, 0, -1, -1};  // an empty selection fills nothing
    auto judge = std::make_unique<TChannel>();
    // If this fails the range is still empty, so prepare refuses each seed before the selection is
    // read.
    if (FImageWidth <= 0 || !judge->Resize(FImageWidth, FImageHeight)) {
        FMaskJudge = std::move(judge);
        return;
    }
    // The selection under the image: image pixel (x, y) reads selection pixel (x, y) + mskViewPos;
    // what lies outside the selection's image stays 0.
    mask.copyTo(*judge, {0, 0}, {mskViewPos.x, mskViewPos.y, FImageWidth, FImageHeight}, false);
    FMaskJudge = std::move(judge);
    sRect sel;
    if (!mask.findRect(&sel)) return;
    RectOffset(sel, -mskViewPos.x, -mskViewPos.y);
    // The right and bottom ends here are exclusive and the fill range is inclusive, hence the - 1:
    // ends of 50 and 40 give a last column of 39. Clipping to the image is left to prepare.
    FFillRange = {std::max(sel.x0, viewRect.x0), std::max(sel.y0, viewRect.y0), std::min(sel.x1, viewRect.x1) - 1,
                  std::min(sel.y1, viewRect.y1) - 1};
}
