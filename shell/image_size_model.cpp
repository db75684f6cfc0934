/*
 * Keeps the pixel number, the unit number and the stored size of each side in agreement while any
 * one of them is edited. A change reaches paramChange, which runs setSide for width and height
 * under a re-entry guard and then raises OnChange. The stored size with its unit is the real
 * value; the visible numbers are views of it, shifted by the initial size in relative mode. The
 * anchor functions stand apart and map between picker points, cells and the document's anchor
 * order.
 */
#include "shell/image_size_model.h"

#include <cmath>

namespace {

constexpr TUnitType kSizeUnitItems[4] = {utpercent, utinch, utcm, utmm};

// Re-entry guard of a recomputation: the numbers it sets must not recompute again.
class CGuard {
public:
    explicit CGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag on any exit, exceptions included. It does not restore an earlier value, so
    // guards on one flag must not be nested.
    ~CGuard() { m_flag = false; }

private:
    bool& m_flag;
};

}  // namespace

// For example, cell 1 (first row, second column) becomes 3. A value past the nine cells becomes
// pgtC.
pgType AnchorToPgType(TImageSizePosition anchor)
{
    // Row by row to column by column is a transposition of the 3 x 3 cells, its own inverse.
    return anchor < kAnchorCount ? pgType(LegacyAnchorToAnchor(pgType(anchor))) : pgtC;
}

std::array<sRect, kAnchorCount> AnchorCells(int32_t w, int32_t h)
{
    // Inside a margin of 2 pixels, a is two thirds of the height and b the edge at one third. A
    // control 100 high gives a = 64 and b = 34, so the row edges are 2, 34, 66 and 98.
    const int32_t a = (h - 4) * 2 / 3, b = a / 2 + 2;
    const int32_t c = (w - 4) * 2 / 3, e = c / 2 + 2;
    const int32_t cols[4] = {2, e, c + 2, w - 2};
    const int32_t rows[4] = {2, b, a + 2, h - 2};
    std::array<sRect, kAnchorCount> cells{};
    for (int32_t i = 0; i < kAnchorCount; ++i)
        cells[size_t(i)] = {cols[i % 3], rows[i / 3], cols[i % 3 + 1], rows[i / 3 + 1]};
    return cells;
}

TImageSizePosition AnchorAt(int32_t w, int32_t h, int32_t x, int32_t y)
{
    const std::array<sRect, kAnchorCount> cells = AnchorCells(w, h);
    for (int32_t i = 0; i < kAnchorCount; ++i) {
        const sRect& r = cells[size_t(i)];
        // The far edges are exclusive, so a point on a shared edge belongs to the cell to the
        // right or below, and no point matches two cells.
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return TImageSizePosition(i);
    }
    return ispRightBottom;
}

TUnitType SizeUnitOfItem(int32_t item) { return item >= 0 && item < 4 ? kSizeUnitItems[item] : utpercent; }

TImageSizeModel::TImageSizeModel()
{
    m_pixelW.SetValues(nullptr, kMinPixelSize, kMinPixelSize, kMaxPixelSize);
    m_pixelH.SetValues(nullptr, kMinPixelSize, kMinPixelSize, kMaxPixelSize);
    // The callbacks hold this, so the model must stay at its address; the header deletes copying.
    for (const Field f : {Field::pixelW, Field::pixelH, Field::width, Field::height})
        number(f)->setOnChange([this, f] { paramChange(f); });
}

TNumMngr* TImageSizeModel::number(Field f)
{
    switch (f) {
        case Field::pixelW: return &m_pixelW;
        case Field::pixelH: return &m_pixelH;
        case Field::width: return &m_width;
        case Field::height: return &m_height;
        default: return nullptr;
    }
}

void TImageSizeModel::open(int32_t w, int32_t h, int32_t dpi)
{
    // At least 1, because the percent calculations divide by the initial side.
    FInitW = std::max(w, 1);
    FInitH = std::max(h, 1);
    FWidth = float(FInitW);
    FHeight = float(FInitH);
    FWidthUnit = FHeightUnit = utpixel;
    FDPI = dpi;
    // The initial sides and the dpi must be in place by now, as each call recomputes both sides
    // from them. The full sides are passed, which counts on relative mode being off, as it is
    // after construction.
    setNumber(Field::pixelW, w);
    setNumber(Field::pixelH, h);
}

void TImageSizeModel::setNumber(Field f, double v)
{
    if (TNumMngr* n = number(f)) SetFieldNumber(*n, v, [&] { paramChange(f); });
}

