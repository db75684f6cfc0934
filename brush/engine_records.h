#pragma once
// Plain records that the brush engines exchange and that brush/nib preset files and drawing events
// store as they are. Values are fixed point (radius x100, rates x1000, degrees x10); the accessors
// convert to and from floats.

#include <cstddef>
#include <cstdint>
#include <vector>

// One pen sample: paper (or flow-image) pixels and pressure 0..1.
struct SStrokeData {
    float x = 0.0f;
    float y = 0.0f;
    float p = 0.0f;
};

struct SPenParam {
    int32_t radius = 0;     // 1/100 pixel
    int32_t flatRate = 0;   // 1/1000, 1000 = round
    int32_t degree = 0;     // 1/10 degree, 0..3599
    int32_t radiusMin = 0;  // 1/1000 of the radius
};

struct SPenAttr {
    int32_t antiOff = 0;
};

enum eGradeMap : uint8_t {
    GMAP_CIRCLE = 0,
    GMAP_SQUARE = 1,
    GMAP_ROUNDTOP = 2,
    GMAP_LINEAR = 3,
    GMAP_GAMMA = 4,
    GMAP_PINTOP = 5,
    GMAP_MAX_NUM = 6,
};

struct SGradeMapParam {
    uint8_t mapType = GMAP_LINEAR;  // eGradeMap; stored followed by three padding bytes
    int32_t flatRate = 0;           // 1/1000
    int32_t addRate = 0;            // 1/1000
};

enum TPenRenderVersion : uint8_t { prVersion2 = 0, prVersion4 = 1, prVersion5 = 2 };

enum ePenRenderMode : uint8_t {
    PRMODE_Std = 0,
    PRMODE_WC = 1,
    PRMODE_Blur = 2,
    PRMODE_Erase = 3,
    PRMODE_RubSingle = 4,
    PRMODE_RubDouble = 5,
    PRMODE_GammaL = 6,
    PRMODE_MAX_NUM = 7,
};

enum ePenShapeMode : uint8_t { PSMODE_Std = 0, PSMODE_RealTimeXY = 1, PSMODE_MAX_NUM = 2 };

// Four-byte word of the render parameters, read as 16-bit halves; kept apart from the untyped
// LDATA of image/geometry.h because its value is unsigned and its halves are accessors.
struct SRenderParamWord {
    uint32_t all = 0;
    uint16_t w0() const { return static_cast<uint16_t>(all & 0xFFFFu); }
    uint16_t w1() const { return static_cast<uint16_t>(all >> 16); }
    void setW0(uint16_t v) { all = (all & 0xFFFF0000u) | v; }
    void setW1(uint16_t v) { all = (all & 0x0000FFFFu) | (static_cast<uint32_t>(v) << 16); }
    bool operator==(const SRenderParamWord&) const = default;
};

struct SPenRenderAttr {
    uint8_t renderVersion = prVersion5;  // TPenRenderVersion
    uint8_t renderMode = PRMODE_Std;     // ePenRenderMode
    uint8_t subRenderMode = 0;
    uint8_t shapeMode = PSMODE_Std;      // ePenShapeMode
    uint8_t renderType = 0;              // bit 0: dabs go into the 8-bit alpha flow
    SRenderParamWord param1;
    SRenderParamWord param2;
    SRenderParamWord param3;
    bool operator==(const SPenRenderAttr&) const = default;
};

// Stored size of SPenRenderAttr: it is packed, 17 bytes.
constexpr int kPenRenderAttrBytes = 17;

struct SPenColor {
    uint32_t fgCol = 0;  // BGRA words
    uint32_t bgCol = 0;
};

enum eInterpolateType : uint8_t { iptLinear = 0, iptBSpline = 1, iptMaxNum = 2 };

struct SStrokeParam {
    bool enbPrsRadius = false;
    bool enbPrsOpaque = false;
    int32_t opaque = 1000;      // 1/1000
    int32_t prsGamma = 100;     // 1/100
    int32_t spacing = 100;      // 1/1000 of the dab size
    int32_t everyFreqR = 0;
    int32_t highDensityR = 0;
    int32_t smooth = 1;
    uint8_t interpolateType = iptBSpline;
    int32_t startDist = 10;
    int32_t endDist = 10;
    int32_t strokeVersion = 0;
};

// Stored byte sizes of the records.
constexpr int kStrokeDataBytes = 12;
constexpr int kPenParamBytes = 16;
constexpr int kPenAttrBytes = 4;
constexpr int kGradeMapParamBytes = 12;
constexpr int kStrokeParamBytes = 44;

// Smallest dab spacing the engines accept (1/1000 of the dab size): a spacing of 0 or below from a
// file or an event would otherwise stop the dab walk from advancing.
constexpr int32_t kMinStrokeSpacing = 1;

