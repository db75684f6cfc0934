#include "aids/color_mask.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One picked colour's step over a selection value: the ramp of its distance, stronger in the
// fading zone for a partly transparent pixel, added to or taken from the value.
struct SColorStep {
    uint32_t col;
    bool add;
    const SRampTable* ramp;

    int32_t apply(uint32_t px, int32_t b) const { return applyAt(ColorDistance(px, col), px, b); }

    // The same with the distance d already known.
    int32_t applyAt(int32_t d, uint32_t px, int32_t b) const
    {
        uint32_t v = ramp->at(d);
        const uint32_t a = px >> 24;
        // Partly transparent pixels are selected more strongly in the fading zone.
        if (v > 0 && v < 255 && a < 255)
            v = std::min<uint32_t>(v + v * (255 - a) / 255, 255);
        return add ? std::min<int32_t>(b + int32_t(v), 255) : std::max<int32_t>(b - int32_t(v), 0);
    }
};

// The picked colours sorted into cubes of 8 x 8 x 8 colours. A colour whose ramp is 0 all over
// a cube leaves every value there as it is and is left out of the cube's list; a colour whose
// ramp is 255 all over a cube sets every value there to 255 (or 0), whatever came before, so the
// list starts again after it with that value. What is left are the colours whose edge crosses
// the cube, in their order: the same steps as taking every colour, far fewer of them.
class SColorCells {
public:
    SColorCells(const SPicCol* p, int32_t cnt) : ramps_(256), cells_(size_t(kCells) * kCells * kCells)
    {
        std::vector<bool> built(256, false);
        steps_.reserve(size_t(cnt));
        for (int32_t i = 0; i < cnt; ++i) {
            const uint8_t r = p[i].range;
            if (!built[r]) {
                ramps_[r] = BuildRamp(2 * int32_t(r) * int32_t(r));
                built[r] = true;
            }
            steps_.push_back({p[i].col.all, p[i].sign, &ramps_[r]});
        }
        for (int32_t i = 0; i < cnt; ++i) place(uint8_t(i));
        flatten();
    }

    int32_t apply(uint32_t px, int32_t b) const
    {
        const SCell& c = cells_[index(px & 0xFF, (px >> 8) & 0xFF, (px >> 16) & 0xFF)];
        if (c.reset)
            b = c.start;
#if defined(__SSE2__)
        // Eight colours' distances at a time; only the colours that give something are stepped.
        const __m128i pb = _mm_set1_epi16(int16_t(px & 0xFF)), pg = _mm_set1_epi16(int16_t((px >> 8) & 0xFF));
        const __m128i pr = _mm_set1_epi16(int16_t((px >> 16) & 0xFF)), zero = _mm_setzero_si128();
        for (uint32_t o = c.first; o < c.first + c.count; o += kLanes) {
            const __m128i db = _mm_sub_epi16(pb, Load(&cb_[o])), dg = _mm_sub_epi16(pg, Load(&cg_[o]));
            const __m128i dr = _mm_sub_epi16(pr, Load(&cr_[o]));
            const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(db, dg), _mm_unpacklo_epi16(db, dg)),
                                             _mm_madd_epi16(_mm_unpacklo_epi16(dr, zero), _mm_unpacklo_epi16(dr, zero)));
            const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(db, dg), _mm_unpackhi_epi16(db, dg)),
                                             _mm_madd_epi16(_mm_unpackhi_epi16(dr, zero), _mm_unpackhi_epi16(dr, zero)));
            const __m128i* z = reinterpret_cast<const __m128i*>(&zeroAt_[o]);
            uint32_t meets = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_loadu_si128(z), lo)))) |
                             uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_loadu_si128(z + 1), hi))))
                                 << 4;
            if (meets == 0)
                continue;
            alignas(16) int32_t d[kLanes];
            _mm_store_si128(reinterpret_cast<__m128i*>(d), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + 4), hi);
            for (; meets != 0; meets &= meets - 1) {
                const int lane = __builtin_ctz(meets);
                b = steps_[k_[o + uint32_t(lane)]].applyAt(d[lane], px, b);
            }
        }
#else
        for (uint32_t o = c.first; o < c.first + c.count; ++o)
            b = steps_[k_[o]].apply(px, b);
#endif
        return b;
    }

private:
    static constexpr int32_t kShift = 3, kCells = 256 >> kShift, kSide = 1 << kShift;

    // Lanes of one distance test; each cube's run of colours is padded to a whole number of them.
    static constexpr uint32_t kLanes = 8;

    struct SCell {
        bool reset = false;
        uint8_t start = 0;
        uint32_t first = 0, count = 0;  // its run in the flat arrays
        std::vector<uint8_t> list;      // while the cubes are filled
    };