void TImageSizeModel::setUnitItem(bool height, int32_t item)
{
    (height ? m_itemH : m_itemW) = std::clamp(item, 0, 3);
    paramChange(height ? Field::unitH : Field::unitW);
}

void TImageSizeModel::setRelation(bool on)
{
    m_relation = on;
    paramChange(Field::relation);
}

// Works from the stored size, not from the displayed numbers, so their limits and rounding do not
// enter the result.
float TImageSizeModel::resultWidthF() const { return ConvertUnitValue(FWidthUnit, utpixel, FWidth, float(FDPI)); }

float TImageSizeModel::resultHeightF() const { return ConvertUnitValue(FHeightUnit, utpixel, FHeight, float(FDPI)); }

int32_t TImageSizeModel::resultWidth() const { return RoundField(resultWidthF()); }

int32_t TImageSizeModel::resultHeight() const { return RoundField(resultHeightF()); }

// One side's recomputation: the pixel number, the unit number and the stored size with its unit.
void TImageSizeModel::setSide(bool height, Field sender)
{
    TNumMngr& pixel = height ? m_pixelH : m_pixelW;
    TNumMngr& unit = height ? m_height : m_width;
    float& stored = height ? FHeight : FWidth;
    TUnitType& storedUnit = height ? FHeightUnit : FWidthUnit;
    const int32_t init = height ? FInitH : FInitW;
    const TUnitType u = SizeUnitOfItem(height ? m_itemH : m_itemW);
    const float dpi = float(FDPI);
    // r and o are what is subtracted for display: zero in absolute mode, the initial side (or 100
    // percent) in relative mode. With an initial side of 800, typing 200 pixels stores 1000, and
    // the percent field shows 125 - 100 = 25.
    const double r = m_relation ? init : 0;
    const double o = !m_relation ? 0 : u == utpercent ? 100 : ConvertUnitValue(utpixel, u, float(init), dpi);

    // The limits shift by the same offset, so the permitted absolute size is equal in both modes.
    // They are set before any number is shown, so that it meets the limits of the current mode.
    pixel.SetValues(nullptr, pixel.Value(), kMinPixelSize - r, kMaxPixelSize - r);
    float lo, hi;
    if (u == utpercent) {
        lo = kMinPixelSize * 100.0f / float(init);
        hi = kMaxPixelSize * 100.0f / float(init);
    } else {
        GetPixelRangeInUnit(lo, hi, u, dpi);
    }
    unit.SetValues(nullptr, unit.Value(), lo - o, hi - o);

    const auto showUnit = [&] {
        if (u == utpercent)
            unit.SetNumber(nullptr, ConvertUnitValue(storedUnit, utpixel, stored, dpi) * 100.0 / init - o);
        else
            unit.SetNumber(nullptr, ConvertUnitValue(storedUnit, u, stored, dpi) - o);
    };
    const auto showPixels = [&] { pixel.SetNumber(nullptr, ConvertUnitValue(storedUnit, utpixel, stored, dpi) - r); };

    // A sender of the other side matches none of these, and then only the ranges are renewed.
    const bool isPixel = sender == (height ? Field::pixelH : Field::pixelW);
    const bool isUnit = sender == (height ? Field::height : Field::width);
    const bool isUnitBox = sender == (height ? Field::unitH : Field::unitW);
    if (isUnitBox) {
        // Choosing another unit leaves the stored size alone, so switching back and forth does not
        // make it drift.
        showUnit();
    } else if (isPixel) {
        stored = float(pixel.Value() + r);
        storedUnit = utpixel;
        showUnit();
    } else if (isUnit) {
        if (u == utpercent) {
            // Percent is relative to the initial side, so it is stored as pixels: 50 of 800
            // becomes 400. A physical unit is stored as typed.
            stored = float((unit.Value() + o) * init / 100.0);
            storedUnit = utpixel;
        } else {
            stored = float(unit.Value() + o);
            storedUnit = u;
        }
        showPixels();
    } else if (sender == Field::relation) {
        // Only the offsets have changed, so both numbers are shown anew from the same stored size.
        showPixels();
        showUnit();
    }
}

void TImageSizeModel::paramChange(Field sender)
{
    // The numbers set in setSide report their own changes back to this method; those calls end
    // here.
    if (FParamChanging) return;
    {
        CGuard g(FParamChanging);
        setSide(false, sender);
        setSide(true, sender);
    }
    // Raised after the guard is released, so a handler may set a value and get a full
    // recomputation.
    if (OnChange) OnChange();
}
