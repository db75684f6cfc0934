// BMP file records and the validated layout of a BMP file's pixels. The 32-bit image reads and
// writes BMP through these (image/tmtc.h: loadBitmap, saveBitmap, saveBitmap32, makeBMP24/32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "image/dib_core.h"
#include "base/pixel.h"

class TChannel;
class TMTC;
class TStream;

inline constexpr uint16_t kBmpType = 0x4D42;  // "BM" read as a little-endian word
inline constexpr size_t kBmpFileHeaderBytes = 14;
inline constexpr size_t kBmpInfoHeaderBytes = 40;
inline constexpr size_t kBmpHeadersBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
inline constexpr uint32_t kBmpGrayPaletteBytes = 256 * 4;

inline constexpr uint32_t kBI_RGB = 0;
inline constexpr uint32_t kBI_RLE8 = 1;
inline constexpr uint32_t kBI_RLE4 = 2;
inline constexpr uint32_t kBI_BITFIELDS = 3;

// Header kinds besides the 40-byte one that pictures come in: the OS/2 header and the 40-byte
// header followed by the four masks.
inline constexpr uint32_t kBmpCoreHeaderBytes = 12;
inline constexpr uint32_t kBmpV3HeaderBytes = 56;

// The 14-byte file header, stored field by field.
struct BmpFileHeader {
    uint16_t bfType = kBmpType;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};

void WriteBmpFileHeader(const BmpFileHeader& h, uint8_t out[kBmpFileHeaderBytes]);
BmpFileHeader ReadBmpFileHeader(const uint8_t in[kBmpFileHeaderBytes]);

// The 40-byte info header, stored field by field.
void WriteBitmapInfoHeader(const BitmapInfoHeader& h, uint8_t out[kBmpInfoHeaderBytes]);
BitmapInfoHeader ReadBitmapInfoHeader(const uint8_t in[kBmpInfoHeaderBytes]);

// Dots per inch of a header: 0 for header kinds without a resolution we trust.
int GetBitmapDpi(const BitmapInfoHeader& header);

// Dots per inch from the pels-per-metre field of an info header whose size field is `headerSize`;
// 0 for header kinds that carry no resolution we trust.
int BmpDpiFromPelsPerMeter(uint32_t headerSize, int32_t xPelsPerMeter);

// Padded length of one stored row of `width` pixels at `bitCount` bits, in size_t so that no
// width a header can hold overflows it.
inline size_t BmpRowBytes(int64_t width, int bitCount)
{
    return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
}

// What a reader needs to walk the pixels of a file, every field checked against the file's length.
struct BmpPixelLayout {
    int32_t width = 0;
    int32_t height = 0;          // always positive
    bool topDown = false;        // the file stores its top row first (negative biHeight)
    bool runLength = false;      // the pixels are runs (8 or 4 bits a pixel), not rows
    int bitCount = 0;            // 24 or 32; for pictures also 1, 4, 8 (paletted) and 16
    size_t rowBytes = 0;         // padded stored row length (not used for runs)
    size_t pixelOffset = 0;      // bfOffBits, relative to the file's first byte
    bool standardMasks = true;   // B, G, R in bytes 0, 1, 2 and alpha in byte 3 (32 bits)
    // Bit fields of a 16- or 32-bit file with other masks, in the order B, G, R, A; a zero alpha
    // mask means the file has no alpha and pixels are read opaque.
    uint32_t masks[4] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};
    // The colours of a paletted file (B, G, R; read opaque) and how many the file holds.
    uint32_t palette[256] = {};
    int paletteCount = 0;
};

enum class BmpParse {
    ok,
    truncatedHeader,  // fewer than the 14 + 40 header bytes
    notBmp,           // bfType is not "BM"
    headerKind,       // an info header size the reader does not take
    unsupported,      // depth, compression or masks that the reader does not take
    badGeometry,      // zero or absurd size
    truncatedPixels,  // bfOffBits or the rows lie beyond the end of the data
    badPalette,       // a colour count beyond the depth, or colours beyond the pixels or the file
};

// Which reader asks. The image's own BMP reader takes the 40-byte header at 24 and 32 bits (the
// kinds the program writes and keeps as resources); pictures opened from files also come in the
// OS/2 (12-byte), 56-, 108- and 124-byte header kinds, with palettes of 1, 4 and 8 bits, at 16
// bits, and run-length compressed at 8 and 4 bits.
enum class BmpReader { image, picture };

// Bytes of a file's start that ParseBmpLayout reads at most: the image reader's headers and three
// masks; a picture's largest header and a full palette.
inline constexpr size_t kBmpLayoutProbeBytes = kBmpHeadersBytes + 12;
inline constexpr size_t kBmpPictureProbeBytes = kBmpFileHeaderBytes + 124 + 12 + 256 * 4;

// Reads and validates the headers of a BMP file of fileLength bytes whose start is `head` (at
// least min(fileLength, the reader's probe bytes) bytes; the whole file will do). `dpi`, when
// given, receives the resolution as soon as the info header has been read, also for a header kind
// that is then refused.
BmpParse ParseBmpLayout(std::span<const uint8_t> head, uint64_t fileLength, BmpPixelLayout& layout, int* dpi,
                        BmpReader reader = BmpReader::image);
inline BmpParse ParseBmpLayout(std::span<const uint8_t> file, BmpPixelLayout& layout, int* dpi)
{
    return ParseBmpLayout(file, file.size(), layout, dpi);
}

// Converts one stored row into `width` image pixels. 24-bit rows fill B, G, R and keep each
// pixel's fourth byte; 32-bit rows with standard masks are copied whole, alpha included; other
// rows give whole pixels. False when a paletted row names a colour the palette does not hold.
bool DecodeBmpRow(const BmpPixelLayout& layout, const uint8_t* row, sBGRA* dst);

// Decodes the runs of a run-length picture (layout.runLength): data is everything from the pixel
// offset to the end of the file, rowOf(y) the `width` pixels of the picture's row y counted from
// the bottom. Pixels the runs skip take the first colour; a run or an absolute stretch that
// reaches past the row's end is cut at the edge. False for a run or a stretch after the last row,
// a move that leaves the picture, a stretch or a move that leaves the data, a colour the palette
// does not hold, or data that ends before the end mark with rows left unended.
bool DecodeBmpRunLength(const BmpPixelLayout& layout, std::span<const uint8_t> data,
                        const std::function<sBGRA*(int32_t fileRow)>& rowOf);

// Reads a BMP picture of any kind the picture reader takes from the stream's position into img,
// rows top-down as the image keeps them; 24-bit pixels come opaque. False for a file that is
// refused, short, or names colours its palette does not hold.
bool ReadBmpPicture(TStream& s, TMTC& img, int* dpi);

// Writes ch as an 8-bit grey bottom-up BMP with a grey palette; false when the file cannot be
// created or a write fails.
bool SaveGray8Bmp(const TChannel& ch, const std::filesystem::path& path, int32_t dpi);
