#include "platform/truetype_glyphs.h"

#include "platform/simd_paths.h"

#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_MULTIPLE_MASTERS_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

constexpr uint32_t Tag(const char (&t)[5]) { return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | uint32_t(t[3]); }

// Simple glyph flags.
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;

constexpr int kGlyphHeaderBytes = 10;
constexpr uint32_t kCacheLine = 64;
constexpr uint32_t kPrefetchBytes = 1024;
constexpr size_t kFlagSlack = 16;
// The wide decoding gathers a delta's bytes four at a time: up to three bytes past a run.
constexpr ptrdiff_t kReadSlack = 4;
constexpr int64_t kUnitsPerDeltaByte = 16384;
// The left phantom point's distance from 0: a glyph's left edge less its bearing.
constexpr int64_t kMostOrigin = 65535;
// FreeType refuses a glyph of this many contours or more.
constexpr int kContourLimit = 0xFFF;
// FreeType's glyph loader refuses a glyph whose points, its four phantom points and padding
// exceed a short; glyphs anywhere near are left to it.
constexpr int kPointLimit = 32000;
// FreeType keeps at most this many bytes of a loca table, by format.
constexpr uint32_t kShortLocaBytes = 0x1FFFF, kLongLocaBytes = 0x3FFFF;

// FreeType's FT_MulFix: the 16.16 product rounded half away from zero.
inline int64_t MulFix(int64_t a, int64_t b)
{
    const int64_t ab = a * b;
    return (ab + 0x8000 - (ab < 0)) >> 16;
}

// FT_MulFix's inline form works in 32 bits: a glyph whose scaled coordinates might leave them
// (only at huge sizes) is left to FreeType. No coordinate strays further from 0 than 16384
// units for every byte of its deltas (a word moves it at most 32768), which bounds them all.
inline bool ScaledWithin32Bits(int64_t mostUnits, FT_Fixed scale)
{
    return MulFix(mostUnits, scale) < (int64_t(1) << 31);
}

// The bytes a point's delta takes on one axis: 1 for a byte, 2 for a word, 0 for a repeat. By
// arithmetic: a branch here would follow the flags.
inline size_t DeltaBytes(uint8_t flag, uint8_t shortBit, uint8_t sameOrPositive)
{
    const size_t isShort = (flag & shortBit) != 0, same = (flag & sameOrPositive) != 0;
    return isShort + 2 * ((isShort | same) ^ 1);
}

// One point's delta on one axis, read at q, which moves past it: a byte with its sign in the
// flag, nothing (a repeat of the last coordinate), or a signed word. Without a branch: both
// bytes are read whatever the flag says, so q must have a byte after the run it reads.
template <uint8_t kShortBit, uint8_t kSameOrPositive>
inline int32_t Delta(uint8_t f, const uint8_t*& q)
{
    const int32_t isShort = -int32_t((f & kShortBit) != 0);
    const int32_t negative = -int32_t((f & kSameOrPositive) == 0);
    const int32_t isWord = ~isShort & negative;
    const int32_t byte = (int32_t(q[0]) ^ negative) - negative;
    const int32_t word = int16_t(uint16_t(q[0] << 8 | q[1]));
    q += (isShort & 1) + (isWord & 2);
    return (byte & isShort) | (word & isWord);
}

#if defined(__x86_64__)
// 1 in each byte of v that has the flag bit, 0 elsewhere.
template <uint8_t kFlag>
inline __m128i FlagBit(__m128i v)
{
    return _mm_and_si128(_mm_srli_epi16(v, __builtin_ctz(kFlag)), _mm_set1_epi8(1));
}

