/*
 * Keeps brush settings as scaled integers, moves them to and from a fixed little-endian byte
 * layout, and turns falloff settings into lookup tables. Float setters scale and convert once on
 * the way in, and float getters divide by the same scale, so equality tests and change flags work
 * on stored integers, not on floats. Writers append to a byte vector; readers check the remaining
 * length, fill a record and advance a shared position, so records are read back in the order
 * written. The falloff object rebuilds both its tables whenever its size or parameters change.
 */
#include "brush/engine_records.h"
#include "brush/float_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {


// Adds half a unit before the conversion, so 0.126 at scale 100 becomes 12.6, then 13.1, and is
// stored as 13.
int32_t TruncRoundUp(float v, float scale) {
    float s = v * scale;
    s = s + 0.5f;
    return TruncSat(s);
}

// Lowest byte first by shifting, so the layout doesn't depend on the host's byte order: 0x01020304
// is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
// Copies the bit pattern rather than converting the number, so the float comes back bit for bit.
void PutF32(std::vector<uint8_t>& out, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(out, u);
}
// Does no bounds check; the Read functions test the length before calling it. Each byte is widened
// to unsigned first, because a byte promoted to int and shifted by 24 could run into the sign bit.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
float GetF32(const uint8_t* p) {
    uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace

// --- SPenParam ---

void InitPenParam(SPenParam& rec, float r) {
    rec = SPenParam{};
    // Hundredths, rounded in double with ties going to even under the default rounding mode. A
    // radius of 0.125 becomes 12 here, while SetPenParamRadius makes it 13. The scaled value must
    // fit an int32, as this cast does not saturate.
    rec.radius = static_cast<int32_t>(std::nearbyint(static_cast<double>(r) * 100.0));
    // Both rates are in thousandths, so 1000 means a rate of 1.0.
    rec.radiusMin = 1000;
    rec.flatRate = 1000;
    rec.degree = 0;
}

bool PenParamEqual(const SPenParam& a, const SPenParam& b) {
    return a.radius == b.radius && a.flatRate == b.flatRate && a.degree == b.degree &&
           a.radiusMin == b.radiusMin;
}

float PenParamRadius(const SPenParam& rec) { return static_cast<float>(rec.radius) / 100.0f; }
// Integer division drops the fraction: a stored 1299 gives 12, where PenParamRadius gives 12.99.
int32_t PenParamRadiusInt(const SPenParam& rec) { return rec.radius / 100; }

// The pen and grade map setters return the previous value, so a caller can put it back later; the
// stroke parameter setters further down return whether the stored value changed.
float SetPenParamRadius(SPenParam& rec, float r) {
    float old = PenParamRadius(rec);
    rec.radius = TruncRoundUp(r, 100.0f);
    return old;
}

int32_t PenParamRadiusRaw(const SPenParam& rec) { return rec.radius; }
int32_t SetPenParamRadiusRaw(SPenParam& rec, int32_t v) {
    int32_t old = rec.radius;
    rec.radius = v;
    return old;
}

float PenParamMinRate(const SPenParam& rec) { return static_cast<float>(rec.radiusMin) / 1000.0f; }
int32_t PenParamMinPercent(const SPenParam& rec) { return rec.radiusMin / 10; }
// Stored without a clamp, unlike the flat rate below, so a rate above 1 is kept as given.
float SetPenParamMinRate(SPenParam& rec, float v) {
    float old = PenParamMinRate(rec);
    rec.radiusMin = TruncRoundUp(v, 1000.0f);
    return old;
}

float PenParamFlatRate(const SPenParam& rec) { return static_cast<float>(rec.flatRate) / 1000.0f; }
int32_t PenParamFlatPercent(const SPenParam& rec) { return rec.flatRate / 10; }
float SetPenParamFlatRate(SPenParam& rec, float v) {
    float old = PenParamFlatRate(rec);
    rec.flatRate = std::clamp(TruncRoundUp(v, 1000.0f), 0, 1000);
    return old;
}

float PenParamDegree(const SPenParam& rec) { return static_cast<float>(rec.degree) / 10.0f; }
int32_t PenParamDegreeInt(const SPenParam& rec) { return rec.degree / 10; }
float SetPenParamDegree(SPenParam& rec, float v) {
    float old = PenParamDegree(rec);
    // Tenths of a degree wrapped into one turn: 370 degrees becomes 3700, then 100, which reads
    // back as 10.
    int32_t d = TruncRoundUp(v, 10.0f) % 3600;
    // The remainder keeps the sign of the dividend, so -900 has to become 2700 to keep the stored
    // angle within 0..3599.
    if (d < 0) d += 3600;
    rec.degree = d;
    return old;
}

// --- SPenAttr ---

void ClearPenAttr(SPenAttr& rec) { rec.antiOff = 0; }
// Compares the raw integers. SetAntiOff stores just 0 or 1, but ReadPenAttr keeps whatever number
// was in the data.
bool PenAttrEqual(const SPenAttr& a, const SPenAttr& b) { return a.antiOff == b.antiOff; }
bool IsAntiOff(const SPenAttr& rec) { return rec.antiOff != 0; }
bool SetAntiOff(SPenAttr& rec, bool off) {
    bool old = IsAntiOff(rec);
    rec.antiOff = off ? 1 : 0;
    return old;
}

// --- SGradeMapParam ---

void InitGradeMapParam(SGradeMapParam& rec) {
    rec.mapType = GMAP_LINEAR;
    rec.flatRate = 0;
    rec.addRate = 0;
}

bool GradeMapParamEqual(const SGradeMapParam& a, const SGradeMapParam& b) {
    return a.mapType == b.mapType && a.flatRate == b.flatRate && a.addRate == b.addRate;
}

int32_t GradeMapFlatPercent(const SGradeMapParam& rec) { return rec.flatRate / 10; }
float GradeMapFlatRate(const SGradeMapParam& rec) { return static_cast<float>(rec.flatRate) / 1000.0f; }
float SetGradeMapFlatRate(SGradeMapParam& rec, float v) {
    float old = GradeMapFlatRate(rec);
    // Clamped after conversion, so the stored rate stays within 0..1000 whatever float comes in.
    rec.flatRate = std::clamp(TruncRoundUp(v, 1000.0f), 0, 1000);
    return old;
}
int32_t GradeMapAddPercent(const SGradeMapParam& rec) { return rec.addRate / 10; }
float GradeMapAddRate(const SGradeMapParam& rec) { return static_cast<float>(rec.addRate) / 1000.0f; }
float SetGradeMapAddRate(SGradeMapParam& rec, float v) {
    float old = GradeMapAddRate(rec);
    rec.addRate = std::clamp(TruncRoundUp(v, 1000.0f), 0, 1000);
    return old;
}

void InitPenRenderAttr(SPenRenderAttr& rec) {
    rec = SPenRenderAttr{};
    // Must follow the reset, which would otherwise overwrite the version.
    rec.renderVersion = prVersion5;
}

// --- SStrokeParam ---

void InitStrokeParam(SStrokeParam& rec) { rec = SStrokeParam{}; }
float StrokeParamOpaqueRate(const SStrokeParam& rec) { return static_cast<float>(rec.opaque) / 1000.0f; }
int32_t StrokeParamOpaque(const SStrokeParam& rec) { return rec.opaque; }
bool SetStrokeParamOpaque(SStrokeParam& rec, float v) {
    // No half is added here, so the value is cut, not rounded: 0.9996 gives 999.
    int32_t n = TruncSat(v * 1000.0f);
    // Compared after conversion, so a change smaller than one step counts as none: 0.5001 over a
    // stored 500 returns false.
    bool changed = n != rec.opaque;
    rec.opaque = n;
    return changed;
}
float StrokeParamGamma(const SStrokeParam& rec) { return static_cast<float>(rec.prsGamma) / 100.0f; }
bool SetStrokeParamGammaRaw(SStrokeParam& rec, int32_t v) {
    bool changed = v != rec.prsGamma;
    rec.prsGamma = v;
    return changed;
}
bool SetStrokeParamGamma(SStrokeParam& rec, float v) { return SetStrokeParamGammaRaw(rec, TruncSat(v * 100.0f)); }
float StrokeParamSpacing(const SStrokeParam& rec) { return static_cast<float>(rec.spacing) / 1000.0f; }
bool SetStrokeParamSpacingPercent(SStrokeParam& rec, int32_t v) {
    // Percent to thousandths. The multiplication is unsigned so that a huge percentage wraps
    // instead of overflowing a signed int, which would be undefined.
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(v) * 10u);
    bool changed = n != rec.spacing;
    rec.spacing = n;
    return changed;
}
bool SetStrokeParamSpacing(SStrokeParam& rec, float v) {
    // Goes through whole percent, so spacing set this way moves in steps of 0.01: 0.126 becomes 13
    // percent, is stored as 130 and reads back as 0.13.
    return SetStrokeParamSpacingPercent(rec, TruncRoundUp(v, 100.0f));
}

