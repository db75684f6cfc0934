#include "image/bmp_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/sablewick_image.h"

namespace {

uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void StoreU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr size_t kMaskBytes = 12;  // R, G, B masks that follow a 40-byte header for BI_BITFIELDS

bool IsContiguousMask(uint32_t m) { return m != 0 && std::has_single_bit((m >> std::countr_zero(m)) + 1); }

uint8_t ExtractField(uint32_t word, uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t v = (word & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    const uint32_t maxv = (1u << bits) - 1;
    return uint8_t((v * 255 + maxv / 2) / maxv);
}

// A pixel of bit fields (masks B, G, R, A); without an alpha mask it is opaque.
sBGRA MaskedPixel(uint32_t word, const uint32_t masks[4])
{
    sBGRA p;
    p.B = ExtractField(word, masks[0]);
    p.G = ExtractField(word, masks[1]);
    p.R = ExtractField(word, masks[2]);
    p.A = masks[3] ? ExtractField(word, masks[3]) : 255;
    return p;
}

}  // namespace

void WriteBmpFileHeader(const BmpFileHeader& h, uint8_t out[kBmpFileHeaderBytes])
{
    StoreU16(out + 0, h.bfType);
    StoreU32(out + 2, h.bfSize);
    StoreU16(out + 6, h.bfReserved1);
    StoreU16(out + 8, h.bfReserved2);
    StoreU32(out + 10, h.bfOffBits);
}

BmpFileHeader ReadBmpFileHeader(const uint8_t in[kBmpFileHeaderBytes])
{
    BmpFileHeader h;
    h.bfType = LoadU16(in + 0);
    h.bfSize = LoadU32(in + 2);
    h.bfReserved1 = LoadU16(in + 6);
    h.bfReserved2 = LoadU16(in + 8);
    h.bfOffBits = LoadU32(in + 10);
    return h;
}

void WriteBitmapInfoHeader(const BitmapInfoHeader& h, uint8_t out[kBmpInfoHeaderBytes])
{
    StoreU32(out + 0, h.biSize);
    StoreU32(out + 4, uint32_t(h.biWidth));
    StoreU32(out + 8, uint32_t(h.biHeight));
    StoreU16(out + 12, h.biPlanes);
    StoreU16(out + 14, h.biBitCount);
    StoreU32(out + 16, h.biCompression);
    StoreU32(out + 20, h.biSizeImage);
    StoreU32(out + 24, uint32_t(h.biXPelsPerMeter));
    StoreU32(out + 28, uint32_t(h.biYPelsPerMeter));
    StoreU32(out + 32, h.biClrUsed);
    StoreU32(out + 36, h.biClrImportant);
}

BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t in[kBmpInfoHeaderBytes])
{
    BitmapInfoHeader h;
    h.biSize = LoadU32(in + 0);
    h.biWidth = int32_t(LoadU32(in + 4));
    h.biHeight = int32_t(LoadU32(in + 8));
    h.biPlanes = LoadU16(in + 12);
    h.biBitCount = LoadU16(in + 14);
    h.biCompression = LoadU32(in + 16);
    h.biSizeImage = LoadU32(in + 20);
    h.biXPelsPerMeter = int32_t(LoadU32(in + 24));
    h.biYPelsPerMeter = int32_t(LoadU32(in + 28));
    h.biClrUsed = LoadU32(in + 32);
    h.biClrImportant = LoadU32(in + 36);
    return h;
}

int GetBitmapDpi(const BitmapInfoHeader& header) { return BmpDpiFromPelsPerMeter(header.biSize, header.biXPelsPerMeter); }

int BmpDpiFromPelsPerMeter(uint32_t headerSize, int32_t xPelsPerMeter)
{
    // Only the 40-, 108- and 124-byte headers are known to carry pels per metre in this field.
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return 0;
    // The 0.41 lifts the usual resolutions, written truncated, back onto their whole dpi.
    // In extended precision, as the resolutions of stored files have always been read.
    return int(std::trunc(static_cast<long double>(xPelsPerMeter) * 2.54L / 100 + 0.41L));
}

