/*
 * Turns stored ruler data, with bytes and packed colour words, into option values in percent and
 * separate channels, and back. The Init functions read the committed data; the Get functions write
 * into the working copy and set modify when the options differ from the committed data. Their
 * return value tells whether the ruler's kind was handled, not whether something changed. The
 * opacity conversions have to round-trip, or options left alone would count as a change.
 */
#include "aids/ruler_options.h"

#include <algorithm>
#include <cmath>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"

float DensToPercent(uint8_t b)
{
    // PercentToDens truncates, so a float rounded just below the true value would come back as b -
    // 1; one float step up prevents that. 153 gives 60, and 60 gives 153.
    float p = float(double(b) * 100.0 / 255.0);
    if (PercentToDens(p) < b) p = std::nextafter(p, 101.0f);
    return p;
}

uint8_t PercentToDens(float percent)
{
    // NaN would pass through clamp, and turning it into an integer is undefined. Infinity also
    // gives 0, not 255. Finite values are cut: 50 percent is 127.5 and gives 127.
    if (!std::isfinite(percent)) return 0;
    // percent x 255 is exact in double, and the quotient's rounding cannot reach the next whole
    // number, so this truncates the true value.
    return uint8_t(std::clamp(std::trunc(double(percent) * 255.0 / 100.0), 0.0, 255.0));
}

uint8_t UnitToByte(float v)
{
    if (!std::isfinite(v)) return 0;
    // A float times 255 is exact in double, so nothing rounds before the truncation.
    return uint8_t(std::clamp(std::trunc(double(v) * 255.0), 0.0, 255.0));
}

