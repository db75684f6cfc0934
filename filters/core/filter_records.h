// The parameter records of the filters. One record travels unchanged from the dialog that fills
// it to the algorithm that reads it, into the drawing-event stream and back out of it at
// playback, so every record here is a row of 32-bit words (or a block of them) whose bytes are
// exactly what the event stores. Words are read as integers, halves, bytes or floats through the
// accessors below, never through a union. Blocks that go into events have one encoder and one
// decoder each, field by field.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/gradation.h"
#include "image/tmtc.h"

// The sizes a filter algorithm is told, and checks, for the record it is handed. They are the
// sizes of the records in the filter events, not of these C++ types.
inline constexpr int32_t kFltObj2Size = 8;
inline constexpr int32_t kFltObj4Size = 16;
inline constexpr int32_t kFltObj6Size = 24;
inline constexpr int32_t kFltObjComplexSize = 50;
inline constexpr int32_t kFltFloorSize = 87;
inline constexpr int32_t kFltObjGradientMapSize = 14;
// Item blocks of the complex records.
inline constexpr uint16_t kFltCustomSize = 108;
inline constexpr uint16_t kFltLightSize = 56;
inline constexpr uint16_t kFltFloorParamSize = 63;

// ---- one parameter word ----
constexpr uint8_t WordByte(uint32_t w, int k) { return uint8_t(w >> (8 * k)); }
constexpr uint16_t WordHalf(uint32_t w, int k) { return uint16_t(w >> (16 * k)); }
constexpr int16_t WordShort(uint32_t w, int k) { return int16_t(WordHalf(w, k)); }
constexpr int32_t WordInt(uint32_t w) { return int32_t(w); }
constexpr float WordFloat(uint32_t w) { return std::bit_cast<float>(w); }
constexpr uint32_t FloatWord(float f) { return std::bit_cast<uint32_t>(f); }
constexpr uint32_t WithByte(uint32_t w, int k, uint8_t v)
{
    return (w & ~(uint32_t(0xFF) << (8 * k))) | (uint32_t(v) << (8 * k));
}
constexpr uint32_t WithHalf(uint32_t w, int k, uint16_t v)
{
    return (w & ~(uint32_t(0xFFFF) << (16 * k))) | (uint32_t(v) << (16 * k));
}
constexpr uint32_t PackBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

// Two, four or six words.
template <int N>
struct TFltObj {
    std::array<uint32_t, N> data{};
    bool operator==(const TFltObj&) const = default;
};
using sFltObj2 = TFltObj<2>;
using sFltObj4 = TFltObj<4>;
using sFltObj6 = TFltObj<6>;

inline void InitFltObj2(sFltObj2& r) { r = {}; }
inline void InitFltObj4(sFltObj4& r) { r = {}; }
inline void InitFltObj6(sFltObj6& r) { r = {}; }
inline bool FltObj2Equal(const sFltObj2& a, const sFltObj2& b) { return a == b; }
inline bool FltObj4Equal(const sFltObj4& a, const sFltObj4& b) { return a == b; }
inline bool FltObj6Equal(const sFltObj6& a, const sFltObj6& b) { return a == b; }

// The header of a filter with a variable block, and the block itself (the encoded items, owned
// here so that the record can be kept for a repeat and written into an event as it is).
struct sFltObjComplex {
    uint16_t allLen = 0;   // count x eachLen
    uint16_t count = 0;
    uint16_t eachLen = 0;
    uint32_t resv0 = 0, resv1 = 0;
    std::array<uint32_t, 8> data{};
    std::vector<uint8_t> block;
};
// count, eachLen and their product; the header words and the block cleared, the reserved
// words left as they are. False (the lengths left 0) when the product does not fit the 16-bit
// length of the event.
bool InitFltObjComplex(sFltObjComplex& r, uint16_t count, uint16_t eachLen);