namespace {

// Reads the bit fields of a file into l (order R, G, B, A as stored); false when they are not
// usable masks of `bits` bits. Without an alpha mask the pixels are opaque, unless
// keepFourthByte: the image's own reader takes a 32-bit file's fourth bytes as they are, as the
// files the program wrote and keeps are read.
bool TakeMasks(BmpPixelLayout& l, uint32_t r, uint32_t g, uint32_t b, uint32_t a, int bits, bool keepFourthByte)
{
    const uint32_t inRange = bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    for (uint32_t m : {r, g, b})
        if (!IsContiguousMask(m) || (m & ~inRange)) return false;
    if (a && (!IsContiguousMask(a) || (a & ~inRange))) return false;
    if ((r & g) || (r & b) || (g & b) || (a & (r | g | b))) return false;
    l.standardMasks = bits == 32 && r == 0x00FF0000u && g == 0x0000FF00u && b == 0x000000FFu &&
                      (a == 0xFF000000u || (a == 0 && keepFourthByte));
    l.masks[0] = b;
    l.masks[1] = g;
    l.masks[2] = r;
    l.masks[3] = a;
    // Standard masks copy the pixels whole, fourth byte and all; other masks, and no alpha mask
    // where the fourth byte is not kept, need the fields taken apart.
    if (l.standardMasks) l.masks[3] = 0xFF000000u;
    return true;
}

}  // namespace

