/*
 * Builds a halftone screen as one repeating tile and answers the tone at any pixel from it. The
 * lattice step snaps pitch and angle so that a square of whole cells, the super-cell, has corners
 * on whole pixels. The shape function then gives each tile pixel a value, the values are ranked
 * into a percentile table, and a threshold at the wanted percentage turns them into the 8-bit
 * tile. A change of percentage or band alone needs just the threshold again. Lookups fold a pixel
 * back into the tile and invert what is stored there.
 */
#include "brush/tone_maker.h"

#include <algorithm>
#include <cmath>

#include "base/resource_strings.h"
#include "image/channel.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr float kPi = 3.14159265358979f;
// Period search: the super-cell stays within 512 pixels; a lattice meeting whole pixels within
// this error is taken at once.
constexpr float kPeriodSpan = 512.0f;
constexpr float kPeriodHit = 0.05f;
// Whole cells are rounded up from this fraction when the super-cell is snapped to pixels.
constexpr float kSnapBias = 0.15f;

// trunc(t), one lower for negative t (a negative whole number included).
float Fl(float t)
{
    const float r = std::trunc(t);
    return t < 0 ? r - 1.0f : r;
}
// Runs from 0 to below 1 for positive t, but above 0 up to 1 for negative t: -2.25 gives 0.75 and
// -2 gives 1.
float Frac(float t) { return t - Fl(t); }

float DistToWhole(float x)
{
    const float a = std::fabs(x);
    const float f = a - std::trunc(a);
    return f > 0.5f ? 1.0f - f : f;
}

// The shape function s(p, q) of each tone shape; p and q run over one cell in -1..1.
float Shape(int32_t type, float p, float q)
{
    const float ap = std::fabs(p), aq = std::fabs(q);
    switch (std::clamp(type, int32_t(tptRound), int32_t(tptRhomboid))) {
    case tptRound:
        // Around the cell corners the centre dot returns negated: (0.25, 0.25) gives 0.875 and
        // (0.75, 0.75) gives -0.875, so dark and light halves mirror each other.
        if (ap + aq > 1.0f) return (aq - 1.0f) * (aq - 1.0f) + (ap - 1.0f) * (ap - 1.0f) - 1.0f;
        return 1.0f - q * q - p * p;
    case tptSimpleDot: return 1.0f - p * p - q * q;
    case tptCosDot: return (std::cos(kPi * q) + std::cos(kPi * p)) / 2.0f;
    case tptLine: return -ap;
    case tptLineX: return q;
    case tptLineY: return p;
    case tptSquare: return -std::max(ap, aq);
    case tptCross: return -std::min(ap, aq);
    case tptDiamond: {
        const float t = ap + aq;
        if (t <= 0.75f) return 1.0f - q * q - p * p;
        if (t <= 1.23f) return 1.0f - (0.85f * aq + ap);
        return (aq - 1.0f) * (aq - 1.0f) + (ap - 1.0f) * (ap - 1.0f) - 1.0f;
    }
    default: return (0.9f * aq + ap) / 2.0f;
    }
}

}  // namespace

void InitToneAttr(SToneAttr& attr) { attr = SToneAttr{}; }

void GetTonePatTypeName(int32_t type, std::string& name)
{
    if (type < tptRound || type >= tptMaxNum) {
        name = LoadResString(rsToneShapeUnknown);
        return;
    }
    name = LoadResString(TResString(rsToneShapeRound + type));
}

CToneMaker::CToneMaker() = default;
CToneMaker::~CToneMaker() = default;

// Looks for the smallest number of cells whose steps a and b both land near whole pixels, else the
// one with the least error. Pitch 10 at 45 degrees has a = b = 7.071; 14 cells reach 98.995 on
// both axes, an error of about 0.01, and 14 is returned.
int32_t CToneMaker::findPeriod(float a, float b)
{
    const float m = a > b ? a : b;
    const float limit = kPeriodSpan / m;
    // The limit is tested before the cast, as a zero step makes it infinite and such a float has
    // no valid int value.
    const int32_t nmax = std::isfinite(limit) && limit < 65536.0f ? int32_t(limit) - 1 : 0;
    if (nmax < 1) return 1;
    int32_t best = 1;
    float bestErr = 10.0f;
    for (int32_t i = 1; i <= nmax; ++i) {
        const float err = DistToWhole(float(i) * a) + DistToWhole(float(i) * b);
        if (err < kPeriodHit) return i;
        if (err < bestErr) {
            bestErr = err;
            best = i;
        }
    }
    return best;
}

