#include "aids/color_mask.h"

#include <algorithm>
#include <vector>

#include "base/byte_fields.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/pixel_tables.h"

namespace {

// Squared distance of two colours in blue, green and red; alpha is not compared.
inline int32_t ColorDistance(uint32_t a, uint32_t b)
{
    const int32_t db = int32_t(a & 0xFF) - int32_t(b & 0xFF);
    const int32_t dg = int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF);
    const int32_t dr = int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF);
    return db * db + dg * dg + dr * dr;
}

// The ramp of one tolerance as a table over the distance: the ramp falls monotonically, so the
// table ends at the first distance that gives 0. One table serves every colour of that range.
struct SRampTable {
    std::vector<uint8_t> v;
    uint32_t at(int32_t d) const { return size_t(d) < v.size() ? v[size_t(d)] : 0; }
};

SRampTable BuildRamp(int32_t L)
{
    SRampTable t;
    for (int32_t d = 0;; ++d) {
        const uint32_t v = ColorRangeRamp(d, L);
        if (v == 0)
            break;
        t.v.push_back(uint8_t(v));
    }
    return t;
}

}  // namespace

void WriteColorRangeRecord(const SColorMask& param, const SPicCol* cols, std::vector<uint8_t>& out)
{
    EvWriter w(out);
    w.i32(param.cnt);
    w.u8(param.isVRAM ? 1 : 0);
    w.u8(param.resv0);
    w.u16(param.resv1);
    w.i32(param.mode);
    w.u32(param.resv2);
    w.u32(param.resv3);
    for (int32_t i = 0; i < param.cnt; ++i) {
        w.u32(cols[i].col.all);
        w.u8(cols[i].sign ? 1 : 0);
        w.u8(cols[i].range);
        w.u16(cols[i].resv2);
    }
}

bool ReadColorRangeRecord(const uint8_t* data, size_t len, SColorMask& param, std::vector<SPicCol>& cols)
{
    EvReader r(data, len);
    SColorMask p;
    p.cnt = r.i32();
    p.isVRAM = r.u8() != 0;
    p.resv0 = r.u8();
    p.resv1 = r.u16();
    p.mode = r.i32();
    p.resv2 = r.u32();
    p.resv3 = r.u32();
    if (!r.ok() || p.cnt < 0 || p.cnt > kMaxPicCol || r.remain() < size_t(p.cnt) * kPicColBytes)
        return false;
    std::vector<SPicCol> c(size_t(p.cnt));
    for (SPicCol& k : c) {
        k.col.all = r.u32();
        k.sign = r.u8() != 0;
        k.range = r.u8();
        k.resv2 = r.u16();
    }
    param = p;
    cols = std::move(c);
    return true;
}

uint32_t ColorRangeRamp(int32_t d, int32_t L)
{
    if (L <= 0)
        return d <= L ? 255 : 0;
    const float x = 1.5f - float(d) / float(L);
    if (x <= 0.0f)
        return 0;
    if (x < 0.5f)
        return uint32_t(int32_t(x * 512.0f));
    return 255;
}

void CColorMask::setParam(const SColorMask& param, const CBlockVMTC* src, TChannel* dest, const CBlockVCH* mask,
                          const sPos& ofsPos)
{
    m_mode = param.mode;
    m_range = 0;
    m_src = src;
    m_dest = dest;
    m_mask = mask;
    m_mofs = ofsPos;
}