// The user kernel of the custom filter: 5 x 5 weights row by row, divisor, offset.
struct SFltCustom {
    std::array<int32_t, 25> matrix{};
    int32_t scale = 1;
    int32_t offset = 0;
    bool operator==(const SFltCustom&) const = default;
};
inline void InitFltCustom(SFltCustom& c) { c = SFltCustom{}; }
std::vector<uint8_t> EncodeFltCustom(const SFltCustom& c);
// False when fewer than 108 bytes are given.
bool DecodeFltCustom(const uint8_t* p, size_t n, SFltCustom& out);

enum eFltLightKind : int32_t { flkPoint = 0, flkWarm = 1, flkSpot = 2, flkMaxNum = 3 };

// One lamp of the lighting filters.
struct SFltLight {
    int32_t kind = 0;
    int32_t power = 0;
    uint32_t color = 0;  // sBGRA word
    int32_t range = 0;
    float posx = 0, posy = 0;
    int32_t posz = 0;
    float theta = 0, phi = 0;
    int32_t wide = 0;
    std::array<uint32_t, 4> resv{};
};
inline void InitFltLight(SFltLight& l) { l = SFltLight{}; }
// Field by field, floats as values, reserved words ignored.
bool FltLightEqual(const SFltLight& a, const SFltLight& b);
std::vector<uint8_t> EncodeFltLight(const SFltLight& l);
bool DecodeFltLight(const uint8_t* p, size_t n, SFltLight& out);

// The floor's parameters: 63 bytes without padding, stored as they lie in the event.
struct SFltFloorParam {
    int32_t x = 0;
    float y = 0;
    int32_t z = 0;
    float head = 0, pitch = 0, bank = 0;
    int32_t eye2scr = 0;
    int32_t skyheight = 0;
    int32_t alpha = 0;
    uint32_t farcol = 0;
    uint8_t useOrgPic = 0;
    uint8_t clear = 0;
    uint8_t texEnbFlag = 0;   // bit 0 ceiling on, bit 1 floor on
    uint8_t texTypeFlag = 0;  // bit 0 ceiling from an image, bit 1 floor from an image
    uint8_t drawfar = 0;
    uint8_t version = 0;
    uint8_t maxfar = 0;
    uint16_t tex0w = 0, tex0h = 0, tex1w = 0, tex1h = 0;
    uint32_t resv3 = 0, resv4 = 0;
};
// All zero, then to infinity on and the draw distance 30.
void InitFltFloorParam(SFltFloorParam& p);
std::vector<uint8_t> EncodeFltFloorParam(const SFltFloorParam& p);
bool DecodeFltFloorParam(const uint8_t* p, size_t n, SFltFloorParam& out);

struct SFltTexture {
    int32_t dpi = 0;
    std::unique_ptr<TMTC> tc;
    std::u16string path;
};
inline void InitFltTexture(SFltTexture& t) { t.dpi = 0, t.tc.reset(), t.path.clear(); }

// The floor record the algorithms receive: the parameters and the ceiling (0) and floor (1)
// textures.
struct SFltFloor {
    SFltFloorParam sfloor;
    std::array<SFltTexture, 2> stex;
};
void InitFltFloor(SFltFloor& f);
// The surface is on and takes its texture from an image.
inline bool FltFloorHasTex0(const SFltFloorParam& p) { return (p.texEnbFlag & p.texTypeFlag & 1) != 0; }
inline bool FltFloorHasTex1(const SFltFloorParam& p) { return (p.texEnbFlag & p.texTypeFlag & 2) != 0; }

// The gradient map's record. The stops belong to the caller (refreshed before the run); the
// attributes are carried as the gradient had them, while the map always reads a plain linear
// gradient of one repetition.
struct sFltObjGradientMap {
    const CColorSlotGroup* crsg = nullptr;
    SGradAttr attr{};
    bool reverse = false;
    bool protect = true;
};
inline void InitFltObjGradientMap(sFltObjGradientMap& g) { g = sFltObjGradientMap{}; }