#if defined(__SSE2__)
    static __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

    // The cubes' lists as runs of flat arrays: each colour's channels, the distance from which its
    // ramp gives 0, and its index. Padding lanes have a reach of 0 and never meet a pixel.
    void flatten()
    {
        for (SCell& c : cells_) {
            c.first = uint32_t(k_.size());
            for (const uint8_t k : c.list) {
                const SColorStep& s = steps_[k];
                cb_.push_back(int16_t(s.col & 0xFF));
                cg_.push_back(int16_t((s.col >> 8) & 0xFF));
                cr_.push_back(int16_t((s.col >> 16) & 0xFF));
                zeroAt_.push_back(int32_t(s.ramp->v.size()));
                k_.push_back(k);
            }
            while ((k_.size() - c.first) % kLanes != 0) {
                cb_.push_back(0), cg_.push_back(0), cr_.push_back(0), zeroAt_.push_back(0), k_.push_back(0);
            }
            c.count = uint32_t(k_.size()) - c.first;
            std::vector<uint8_t>().swap(c.list);
        }
    }

    static size_t index(uint32_t b, uint32_t g, uint32_t r)
    {
        return ((size_t(r >> kShift) * kCells) + size_t(g >> kShift)) * kCells + size_t(b >> kShift);
    }

    // The nearest and farthest squared distance from channel value c to the cube side [lo, lo + 7].
    static void Span(int32_t c, int32_t lo, int32_t& nearSq, int32_t& farSq)
    {
        const int32_t hi = lo + kSide - 1;
        const int32_t n = c < lo ? lo - c : c > hi ? c - hi : 0;
        const int32_t f = std::max(c - lo, hi - c);
        nearSq += n * n;
        farSq += f * f;
    }

    void place(uint8_t k)
    {
        const SColorStep& s = steps_[k];
        const std::vector<uint8_t>& ramp = s.ramp->v;
        // Distances below zeroAt give something, below fullTo give 255 (the ramp never rises).
        const int32_t zeroAt = int32_t(ramp.size());
        int32_t fullTo = 0;
        while (fullTo < zeroAt && ramp[size_t(fullTo)] == 255) ++fullTo;
        if (zeroAt == 0)
            return;
        const int32_t cb = int32_t(s.col & 0xFF), cg = int32_t((s.col >> 8) & 0xFF), cr = int32_t((s.col >> 16) & 0xFF);
        // Only the cubes within the ramp's reach can meet it.
        int32_t reach = 0;
        while (reach * reach < zeroAt) ++reach;
        auto range = [&](int32_t c, int32_t& lo, int32_t& hi) {
            lo = std::max(0, c - reach) >> kShift;
            hi = std::min(255, c + reach) >> kShift;
        };
        int32_t b0, b1, g0, g1, r0, r1;
        range(cb, b0, b1);
        range(cg, g0, g1);
        range(cr, r0, r1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t g = g0; g <= g1; ++g)
                for (int32_t b = b0; b <= b1; ++b) {
                    int32_t nearSq = 0, farSq = 0;
                    Span(cb, b << kShift, nearSq, farSq);
                    Span(cg, g << kShift, nearSq, farSq);
                    Span(cr, r << kShift, nearSq, farSq);
                    if (nearSq >= zeroAt)
                        continue;
                    SCell& c = cells_[(size_t(r) * kCells + size_t(g)) * kCells + size_t(b)];
                    if (farSq < fullTo) {
                        c.reset = true;
                        c.start = s.add ? 255 : 0;
                        c.list.clear();
                    } else {
                        c.list.push_back(k);
                    }
                }
    }

    std::vector<SRampTable> ramps_;
    std::vector<SColorStep> steps_;
    std::vector<SCell> cells_;
    std::vector<int16_t> cb_, cg_, cr_;
    std::vector<int32_t> zeroAt_;
    std::vector<uint8_t> k_;
};

// Colours met already, each with the value it came upon and the value it gave: a painted layer
// repeats its colours near one another (flat fills, the same few shades of a stroke), and one
// colour over one value always gives the same value. Direct-mapped by a hash of the colour (the
// value before is most often 0, a new selection's); a slot holds the colour (bits 0..31), the
// value before (32..39), the value after (40..47) and a mark that it is filled (48). The table is
// kept by the thread between selections, and emptied for each: the values depend on the picked
// colours.
class CColorMemo {
public:
    CColorMemo()
    {
        thread_local std::vector<uint64_t> kept;
        kept.assign(size_t(1) << kBits, 0);
        slots_ = kept.data();
    }

