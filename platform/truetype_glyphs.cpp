#include "platform/truetype_glyphs.h"

#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_MULTIPLE_MASTERS_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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
constexpr size_t kFlagSlack = 16;
// FreeType refuses a glyph of this many contours or more.
constexpr int kContourLimit = 0xFFF;
// FreeType's glyph loader refuses a glyph whose points, its four phantom points and padding
// exceed a short; glyphs anywhere near are left to it.
constexpr int kPointLimit = 32000;
// FreeType keeps at most this many bytes of a loca table, by format.
constexpr uint32_t kShortLocaBytes = 0x1FFFF, kLongLocaBytes = 0x3FFFF;

// FreeType's FT_MulFix: the 16.16 product rounded half away from zero. Its inline form works in
// 32 bits, so a result beyond them is reported through out_of_range for the caller to give up on.
inline int64_t MulFix(int64_t a, int64_t b, uint64_t& outOfRange)
{
    const int64_t ab = a * b;
    const int64_t r = (ab + 0x8000 - (ab < 0)) >> 16;
    outOfRange |= uint64_t(r + (int64_t(1) << 31)) >> 32;
    return r;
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
    if (gid >= glyphs_ || gid + 1 >= locations_ || size.x_scale <= 0 || size.y_scale <= 0) return false;
    uint32_t start, end;
    if (longLoca_) {
        start = U32(loca_ + 4 * size_t(gid));
        end = U32(loca_ + 4 * size_t(gid) + 4);
    } else {
        start = 2 * uint32_t(U16(loca_ + 2 * size_t(gid)));
        end = 2 * uint32_t(U16(loca_ + 2 * size_t(gid) + 2));
    }
    if (start > end || end > glyfLength_) return false;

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
    // Reading goes up to two bytes past a run (see Delta); a glyph that close to the file's end is
    // read from a padded copy.
    if (map_ + mapSize_ - (p + length) < 2) {
        out.padded.assign(p, p + length);
        out.padded.resize(size_t(length) + 2);
        p = out.padded.data();
    }
    const uint8_t* const limit = p + length;
    const int contours = S16(p);
    if (contours == 0) return true;
    if (contours < 0 || contours >= kContourLimit) return false;
    const int64_t origin = int64_t(S16(p + 2)) - bearing;  // the left phantom point, in font units
    p += kGlyphHeaderBytes;

    if (limit - p < 2 * (contours + 1)) return false;
    out.contours.resize(size_t(contours));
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

    // Flags repeated by a count are stored sixteen at a time: the flags buffer has room past its
    // last point for the excess.
    out.flags.resize(size_t(n) + kFlagSlack);
    out.tags.resize(size_t(n));
    out.points.resize(size_t(n));
    uint8_t* flags = out.flags.data();
    // The flags give the size of every delta, summed on the way, so that the coordinates are
    // bounded once and read without a branch on the flags (which follow the glyph's shape and
    // predict badly).
    size_t xBytes = 0, yBytes = 0;
    for (int i = 0; i < n;) {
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
    uint64_t outOfRange = 0;
    const int64_t shift = MulFix(origin, size.x_scale, outOfRange);
    const uint8_t* qx = p;
    const uint8_t* qy = p + xBytes;
    int32_t x = 0, y = 0;
    FT_Vector* points = out.points.data();
    char* tags = out.tags.data();
    for (int i = 0; i < n; ++i) {
        const uint8_t f = flags[i];
        x += Delta<kXShort, kXSameOrPositive>(f, qx);
        y += Delta<kYShort, kYSameOrPositive>(f, qy);
        points[i].x = MulFix(x, size.x_scale, outOfRange) - shift;
        points[i].y = MulFix(y, size.y_scale, outOfRange);
        tags[i] = char(f & kOnCurve);
    }
    if (outOfRange) return false;
    out.outline.n_points = short(n);
    out.outline.n_contours = short(contours);
    out.outline.points = out.points.data();
    out.outline.tags = out.tags.data();
    out.outline.contours = out.contours.data();
    return true;
}

}  // namespace platform
