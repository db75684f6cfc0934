#include "image/ttc.h"

#include <cstring>

#include "image/utils.h"

TTC::TTC(bool makeDC) : m_makeDC(makeDC) {}

TTC::TTC(const sSize* sz, bool mk) : m_makeDC(mk) { Resize(sz->x, sz->y); }

TTC::TTC(int32_t x, int32_t y, bool mk) : m_makeDC(mk) { Resize(x, y); }

bool TTC::Resize(int32_t x, int32_t y)
{
    if (x == Width() && y == Height()) return true;
    freeMembers();
    const int32_t w = x < 2 ? 1 : x, h = y < 2 ? 1 : y;
    size_t bytes = 0;
    if (!DibImageBytes(w, h, 4, bytes)) {
        DebugOut("TTC::Resize: caught an exception!\\n");
        return false;
    }
    uint8_t* buffer = DibAllocZeroBytes(bytes);
    int32_t* table = DibAllocTable(h);
    if (buffer == nullptr || table == nullptr) {
        DibFree(buffer);
        DibFree(table);
        DebugOut("TTC::Resize: caught an exception!\\n");
        return false;
    }
    m_core.m_dwWidth = w;
    m_core.m_dwHeight = h;
    m_core.m_pBuffer = buffer;
    m_core.m_pTable = table;
    // Row 0 is the last row of the memory.
    const size_t rowBytes = size_t(w) * 4;
    for (int32_t i = 0; i < h; ++i) table[i] = int32_t(rowBytes * size_t(h - 1 - i));
    return true;
}

bool TTC::makeDC(int32_t w, int32_t h)
{
    if (isEnable() && m_makeDC && w == Width() && h == Height()) return true;
    freeMembers();
    m_makeDC = true;
    return Resize(w, h);
}

void TTC::drawFrame(const sRect* r, uint32_t colorRef)
{
    const sBGRA c = ColorRefToBGRA(colorRef, 0);
    const sRect& q = *r;
    if (q.x1 <= q.x0 || q.y1 <= q.y0) return;
    const sBox box = RectToBox(q);
    frameBox(&box, c.all, 255, PutCopy);
}

void TTC::drawFrame(const sBox* box, uint32_t colorRef)
{
    const sRect r = BoxToRect(*box);
    drawFrame(&r, colorRef);
}
