/*
 * Sets up the pixel buffer and row table of a 32-bit image and reads, sums or blends single
 * pixels. Resize builds both parts, and the constructors rely on it. Reads go through PixelGet,
 * and the summing calls add its result to totals that the caller has initialised. The single-pixel
 * writes instead skip positions outside the image.
 */
#include "image/tmtc.h"

#include <cstring>

#include "image/color_space.h"
#include "image/utils.h"

TMTC::TMTC(int32_t x, int32_t y) { Resize(x, y); }

TMTC::TMTC(const sSize* sz) { Resize(sz->x, sz->y); }

TMTC::TMTC(const TMTC& src) : CDibCore()
{
    if (Resize(src.Width(), src.Height())) copyImageData(src);
}

bool TMTC::Resize(int32_t x, int32_t y)
{
    if (isEnable() && x == Width() && y == Height()) return true;

    size_t bytes = 0;
    // Runs before anything is released, because bytes decides below whether the old buffer can
    // stay.
    if (!DibImageBytes(x, y, 4, bytes)) {
        freeMembers();
        DebugOut("TMTC::Resize: caught an exception!\\n");
        return false;
    }

    // Working images are resized for every stroke and preview: the same number of pixels in
    // another shape keeps its buffer, whose bytes are then read with the new row length.
    uint8_t* reused = nullptr;
    size_t currentBytes = 0;
    // For example, 100 x 50 and 50 x 100 both take 20000 bytes.
    if (DibImageBytes(Width(), Height(), 4, currentBytes) && currentBytes == bytes) {
        reused = m_core.m_pBuffer;
        // Detached so that freeMembers cannot release the buffer that is about to be reused.
        m_core.m_pBuffer = nullptr;
    }
    freeMembers();

    uint8_t* buffer = reused ? reused : DibAllocBytes(bytes);
    int32_t* table = DibAllocTable(y);
    // A null pointer counts as failure only when something was asked for. A reused buffer is freed
    // here too, since m_core no longer holds it.
    if ((bytes != 0 && buffer == nullptr) || (y > 0 && table == nullptr)) {
        DibFree(buffer);
        DibFree(table);
        DebugOut("TMTC::Resize: caught an exception!\\n");
        return false;
    }
    m_core.m_dwWidth = x;
    m_core.m_dwHeight = y;
    m_core.m_pBuffer = buffer;
    m_core.m_pTable = table;
    const size_t rowBytes = size_t(x) * 4;
    // Byte offsets from the buffer's start, top row first: at a width of 100, row 3 begins at
    // 1200.
    for (int32_t i = 0; i < y; ++i) table[i] = int32_t(rowBytes * size_t(i));
    return true;
}

uint32_t TMTC::getImageDataBytes() const { return uint32_t(size_t(Width()) * size_t(Height()) * 4); }

uint32_t TMTC::PixelGet(int32_t x, int32_t y) const
{
    const uint8_t* p = seekInside(x, y);
    return p ? reinterpret_cast<const sBGRA*>(p)->all : 0;
}

uint8_t TMTC::PixelGetY(int32_t x, int32_t y) const
{
    sBGRA c;
    c.all = PixelGet(x, y);
    return uint8_t(PixelLuminance(c));
}

bool TMTC::setColor(int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (!IsInsideSize(x, y, Width(), Height())) return false;
    PutNormal(pixelAt(x, y), col, a);
    return true;
}

void TMTC::kv11_PixelPut(int32_t x, int32_t y, uint32_t color, uint8_t alpha)
{
    if (IsInsideSize(x, y, Width(), Height())) PutNormalTable(pixelAt(x, y), color, alpha);
}

void TMTC::PixelGetAdd(int32_t x, int32_t y, uint32_t& R, uint32_t& G, uint32_t& B) const
{
    sBGRA c;
    c.all = PixelGet(x, y);
    R += c.R;
    G += c.G;
    B += c.B;
}

void TMTC::sumPixel(int32_t x, int32_t y, sdRGBA& col) const { PixelGetAdd(x, y, col.r, col.g, col.b); }

void TMTC::sumAlphaPixel(int32_t x, int32_t y, const sBGRA* blendcol, sdRGBA& sumcol) const
{
    sBGRA c;
    c.all = PixelGet(x, y);
    // The pixel's own alpha weighs it against blendcol: with alpha 51, red 100 over red 200 adds
    // (200 x 204 + 100 x 51) / 255 = 180. The division truncates for each pixel, before the sum.
    const uint32_t a = c.A, na = 255 - a;
    sumcol.r += (blendcol->R * na + c.R * a) / 255;
    sumcol.g += (blendcol->G * na + c.G * a) / 255;
    sumcol.b += (blendcol->B * na + c.B * a) / 255;
}

void TMTC::copyImageData(const TMTC& src)
{
    // Row by row through both tables, so that a bottom-up source copies the right way up.
    if (src.Width() != Width() || src.Height() != Height() || !isEnable() || !src.isEnable()) return;
    const size_t rowBytes = size_t(Width()) * 4;
    // Only pixel bytes move; each image keeps its own row table.
    for (int32_t y = 0; y < Height(); ++y) std::memcpy(pixelAt(0, y), src.pixelAt(0, y), rowBytes);
}