// --- codecs ---

void WriteStrokeData(std::vector<uint8_t>& out, const SStrokeData& rec) {
    PutF32(out, rec.x);
    PutF32(out, rec.y);
    PutF32(out, rec.p);
}
bool ReadStrokeData(const uint8_t* d, size_t size, size_t& pos, SStrokeData& rec) {
    // The first test keeps the unsigned subtraction from wrapping when pos is already past the
    // end. A failed read leaves both pos and the record untouched; the other readers follow the
    // same pattern.
    if (size < pos || size - pos < kStrokeDataBytes) return false;
    rec.x = GetF32(d + pos);
    rec.y = GetF32(d + pos + 4);
    rec.p = GetF32(d + pos + 8);
    pos += kStrokeDataBytes;
    return true;
}

void WritePenParam(std::vector<uint8_t>& out, const SPenParam& rec) {
    PutI32(out, rec.radius);
    PutI32(out, rec.flatRate);
    PutI32(out, rec.degree);
    PutI32(out, rec.radiusMin);
}
bool ReadPenParam(const uint8_t* d, size_t size, size_t& pos, SPenParam& rec) {
    if (size < pos || size - pos < kPenParamBytes) return false;
    // Values are taken as they stand, without the setters' clamping or angle wrap, so a record
    // that was read may hold numbers outside those ranges.
    rec.radius = GetI32(d + pos);
    rec.flatRate = GetI32(d + pos + 4);
    rec.degree = GetI32(d + pos + 8);
    rec.radiusMin = GetI32(d + pos + 12);
    pos += kPenParamBytes;
    return true;
}