bool CToneMaker::buildLattice(float pitch, float deg)
{
    // Computed aside and taken only when the lattice is valid, so a refused build leaves the
    // maker answering from its previous lattice and tile alike.
    const float rad = float(double(deg) * kDegToRad);
    const float s = float(std::sin(double(rad)));
    const float c = float(std::cos(double(rad)));
    const float a0 = pitch * s, b0 = pitch * c;
    const int32_t cells = findPeriod(a0, b0);
    const float fa0 = float(cells) * a0 + kSnapBias, fb0 = float(cells) * b0 + kSnapBias;
    // Written as negated comparisons so that NaN is refused too; the bound also keeps the casts
    // below in range.
    if (!(std::fabs(fa0) < 1.0e6f) || !(std::fabs(fb0) < 1.0e6f)) return false;
    const int32_t a = int32_t(fa0), b = int32_t(fb0);
    if (a < 0 || b < 0 || cells <= 0) return false;
    // U is the side of the super-cell, and dividing it by the cell count gives the pitch really
    // used: 99 and 99 over 14 cells give 140.007 / 14 = 10.0005.
    const float u = std::sqrt(float(a) * float(a) + float(b) * float(b));
    const float snapped = u / float(cells);
    if (!(snapped >= kMinPitch && snapped <= kMaxPitch)) return false;
    auto tileImage = tileCH != nullptr ? std::move(tileCH) : std::make_unique<TChannel>();
    const bool resized = tileImage->Resize(a + b, std::max(a, b));
    tileCH = std::move(tileImage);
    if (!resized) {
        tileReady = false;
        return false;
    }
    d = snapped;
    // Holds the angle as asked for, since buildTone compares requests with it; the angle after
    // snapping goes to trueDeg.
    degree = deg;
    radian = rad;
    n = cells;
    A = a;
    B = b;
    U = u;
    sn = float(A) / U;
    cn = float(B) / U;
    fa = float(A) / float(n);
    fb = float(B) / float(n);
    cp = {(fa + fb) / 2.0f, (fb - fa) / 2.0f};
    // Row offset of the tile within the super-cell. computeValues adds it and getTone subtracts
    // it, so both must use the same k.
    k = float((B - A) / 2);
    trueDeg = float(std::atan2(double(A), double(B)) / kDegToRad);
    return true;
}

bool CToneMaker::buildTone(int32_t pat, float pitch, float deg, float per, int32_t ba)
{
    // A pitch from a line count of 0, a negative one or one that is no number never gives a tone.
    if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(deg)) return false;
    const bool rebuild = pitch != d || deg != degree || !tileReady;
    if (rebuild && !buildLattice(pitch, deg)) return false;
    const bool recompute = rebuild || pat != patType;
    percent = std::isfinite(per) ? std::clamp(per, 0.0f, 100.0f) : 0.0f;
    patType = pat;
    band = ba;
    if (recompute) {
        try {
            valAry.assign(size_t(tileCH->Width()) * size_t(tileCH->Height()), 0.0f);
        } catch (const std::bad_alloc&) {
            valAry.clear();
            tileReady = false;
            return true;
        }
        computeValues();
        normalise();
        buildMapTable();
    }
    threshold();
    tileReady = true;
    ++serial;
    return true;
}

// Turns each pixel centre into lattice axes, measured in cells, and stretches the fraction within
// the cell to -1..1. The shape is negated, so its highest points get the lowest values and are the
// first to fill as the percentage grows.
void CToneMaker::computeValues()
{
    const int32_t w = tileCH->Width(), h = tileCH->Height();
    float* v = valAry.data();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + k + 0.5f;
            const float u = (cn * px - sn * py) / d;
            const float vv = (sn * px + cn * py) / d;
            const float q = 2.0f * Frac(u) - 1.0f;
            const float p = 2.0f * Frac(vv) - 1.0f;
            *v++ = -Shape(patType, p, q);
        }
    }
}

void CToneMaker::normalise()
{
    // mx starts at 0, so when all values are negative they are scaled against 0 and the top stays
    // below 1.
    float mx = 0.0f, mn = 10000.0f;
    for (float v : valAry) {
        if (v > mx) mx = v;
        if (v < mn) mn = v;
    }
    const float span = mx - mn;
    // A flat tile (every value the same) is one constant tone.
    if (!(span > 0.0f)) {
        std::fill(valAry.begin(), valAry.end(), 0.0f);
        return;
    }
    for (float& v : valAry) v = (v - mn) / span;
}

