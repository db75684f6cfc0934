/*
 * Turns the bytes of an icon, cursor or animated cursor file into one picture with a hot spot.
 * DecodeAny looks at the first bytes: RIFF data goes to DecodeAni, which hands its first frame
 * back to DecodeAny one level deeper, and anything else goes to DecodeIconDir, which decodes the
 * first directory entry as PNG or through DecodeDib. The caller's image is written only on full
 * success.
 */
#include "platform/cursor_file.h"

#include <cstdio>
#include <cstring>

#include "platform/sablewick_image.h"

namespace platform {

namespace {

constexpr size_t kDirHeader = 6, kDirEntry = 16, kInfoHeader = 40;
constexpr int32_t kMaxCursorSide = 256;
// An animated cursor nests its frames one level deep; deeper nesting is no cursor file.
constexpr int kMaxNesting = 2;
// Files larger than this are no cursors.
constexpr long kMaxFileBytes = 16 << 20;

// U16 and U32 read little-endian bytes one at a time, so p needs no alignment, but the caller must
// have checked that 2 or 4 bytes are there.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A 4-aligned row of bits bits per pixel.
size_t RowBytes(int32_t w, int32_t bits) { return (size_t(w) * size_t(bits) + 31) / 32 * 4; }

bool DecodeDib(const uint8_t* d, size_t n, int32_t w, int32_t h, SCursorImage& out)
{
    // The 40-byte minimum keeps the fixed field reads below inside the data; a longer header is
    // accepted, and the palette starts after it.
    if (n < kInfoHeader || U32(d) < kInfoHeader || U32(d) > n) return false;
    const uint32_t headerSize = U32(d);
    const int32_t bw = int32_t(U32(d + 4)), bh2 = int32_t(U32(d + 8));
    const uint16_t planes = U16(d + 12), bits = U16(d + 14);
    const uint32_t compression = U32(d + 16), used = U32(d + 32);
    if (planes != 1 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // The bitmap holds the colour rows and the mask rows: twice the cursor's height.
    if (bw <= 0 || bw > kMaxCursorSide || bh2 <= 0 || bh2 % 2 != 0 || bh2 / 2 > kMaxCursorSide) return false;
    if (w != 0 && w != bw) return false;
    const int32_t bh = bh2 / 2;
    (void)h;
    // Zero used colours means a full palette, 16 entries at 4 bits; above 8 bits there is none and
    // the pixel rows follow the header.
    const uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
    if (colours > 256) return false;
    const size_t paletteAt = headerSize, xorAt = paletteAt + size_t(colours) * 4;
    const size_t xorRow = RowBytes(bw, bits), andRow = RowBytes(bw, 1);
    const size_t andAt = xorAt + xorRow * size_t(bh);
    // One test covers the colour and the mask rows, so the loops read them without further checks.
    // A 32 by 32 picture at 4 bits with a 40-byte header has its pixels at 104, its mask at 104 +
    // 16 * 32 = 616, and needs 616 + 4 * 32 = 744 bytes.
    if (andAt + andRow * size_t(bh) > n) return false;

    out.width = bw;
    out.height = bh;
    out.pixels.assign(size_t(bw) * size_t(bh), 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < bh; ++y) {
        // Rows are stored bottom-up.
        const uint8_t* xr = d + xorAt + xorRow * size_t(bh - 1 - y);
        const uint8_t* ar = d + andAt + andRow * size_t(bh - 1 - y);
        for (int32_t x = 0; x < bw; ++x) {
            uint32_t c;
            if (bits == 32) {
                c = U32(xr + 4 * x);
                anyAlpha = anyAlpha || (c >> 24) != 0;
            } else if (bits == 24) {
                c = uint32_t(xr[3 * x]) | uint32_t(xr[3 * x + 1]) << 8 | uint32_t(xr[3 * x + 2]) << 16;
            } else {
                const uint32_t bitIndex = uint32_t(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 gives bit 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half taken.
                const uint32_t idx = (xr[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
                // The palette may be shorter than the index allows, and the pixel rows begin right
                // where it ends.
                if (idx >= colours) return false;
                c = U32(d + paletteAt + 4 * idx) & 0x00FFFFFFu;
            }
            const bool masked = (ar[x / 8] >> (7 - x % 8)) & 1;
            // A set mask bit makes the pixel fully transparent whatever its colour; 32-bit pixels
            // are kept as stored until the whole picture has been searched for alpha.
            out.pixels[size_t(y) * size_t(bw) + size_t(x)] = bits == 32 ? c : (masked ? 0 : (c | 0xFF000000u));
        }
    }
    // A 32-bit picture without any alpha takes its mask instead.
    if (bits == 32 && !anyAlpha)
        for (int32_t y = 0; y < bh; ++y) {
            const uint8_t* ar = d + andAt + andRow * size_t(bh - 1 - y);
            for (int32_t x = 0; x < bw; ++x) {
                uint32_t& c = out.pixels[size_t(y) * size_t(bw) + size_t(x)];
                c = ((ar[x / 8] >> (7 - x % 8)) & 1) ? 0 : (c | 0xFF000000u);
            }
        }
    return true;
}

bool DecodeIconDir(const uint8_t* d, size_t n, SCursorImage& out)
{
    if (n < kDirHeader || U16(d) != 0) return false;
    const uint16_t type = U16(d + 2), count = U16(d + 4);
    if ((type != 1 && type != 2) || count == 0 || kDirHeader + size_t(count) * kDirEntry > n) return false;
    const uint8_t* e = d + kDirHeader;
    const int32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const uint32_t size = U32(e + 8), offset = U32(e + 12);
    // offset > n is tested first so that n - offset cannot wrap: 20 bytes at offset 90 of 100
    // fail, as 20 > 10.
    if (size == 0 || offset < kDirHeader + size_t(count) * kDirEntry || offset > n || size > n - offset) return false;
    const uint8_t* img = d + offset;
    SCursorImage c;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (size >= 8 && std::memcmp(img, kPngSignature, 8) == 0) {
        sablewick::DecodedImage png;
        if (sablewick::DecodePNGMemory(img, size, png) != sablewick::kImageOk) return false;
        if (png.width <= 0 || png.width > kMaxCursorSide || png.height <= 0 || png.height > kMaxCursorSide) return false;
        c.width = png.width;
        c.height = png.height;
        c.pixels = std::move(png.pixels);
    } else if (!DecodeDib(img, size, w, h, c)) {
        return false;
    }
    // An icon has no hot spot; a cursor's lies inside its picture.
    c.hotX = type == 2 ? U16(e + 4) : 0;
    c.hotY = type == 2 ? U16(e + 6) : 0;
    // Hot spots count from 0, so a picture 32 wide accepts 0 to 31.
    if (c.hotX >= c.width || c.hotY >= c.height) return false;
    out = std::move(c);
    return true;
}

bool DecodeAny(const uint8_t* d, size_t n, SCursorImage& out, int depth);

bool DecodeAni(const uint8_t* d, size_t n, SCursorImage& out, int depth)
{
    // The file itself comes at depth 0 and a RIFF frame inside it at depth 1; one inside that is
    // refused, which bounds the recursion.
    if (depth >= kMaxNesting || n < 12 || std::memcmp(d + 8, "ACON", 4) != 0) return false;
    if (U32(d + 4) > n - 8) return false;
    const size_t end = 8 + size_t(U32(d + 4));
    // The chunks, and inside the frame list the first frame.
    for (size_t at = 12; at + 8 <= end;) {
        const uint32_t len = U32(d + at + 4);
        if (len > end - at - 8) return false;
        const uint8_t* body = d + at + 8;
        if (std::memcmp(d + at, "LIST", 4) == 0 && len >= 4 && std::memcmp(body, "fram", 4) == 0) {
            for (size_t f = 4; f + 8 <= len;) {
                const uint32_t flen = U32(body + f + 4);
                if (flen > len - f - 8) return false;
                // The first frame decides: if it does not decode, later ones are not tried.
                if (std::memcmp(body + f, "icon", 4) == 0) return DecodeAny(body + f + 8, flen, out, depth + 1);
                // Chunks are padded to an even length: 5 bytes of data take 8 + 5 + 1 = 14.
                f += 8 + flen + (flen & 1);
            }
            return false;
        }
        at += 8 + len + (len & 1);
    }
    return false;
}

bool DecodeAny(const uint8_t* d, size_t n, SCursorImage& out, int depth)
{
    if (!d) return false;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0) return DecodeAni(d, n, out, depth);
    return DecodeIconDir(d, n, out);
}

}  // namespace

bool DecodeCursor(const uint8_t* data, size_t size, SCursorImage& out) { return DecodeAny(data, size, out, 0); }

bool LoadCursorFile(const std::string& path, SCursorImage& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long n = ok ? std::ftell(f) : -1;
    // The size is bounded before the buffer is made; an empty file and a failed ftell, which gives
    // -1, both stop here.
    ok = ok && n > 0 && n <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(n));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok && DecodeCursor(bytes.data(), bytes.size(), out);
}

}  // namespace platform