// The flags at p before the first one that repeats, at most most of them, copied to out (sixteen
// bytes written) and the sizes of their deltas added to the sums; how many. p has sixteen bytes.
inline int FlagsWithoutRepeat(const uint8_t* p, int most, uint8_t* out, size_t& xBytes, size_t& yBytes)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const uint32_t repeats = uint32_t(_mm_movemask_epi8(_mm_slli_epi16(v, 7 - __builtin_ctz(kRepeat))));
    const int run = std::min(__builtin_ctz(repeats | 0x10000u), most);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    // Each flag's two sizes in one byte, y's six bits up (sixteen flags' x sizes add up to at most
    // 32), summed over the run's bytes.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i xShort = FlagBit<kXShort>(v), yShort = FlagBit<kYShort>(v);
    const __m128i xWord = _mm_xor_si128(_mm_or_si128(xShort, FlagBit<kXSameOrPositive>(v)), one);
    const __m128i yWord = _mm_xor_si128(_mm_or_si128(yShort, FlagBit<kYSameOrPositive>(v)), one);
    const __m128i xSizes = _mm_add_epi8(xShort, _mm_add_epi8(xWord, xWord));
    const __m128i ySizes = _mm_add_epi8(yShort, _mm_add_epi8(yWord, yWord));
    const __m128i taken = _mm_cmpgt_epi8(_mm_set1_epi8(char(run)), _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i both = _mm_and_si128(_mm_add_epi8(xSizes, _mm_slli_epi16(ySizes, 6)), taken);
    const __m128i halves = _mm_sad_epu8(both, _mm_setzero_si128());
    const uint32_t sum = uint32_t(_mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
    xBytes += sum & 63;
    yBytes += sum >> 6;
    return run;
}
#endif

// The buffers of a glyph only grow: every entry a glyph reads is written first, and a buffer cut
// to the last glyph's size would be filled with zeros again up to the next one's.
template <class T>
void AtLeast(std::vector<T>& v, size_t size)
{
    if (v.size() < size) v.resize(size);
}

// A glyph's points from their expanded flags and the runs of x and y deltas that follow them.
struct SPointRun {
    const uint8_t* flags;
    int n;
    const uint8_t *x, *y;
    FT_Fixed xScale, yScale;
    int64_t shift;  // the scaled left phantom point, taken off every x
};

// Each coordinate is the sum of the deltas so far, scaled one at a time and then moved by the
// scaled phantom point, as FreeType does (not the same as scaling the difference). The plain form
// and the reference of the wide one.
void DecodePoints(const SPointRun& r, FT_Vector* points, char* tags)
{
    const uint8_t* qx = r.x;
    const uint8_t* qy = r.y;
    int32_t x = 0, y = 0;
    for (int i = 0; i < r.n; ++i) {
        const uint8_t f = r.flags[i];
        x += Delta<kXShort, kXSameOrPositive>(f, qx);
        y += Delta<kYShort, kYSameOrPositive>(f, qy);
        points[i].x = MulFix(x, r.xScale) - r.shift;
        points[i].y = MulFix(y, r.yScale);
        tags[i] = char(f & kOnCurve);
    }
}

#if defined(__x86_64__)
// The compiler's 512-bit intrinsics pass an undefined vector where every lane is written, which
// this compiler takes for a read of an uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define KESTROVA_WIDE_TRUETYPE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

// Lane j of v moved up to lane j + k, zeros below.
template <int k>
KESTROVA_WIDE_TRUETYPE inline __m512i LanesUp(__m512i v)
{
    return _mm512_alignr_epi32(v, _mm512_setzero_si512(), 16 - k);
}

KESTROVA_WIDE_TRUETYPE inline __m512i RunningSum(__m512i v)
{
    v = _mm512_add_epi32(v, LanesUp<1>(v));
    v = _mm512_add_epi32(v, LanesUp<2>(v));
    v = _mm512_add_epi32(v, LanesUp<4>(v));
    return _mm512_add_epi32(v, LanesUp<8>(v));
}

// Sixteen points' coordinates on one axis, carry being every lane's sum of the deltas before
// them; q moves past their deltas. Each delta's place in the run is the running sum of the sizes
// before it, and its bytes are gathered from there four at a time (so up to three bytes past the
// run are read); lanes past the last point read nothing.
template <uint8_t kShortBit, uint8_t kSameOrPositive>
KESTROVA_WIDE_TRUETYPE inline __m512i AxisWide(__m512i flags, __mmask16 valid, const uint8_t*& q, __m512i& carry)
{
    const __mmask16 isShort = _mm512_test_epi32_mask(flags, _mm512_set1_epi32(kShortBit));
    const __mmask16 sameOrPositive = _mm512_test_epi32_mask(flags, _mm512_set1_epi32(kSameOrPositive));
    const __mmask16 isWord = _kandn_mask16(_kor_mask16(isShort, sameOrPositive), valid);
    const __m512i sizes = _mm512_add_epi32(_mm512_maskz_mov_epi32(isShort, _mm512_set1_epi32(1)),
                                           _mm512_maskz_mov_epi32(isWord, _mm512_set1_epi32(2)));
    const __m512i ends = RunningSum(sizes);
    const __m512i at = _mm512_sub_epi32(ends, sizes);
    const __m512i bytes = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), _kand_mask16(_kor_mask16(isShort, isWord), valid),
                                                      at, q, 1);
    const __m512i first = _mm512_and_si512(bytes, _mm512_set1_epi32(0xFF));
    const __m512i word = _mm512_or_si512(_mm512_srai_epi32(_mm512_slli_epi32(bytes, 24), 16),
                                         _mm512_and_si512(_mm512_srli_epi32(bytes, 8), _mm512_set1_epi32(0xFF)));
    const __m512i shortDelta = _mm512_mask_sub_epi32(first, _kandn_mask16(sameOrPositive, isShort), _mm512_setzero_si512(), first);
    const __m512i deltas = _mm512_or_si512(_mm512_maskz_mov_epi32(_kand_mask16(isShort, valid), shortDelta),
                                           _mm512_maskz_mov_epi32(isWord, word));
    const __m512i coordinates = _mm512_add_epi32(RunningSum(deltas), carry);
    carry = _mm512_permutexvar_epi32(_mm512_set1_epi32(15), coordinates);
    q += _mm_cvtsi128_si32(_mm512_extracti32x4_epi32(_mm512_permutexvar_epi32(_mm512_set1_epi32(15), ends), 0));
    return coordinates;
}