void CToneMaker::buildMapTable()
{
    std::vector<float> sorted = valAry;
    std::sort(sorted.begin(), sorted.end());
    const int64_t len = int64_t(sorted.size());
    for (int32_t i = 0; i <= 100; ++i) {
        SMapRow& row = mapTbl[size_t(i)];
        // Row i takes the value i percent of the way up the sorted pixels: of 250, row 50 reads
        // index 125, and row 100 is held to 249.
        const int64_t f = std::min(len * i / 100, len - 1);
        row.percent = i;
        row.value = sorted[size_t(f)];
        int64_t lo = f, hi = f;
        while (lo > 0 && sorted[size_t(lo - 1)] == row.value) --lo;
        while (hi + 1 < len && sorted[size_t(hi + 1)] == row.value) ++hi;
        row.count = int32_t(hi - lo + 1);
    }
    for (int32_t i = 0; i <= 100; ++i) {
        SMapRow& row = mapTbl[size_t(i)];
        // Counts the neighbouring rows that share this value: if rows 40 to 45 are equal, row 42
        // gets left 2 and right 3.
        row.left = row.right = row.sumLeft = row.sumRight = 0;
        for (int32_t j = i - 1; j >= 0 && mapTbl[size_t(j)].value == row.value; --j) {
            ++row.left;
            row.sumLeft += mapTbl[size_t(j)].count;
        }
        for (int32_t j = i + 1; j <= 100 && mapTbl[size_t(j)].value == row.value; ++j) {
            ++row.right;
            row.sumRight += mapTbl[size_t(j)].count;
        }
    }
}

void CToneMaker::threshold()
{
    if (valAry.empty()) return;
    const int32_t idx = int32_t(percent);
    const SMapRow& row = mapTbl[size_t(idx)];
    const int32_t l = std::max(row.left, band), r = std::max(row.right, band);
    // The band widens the limits by whole rows, kept within 0..100: percent 98 with band 5 reads
    // rows 93 and 100. With band 0 both limits are the row's own value, which gives a hard edge.
    limitL = mapTbl[size_t(idx - std::min(l, idx))].value;
    limitR = mapTbl[size_t(idx + std::min(r, 100 - idx))].value;
    range = limitR - limitL;
    const int32_t w = tileCH->Width(), h = tileCH->Height();
    const float* v = valAry.data();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* t = tileCH->seek(0, y);
        for (int32_t x = 0; x < w; ++x, ++v) {
            // With equal limits one of the first two tests always holds, so the division by a zero
            // range is not reached.
            if (*v <= limitL)
                t[x] = 0;
            else if (*v >= limitR)
                t[x] = 255;
            else
                t[x] = uint8_t((*v - limitL) * 255.0f / range);
        }
    }
}

uint32_t CToneMaker::getTone(int32_t x, int32_t y) const
{
    if (!isBuilt()) return 0;
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const int64_t i = int64_t(Fl((px * cn - py * sn) / U));
    const int64_t j = int64_t(Fl((px * sn + py * cn) / U));
    // Takes away i steps of (B, -A) and j steps of (A, B), the sides of the super-cell, leaving
    // the position within it.
    const int64_t rx = int64_t(x) - (i * B + j * A);
    const int64_t ry = int64_t(y) - (-i * A + j * B);
    int64_t c = int64_t(std::trunc(float(ry) - k));
    int64_t r = rx;
    // The super-cell is a tilted square; the parts of it outside the tile's rectangle are moved
    // by one lattice vector onto the parts of the rectangle they repeat.
    if (c >= 0) {
        // With A = 0, B = 10 and k = 5, pixel (23, 3) arrives as r = 3, c = -2; adding (A, B)
        // gives row 8, which stands for y = 13, one period further down.
        if (r < A) {
            if (c >= A) r += B, c -= A;
        } else if (c >= B) {
            r -= A, c -= B;
        }
    } else if (r < B) {
        if (-c <= B)
            r += A, c += B;
        else
            r += A - B, c += A + B;
    } else if (-c <= A) {
        r -= B, c += A;
    } else {
        r += A - B, c += A + B;
    }
    r = std::clamp<int64_t>(r, 0, tileCH->Width() - 1);
    c = std::clamp<int64_t>(c, 0, tileCH->Height() - 1);
    // The tile holds 0 where the tone is full, so the answer is inverted.
    return 255u - *tileCH->seek(int32_t(r), int32_t(c));
}

// dx and dy place the channel on the endless pattern, so areas filled separately join up when
// their offsets match their positions.
bool CToneMaker::fill(TChannel& ch, int32_t dx, int32_t dy) const
{
    for (int32_t y = 0; y < ch.Height(); ++y) {
        uint8_t* row = ch.seek(0, y);
        for (int32_t x = 0; x < ch.Width(); ++x) row[x] = uint8_t(getTone(dx + x, dy + y));
    }
    return true;
}