bool CColorMask::Rendering(const SPicCol* p, int32_t cnt)
{
    m_selectCnt = m_lowCnt = m_highCnt = 0;
    if (m_src == nullptr || m_dest == nullptr || !m_src->isEnable() || (cnt > 0 && p == nullptr))
        return true;
    cnt = std::clamp(cnt, 0, kMaxPicCol);
    const int32_t w = std::min(m_src->PSZ()->x, m_dest->Width());
    const int32_t h = std::min(m_src->PSZ()->y, m_dest->Height());
    // Colours with their limits and the ramp table of each distinct range.
    struct SCol {
        uint32_t col;
        bool add;
        int32_t limit;
        const SRampTable* ramp;
    };
    std::vector<SRampTable> ramps(256);
    std::vector<bool> built(256, false);
    std::vector<SCol> cols;
    for (int32_t i = 0; i < cnt; ++i) {
        const uint8_t r = p[i].range;
        if (!built[r]) {
            ramps[r] = BuildRamp(2 * int32_t(r) * int32_t(r));
            built[r] = true;
        }
        cols.push_back({p[i].col.all, p[i].sign, 2 * int32_t(r) * int32_t(r), &ramps[r]});
    }
    const bool masked = m_mask != nullptr && m_mask->isEnable();
    std::vector<uint32_t> src(size_t(std::max(w, 0)));
    std::vector<uint8_t> sel(size_t(std::max(w, 0)));
    for (int32_t y = 0; y < h; ++y) {
        std::fill(src.begin(), src.end(), 0u);
        m_src->readRow(0, y, src.data(), w);
        if (masked) {
            // The selection's row under this source row; columns outside the mask read 0.
            std::fill(sel.begin(), sel.end(), uint8_t(0));
            const int32_t my = y + m_mofs.y;
            const int32_t x0 = std::max(0, -m_mofs.x);
            if (x0 < w)
                m_mask->getLine(x0 + m_mofs.x, my, sel.data() + x0, w - x0);
        }
        uint8_t* out = m_dest->seek(0, y);
        for (int32_t x = 0; x < w; ++x) {
            if (masked && sel[size_t(x)] == 0)
                continue;
            const uint32_t px = src[size_t(x)];
            const uint32_t a = px >> 24;
            if (a <= 1) {
                ++m_lowCnt;
                continue;
            }
            int32_t b = out[x];
            for (const SCol& c : cols) {
                uint32_t v = c.ramp->at(ColorDistance(px, c.col));
                // Partly transparent pixels are selected more strongly in the fading zone.
                if (v > 0 && v < 255 && a < 255)
                    v = std::min<uint32_t>(v + v * (255 - a) / 255, 255);
                b = c.add ? std::min<int32_t>(b + int32_t(v), 255) : std::max<int32_t>(b - int32_t(v), 0);
            }
            out[x] = uint8_t(b);
            if (b > 1)
                ++m_selectCnt;
            else
                ++m_lowCnt;
            if (b == 255)
                ++m_highCnt;
        }
    }
    return true;
}

bool CColorMask::effectAntiAlias()
{
    if (m_dest == nullptr || !m_dest->isEnable())
        return false;
    TChannel& d = *m_dest;
    const int32_t w = d.Width(), h = d.Height();
    constexpr uint8_t kMarker = 128;
    bool any = false;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = d.seek(0, y);
        for (int32_t x = 0; x < w; ++x)
            if (row[x] != 0) {
                row[x] = 255;
                any = true;
            }
    }
    if (!any)
        return false;
    auto full = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w && y < h && d.getColor(x, y) == 255; };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = d.seek(0, y);
        for (int32_t x = 0; x < w; ++x)
            if (row[x] == 0 && (full(x - 1, y) || full(x + 1, y) || full(x, y - 1) || full(x, y + 1)))
                row[x] = kMarker;
    }
    sRect r;
    if (!d.findRect(&r) || m_src == nullptr || !m_src->isEnable())
        return true;
    RectIntersect(r, SizeToRect(*m_src->PSZ()));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        uint8_t* row = d.seek(0, y);
        for (int32_t x = r.x0; x < r.x1; ++x) {
            if (row[x] != kMarker)
                continue;
            const uint32_t px = m_src->PixelGet(x, y);
            const uint32_t a = px >> 24;
            // The colour laid over white with the pixel's alpha as coverage.
            auto over = [&](uint32_t c) { return ((c * a + 255 * (255 - a)) * kDiv255Mul) >> kDiv255Shift; };
            const uint32_t bl = over(px & 0xFF), gr = over((px >> 8) & 0xFF), rd = over((px >> 16) & 0xFF);
            row[x] = uint8_t((rd * 19595 + gr * 38469 + bl * 7472) >> 16);
        }
    }
    return true;
}