void WritePenAttr(std::vector<uint8_t>& out, const SPenAttr& rec) { PutI32(out, rec.antiOff); }
bool ReadPenAttr(const uint8_t* d, size_t size, size_t& pos, SPenAttr& rec) {
    if (size < pos || size - pos < kPenAttrBytes) return false;
    rec.antiOff = GetI32(d + pos);
    pos += kPenAttrBytes;
    return true;
}

void WriteGradeMapParam(std::vector<uint8_t>& out, const SGradeMapParam& rec) {
    out.push_back(rec.mapType);
    // Three zero bytes pad the type so that the integers start at offset 4. The reader skips them,
    // but they count towards the record's length.
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    PutI32(out, rec.flatRate);
    PutI32(out, rec.addRate);
}
bool ReadGradeMapParam(const uint8_t* d, size_t size, size_t& pos, SGradeMapParam& rec) {
    if (size < pos || size - pos < kGradeMapParamBytes) return false;
    rec.mapType = d[pos];
    rec.flatRate = GetI32(d + pos + 4);
    rec.addRate = GetI32(d + pos + 8);
    pos += kGradeMapParamBytes;
    return true;
}

void WritePenRenderAttr(std::vector<uint8_t>& out, const SPenRenderAttr& rec) {
    out.push_back(rec.renderVersion);
    out.push_back(rec.renderMode);
    out.push_back(rec.subRenderMode);
    out.push_back(rec.shapeMode);
    out.push_back(rec.renderType);
    // No padding after the five single bytes, so these words sit at offsets 5, 9 and 13. GetU32
    // assembles them byte by byte and needs no alignment.
    PutU32(out, rec.param1.all);
    PutU32(out, rec.param2.all);
    PutU32(out, rec.param3.all);
}
bool ReadPenRenderAttr(const uint8_t* d, size_t size, size_t& pos, SPenRenderAttr& rec) {
    if (size < pos || size - pos < kPenRenderAttrBytes) return false;
    rec.renderVersion = d[pos];
    rec.renderMode = d[pos + 1];
    rec.subRenderMode = d[pos + 2];
    rec.shapeMode = d[pos + 3];
    rec.renderType = d[pos + 4];
    rec.param1.all = GetU32(d + pos + 5);
    rec.param2.all = GetU32(d + pos + 9);
    rec.param3.all = GetU32(d + pos + 13);
    pos += kPenRenderAttrBytes;
    return true;
}

void WriteStrokeParam(std::vector<uint8_t>& out, const SStrokeParam& rec) {
    // Layout in bytes: two flags and two pads, six integers from offset 4, the interpolation type
    // at 28 with three pads, then three integers from 32, 44 in all. The offsets in
    // ReadStrokeParam must change together with this order.
    out.push_back(rec.enbPrsRadius ? 1 : 0);
    out.push_back(rec.enbPrsOpaque ? 1 : 0);
    out.push_back(0);
    out.push_back(0);
    PutI32(out, rec.opaque);
    PutI32(out, rec.prsGamma);
    PutI32(out, rec.spacing);
    PutI32(out, rec.everyFreqR);
    PutI32(out, rec.highDensityR);
    PutI32(out, rec.smooth);
    out.push_back(rec.interpolateType);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    PutI32(out, rec.startDist);
    PutI32(out, rec.endDist);
    PutI32(out, rec.strokeVersion);
}
bool ReadStrokeParam(const uint8_t* d, size_t size, size_t& pos, SStrokeParam& rec) {
    if (size < pos || size - pos < kStrokeParamBytes) return false;
    const uint8_t* p = d + pos;
    // Any nonzero byte counts as true, though the writer emits just 0 or 1.
    rec.enbPrsRadius = p[0] != 0;
    rec.enbPrsOpaque = p[1] != 0;
    rec.opaque = GetI32(p + 4);
    rec.prsGamma = GetI32(p + 8);
    rec.spacing = GetI32(p + 12);
    rec.everyFreqR = GetI32(p + 16);
    rec.highDensityR = GetI32(p + 20);
    rec.smooth = GetI32(p + 24);
    rec.interpolateType = p[28];
    rec.startDist = GetI32(p + 32);
    rec.endDist = GetI32(p + 36);
    rec.strokeVersion = GetI32(p + 40);
    pos += kStrokeParamBytes;
    return true;
}

