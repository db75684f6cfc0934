// The in-memory raster every image type derives from: width, height, owned pixel memory and a
// table of row start offsets. Everything that walks pixels goes through the row table, so images
// stored top-down and bottom-up are served by the same code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/geometry.h"
#include "base/pixel.h"

// The raw addressing view of an image: pixel (x, y) lies at m_pBuffer + x * pixelBytes +
// m_pTable[y]. The first two fields also read as an sSize, the view that clipping takes.
struct TCDataStruct {
    union {
        struct {
            int32_t m_dwWidth;
            int32_t m_dwHeight;
        };
        sSize m_size;
    };
    uint8_t* m_pBuffer;
    int32_t* m_pTable;  // byte offset of each row's first pixel from m_pBuffer
};
using pTCDataStruct = TCDataStruct*;

// No bounds checks: callers clip first.
inline uint8_t* TCSeek8(const TCDataStruct* data, int32_t x, int32_t y)
{
    return data->m_pBuffer + x + data->m_pTable[y];
}
inline sBGRA* TCSeek32(const TCDataStruct* data, int32_t x, int32_t y)
{
    return reinterpret_cast<sBGRA*>(data->m_pBuffer + 4 * ptrdiff_t(x) + data->m_pTable[y]);
}

// Row offsets are 32-bit, so no image may hold more bytes than they can address. Sizes beyond
// that come only from damaged files or wrong arguments and are refused.
inline constexpr size_t kDibMaxImageBytes = size_t(INT32_MAX);

// Bytes of a w x h image of pixelBytes each, computed without overflow; false for a negative
// side or a total beyond kDibMaxImageBytes. A zero side gives 0 bytes and true.
bool DibImageBytes(int32_t w, int32_t h, uint32_t pixelBytes, size_t& bytes);

// Pixel and table memory of every image comes from here and goes back through DibFree, so that a
// derived class may allocate what the base class frees. Aligned for packed pixel loops; nullptr
// on failure (or for 0 bytes), never an exception. DibAllocBytes leaves the bytes undefined.
uint8_t* DibAllocBytes(size_t bytes);
int32_t* DibAllocTable(int32_t rows);
void DibFree(void* p);

// From this size on, zeroed memory is mapped straight from the kernel: its pages read as zero
// and cost nothing until first written, so a paper-sized image that is never drawn on never
// becomes resident. Smaller blocks come from the heap and are cleared.
inline constexpr size_t kDibZeroPageBytes = size_t(1) << 20;

// The same memory with every byte 0.
uint8_t* DibAllocZeroBytes(size_t bytes);
// Zeroed memory kept when freed for the next image of its size, as DibAllocBytes' is: a kept
// block is cleared when taken again, a fresh one is mapped zero and untouched until written.
uint8_t* DibAllocKeptZeroBytes(size_t bytes);

// The 40-byte header of an uncompressed device-independent bitmap as BMP files and screen
// transfer store it. The BMP code reads and writes it field by field, little-endian.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr uint32_t kBiRgb = 0;  // uncompressed

// Dots per inch as pixels per metre, truncated (2834 for 72 dpi, 3779 for 96); 0 for a resolution
// not above 0, INT32_MAX for one beyond what the field holds.
int32_t DpiToPelsPerMeter(int32_t dpi);

class CDibCore {
public:
    CDibCore();
    virtual ~CDibCore();
    CDibCore(const CDibCore&) = delete;
    CDibCore& operator=(const CDibCore&) = delete;

    int32_t Width() const { return m_core.m_dwWidth; }
    int32_t Height() const { return m_core.m_dwHeight; }
    uint8_t* Buffer() const { return m_core.m_pBuffer; }
    const int32_t* YTable() const { return m_core.m_pTable; }
    // Both views stay the same object for the life of the image and follow every Resize.
    const sSize* PSZ() const { return &m_core.m_size; }
    const TCDataStruct* TCDS() const { return &m_core; }

    virtual void freeImage();
    virtual bool isEnable() const;
    // Reallocates for x by y pixels; the pixels are undefined afterwards. On failure the image is
    // left empty (0 x 0, no memory) and false returned.
    virtual bool Resize(int32_t x, int32_t y) = 0;
    virtual uint32_t getImageDataBytes() const = 0;
    virtual uint32_t getPixelBytes() const = 0;
    // Distance from a row to the row below it in pixels: positive top-down, negative bottom-up.
    virtual int32_t getSkipLineSize() const = 0;
    // Address of pixel (x, y), no bounds check. Constness covers the image's shape, not its pixels.
    virtual uint8_t* seek(int32_t x, int32_t y) const = 0;

    // A derived class that overrides Resize(x, y) brings this one in with `using CDibCore::Resize`.
    bool Resize(const sSize* sz) { return Resize(sz->x, sz->y); }
    bool isTopDown() const { return getSkipLineSize() > 0; }
    // The nearest pixel inside the image; nullptr for an image without pixels.
    uint8_t* seekInside(int32_t x, int32_t y) const;
    // Intersect in place with (0, 0, width, height); false when nothing is left.
    bool clipping(sRect* r) const;
    bool clipping(sBox* box) const;
    // box := (0, 0, width, height); returns isEnable.
    bool getBox(sBox* box) const;

    // Headers of this image's size as a bottom-up bitmap; each returns the padded row size.
    int32_t setupInfoHeader8(BitmapInfoHeader& info, uint32_t col, int32_t dpi) const;
    int32_t setupInfoHeader24(BitmapInfoHeader& info, int32_t dpi) const;
    int32_t setupInfoHeader32(BitmapInfoHeader& info, int32_t dpi) const;

protected:
    // Clears the fields. Constructors of derived classes clear their own fields themselves: a
    // virtual call from a constructor only reaches the version of the class being built.
    virtual void initMembers();
    // Frees buffer and table (through DibFree) and sets the size to 0 x 0. A class whose memory
    // is owned elsewhere overrides it and calls its own version from its destructor, because the
    // base destructor only reaches this one.
    virtual void freeMembers();

    TCDataStruct m_core;
};

inline bool DibIsEnable(const CDibCore* img) { return img != nullptr && img->isEnable(); }

// Clips a copy of srcBox from an image of srcSize to dpos in an image of dstSize, in place, so
// that the caller walks exactly box.w x box.h pixels from (box.x, box.y) to dpos. False when
// nothing is left; the arguments are then not meaningful.
bool ClipBltBox(const sSize* dstSize, const sSize* srcSize, sPos* dpos, sBox* box);