// FT_MulFix of the low half of each 64-bit lane by scale, less shift.
KESTROVA_WIDE_TRUETYPE inline __m512i MulFixWide(__m512i lanes, __m512i scale, __m512i shift)
{
    const __m512i ab = _mm512_mul_epi32(lanes, scale);
    const __m512i rounded = _mm512_add_epi64(_mm512_add_epi64(ab, _mm512_set1_epi64(0x8000)), _mm512_srai_epi64(ab, 63));
    return _mm512_sub_epi64(_mm512_srai_epi64(rounded, 16), shift);
}

// The lanes scaled, the even lanes and the odd lanes apart.
KESTROVA_WIDE_TRUETYPE inline void ScaleWide(__m512i v, FT_Fixed scale, int64_t shift, __m512i& even, __m512i& odd)
{
    const __m512i s = _mm512_set1_epi64(scale), moved = _mm512_set1_epi64(shift);
    even = MulFixWide(v, s, moved);
    odd = MulFixWide(_mm512_srli_epi64(v, 32), s, moved);
}

// DecodePoints sixteen points at a time; points and tags take up to fifteen entries past the
// last point.
KESTROVA_WIDE_TRUETYPE void DecodePointsWide(const SPointRun& r, FT_Vector* points, char* tags)
{
    const uint8_t* qx = r.x;
    const uint8_t* qy = r.y;
    __m512i xCarry = _mm512_setzero_si512(), yCarry = _mm512_setzero_si512();
    for (int i = 0; i < r.n; i += 16) {
        const __mmask16 valid = r.n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (r.n - i)) - 1);
        const __m512i flags = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.flags + i)));
        const __m512i x = AxisWide<kXShort, kXSameOrPositive>(flags, valid, qx, xCarry);
        const __m512i y = AxisWide<kYShort, kYSameOrPositive>(flags, valid, qy, yCarry);
        __m512i xEven, xOdd, yEven, yOdd;
        ScaleWide(x, r.xScale, r.shift, xEven, xOdd);
        ScaleWide(y, r.yScale, 0, yEven, yOdd);
        // Points 4k, 4k + 2 from the even lanes and 4k + 1, 4k + 3 from the odd ones, in each
        // 128-bit block k; then the blocks transposed into point order.
        const __m512i p0 = _mm512_unpacklo_epi64(xEven, yEven), p2 = _mm512_unpackhi_epi64(xEven, yEven);
        const __m512i p1 = _mm512_unpacklo_epi64(xOdd, yOdd), p3 = _mm512_unpackhi_epi64(xOdd, yOdd);
        const __m512i lo01 = _mm512_shuffle_i64x2(p0, p1, 0x44), hi01 = _mm512_shuffle_i64x2(p0, p1, 0xEE);
        const __m512i lo23 = _mm512_shuffle_i64x2(p2, p3, 0x44), hi23 = _mm512_shuffle_i64x2(p2, p3, 0xEE);
        __m512i* out = reinterpret_cast<__m512i*>(points + i);
        _mm512_storeu_si512(out, _mm512_shuffle_i64x2(lo01, lo23, 0x88));
        _mm512_storeu_si512(out + 1, _mm512_shuffle_i64x2(lo01, lo23, 0xDD));
        _mm512_storeu_si512(out + 2, _mm512_shuffle_i64x2(hi01, hi23, 0x88));
        _mm512_storeu_si512(out + 3, _mm512_shuffle_i64x2(hi01, hi23, 0xDD));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tags + i), _mm512_cvtepi32_epi8(_mm512_and_si512(flags, _mm512_set1_epi32(kOnCurve))));
    }
}
#undef KESTROVA_WIDE_TRUETYPE
#pragma GCC diagnostic pop
static_assert(sizeof(FT_Vector) == 2 * sizeof(int64_t));
#endif