BmpParse ParseBmpLayout(std::span<const uint8_t> head, uint64_t fileLength, BmpPixelLayout& layout, int* dpi,
                        BmpReader reader)
{
    // Only what both the head and the file hold counts.
    const uint64_t known = std::min<uint64_t>(head.size(), fileLength);
    if (known < kBmpFileHeaderBytes) return BmpParse::truncatedHeader;
    const BmpFileHeader fh = ReadBmpFileHeader(head.data());
    if (fh.bfType != kBmpType) return BmpParse::notBmp;
    const bool picture = reader == BmpReader::picture;
    const uint8_t* info = head.data() + kBmpFileHeaderBytes;

    // The OS/2 header is shorter than the 40 bytes every other kind begins with: it is told by its
    // size field first. Its sides are 16-bit, its rows always bottom-up, its palette of 3 bytes a
    // colour, and it has no compression and no resolution.
    const bool core = picture && known >= kBmpFileHeaderBytes + 4 && LoadU32(info) == kBmpCoreHeaderBytes;
    BitmapInfoHeader ih;
    if (core) {
        if (known < kBmpFileHeaderBytes + kBmpCoreHeaderBytes) return BmpParse::truncatedHeader;
        ih.biSize = kBmpCoreHeaderBytes;
        ih.biWidth = LoadU16(info + 4);
        ih.biHeight = LoadU16(info + 6);
        ih.biPlanes = LoadU16(info + 8);
        ih.biBitCount = LoadU16(info + 10);
        ih.biCompression = kBI_RGB;
        ih.biClrUsed = 0;
        if (dpi) *dpi = 0;
    } else {
        if (known < kBmpHeadersBytes) return BmpParse::truncatedHeader;
        ih = ReadBitmapInfoHeader(info);
        if (dpi) *dpi = GetBitmapDpi(ih);
    }
    const uint32_t headerSize = ih.biSize;
    const bool pictureHeader = headerSize == kBmpCoreHeaderBytes || headerSize == kBmpV3HeaderBytes ||
                               headerSize == 108 || headerSize == 124;
    if (headerSize != kBmpInfoHeaderBytes && !(picture && pictureHeader)) return BmpParse::headerKind;
    const size_t infoEnd = kBmpFileHeaderBytes + headerSize;
    if (known < infoEnd) return BmpParse::truncatedHeader;

    const int32_t width = ih.biWidth;
    const int32_t rawHeight = ih.biHeight;
    const int bitCount = ih.biBitCount;
    const uint32_t compression = ih.biCompression;
    const uint32_t clrUsed = ih.biClrUsed;

    BmpPixelLayout l;
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!(bitCount == 24 || bitCount == 32 || (picture && (paletted || (bitCount == 16 && !core)))))
        return BmpParse::unsupported;
    l.bitCount = bitCount;
    if (bitCount == 16) {
        // Without masks 16-bit pixels hold five bits each of red, green and blue.
        l.standardMasks = false;
        l.masks[0] = 0x001Fu;
        l.masks[1] = 0x03E0u;
        l.masks[2] = 0x7C00u;
        l.masks[3] = 0;
    }

    size_t headersEnd = infoEnd;
    if (compression == kBI_BITFIELDS) {
        if (bitCount != 32 && !(picture && bitCount == 16)) return BmpParse::unsupported;
        if (headerSize == kBmpInfoHeaderBytes) {
            // The image reader takes masks only from a file that announces three of them.
            if (!picture && clrUsed != 3) return BmpParse::unsupported;
            if (known < infoEnd + kMaskBytes) return BmpParse::truncatedHeader;
            const uint8_t* m = head.data() + infoEnd;
            if (!TakeMasks(l, LoadU32(m), LoadU32(m + 4), LoadU32(m + 8), 0, bitCount, !picture)) return BmpParse::unsupported;
            headersEnd += kMaskBytes;
        } else {
            // The larger headers carry the masks, alpha included, in their own fields.
            if (!TakeMasks(l, LoadU32(info + 40), LoadU32(info + 44), LoadU32(info + 48), LoadU32(info + 52), bitCount, false))
                return BmpParse::unsupported;
        }
    } else if (compression == kBI_RLE8 || compression == kBI_RLE4) {
        // Run-length files are pictures of 8 or 4 bits a pixel, stored bottom-up.
        if (!picture || bitCount != (compression == kBI_RLE8 ? 8 : 4) || rawHeight < 0) return BmpParse::unsupported;
        l.runLength = true;
    } else if (compression != kBI_RGB) {
        return BmpParse::unsupported;
    }

    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return BmpParse::badGeometry;
    l.width = width;
    l.topDown = rawHeight < 0;
    l.height = l.topDown ? -rawHeight : rawHeight;
    l.rowBytes = BmpRowBytes(width, bitCount);

    if (paletted) {
        // The colours follow the headers, four bytes each (three in the OS/2 kind), and end
        // before the pixels begin.
        const size_t entryBytes = core ? 3 : 4;
        const uint32_t most = 1u << bitCount;
        if (clrUsed > most) return BmpParse::badPalette;
        l.paletteCount = int(clrUsed == 0 ? most : clrUsed);
        // A file that leaves the count open but stores fewer colours gives those it stores; a
        // pixel naming a missing one is refused when the rows are read.
        if (clrUsed == 0 && fh.bfOffBits > headersEnd)
            l.paletteCount = int(std::min<uint64_t>(l.paletteCount, (uint64_t(fh.bfOffBits) - headersEnd) / entryBytes));
        const uint64_t paletteEnd = headersEnd + uint64_t(l.paletteCount) * entryBytes;
        if (paletteEnd > fileLength || paletteEnd > fh.bfOffBits) return BmpParse::badPalette;
        if (known < paletteEnd) return BmpParse::truncatedHeader;
        for (int i = 0; i < l.paletteCount; ++i) {
            const uint8_t* c = head.data() + headersEnd + entryBytes * size_t(i);
            l.palette[i] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | 0xFF000000u;
        }
        headersEnd = size_t(paletteEnd);
    }

    // bfOffBits may leave a gap (a palette, an ICC profile) after the headers, never overlap them.
    if (fh.bfOffBits < headersEnd || fh.bfOffBits > fileLength) return BmpParse::truncatedPixels;
    l.pixelOffset = fh.bfOffBits;
    const uint64_t available = fileLength - l.pixelOffset;
    if (l.runLength) {
        // A few bytes of runs can name a picture of any size: the size is held to what every
        // decoder of the imaging layer hands out, and the runs are checked as they are read.
        if (uint64_t(width) > uint64_t(sablewick::kMaxDecodeEdge) || uint64_t(l.height) > uint64_t(sablewick::kMaxDecodeEdge) ||
            uint64_t(width) * uint64_t(l.height) > uint64_t(sablewick::kMaxDecodePixels))
            return BmpParse::badGeometry;
        if (available < 2) return BmpParse::truncatedPixels;
    } else if (l.rowBytes > available || uint64_t(l.height) > available / l.rowBytes) {
        return BmpParse::truncatedPixels;
    }

    layout = l;
    return BmpParse::ok;
}

