#include "image/ttc.h"

#include <algorithm>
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
    // A large image here is mostly a level of a document's composed picture, written whole: its
    // memory is kept when freed and taken again by the next image of its size (the picture of the
    // document opened after), as working images' memory is, and cleared then. That costs less
    // than the faults and the clearing of fresh pages, most of all while other programs stream
    // memory beside this one; a first picture still takes fresh pages, untouched until written.
    uint8_t* buffer = DibAllocKeptZeroBytes(bytes);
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

namespace {

ITTCTextDrawer* g_ttcText = nullptr;

}  // namespace

void SetTTCTextDrawer(ITTCTextDrawer* drawer) { g_ttcText = drawer; }

bool TTC::Flip2HWND(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const
{
    if (!m_makeDC || !isEnable()) return false;
    const sBox whole{0, 0, Width(), Height()};
    if (!autosize) {
        target.putImage(*this, {x, y, Width(), Height()}, whole);
        return true;
    }
    const sSize client = target.clientSize();
    target.putImage(*this, {0, 0, client.x, client.y}, whole);
    return true;
}

bool TTC::Flip2PAINTBOX(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const
{
    return Flip2HWND(target, x, y, autosize);
}

bool TTC::Flip2IMAGE(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const
{
    return Flip2HWND(target, x, y, autosize);
}

bool TTC::Flip2HDC(ITTCSurface& target, int32_t x, int32_t y) const { return Flip2HWND(target, x, y, false); }

bool TTC::Flip2Canvas(ITTCSurface& target, int32_t x, int32_t y) const { return Flip2HWND(target, x, y, false); }

bool TTC::copy(const TMTC& picture, int32_t x, int32_t y, uint32_t rop)
{
    if (!m_makeDC || !isEnable() || !picture.isEnable()) return false;
    auto op = [rop](uint32_t d, uint32_t s, uint32_t& out) {
        switch (rop) {
            case kSRCCOPY: out = s; return true;
            case kSRCPAINT: out = d | s; return true;
            case kSRCAND: out = d & s; return true;
            case kSRCINVERT: out = d ^ s; return true;
            case kNOTSRCCOPY: out = ~s; return true;
            case kDSTINVERT: out = ~d; return true;
            case kBLACKNESS: out = 0; return true;
            case kWHITENESS: out = 0x00FFFFFFu; return true;
            default: return false;
        }
    };
    uint32_t probe;
    if (!op(0, 0, probe)) return false;
    for (int32_t j = 0; j < picture.Height(); ++j) {
        const int32_t dy = y + j;
        if (dy < 0 || dy >= Height()) continue;
        for (int32_t i = 0; i < picture.Width(); ++i) {
            const int32_t dx = x + i;
            if (dx < 0 || dx >= Width()) continue;
            uint32_t out = 0;
            sBGRA* d = pixelAt(dx, dy);
            op(d->all & 0x00FFFFFFu, picture.pixelAt(i, j)->all & 0x00FFFFFFu, out);
            // Device operations work on the colour bytes; the alpha byte is left 0.
            d->all = out & 0x00FFFFFFu;
        }
    }
    return true;
}

bool TTC::copy(const TMTC& picture, const sPos& pos, uint32_t rop) { return copy(picture, pos.x, pos.y, rop); }

bool TTC::fillTriangle(const sPos* pos, uint32_t colorRef)
{
    if (!m_makeDC || !isEnable() || pos == nullptr) return false;
    const uint32_t c = ColorRefToBGRA(colorRef, 0).all;
    const sPos a = pos[0], b = pos[1], d = pos[2];
    // Twice the signed area decides the winding; a pixel whose centre lies inside or on an edge
    // is filled.
    const int64_t area = int64_t(b.x - a.x) * (d.y - a.y) - int64_t(b.y - a.y) * (d.x - a.x);
    auto edge = [](sPos p, sPos q, int64_t x2, int64_t y2) {
        return (int64_t(q.x) * 2 - p.x * 2) * (y2 - p.y * 2) - (int64_t(q.y) * 2 - p.y * 2) * (x2 - p.x * 2);
    };
    const int32_t x0 = std::max(0, std::min({a.x, b.x, d.x})), x1 = std::min(Width() - 1, std::max({a.x, b.x, d.x}));
    const int32_t y0 = std::max(0, std::min({a.y, b.y, d.y})), y1 = std::min(Height() - 1, std::max({a.y, b.y, d.y}));
    if (area != 0)
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const int64_t cx = int64_t(x) * 2 + 1, cy = int64_t(y) * 2 + 1;
                const int64_t e0 = edge(a, b, cx, cy), e1 = edge(b, d, cx, cy), e2 = edge(d, a, cx, cy);
                const bool inside = area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
                if (inside) pixelAt(x, y)->all = c;
            }
    // The outline of the width-0 pen, end points included.
    const sPos pts[4] = {a, b, d, a};
    for (int i = 0; i < 3; ++i) drawLine(pts[i].x, pts[i].y, 255, pts[i + 1].x, pts[i + 1].y, 255, c, PutCopy);
    return true;
}

bool TTC::drawText(const STTCFont& font, const sBox& box, const std::string& utf8, uint32_t format, uint32_t colorRef)
{
    if (!m_makeDC || !isEnable() || g_ttcText == nullptr) return false;
    return g_ttcText->drawText(*this, font, box, utf8, format == 0 ? kDT_DefaultImageText : format, colorRef);
}