namespace {

// Keeps the alpha byte, since a line ruler's opacity goes into its density and not into its
// colour.
uint32_t WithRGB(uint32_t word, uint8_t r, uint8_t g, uint8_t b)
{
    return (word & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

void SplitRGB(uint32_t word, uint8_t& r, uint8_t& g, uint8_t& b)
{
    r = uint8_t(word >> 16);
    g = uint8_t(word >> 8);
    b = uint8_t(word);
}

}  // namespace

bool InitLineRulerOptions(const TRulerData& obj, SLineRulerOptions& v)
{
    uint32_t col = 0;
    if (obj.rulerType() == typeRulerParallel) {
        const SParallelData& d = static_cast<const TParallelData&>(obj).rulerData();
        col = d.color;
        v.space = d.space;
    } else if (obj.rulerType() == typeRulerRadiation) {
        const SRadiantData& d = static_cast<const TRadiantData&>(obj).rulerData();
        col = d.color;
        v.space = d.space;
    } else {
        return false;
    }
    v.opacity = DensToPercent(obj.dens());
    SplitRGB(col, v.r, v.g, v.b);
    return true;
}

bool GetLineRulerOption(const SLineRulerOptions& v, TRulerData& obj, bool& modify)
{
    modify = false;
    const uint8_t dens = PercentToDens(v.opacity);
    // Held to at least 1, because the record readers refuse 0 and the drawing steps by it: 12.9
    // gives 12 and 0.4 gives 1.
    const uint16_t space = uint16_t(std::clamp(std::trunc(v.space), 1.0f, 65535.0f));
    if (obj.rulerType() == typeRulerParallel) {
        auto& p = static_cast<TParallelData&>(obj);
        const SParallelData d = p.rulerData();
        const uint32_t col = WithRGB(d.color, v.r, v.g, v.b);
        // Compared with the committed data, not the working copy. When nothing differs the working
        // copy is not written, so values from an earlier call stay there until
        // ResetRulerWorkingCopy.
        modify = dens != obj.dens() || col != d.color || space != d.space;
        if (modify) {
            obj.setTmpDens(dens);
            // Must come before the setters, as it overwrites the whole working record, angle
            // included.
            p.prepareEdit();
            p.setColor(col, true);
            p.setSpace(space, true);
        }
        return true;
    }
    if (obj.rulerType() == typeRulerRadiation) {
        auto& p = static_cast<TRadiantData&>(obj);
        const SRadiantData d = p.rulerData();
        const uint32_t col = WithRGB(d.color, v.r, v.g, v.b);
        modify = dens != obj.dens() || col != d.color || space != d.space;
        if (modify) {
            obj.setTmpDens(dens);
            p.prepareMove();
            p.setColor(col, true);
            p.setSpace(space, true);
        }
        return true;
    }
    return false;
}

bool SPersRulerOptions::rowUsed(int row) const
{
    // Meant for perspective kinds: the values 4 and 5 of the line rulers would pass the >= test as
    // well.
    switch (row) {
        case prVanish2:
        case prWall2: return kind >= typeRulerPersTwo;
        case prVanish3: return kind == typeRulerPersThree;
        default: return row >= 0 && row < kPersRowCount;
    }
}

namespace {

// The colour and visibility a row shows: of the committed copy or of the working one.
struct SRowRef {
    uint32_t* color = nullptr;
    bool* visible = nullptr;
};

// Returns pointers into p, which are good until p goes or its vanishing points are replaced. Both
// are null if the ruler has no such point, so callers test before use. Rows not named here fall to
// the second wall, hence rowUsed has to filter first.
SRowRef Row(TPerspectiveData& p, int row, bool working)
{
    SPersLineData& eye = working ? p.FTmpEyeLevel : p.FEyeLevel;
    TArrayVanishingPoint& vps = working ? p.FTmpVanishings : p.FVanishingPoints;
    SPersGridData& g = working ? p.FTmpGridPoint : p.FGridPoint;
    switch (row) {
        case prEyeLevel: return {&eye.color, &eye.visible};
        case prVanish1:
        case prVanish2:
        case prVanish3: {
            const size_t i = size_t(row - prVanish1);
            if (i >= vps.size()) return {};
            return {&vps[i].persLine1.color, &vps[i].persLine1.visible};
        }
        case prFloor: return {&g.floorColor, &g.floorVisible};
        case prWall1: return {&g.wall1Color, &g.wall1Visible};
        default: return {&g.wall2Color, &g.wall2Visible};
    }
}

}  // namespace

void InitPersRulerOptions(const TPerspectiveData& p, SPersRulerOptions& v)
{
    v.kind = p.rulerType();
    // Only read: the reference form serves reading and writing alike.
    auto& c = const_cast<TPerspectiveData&>(p);
    for (int row = 0; row < kPersRowCount; ++row) {
        if (!v.rowUsed(row)) continue;
        const SRowRef r = Row(c, row, false);
        if (!r.color) continue;
        SPersRowOptions& o = v.rows[size_t(row)];
        o.visible = *r.visible;
        // A perspective row keeps its opacity in the alpha byte of its own colour: 0x99 is 153 and
        // shows as 60 percent.
        o.opacity = DensToPercent(uint8_t(*r.color >> 24));
        SplitRGB(*r.color, o.r, o.g, o.b);
    }
}

bool GetPersRulerOption(const SPersRulerOptions& v, TPerspectiveData& p, bool& modify)
{
    modify = false;
    if (!IsPerspectiveRuler(p.rulerType())) return false;
    // The working copies start from the committed data; only colours and visibility change.
    p.FTmpEyeLevel = p.FEyeLevel;
    p.FTmpVanishings = p.FVanishingPoints;
    p.FTmpGridPoint = p.FGridPoint;
    for (int row = 0; row < kPersRowCount; ++row) {
        if (!v.rowUsed(row)) continue;
        const SPersRowOptions& o = v.rows[size_t(row)];
        const uint32_t col = (uint32_t(PercentToDens(o.opacity)) << 24) | (uint32_t(o.r) << 16) |
                             (uint32_t(o.g) << 8) | o.b;
        const SRowRef c = Row(p, row, false);
        const SRowRef w = Row(p, row, true);
        if (!c.color || !w.color) continue;
        if (col != *c.color || o.visible != *c.visible) modify = true;
        *w.color = col;
        *w.visible = o.visible;
        if (row >= prVanish1 && row <= prVanish3) {
            // Both lines of a vanishing point take the row's colour and visibility.
            SVanishingPoint& vp = p.FTmpVanishings[size_t(row - prVanish1)];
            vp.persLine2.color = col;
            vp.persLine2.visible = o.visible;
            // A row shows the first line's values, so the second is compared on its own: committed
            // lines that differ from each other set modify even with the options untouched.
            if (vp.persLine2.color != p.FVanishingPoints[size_t(row - prVanish1)].persLine2.color ||
                vp.persLine2.visible != p.FVanishingPoints[size_t(row - prVanish1)].persLine2.visible)
                modify = true;
        }
    }
    return true;
}

// The density goes back for any kind; the casts need the kind to match the object's class.
void ResetRulerWorkingCopy(TRulerData& obj)
{
    obj.setTmpDens(obj.dens());
    switch (obj.rulerType()) {
        case typeRulerParallel: static_cast<TParallelData&>(obj).prepareEdit(); break;
        case typeRulerRadiation: static_cast<TRadiantData&>(obj).prepareMove(); break;
        case typeRulerPersOne:
        case typeRulerPersTwo:
        case typeRulerPersThree: static_cast<TPerspectiveData&>(obj).prepareMovePoint(); break;
        default: break;
    }
}