bool DecodeBmpRunLength(const BmpPixelLayout& layout, std::span<const uint8_t> data,
                        const std::function<sBGRA*(int32_t fileRow)>& rowOf)
{
    const int32_t w = layout.width, h = layout.height;
    const bool four = layout.bitCount == 4;
    // Pixels that the runs skip over take the first colour, as a picture cleared to index 0.
    const sBGRA skipped{.all = layout.paletteCount > 0 ? layout.palette[0] : 0xFF000000u};
    for (int32_t y = 0; y < h; ++y) std::fill_n(rowOf(y), w, skipped);
    auto colour = [&](uint32_t index, sBGRA& out) {
        if (int(index) >= layout.paletteCount) return false;
        out.all = layout.palette[index];
        return true;
    };
    const size_t n = data.size();
    size_t i = 0;
    int32_t x = 0, y = 0;
    for (;;) {
        // Data that ends without its end mark is whole only when every row was ended.
        if (n - i < 2) return y >= h;
        const uint32_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // A run of one colour (of two alternating ones at 4 bits). Some writers encode a row's
            // padding as pixels, so a run may reach past the row's end: it stops at the edge.
            if (y >= h) return false;
            const uint32_t n = std::min(count, uint32_t(w - x));
            sBGRA a, b;
            if (n > 0 && (!colour(four ? value >> 4 : value, a) || (four && n > 1 && !colour(value & 0x0F, b))))
                return false;
            sBGRA* d = rowOf(y) + x;
            for (uint32_t k = 0; k < n; ++k) d[k] = four && (k & 1) ? b : a;
            x += int32_t(n);
            continue;
        }
        switch (value) {
        case 0:  // end of the row
            x = 0;
            if (++y > h) return false;
            break;
        case 1:  // end of the picture
            return true;
        case 2: {  // a move right and up, within the picture
            if (n - i < 2) return false;
            x += data[i];
            y += data[i + 1];
            i += 2;
            if (x > w || y > h) return false;
            break;
        }
        default: {
            // value pixels as they are, padded to a whole number of 16-bit words; like a run, a
            // stretch that holds the row's padding stops at the edge.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            const size_t stored = (bytes + 1) & ~size_t(1);
            if (y >= h || n - i < stored) return false;
            const uint32_t kept = std::min(value, uint32_t(w - x));
            sBGRA* d = rowOf(y) + x;
            for (uint32_t k = 0; k < kept; ++k) {
                const uint8_t byte = data[i + (four ? k / 2 : k)];
                if (!colour(four ? (k & 1 ? byte & 0x0F : byte >> 4) : byte, d[k])) return false;
            }
            x += int32_t(kept);
            i += stored;
            break;
        }
        }
    }
}

bool DecodeBmpRow(const BmpPixelLayout& layout, const uint8_t* row, sBGRA* dst)
{
    const int w = layout.width;
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
        // Pixels fill each byte from its high bits down.
        const int bits = layout.bitCount;
        const int perByte = 8 / bits;
        const uint32_t valueMask = (1u << bits) - 1;
        for (int x = 0; x < w; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            const uint32_t index = (uint32_t(row[x / perByte]) >> shift) & valueMask;
            if (int(index) >= layout.paletteCount) return false;
            dst[x].all = layout.palette[index];
        }
        return true;
    }
    case 16:
        for (int x = 0; x < w; ++x, row += 2) dst[x] = MaskedPixel(LoadU16(row), layout.masks);
        return true;
    case 24:
        for (int x = 0; x < w; ++x, row += 3) {
            dst[x].B = row[0];
            dst[x].G = row[1];
            dst[x].R = row[2];
        }
        return true;
    default:
        break;
    }
    if (layout.standardMasks) {
        std::memcpy(dst, row, size_t(w) * 4);
    } else {
        for (int x = 0; x < w; ++x, row += 4) dst[x] = MaskedPixel(LoadU32(row), layout.masks);
    }
    return true;
}