// --- CGradeMapObj ---

namespace {

// Maps a distance u in 0..1 to a strength that falls from 1 at the centre to 0 at the rim. An
// unknown type gets the linear slope, so an unexpected type byte from a record still yields a
// usable table.
double OlderFalloff(uint8_t type, double u) {
    switch (type) {
        // The max keeps a tiny negative rounding error from turning the root into NaN.
        case GMAP_CIRCLE: return std::sqrt(std::max(0.0, 1.0 - u * u));
        case GMAP_SQUARE: return 1.0 - u * u;
        case GMAP_ROUNDTOP: return 2.0 * u * u * u - 3.0 * u * u + 1.0;
        // The exponent, about 1.737, is chosen so that u = 0.5 gives 0.3. A u above 1 would give
        // NaN here.
        case GMAP_GAMMA: return std::pow(1.0 - u, std::log(0.3) / std::log(0.5));
        case GMAP_PINTOP: {
            double w = 1.0 - u;
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - w * w));
        }
        default: return 1.0 - u;
    }
}

}  // namespace

CGradeMapObj::CGradeMapObj(int entries) {
    // Has to come before start, which builds the tables from these parameters.
    InitGradeMapParam(mapParam_);
    start(entries);
}

bool CGradeMapObj::start(int entries) {
    // Returns before anything is touched, so tables from an earlier start stay in use.
    if (entries < 2) return false;  // a one-entry table has no distance axis to index
    try {
        mapAry_.assign(static_cast<size_t>(entries), 0);
        sqMapAry_.assign(static_cast<size_t>(entries), 0);
    } catch (const std::bad_alloc&) {
        // If either allocation fails both tables are dropped, and the cleared flag makes buildMap
        // do nothing.
        mapAry_.clear();
        sqMapAry_.clear();
        enable_ = false;
        return false;
    }
    // The index limit and the flag must be set before buildMap, which takes the table length from
    // one and returns early without the other.
    mapMaxIdx_ = entries - 1;
    enable_ = true;
    buildMap();
    return true;
}

bool CGradeMapObj::setParam(const SGradeMapParam& param) {
    // False means nothing changed, not that something failed. While the object is disabled new
    // parameters are still stored and true is returned; the next successful start builds from
    // them.
    if (GradeMapParamEqual(param, mapParam_)) return false;
    mapParam_ = param;
    buildMap();
    return true;
}

void CGradeMapObj::buildMap() {
    if (!enable_) return;
    const int n = mapMaxIdx_ + 1;
    // Clamped again because parameters may come straight from ReadGradeMapParam, past the setters.
    const double flat = std::clamp(mapParam_.flatRate, 0, 1000) / 1000.0;
    const double add = std::clamp(mapParam_.addRate, 0, 1000) / 1000.0;
    // Full strength is 255 with 16 fractional bits, which still fits an int32.
    constexpr double kFull = 65536.0 * 255.0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / (n - 1) - flat;
        double a = 1.0, b = 1.0;
        // Entries within the flat part keep full strength. With flat at 1, t never gets above 0,
        // so the division by 1 - flat is never reached with zero.
        if (t > 0) {
            // Stretches the rest of the axis back to 0..1: with flat 0.5, an entry three quarters
            // along has t = 0.25 and u = 0.5.
            double u = t / (1.0 - flat);
            a = OlderFalloff(mapParam_.mapType, u);
            // The second table takes the root here, so with no flat part it can be indexed by
            // squared distance and the caller needs no square root.
            b = OlderFalloff(mapParam_.mapType, std::sqrt(u));
        }
        // The add rate lifts the floor and squeezes the falloff into what remains: add 0.5 and a
        // 0.5 give 0.75, stored as 12533760. With add at 1 the whole table is at full strength.
        mapAry_[i] = static_cast<int32_t>((add + a * (1.0 - add)) * kFull);
        sqMapAry_[i] = static_cast<int32_t>((add + b * (1.0 - add)) * kFull);
    }
}