    // The value colour px gives over b, when met before.
    bool find(uint32_t px, int32_t b, int32_t& out) const
    {
        const uint64_t s = slots_[slot(px)];
        if ((s & kKeyMask) != key(px, b)) return false;
        out = int32_t((s >> 40) & 0xFF);
        return true;
    }
    void put(uint32_t px, int32_t b, int32_t out) { slots_[slot(px)] = key(px, b) | uint64_t(out) << 40; }

private:
    static constexpr int kBits = 16;  // 512 KB: within the second-level cache
    static constexpr uint64_t kFilled = uint64_t(1) << 48;
    static constexpr uint64_t kKeyMask = kFilled | 0xFFFFFFFFFFull;
    static uint64_t key(uint32_t px, int32_t b) { return kFilled | uint64_t(uint32_t(b) & 0xFF) << 32 | px; }
    static size_t slot(uint32_t px) { return size_t((uint64_t(px) * 0x9E3779B97F4A7C15ull) >> (64 - kBits)); }
    uint64_t* slots_;
};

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
    const SColorCells cells(p, cnt);
    CColorMemo memo;
    const bool masked = m_mask != nullptr && m_mask->isEnable();
    std::vector<uint32_t> src(size_t(std::max(w, 0)));
    std::vector<uint8_t> sel(size_t(std::max(w, 0)));
    std::vector<int32_t> missed(size_t(std::max(w, 0)));
    uint32_t selectCnt = 0, lowCnt = 0, highCnt = 0;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t got = std::max(m_src->readRow(0, y, src.data(), w), 0);
        std::fill(src.begin() + got, src.end(), 0u);
        if (masked) {
            std::fill(sel.begin(), sel.end(), uint8_t(0));
            const int32_t my = y + m_mofs.y;
            const int32_t x0 = std::max(0, -m_mofs.x);
            if (x0 < w)
                m_mask->getLine(x0 + m_mofs.x, my, sel.data() + x0, w - x0);
        }
        uint8_t* out = m_dest->seek(0, y);
        // The pixels whose colour over their value was met before take the value found, the
        // others are noted: the look-ups of a row do not wait on one another. Pixels left out
        // (by the selection that limits the work, or nearly transparent) keep their value.
        int32_t misses = 0;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t px = src[size_t(x)];
            if ((masked && sel[size_t(x)] == 0) || (px >> 24) <= 1)
                continue;
            int32_t v;
            if (memo.find(px, out[x], v))
                out[x] = uint8_t(v);
            else
                missed[size_t(misses++)] = x;
        }
        for (int32_t i = 0; i < misses; ++i) {
            const int32_t x = missed[size_t(i)];
            const uint32_t px = src[size_t(x)];
            const int32_t b = out[x];
            int32_t v;
            if (!memo.find(px, b, v)) {
                v = cells.apply(px, b);
                memo.put(px, b, v);
            }
            out[x] = uint8_t(v);
        }
        for (int32_t x = 0; x < w; ++x) {
            if (masked && sel[size_t(x)] == 0)
                continue;
            if ((src[size_t(x)] >> 24) <= 1) {
                ++lowCnt;
                continue;
            }
            const uint32_t b = out[x];
            selectCnt += b > 1;
            lowCnt += b <= 1;
            highCnt += b == 255;
        }
    }
    m_selectCnt = selectCnt;
    m_lowCnt = lowCnt;
    m_highCnt = highCnt;
    return true;
}

bool CColorMask::RenderingReference(const SPicCol* p, int32_t cnt)
{
    m_selectCnt = m_lowCnt = m_highCnt = 0;
    if (m_src == nullptr || m_dest == nullptr || !m_src->isEnable() || (cnt > 0 && p == nullptr))
        return true;
    cnt = std::clamp(cnt, 0, kMaxPicCol);
    const int32_t w = std::min(m_src->PSZ()->x, m_dest->Width());
    const int32_t h = std::min(m_src->PSZ()->y, m_dest->Height());
    std::vector<SRampTable> ramps(256);
    std::vector<bool> built(256, false);
    std::vector<SColorStep> cols;
    for (int32_t i = 0; i < cnt; ++i) {
        const uint8_t r = p[i].range;
        if (!built[r]) {
            ramps[r] = BuildRamp(2 * int32_t(r) * int32_t(r));
            built[r] = true;
        }
        cols.push_back({p[i].col.all, p[i].sign, &ramps[r]});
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
            for (const SColorStep& c : cols)
                b = c.apply(px, b);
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