struct STable {
    uint32_t offset = 0, length = 0;
    bool found = false;
};

// The first entry of the table with a length, as FreeType looks tables up, and the length
// FreeType's own (possibly repaired) directory gives that table.
bool FindTable(const uint8_t* dir, uint16_t numTables, uint32_t tag, size_t fileSize, FT_Face face, STable& out)
{
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint8_t* rec = dir + 16 * size_t(i);
        if (U32(rec) != tag || U32(rec + 12) == 0) continue;
        out = {U32(rec + 8), U32(rec + 12), true};
        break;
    }
    if (!out.found || out.offset > fileSize || out.length > fileSize - out.offset) return false;
    FT_ULong count = 0;
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0) return false;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong theirTag = 0, length = 0;
        if (FT_Sfnt_Table_Info(face, i, &theirTag, &length) != 0) return false;
        if (theirTag == tag && length != 0) return length == out.length;
    }
    return false;
}

}  // namespace

CTrueTypeGlyphs::~CTrueTypeGlyphs()
{
    if (map_) ::munmap(const_cast<uint8_t*>(map_), mapSize_);
}

std::unique_ptr<CTrueTypeGlyphs> CTrueTypeGlyphs::Open(const std::string& file, int faceIndex, FT_Face face)
{
    if (!face || faceIndex < 0 || faceIndex > 0xFFFF || !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) ||
        FT_HAS_MULTIPLE_MASTERS(face) || FT_IS_TRICKY(face))
        return nullptr;
    const char* format = FT_Get_Font_Format(face);
    if (!format || std::strcmp(format, "TrueType") != 0) return nullptr;
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (!head || !hhea || face->num_glyphs <= 0) return nullptr;

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* m = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) return nullptr;
    std::unique_ptr<CTrueTypeGlyphs> r(new CTrueTypeGlyphs);
    r->map_ = static_cast<const uint8_t*>(m);
    r->mapSize_ = size_t(st.st_size);
    const uint8_t* data = r->map_;
    const size_t size = r->mapSize_;

    // A collection lists the offset of each face's table directory.
    size_t dirOffset = 0;
    if (size >= 12 && U32(data) == Tag("ttcf")) {
        if (uint32_t(faceIndex) >= U32(data + 8) || 12 + 4 * size_t(faceIndex) + 4 > size) return nullptr;
        dirOffset = U32(data + 12 + 4 * size_t(faceIndex));
    } else if (faceIndex != 0) {
        return nullptr;
    }
    if (dirOffset > size || size - dirOffset < 12) return nullptr;
    const uint32_t version = U32(data + dirOffset);
    if (version != 0x00010000 && version != Tag("true")) return nullptr;
    const uint16_t numTables = U16(data + dirOffset + 4);
    if (size - dirOffset - 12 < 16 * size_t(numTables)) return nullptr;
    const uint8_t* dir = data + dirOffset + 12;
    STable glyf, loca, hmtx;
    if (!FindTable(dir, numTables, Tag("glyf"), size, face, glyf) || !FindTable(dir, numTables, Tag("loca"), size, face, loca) ||
        !FindTable(dir, numTables, Tag("hmtx"), size, face, hmtx) || glyf.offset == 0)
        return nullptr;

    r->glyf_ = data + glyf.offset;
    r->glyfLength_ = glyf.length;
    r->longLoca_ = head->Index_To_Loc_Format != 0;
    r->loca_ = data + loca.offset;
    r->locations_ = r->longLoca_ ? std::min(loca.length, kLongLocaBytes) >> 2 : std::min(loca.length, kShortLocaBytes) >> 1;
    r->hmtx_ = data + hmtx.offset;
    r->hmtxLength_ = hmtx.length;
    r->longMetrics_ = hhea->number_Of_HMetrics;
    r->glyphs_ = uint32_t(face->num_glyphs);
    if (r->longMetrics_ == 0) return nullptr;
    return r;
}