// --- SPenParam ---
void InitPenParam(SPenParam& rec, float r);
bool PenParamEqual(const SPenParam& a, const SPenParam& b);
float PenParamRadius(const SPenParam& rec);
int32_t PenParamRadiusInt(const SPenParam& rec);
float SetPenParamRadius(SPenParam& rec, float r);
int32_t PenParamRadiusRaw(const SPenParam& rec);
int32_t SetPenParamRadiusRaw(SPenParam& rec, int32_t v);
float PenParamMinRate(const SPenParam& rec);
int32_t PenParamMinPercent(const SPenParam& rec);
float SetPenParamMinRate(SPenParam& rec, float v);
float PenParamFlatRate(const SPenParam& rec);
int32_t PenParamFlatPercent(const SPenParam& rec);
float SetPenParamFlatRate(SPenParam& rec, float v);
float PenParamDegree(const SPenParam& rec);
int32_t PenParamDegreeInt(const SPenParam& rec);
float SetPenParamDegree(SPenParam& rec, float v);

// --- SPenAttr ---
void ClearPenAttr(SPenAttr& rec);
bool PenAttrEqual(const SPenAttr& a, const SPenAttr& b);
bool IsAntiOff(const SPenAttr& rec);
bool SetAntiOff(SPenAttr& rec, bool off);

// --- SGradeMapParam ---
void InitGradeMapParam(SGradeMapParam& rec);
bool GradeMapParamEqual(const SGradeMapParam& a, const SGradeMapParam& b);
int32_t GradeMapFlatPercent(const SGradeMapParam& rec);
float GradeMapFlatRate(const SGradeMapParam& rec);
float SetGradeMapFlatRate(SGradeMapParam& rec, float v);
int32_t GradeMapAddPercent(const SGradeMapParam& rec);
float GradeMapAddRate(const SGradeMapParam& rec);
float SetGradeMapAddRate(SGradeMapParam& rec, float v);

// --- SPenRenderAttr ---
void InitPenRenderAttr(SPenRenderAttr& rec);

// --- SStrokeParam ---
void InitStrokeParam(SStrokeParam& rec);
float StrokeParamOpaqueRate(const SStrokeParam& rec);
int32_t StrokeParamOpaque(const SStrokeParam& rec);
bool SetStrokeParamOpaque(SStrokeParam& rec, float v);
float StrokeParamGamma(const SStrokeParam& rec);
bool SetStrokeParamGammaRaw(SStrokeParam& rec, int32_t v);
bool SetStrokeParamGamma(SStrokeParam& rec, float v);
float StrokeParamSpacing(const SStrokeParam& rec);
bool SetStrokeParamSpacingPercent(SStrokeParam& rec, int32_t v);
bool SetStrokeParamSpacing(SStrokeParam& rec, float v);

// Little-endian field-by-field codecs. Readers answer false when fewer bytes remain than the record
// needs; `pos` advances past what was read or written.
void WriteStrokeData(std::vector<uint8_t>& out, const SStrokeData& rec);
bool ReadStrokeData(const uint8_t* data, size_t size, size_t& pos, SStrokeData& rec);
void WritePenParam(std::vector<uint8_t>& out, const SPenParam& rec);
bool ReadPenParam(const uint8_t* data, size_t size, size_t& pos, SPenParam& rec);
void WritePenAttr(std::vector<uint8_t>& out, const SPenAttr& rec);
bool ReadPenAttr(const uint8_t* data, size_t size, size_t& pos, SPenAttr& rec);
void WriteGradeMapParam(std::vector<uint8_t>& out, const SGradeMapParam& rec);
bool ReadGradeMapParam(const uint8_t* data, size_t size, size_t& pos, SGradeMapParam& rec);
void WritePenRenderAttr(std::vector<uint8_t>& out, const SPenRenderAttr& rec);
bool ReadPenRenderAttr(const uint8_t* data, size_t size, size_t& pos, SPenRenderAttr& rec);
void WriteStrokeParam(std::vector<uint8_t>& out, const SStrokeParam& rec);
bool ReadStrokeParam(const uint8_t* data, size_t size, size_t& pos, SStrokeParam& rec);

// The older engine's falloff table: coverage in 8.16 fixed point, indexed by the normalised distance
// (MapTable) and by its square (SqMapTable).
class CGradeMapObj {
public:
    explicit CGradeMapObj(int entries);
    bool start(int entries);
    bool setParam(const SGradeMapParam& param);
    void buildMap();
    bool isEnable() const { return enable_; }
    const SGradeMapParam& Param() const { return mapParam_; }
    int MaxIndex() const { return mapMaxIdx_; }
    const int32_t* getMapTable() const { return mapAry_.data(); }
    const int32_t* getSqMapTable() const { return sqMapAry_.data(); }

private:
    bool enable_ = false;
    std::vector<int32_t> mapAry_;
    std::vector<int32_t> sqMapAry_;
    SGradeMapParam mapParam_;
    int mapMaxIdx_ = -1;
};