bool CTrueTypeGlyphs::load(unsigned gid, const FT_Size_Metrics& size, STrueTypeGlyph& out) const
{
    // Where FreeType would repair a location or read a metric as 0, it is asked instead.
    if (gid >= glyphs_ || gid + 1 >= locations_ || size.x_scale <= 0 || size.y_scale <= 0 || size.x_scale > INT32_MAX ||
        size.y_scale > INT32_MAX)
        return false;
    uint32_t start, end;
    if (longLoca_) {
        start = U32(loca_ + 4 * size_t(gid));
        end = U32(loca_ + 4 * size_t(gid) + 4);
    } else {
        start = 2 * uint32_t(U16(loca_ + 2 * size_t(gid)));
        end = 2 * uint32_t(U16(loca_ + 2 * size_t(gid) + 2));
    }
    if (start > end || end > glyfLength_) return false;
    // The glyph's lines asked for at once: its flags lie past its instructions, a line or more
    // from its header, and read one after the other each would wait on memory in turn.
    for (uint32_t line = start & ~(kCacheLine - 1); line < end && line < start + kPrefetchBytes; line += kCacheLine)
        __builtin_prefetch(glyf_ + line);

    // Glyphs past the last pair keep its advance and have bearings of their own.
    uint32_t advance;
    int32_t bearing;
    if (gid < longMetrics_) {
        if (4 * size_t(gid) + 4 > hmtxLength_) return false;
        advance = U16(hmtx_ + 4 * size_t(gid));
        bearing = S16(hmtx_ + 4 * size_t(gid) + 2);
    } else {
        const size_t bearingAt = 4 * size_t(longMetrics_) + 2 * size_t(gid - longMetrics_);
        if (4 * size_t(longMetrics_) > hmtxLength_ || bearingAt + 2 > hmtxLength_) return false;
        advance = U16(hmtx_ + 4 * size_t(longMetrics_ - 1));
        bearing = S16(hmtx_ + bearingAt);
    }
    // FT_MulDiv(advance, x_scale, 64), both positive.
    out.linearAdvance = FT_Fixed((uint64_t(advance) * uint64_t(size.x_scale) + 32) / 64);

    out.outline = FT_Outline{};
    const uint32_t length = end - start;
    if (length == 0) return true;
    if (length < kGlyphHeaderBytes) return false;
    const uint8_t* p = glyf_ + start;
    // Reading goes a few bytes past a run (see Delta and DecodePointsWide); a glyph that close to
    // the file's end is read from a padded copy.
    if (map_ + mapSize_ - (p + length) < kReadSlack) {
        out.padded.assign(p, p + length);
        out.padded.resize(size_t(length) + kReadSlack);
        p = out.padded.data();
    }
    const uint8_t* const limit = p + length;
    const int contours = S16(p);
    if (contours == 0) return true;
    if (contours < 0 || contours >= kContourLimit) return false;
    const int64_t origin = int64_t(S16(p + 2)) - bearing;  // the left phantom point, in font units
    p += kGlyphHeaderBytes;

    if (limit - p < 2 * (contours + 1)) return false;
    AtLeast(out.contours, size_t(contours));
    int previous = -1;
    for (int c = 0; c < contours; ++c, p += 2) {
        const int last = S16(p);
        if (last <= previous) return false;
        out.contours[size_t(c)] = short(last);
        previous = last;
    }
    const int n = previous + 1;
    if (n > kPointLimit) return false;
    const size_t instructions = U16(p);
    p += 2;
    if (size_t(limit - p) < instructions) return false;
    p += instructions;

    // Flags repeated by a count are stored sixteen at a time, and the wide decoding writes points
    // sixteen at a time: the buffers have room past the last point for the excess.
    AtLeast(out.flags, size_t(n) + kFlagSlack);
    AtLeast(out.tags, size_t(n) + kFlagSlack);
    AtLeast(out.points, size_t(n) + kFlagSlack);
    uint8_t* flags = out.flags.data();
    // The flags give the size of every delta, summed on the way, so that the coordinates are
    // bounded once and read without a branch on the flags (which follow the glyph's shape and
    // predict badly).
    size_t xBytes = 0, yBytes = 0;
    for (int i = 0; i < n;) {
#if defined(__x86_64__)
        // Many fonts repeat no flag: a run of flags without a repeat is taken sixteen at a time.
        if (limit - p >= 16) {
            const int run = FlagsWithoutRepeat(p, std::min(n - i, 16), flags + i, xBytes, yBytes);
            p += run;
            i += run;
            if (run != 0) continue;
        }
#endif
        if (p >= limit) return false;
        const uint8_t f = p[0];
        const size_t repeat = (f & kRepeat) ? 1 : 0;
        const int count = p[1] & -int(repeat);
        p += 1 + repeat;
        if (p > limit || count > n - i - 1) return false;
        std::memset(flags + i, f, kFlagSlack);
        if (count >= int(kFlagSlack)) std::memset(flags + i + kFlagSlack, f, size_t(count) + 1 - kFlagSlack);
        i += 1 + count;
        xBytes += DeltaBytes(f, kXShort, kXSameOrPositive) * size_t(1 + count);
        yBytes += DeltaBytes(f, kYShort, kYSameOrPositive) * size_t(1 + count);
    }
    if (xBytes + yBytes > size_t(limit - p)) return false;

    // Each coordinate is a delta from the last, scaled one at a time and then moved by the
    // scaled phantom point, as FreeType does (not the same as scaling the difference).
    if (!ScaledWithin32Bits(kUnitsPerDeltaByte * int64_t(xBytes) + kMostOrigin, size.x_scale) ||
        !ScaledWithin32Bits(kUnitsPerDeltaByte * int64_t(yBytes), size.y_scale))
        return false;
    const SPointRun run{flags, n, p, p + xBytes, size.x_scale, size.y_scale, MulFix(origin, size.x_scale)};
#if defined(__x86_64__)
    if (WidePathEnabled(EWidePath::glyphReading)) DecodePointsWide(run, out.points.data(), out.tags.data());
    else
#endif
        DecodePoints(run, out.points.data(), out.tags.data());
    out.outline.n_points = short(n);
    out.outline.n_contours = short(contours);
    out.outline.points = out.points.data();
    out.outline.tags = out.tags.data();
    out.outline.contours = out.contours.data();
    return true;
}

}  // namespace platform
