#include "document/psd_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/progress.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "base/worker_pool.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/geometry.h"
#include "image/scale_image.h"
#include "image/ttc.h"
#include "platform/sablewick_psd.h"

namespace sw = sablewick;

namespace {

// Import codes.
constexpr int kException = 3;
constexpr int kFileMissing = 4;
constexpr int kFileExists = 5;
constexpr int kUnsupported = 15;
constexpr int kLayerNotMade = 21;
constexpr int kMaskNotMade = 29;
constexpr int kMaskNotInserted = 35;
constexpr int kNoDocument = 52;
constexpr int kCannotOpen = 53;
constexpr int kNoInfo = 55;
constexpr int kNoComposite = 56;
constexpr int kNoLayer = 57;
constexpr int kNoExtraChannel = 58;
constexpr uint16_t kResourceChannelNames = 1006;
constexpr uint16_t kResourceUnicodeChannelNames = 1045;
constexpr size_t kMaxNameChars = 255;

// The file's blend keys of the program's layer modes, in TLayerMode order.
constexpr std::array<const char*, LM_MAX_NUM> kBlendKeys = {
    "mul ", "lddg", "fsub", "norm", "scrn", "over", "hLit", "sLit", "diff", "smud", "dark", "lite",
    "idiv", "div ", "hue ", "sat ", "colr", "lum ", "lbrn", "lLit", "vLit", "pLit", "pass",
};

TLayerMode ModeOfKey(const sw::PsdKey& k)
{
    for (size_t i = 0; i < kBlendKeys.size(); ++i)
        if (std::memcmp(k.data(), kBlendKeys[i], 4) == 0) return TLayerMode(i);
    // A blend the program does not have shows the layer as normal rather than refusing it.
    return LM_STD;
}

sw::PsdKey KeyOfMode(TLayerMode m)
{
    sw::PsdKey k;
    std::memcpy(k.data(), kBlendKeys[IsValidLayerMode(m) ? m : LM_STD], 4);
    return k;
}

bool KeyIs(const sw::PsdKey& k, const char* s) { return std::memcmp(k.data(), s, 4) == 0; }

std::string ToUtf8(const std::u16string& w)
{
    std::vector<uint8_t> le;
    for (char16_t c : w) le.push_back(uint8_t(c)), le.push_back(uint8_t(c >> 8));
    return DecodeTitle(le.data(), le.size(), 2);
}

std::string ItemTitle(TResString res, int32_t n, bool unnumbered, bool starred)
{
    const std::string what = LoadResString(res);
    if (unnumbered) return starred ? "(*" + what + ")" : "(" + what + ")";
    return (starred ? "(*" : "(") + what + " " + std::to_string(n) + ")";
}

void SetLoadingMsg(TProgressDlg* p, const std::string& what)
{
    if (p) p->setMsg2(FormatResString(rsLoadingFmt, what.c_str()));
}

// Pixel byte (0 blue .. 3 alpha) of a layer channel identifier; -1 ignored.
int32_t ByteOfChannel(int16_t id)
{
    switch (id) {
        case 0: return 2;
        case 1: return 1;
        case 2: return 0;
        case sw::kPsdChannelTransparency: return 3;
        default: return -1;
    }
}

// ---------------------------------------------------------------- import

// The rows of one decoded plane, one byte a pixel. A plane's depth is the file's: a 1-bit plane
// (bitmap mode) keeps (width + 7) / 8 bytes a row, most significant bit first, and a set bit is
// ink, so it spreads to 0 and a clear one to 255, as the composite of such a file reads. The
// plane's data must hold every row at that length before anything is copied from it.
class CPlaneRows {
public:
    CPlaneRows(const sw::PsdPlane& plane, bool oneBit) : m_plane(plane), m_oneBit(oneBit)
    {
        if (plane.width < 0 || plane.height < 0) return;
        const int64_t need = oneBit ? (int64_t(plane.width) + 7) / 8 : int64_t(plane.width);
        m_valid = int64_t(plane.rowBytes) == need &&
                  uint64_t(plane.bytes.size()) >= uint64_t(need) * uint64_t(plane.height);
        if (m_valid && oneBit) m_spread.resize(size_t(plane.width));
    }

    bool valid() const { return m_valid; }
    int32_t width() const { return m_plane.width; }
    int32_t height() const { return m_plane.height; }

    // Row y as width() bytes; valid until the next call.
    const uint8_t* row(int32_t y)
    {
        const uint8_t* src = m_plane.bytes.data() + size_t(y) * size_t(m_plane.rowBytes);
        if (!m_oneBit) return src;
        for (int32_t x = 0; x < m_plane.width; ++x)
            m_spread[size_t(x)] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
        return m_spread.data();
    }

    // Row y as stored (the composite's 1-bit rows go to the image as bits).
    const uint8_t* storedRow(int32_t y) const
    {
        return m_plane.bytes.data() + size_t(y) * size_t(m_plane.rowBytes);
    }

private:
    const sw::PsdPlane& m_plane;
    bool m_oneBit;
    bool m_valid = false;
    std::vector<uint8_t> m_spread;
};

std::atomic<bool> g_plainLayers{false};

// Byte k of each of the n pixels from src[k] where given, the pixel's own byte elsewhere.
template <int kByte>
void ReplaceByte(uint32_t* __restrict px, int32_t n, const uint8_t* __restrict src)
{
    constexpr uint32_t keep = ~(uint32_t(0xFF) << (kByte * 8));
    for (int32_t i = 0; i < n; ++i) px[i] = (px[i] & keep) | (uint32_t(src[i]) << (kByte * 8));
}

// With kStream (px 16-byte aligned) the pixels go past the caches.
template <bool kStream = false>
void ComposePixelRow(uint32_t* __restrict px, int32_t n, const uint8_t* const src[4])
{
    if (n <= 0) return;
    if (src[0] && src[1] && src[2] && src[3]) {
        const uint8_t* __restrict b = src[0];
        const uint8_t* __restrict g = src[1];
        const uint8_t* __restrict r = src[2];
        const uint8_t* __restrict a = src[3];
        int32_t i = 0;
#if defined(__SSE2__)
        // Sixteen pixels a step: blue and green, red and alpha paired bytewise, then the pairs.
        for (; i + 16 <= n; i += 16) {
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i));
            const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i bgLo = _mm_unpacklo_epi8(vb, vg), bgHi = _mm_unpackhi_epi8(vb, vg);
            const __m128i raLo = _mm_unpacklo_epi8(vr, va), raHi = _mm_unpackhi_epi8(vr, va);
            __m128i* out = reinterpret_cast<__m128i*>(px + i);
            const auto put = [](__m128i* p, __m128i v) {
                if constexpr (kStream) _mm_stream_si128(p, v);
                else _mm_storeu_si128(p, v);
            };
            put(out, _mm_unpacklo_epi16(bgLo, raLo));
            put(out + 1, _mm_unpackhi_epi16(bgLo, raLo));
            put(out + 2, _mm_unpacklo_epi16(bgHi, raHi));
            put(out + 3, _mm_unpackhi_epi16(bgHi, raHi));
        }
#endif
        for (; i < n; ++i)
            px[i] = uint32_t(b[i]) | uint32_t(g[i]) << 8 | uint32_t(r[i]) << 16 | uint32_t(a[i]) << 24;
        return;
    }
    if (src[0]) ReplaceByte<0>(px, n, src[0]);
    if (src[1]) ReplaceByte<1>(px, n, src[1]);
    if (src[2]) ReplaceByte<2>(px, n, src[2]);
    if (src[3]) ReplaceByte<3>(px, n, src[3]);
}

// The channels of a layer of whole bytes a pixel, laid into its new image img (rectangle at ox,
// oy): what copying each decoded plane row by row into its byte of the pixels gives, alpha 255
// without a transparency channel, uniform blocks released.
int LayPsdLayerRows(const sw::PsdReader& r, const sw::PsdLayerRecord& rec, CBlockVMTC& img, int32_t ox, int32_t oy,
                    bool rgb)
{
    const int32_t shift = img.BlockShift(), unit = img.BlockUnitSize();
    // The blocks the layer's rectangle reaches: the check of each channel's rows notes which of
    // them its runs make one value.
    sw::PsdRunGrid shape;
    {
        const int32_t gx0 = std::max(ox, 0), gy0 = std::max(oy, 0);
        const int64_t gx1 = std::min<int64_t>(int64_t(ox) + rec.width(), img.Width());
        const int64_t gy1 = std::min<int64_t>(int64_t(oy) + rec.height(), img.Height());
        shape.unit = unit;
        shape.x = ((gx0 >> shift) << shift) - ox;
        shape.y = ((gy0 >> shift) << shift) - oy;
        if (gx0 < gx1 && gy0 < gy1) {
            shape.cols = int32_t(((gx1 - 1) >> shift) - (gx0 >> shift) + 1);
            shape.rows = int32_t(((gy1 - 1) >> shift) - (gy0 >> shift) + 1);
        }
    }
    // A channel that cannot be decoded leaves the layer with the others and costs the file its
    // warning. A later channel of the same byte replaces an earlier one. A channel's rows are
    // checked a block row at a time just before they are laid, so that the file is walked once;
    // where a row turns out damaged, the layer is laid again from the start without its
    // channel, as if it had been refused at once.
    struct SChannel {
        int32_t byte;
        std::unique_ptr<sw::PsdChannelRows> rows;
        sw::PsdRunGrid grid;
    };
    std::vector<SChannel> channels;
    bool damaged = false;
    for (int32_t ch = 0; ch < int32_t(rec.channels.size()); ++ch) {
        const int32_t byte = ByteOfChannel(rec.channels[size_t(ch)].id);
        if (byte < 0) continue;
        auto rows = std::make_unique<sw::PsdChannelRows>();
        if (r.openChannelRows(rec.index, ch, *rows) != sw::kPsdOk) {
            damaged = true;
            continue;
        }
        channels.push_back({byte, std::move(rows), shape});
    }
    // What the new layer's blocks the layer's rectangle reaches hold (no memory yet, a colour
    // each), to go back to before laying again.
    std::vector<uint32_t> before(size_t(shape.cols) * size_t(shape.rows));
    const int32_t gbx = std::max(ox, 0) >> shift, gby = std::max(oy, 0) >> shift;
    auto eachShapeBlock = [&](auto&& fn) {
        for (int32_t j = 0; j < shape.rows; ++j)
            for (int32_t i = 0; i < shape.cols; ++i) fn(img.blockIndex(gbx + i, gby + j), before[size_t(j) * size_t(shape.cols) + size_t(i)]);
    };
    eachShapeBlock([&](int32_t idx, uint32_t& c) { c = img.blockColor(idx); });
    CWarningBatch oneWarning;
    for (bool laid = false;; laid = true) {
        if (laid)
            eachShapeBlock([&](int32_t idx, uint32_t c) {
                img.decommitBlock(idx);
                img.setBlockColor(idx, c);
            });
        std::array<int32_t, 4> of{-1, -1, -1, -1};  // the channel each byte comes from
        bool alpha = false;
        int32_t width = INT32_MAX, height = 0;
        for (int32_t k = 0; k < int32_t(channels.size()); ++k) {
            const SChannel& c = channels[size_t(k)];
            // Grey files have one colour channel, which is every colour byte.
            if (!rgb && c.byte == 2) of[0] = of[1] = of[2] = k;
            else of[size_t(c.byte)] = k;
            width = std::min({width, c.rows->width, rec.width()});
            height = std::max(height, c.rows->height);
            alpha = alpha || c.byte == 3;
        }
        if (channels.empty()) return kNoLayer;
        // Each channel's rows from..to - 1 checked, with its grid where they are whole block
        // rows; those of a damaged channel are dropped.
        std::unique_ptr<std::atomic<bool>[]> failed(new std::atomic<bool>[channels.size()]);
        for (size_t k = 0; k < channels.size(); ++k) failed[k] = false;
        auto check = [&](int32_t from, int32_t to) {
            for (size_t k = 0; k < channels.size(); ++k)
                if (!channels[k].rows->checkRows(from, to, &channels[k].grid)) failed[k] = true;
        };
        auto dropFailed = [&] {
            size_t kept = 0;
            for (size_t k = 0; k < channels.size(); ++k)
                if (!failed[k] && kept++ != k) channels[kept - 1] = std::move(channels[k]);
            if (kept == channels.size()) return false;
            channels.resize(kept);
            damaged = true;
            return true;
        };
        for (SChannel& c : channels) c.grid.cells.assign(size_t(shape.cols) * size_t(shape.rows), 0);
        // Pixels a plane row reaches (clipped to the image); rows beyond a shorter plane keep
        // what the planes that reach them give.
        const int32_t x0 = std::max(ox, 0), x1 = std::min<int64_t>(int64_t(ox) + std::max(width, 0), img.Width());
        const int32_t alphaRows = alpha ? 0 : rec.height();
        const int32_t y0 = std::max(oy, 0), y1 = int32_t(std::min<int64_t>(int64_t(oy) + std::max(height, alphaRows), img.Height()));
        const int32_t ax1 = int32_t(std::min<int64_t>(int64_t(ox) + std::max(rec.width(), 0), img.Width()));
        const int32_t xEnd = std::max(x1, ax1);
        if (x0 >= xEnd || y0 >= y1) {
            check(0, height);
            if (dropFailed()) continue;
            return damaged ? kNoLayer : 0;
        }
        const int32_t bx0 = x0 >> shift, bx1 = (xEnd - 1) >> shift, by0 = y0 >> shift, by1 = (y1 - 1) >> shift;
        // Rows that no block row laid reaches (above or below the image) are checked first.
        check(0, by0 * unit - oy);
        check((by1 + 1) * unit - oy, height);
        if (dropFailed()) continue;
        // A block that the four channels' rows cover whole, each of them one value across it by
        // its runs, is left solid in that colour: what the copy and the release of uniform
        // blocks give, without taking its memory. The others are committed on this thread (a
        // block that cannot be had is left out, as a row's write leaves it), those covered whole
        // without their fill.
        bool allBytes = true;
        for (int32_t k : of) allBytes = allBytes && k >= 0 && channels[size_t(k)].rows->height >= rec.height();
        const sRect full{x0, y0, x1, int32_t(std::min<int64_t>(int64_t(oy) + rec.height(), img.Height()))};
        auto commitBlockRow = [&](int32_t by) {
            for (int32_t bx = bx0, idx = img.blockIndex(bx0, by); bx <= bx1; ++bx, ++idx) {
                // Inside full, which lies inside the image, a block is whole.
                const bool covered = allBytes && bx * unit >= full.x0 && by * unit >= full.y0 && (bx + 1) * unit <= full.x1 &&
                                     (by + 1) * unit <= full.y1;
                if (!covered) {
                    img.commitBlock(idx);
                    continue;
                }
                // Covered whole, the block lies inside every channel's grid.
                const size_t cell = size_t(by - by0) * size_t(shape.cols) + size_t(bx - bx0);
                uint32_t colour = 0;
                bool one = true;
                for (int32_t byte = 0; byte < 4 && one; ++byte) {
                    const uint16_t v = channels[size_t(of[size_t(byte)])].grid.cells[cell];
                    one = (v & sw::PsdRunGrid::kOneValue) != 0;
                    colour |= uint32_t(v & 0xFF) << (8 * byte);
                }
                if (one) img.setBlockColor(idx, colour);
                else img.commitBlockForOverwrite(idx);
            }
        };
        // The channels some byte comes from, each decoded once a row.
        std::vector<int32_t> used;
        for (int32_t k : of)
            if (k >= 0 && std::find(used.begin(), used.end(), k) == used.end()) used.push_back(k);
        const size_t w = size_t(std::max(width, 0)) + sw::PsdChannelRows::kRowSlack;
        // A few rows of each channel are decoded at once, as many as keep them in the cache of
        // the core, and then laid block by block: each block's memory is written in one stretch.
        constexpr size_t kBandBytes = 256 * 1024;
        const int32_t bandRows = int32_t(std::clamp<size_t>(kBandBytes / (used.size() * w), 1, size_t(unit)));
        // A block row's committed blocks written a band of rows at a time.
        auto layBlockRow = [&](int32_t by) {
            int32_t ca = bx1 + 1, cb = bx0 - 1;
            for (int32_t bx = bx0; bx <= bx1; ++bx)
                if (img.isCommitted(img.blockIndex(bx, by))) ca = std::min(ca, bx), cb = bx;
            if (ca > cb) return;
            const int32_t xa = std::max(ca * unit, x0), xb = std::min((cb + 1) * unit, xEnd);
            thread_local std::vector<uint8_t> band;
            band.resize(used.size() * size_t(bandRows) * w);
            const int32_t ya = std::max(by * unit, y0), yb = std::min((by + 1) * unit, y1);
            for (int32_t yBand = ya; yBand < yb; yBand += bandRows) {
                const int32_t yEnd = std::min(yBand + bandRows, yb);
                // Each byte's decoded row y, from the layer's first column; nullptr past its plane.
                thread_local std::vector<std::array<const uint8_t*, 4>> rowsOf;
                rowsOf.assign(size_t(yEnd - yBand), {nullptr, nullptr, nullptr, nullptr});
                if (xa < x1)
                    for (size_t u = 0; u < used.size(); ++u) {
                        const sw::PsdChannelRows& ch = *channels[size_t(used[u])].rows;
                        const uint8_t* row = nullptr;
                        for (int32_t y = yBand; y < std::min(yEnd, oy + ch.height); ++y) {
                            // A row stored as the one above it is that row, decoded once.
                            if (!row || !ch.sameAsAbove(y - oy)) {
                                uint8_t* into = band.data() + (u * size_t(bandRows) + size_t(y - yBand)) * w;
                                ch.row(y - oy, into, xa - ox, std::min(xb, x1) - ox);
                                row = into;
                            }
                            for (int32_t byte = 0; byte < 4; ++byte)
                                if (of[size_t(byte)] == used[u]) rowsOf[size_t(y - yBand)][size_t(byte)] = row;
                        }
                    }
                for (int32_t bx = ca; bx <= cb; ++bx) {
                    const int32_t idx = img.blockIndex(bx, by);
                    if (!img.isCommitted(idx)) continue;
                    const int32_t cx0 = std::max(bx * unit, x0), cx1 = std::min((bx + 1) * unit, xEnd);
                    const int32_t n = std::min(cx1, x1) - cx0, opaque = std::min(cx1, ax1) - cx0;
                    uint32_t* mem = reinterpret_cast<uint32_t*>(img.blockMemory(idx)) + size_t(cx0 & (unit - 1));
                    for (int32_t y = yBand; y < yEnd; ++y) {
                        uint32_t* px = mem + size_t(y & (unit - 1)) * size_t(unit);
                        if (n > 0) {
                            const std::array<const uint8_t*, 4>& rows = rowsOf[size_t(y - yBand)];
                            const uint8_t* src[4];
                            for (int32_t byte = 0; byte < 4; ++byte) src[byte] = rows[size_t(byte)] ? rows[size_t(byte)] + (cx0 - ox) : nullptr;
                            // A whole block row goes past the caches: the layer is read again
                            // only for its reduced levels, once every layer is laid.
                            if (n == unit && src[0] && src[1] && src[2] && src[3]) ComposePixelRow<true>(px, n, src);
                            else ComposePixelRow(px, n, src);
                        }
                        if (!alpha && y - oy < rec.height())
                            for (int32_t x = 0; x < opaque; ++x) px[x] |= 0xFF000000u;
                    }
                }
            }
            // Uniform blocks among those committed are given back as the whole layer's release
            // would: the layer is new, so no block outside these rows holds memory.
            const sRect b{bx0 * unit, by * unit, (bx1 + 1) * unit, (by + 1) * unit};
#if defined(__SSE2__)
            _mm_sfence();  // the streamed pixels are seen before the blocks are looked at again
#endif
            img.shrinkMemory(&b, false);
        };
        // Block rows go in batches of a fixed count: a batch's rows are checked (with the
        // batch before laid at the same time), its blocks committed here, then it is laid.
        constexpr int32_t kBatchBlockRows = 8;
        auto checkBlockRow = [&](int32_t by) { check(by * unit - oy, (by + 1) * unit - oy); };
        const int32_t blockRows = by1 - by0 + 1;
        worker_pool::ParallelFor(std::min(kBatchBlockRows, blockRows), [&](int32_t i) { checkBlockRow(by0 + i); });
        for (int32_t b = 0; b < blockRows; b += kBatchBlockRows) {
            bool stop = false;
            for (size_t k = 0; k < channels.size(); ++k) stop = stop || failed[k];
            if (stop) break;
            const int32_t n = std::min(kBatchBlockRows, blockRows - b), next = std::min(kBatchBlockRows, blockRows - b - n);
            for (int32_t i = 0; i < n; ++i) commitBlockRow(by0 + b + i);
            worker_pool::ParallelFor(n + next, [&](int32_t i) {
                if (i < n) layBlockRow(by0 + b + i);
                else checkBlockRow(by0 + b + i);
            });
        }
        if (dropFailed()) continue;
        return damaged ? kNoLayer : 0;
    }
}

// rec.index is the file's index of the layer; at the place it takes in the document.
int ReadPsdLayer(const sw::PsdReader& r, const sw::PsdLayerRecord& rec, int32_t at, TPaper& paper,
                 TProgressDlg* progress)
{
    const sw::PsdDocInfo& info = r.info();
    const sRect doc{0, 0, info.width, info.height};
    const sRect lr{rec.left, rec.top, rec.right, rec.bottom};
    const sRect b{std::min(doc.x0, lr.x0), std::min(doc.y0, lr.y0), std::max(doc.x1, lr.x1), std::max(doc.y1, lr.y1)};
    const int64_t bw = int64_t(b.x1) - b.x0, bh = int64_t(b.y1) - b.y0;
    if (bw > kMaxStoredLayerEdge || bh > kMaxStoredLayerEdge) return kLayerNotMade;
    CLayerMngr& lm = *paper.__getLayerMngr();
    const bool visible = (rec.flags & sw::kPsdFlagHidden) == 0;
    int32_t n;
    if (rec.setRole == sw::kPsdSetNone) {
        n = paper.CreateLayer(at, int32_t(bw), int32_t(bh), LM_STD, rec.opacity, visible);
    } else {
        const eLayerType type = rec.setRole == sw::kPsdSetDivider ? ltSetBegin : ltSetEnd;
        n = lm.insertLayer(at, int32_t(bw), int32_t(bh), LM_STD, type, false, rec.opacity, visible);
    }
    if (n < 0) return kLayerNotMade;
    CLayerData* ld = lm.getLayer(n);
    // Sets keep their blend in the section record; other layers in the layer record.
    ld->setMode(ModeOfKey(rec.hasSectionKey ? rec.sectionKey : rec.blendKey));
    ld->viewPos = {-std::min(rec.left, 0), -std::min(rec.top, 0)};
    ld->viewSize = {info.width, info.height};
    ld->setMaskProtected((rec.flags & sw::kPsdFlagProtected) != 0);
    if (KeyIs(rec.blendKey, "diss")) {
        ld->ditherEnable = true;
        ld->dither = rec.opacity;
        ld->setTrans(255);
        ld->setMode(LM_STD);
    }
    if ((rec.flags & sw::kPsdFlagBit4Valid) && (rec.flags & sw::kPsdFlagIrrelevant) && rec.setRole == sw::kPsdSetNone)
        ld->setVisible(false);
    if (!rec.name.empty()) {
        ld->title = ToUtf8(rec.name);
    } else {
        ld->title = ItemTitle(rec.index > 0 ? rsLayer : rsBackground, rec.id < 0 ? rec.index : rec.id, rec.index == 0,
                              rec.id < 0);
    }
    if (rec.setRole == sw::kPsdSetClosed) ld->setIsExpand(false);
    SetLoadingMsg(progress, ld->title);
    ld->ChangeUnderLyrClip(rec.clipping != 0);

    CBlockVMTC& img = *ld->Image();
    const int32_t ox = rec.left - b.x0, oy = rec.top - b.y0;
    if (info.colorMode != sw::kPsdModeBitmap && !g_plainLayers.load(std::memory_order_relaxed))
        return LayPsdLayerRows(r, rec, img, ox, oy, info.colorMode == sw::kPsdModeRGB);
    // A channel that cannot be decoded leaves the layer with the others and costs the file its
    // warning.
    bool copied = false, alpha = false, damaged = false;
    sw::PsdPlane plane;
    for (int32_t ch = 0; ch < int32_t(rec.channels.size()); ++ch) {
        const int32_t byte = ByteOfChannel(rec.channels[size_t(ch)].id);
        if (byte < 0) continue;
        const bool decoded = r.layerChannel(rec.index, ch, plane) == sw::kPsdOk;
        CPlaneRows rows(plane, info.colorMode == sw::kPsdModeBitmap);
        if (!decoded || !rows.valid()) {
            damaged = true;
            continue;
        }
        const int32_t w = std::min(rows.width(), rec.width());
        for (int32_t y = 0; y < rows.height() && w > 0; ++y) {
            const uint8_t* row = rows.row(y);
            // Grey and bitmap files have one colour channel, which is every colour byte.
            if (info.colorMode != sw::kPsdModeRGB && byte == 2) {
                for (int32_t k = 0; k < 3; ++k) img.copyLine(ox, oy + y, k, row, w);
            } else {
                img.copyLine(ox, oy + y, byte, row, w);
            }
        }
        copied = true;
        alpha = alpha || byte == 3;
    }
    if (!copied) return kNoLayer;
    if (!alpha && rec.width() > 0) {
        const std::vector<uint8_t> opaque(size_t(rec.width()), 255);
        for (int32_t y = 0; y < rec.height(); ++y) img.copyLine(ox, oy + y, 3, opaque.data(), rec.width());
    }
    img.shrinkMemory(false);
    return damaged ? kNoLayer : 0;
}

int ReadPsdLayers(const sw::PsdReader& r, TPaper& paper, TProgressDlg* progress, int32_t& read)
{
    int rc = 0;
    read = 0;
    for (int32_t i = 0; i < r.info().layerCount; ++i) {
        sw::PsdLayerRecord rec;
        if (r.layerRecord(i, rec) == sw::kPsdOk) {
            // A record the program cannot place leaves no gap in the stack. The last failure is
            // reported, so that a later layer read whole does not hide it.
            const int lrc = ReadPsdLayer(r, rec, paper.getLayerCount(), paper, progress);
            if (lrc == 0)
                ++read;
            else
                rc = lrc;
        } else {
            rc = kNoLayer;
        }
        if (progress) progress->incStep(1);
    }
    paper.setLayerSetPair();
    for (int32_t i = 0; i < paper.getLayerCount(); ++i) {
        CLayerData* ld = paper.getLayerData(i);
        ld->updateMipmapCaches();
        ld->resizePreview();
        paper.updatePreview(i);
    }
    return rc;
}

int ReadPsdComposite(const sw::PsdReader& r, TPaper& paper)
{
    const sw::PsdDocInfo& info = r.info();
    const int32_t n = paper.CreateLayer(0, info.width, info.height, LM_STD, 255, true);
    if (n < 0) return kLayerNotMade;
    CLayerData* ld = paper.getLayerData(n);
    CBlockVMTC& img = *ld->Image();
    int32_t read = 0;
    sw::PsdPlane plane;
    for (int32_t ch = 0; ch < std::min(info.colorChannels, 3); ++ch) {
        if (r.documentChannel(ch, plane) != sw::kPsdOk) continue;
        CPlaneRows rows(plane, info.colorMode == sw::kPsdModeBitmap);
        if (!rows.valid()) continue;
        for (int32_t y = 0; y < rows.height(); ++y) {
            switch (info.colorMode) {
                case sw::kPsdModeGrey:
                    for (int32_t k = 0; k < 3; ++k) img.copyLine(0, y, k, rows.row(y), rows.width());
                    break;
                case sw::kPsdModeRGB: img.copyLine(0, y, 2 - ch, rows.row(y), rows.width()); break;
                case sw::kPsdModeBitmap: img.copyLine1(0, y, rows.storedRow(y), plane.rowBytes); break;
                default: return kUnsupported;
            }
        }
        ++read;
    }
    if (read == 0) return kNoComposite;
    ld->fillAlpha(255);
    ld->title = ItemTitle(rsBackground, 0, true, false);
    img.shrinkMemory(false);
    ld->updateMipmapCaches();
    ld->resizePreview();
    paper.updatePreview(n);
    return 0;
}

int ReadPsdMaskChannels(const sw::PsdReader& r, TPaper& paper, TProgressDlg* progress)
{
    CMaskMngr& mm = *paper.__getMaskMngr();
    const sw::PsdDocInfo& info = r.info();
    mm.deleteAll();
    // Names in full where the file has them, else the short ones.
    std::vector<uint8_t> res;
    std::vector<std::u16string> names, shortNames;
    if (r.resource(kResourceUnicodeChannelNames, res) == sw::kPsdOk) names = sw::ParsePsdUnicodeChannelNames(res);
    if (r.resource(kResourceChannelNames, res) == sw::kPsdOk) shortNames = sw::ParsePsdChannelNames(res);
    int32_t read = 0;
    sw::PsdPlane plane;
    try {
        for (int32_t j = info.colorChannels; j < info.channelsAll; ++j) {
            const size_t k = size_t(j - info.colorChannels);
            const std::string name = ToUtf8(k < names.size() && !names[k].empty() ? names[k]
                                            : k < shortNames.size()                  ? shortNames[k]
                                                                                     : std::u16string());
            if (info.firstExtraIsTransparency && j == info.colorChannels) continue;
            if (r.documentChannel(j, plane) != sw::kPsdOk) continue;
            CPlaneRows rows(plane, info.colorMode == sw::kPsdModeBitmap);
            if (!rows.valid()) continue;
            auto md = std::make_unique<CMaskData>(mm.getMaskCount(), info.width, info.height);
            if (!md->hasMask()) return kMaskNotMade;
            for (int32_t y = 0; y < rows.height(); ++y) md->maskTC()->copyLine(0, y, rows.row(y), rows.width());
            md->title = name.empty() ? ItemTitle(rsMask, read + 1, false, false) : name;
            SetLoadingMsg(progress, md->title);
            md->maskTC()->shrinkMemory();
            md->updateMipmap();
            md->makePreview(info.width, info.height);
            if (mm.insertMask(mm.getMaskCount(), md) < 0) return kMaskNotInserted;
            mm.renumberIndex();
            ++read;
            if (progress) progress->incStep(1);
        }
    } catch (const std::bad_alloc&) {
        return kException;
    }
    return read == 0 ? kNoExtraChannel : 0;
}

int ReadPsdDocument(const sw::PsdReader& r, TPaper& paper, const std::string& path, TProgressDlg* progress)
{
    if (!r.valid()) return kNoDocument;
    const sw::PsdDocInfo& info = r.info();
    const bool eight = (info.colorMode == sw::kPsdModeGrey || info.colorMode == sw::kPsdModeRGB) &&
                       info.bitsPerPixel == 8 * info.colorChannels;
    const bool bitmap = info.colorMode == sw::kPsdModeBitmap && info.bitsPerPixel == 1;
    if (!eight && !bitmap) return kUnsupported;
    if (info.width > kMaxPaperEdge || info.height > kMaxPaperEdge) return kPsdTooLarge;
    const int32_t extra = std::max(info.channelsAll - info.colorChannels - (info.firstExtraIsTransparency ? 1 : 0), 0);
    if (progress) progress->reset(std::max(info.layerCount, 1) + extra, 0);

    paper.__getMaskMngr()->deleteAll();
    if (!paper.eventEditCreate(path, paper.FlowImage(), info.width, info.height, info.dpiX, true, true))
        return kLayerNotMade;
    // The document starts with no layer, whatever it held before.
    paper.__getLayerMngr()->deleteAll();
    int32_t read = 0;
    int rc;
    if (info.layerCount < 1) {
        SetLoadingMsg(progress, LoadResString(rsImage));
        rc = ReadPsdComposite(r, paper);
        if (rc == 0) read = 1;
        if (progress) progress->incStep(1);
    } else {
        SetLoadingMsg(progress, LoadResString(rsLayer));
        rc = ReadPsdLayers(r, paper, progress, read);
    }
    if (rc != 0) ShowWarningMessage(FormatResString(rsItemLoadErrorFmt, LoadResString(rsLayer), rc));

    CLayerMngr& lm = *paper.__getLayerMngr();
    if (lm.chkIndex(info.activeLayer)) paper.EventLayerActive(&paper.FlowImage(), info.activeLayer);
    lm.setTotalNumber(std::max(paper.getLayerCount() - 1, 0));

    CMaskMngr& mm = *paper.__getMaskMngr();
    if (info.channelsAll > info.colorChannels + (info.firstExtraIsTransparency ? 1 : 0)) {
        SetLoadingMsg(progress, LoadResString(rsChannel));
        const int mrc = ReadPsdMaskChannels(r, paper, progress);
        if (mrc != 0) ShowWarningMessage(FormatResString(rsItemLoadErrorFmt, LoadResString(rsMask), mrc));
    }
    if (mm.getMaskCount() == 0) {
        mm.resetTotalNum(0);
        mm.insertMask(0);
        mm.setCurIndex(0);
    } else {
        mm.resetTotalNum(mm.getMaskCount());
        const int32_t at = mm.insertMask(mm.getMaskCount());
        if (at >= 0) mm.setCurIndex(at);
    }
    paper.eventMaskVisible(true, false);
    paper.eventMaskEnable(true, false);
    return read > 0 ? 0 : kNoLayer;
}

// ---------------------------------------------------------------- export

struct SExport {
    TPaper& paper;
    CLayerMngr& lm;
    CMaskMngr& mm;
    TProgressDlg* progress;
    int32_t extra = 0;
};

bool LayerRecord(SExport& e, int32_t index, sw::PsdLayerRecord& rec)
{
    const CLayerData* ld = e.lm.getLayer(index);
    if (!ld || !ld->Image()) return false;
    sRect r;
    ld->getLayerRect(r);
    rec.index = index;
    rec.id = ld->getUniqueID() + 1;
    rec.left = r.x0, rec.top = r.y0, rec.right = r.x1, rec.bottom = r.y1;
    rec.blendKey = KeyOfMode(ld->Mode());
    rec.opacity = ld->Trans();
    rec.clipping = ld->isClipped() ? 1 : 0;
    rec.flags = sw::kPsdFlagBit4Valid;
    if (!ld->Visible()) rec.flags |= sw::kPsdFlagHidden;
    if (ld->MaskProtected()) rec.flags |= sw::kPsdFlagProtected;
    if (ld->ditherEnable) {
        rec.opacity = ld->dither;
        std::memcpy(rec.blendKey.data(), "diss", 4);
    }
    rec.setRole = ld->isSetBegin() ? sw::kPsdSetDivider
                  : ld->isSetEnd() ? (ld->IsExpand() ? sw::kPsdSetOpen : sw::kPsdSetClosed)
                                   : sw::kPsdSetNone;
    rec.sectionKey = KeyOfMode(ld->Mode());
    rec.name = Utf8ToUtf16(ld->title);
    if (rec.name.size() > kMaxNameChars) rec.name.resize(kMaxNameChars);
    return true;
}

bool LayerChannelId(int32_t ch, int16_t& id)
{
    static constexpr int16_t kIds[4] = {sw::kPsdChannelTransparency, 0, 1, 2};
    if (ch < 0 || ch > 3) return false;
    id = kIds[ch];
    return true;
}

bool LayerChannelData(SExport& e, int32_t index, int32_t ch, int16_t id, int32_t w, int32_t h, std::vector<uint8_t>& plane)
{
    CLayerData* ld = e.lm.getLayer(index);
    const int32_t byte = ByteOfChannel(id);
    if (!ld || !ld->Image() || byte < 0) return false;
    CBlockVMTC& img = *ld->Image();
    if (img.Width() != w || img.Height() != h) return false;
    plane.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) img.getLine(0, y, byte, plane.data() + size_t(y) * size_t(w), w);
    if (id == 0 && e.progress) e.progress->incStep(1);
    if (ch == 3) img.shrinkMemory(false);
    return true;
}

bool DocumentChannelData(SExport& e, int32_t ch, std::vector<uint8_t>& plane)
{
    const sSize s = e.paper.PaperSize();
    plane.assign(size_t(s.x) * size_t(s.y), 0);
    if (ch < 3) {
        const TTC* merged = e.paper.getMergedImage(0);
        if (!merged || merged->Width() != s.x || merged->Height() != s.y) return false;
        const int32_t shift = (2 - ch) * 8;
        for (int32_t y = 0; y < s.y; ++y) {
            const sBGRA* p = merged->pixelAt(0, y);
            uint8_t* d = plane.data() + size_t(y) * size_t(s.x);
            for (int32_t x = 0; x < s.x; ++x) d[x] = uint8_t(p[x].all >> shift);
        }
        return true;
    }
    const CMaskData* md = e.mm.getMask(ch - 3);
    if (!md) return false;
    if (e.progress) e.progress->setMsg2(FormatResString(rsSavingFmt, md->title.c_str()));
    if (md->hasMask()) {
        sRect r;
        md->getMaskRect(r);
        const CBlockVCH& img = *md->maskTC();
        // The mask's image may reach beyond the document either way: only the overlap is stored.
        const int32_t x0 = std::max(r.x0, 0), x1 = std::min(r.x1, s.x);
        for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, s.y) && x0 < x1; ++y)
            img.getLine(x0 - r.x0, y - r.y0, plane.data() + size_t(y) * size_t(s.x) + size_t(x0), x1 - x0);
    }
    if (e.progress) e.progress->incStep(1);
    return true;
}

}  // namespace

std::unique_ptr<TMTC> MakePsdThumbnail(const TPaper& paper)
{
    const TTC* merged = paper.getMergedImage(0);
    if (!merged || !merged->isEnable()) return nullptr;
    const sSize side{kPsdThumbnailSide, kPsdThumbnailSide};
    sBox box;
    CenterOrFitBox(box, SizeToBox(side), *merged->PSZ());
    box.x = box.y = 0;
    // Rows of whole 32-bit words at 24 bits a pixel: the padding columns stay white.
    auto thumb = std::make_unique<TMTC>();
    if (!thumb->Resize((box.w + 3) & ~3, box.h) || !thumb->isEnable()) return nullptr;
    thumb->PixelFill(0xFFFFFFFFu);
    CScaleImageTMTC scaler(merged, thumb.get());
    const sBox whole = SizeToBox(*merged->PSZ());
    if (!scaler.scale(&whole, &box)) return nullptr;
    thumb->flipTB();
    return thumb;
}

namespace {

int WritePsdDocument(TPaper& paper, const std::string& path, TProgressDlg* progress)
{
    SExport e{paper, *paper.__getLayerMngr(), *paper.__getMaskMngr(), progress};
    paper.makeMergedImage();
    const std::unique_ptr<TMTC> thumbnail = MakePsdThumbnail(paper);
    e.extra = e.mm.findLastIndexMaskImage() + 1;
    sw::PsdDocInfo info;
    info.bitsPerPixel = 24;
    info.width = paper.PaperSize().x;
    info.height = paper.PaperSize().y;
    info.dpiX = info.dpiY = paper.PaperDPI() > 0 ? paper.PaperDPI() : 72;
    info.colorMode = sw::kPsdModeRGB;
    info.colorChannels = 3;
    info.channelsAll = std::min(3 + e.extra, sw::kPsdMaxWriteChannels);
    if (3 + e.extra > sw::kPsdMaxWriteChannels) {
        // The file keeps the first masks; the user is told how many are left out.
        const int32_t room = sw::kPsdMaxWriteChannels - 3;
        ShowWarningMessage(FormatResString(rsPsdMasksNotSavedFmt, room, e.extra - room));
    }
    info.layerCount = paper.getLayerCount();
    info.activeLayer = paper.ActiveLayer();

    // Text layers go out as their pixels.
    std::vector<std::pair<int32_t, CLayerDataPtr>> texts;
    for (int32_t i = 0; i < e.lm.getLayerCount(); ++i) {
        const CLayerData* ld = e.lm.getLayer(i);
        if (!ld->isTextLayer()) continue;
        std::unique_ptr<CLayerData> raster;
        if (!paper.getText2RasterizeLayer(ld, raster) || !raster) continue;
        texts.emplace_back(i, e.lm.replaceLayerData(i, std::move(raster)));
    }
    sw::PsdWriteCallbacks cb;
    cb.layerRecord = [&](int32_t i, sw::PsdLayerRecord& r) { return LayerRecord(e, i, r); };
    cb.layerChannelId = [](int32_t, int32_t ch, int16_t& id) { return LayerChannelId(ch, id); };
    cb.extraChannel = [&](int32_t ch, std::u16string& name) {
        const CMaskData* md = e.mm.getMask(ch - 3);
        if (!md) return false;
        name = Utf8ToUtf16(md->title);
        return true;
    };
    cb.thumbnail = [&](sw::PsdThumbnail& t) {
        if (!thumbnail) return false;
        t.width = thumbnail->Width();
        t.height = thumbnail->Height();
        t.pixels.resize(size_t(t.width) * size_t(t.height));
        for (int32_t y = 0; y < t.height; ++y)
            std::memcpy(t.pixels.data() + size_t(y) * size_t(t.width), thumbnail->pixelAt(0, y), size_t(t.width) * 4);
        return true;
    };
    cb.layerChannelData = [&](int32_t i, int32_t ch, int16_t id, int32_t w, int32_t h, std::vector<uint8_t>& p) {
        return LayerChannelData(e, i, ch, id, w, h, p);
    };
    cb.documentChannelData = [&](int32_t ch, std::vector<uint8_t>& p) { return DocumentChannelData(e, ch, p); };
    const int rc = sw::WritePsd(path, info, cb);
    for (auto& t : texts) e.lm.replaceLayerData(t.first, std::move(t.second));
    return MapPsdWriteResult(rc);
}

}  // namespace

int MapPsdWriteResult(int code)
{
    switch (code) {
        case 0: return 0;
        case 1: return 64;
        case 2: return 38;
        case 3: return 1;
        case 4: return 61;
        case 5: return 52;
        case 6: return 62;
        case 7: return 63;
        case 8:
        case 9: return 3;
        case 12:
        case 13: return 62;
        case 16: return 6;
        case 17: return 9;
        case 18: return 8;
        case 20: return 65;
        case 21: return 66;
        default: return 2;
    }
}

void SetPsdPlainLayerReading(bool on) { g_plainLayers.store(on); }

int LoadPsdFile(const std::string& path, TPaper& paper, TProgressDlg* progress, sSize* picture)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kFileMissing;
    auto reader = std::make_unique<sw::PsdReader>();
    const int orc = reader->open(path);
    if (orc == sw::kPsdUnsupported) return kUnsupported;
    if (orc == sw::kPsdNoMemory) return kException;
    if (orc != sw::kPsdOk) return kCannotOpen;
    if (picture && reader->valid()) *picture = sSize{reader->info().width, reader->info().height};
    if (progress) {
        progress->setCaption(FormatResString(rsLoadingCaptionFmt, LoadResString(rsImage),
                                             std::filesystem::path(path).filename().string().c_str()));
        progress->reset(1, 0);
    }
    // However many of its layers and masks fail, a damaged file is one message.
    CWarningGather oneMessage;
    try {
        return ReadPsdDocument(*reader, paper, path, progress);
    } catch (const std::bad_alloc&) {
        return kException;
    }
}

int SavePsdFile(const std::string& path, TPaper& paper, bool overwrite, int32_t, TProgressDlg* progress)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !overwrite) return kFileExists;
    if (progress) {
        const CMaskMngr& mm = *paper.__getMaskMngr();
        progress->setCaption(FormatResString(rsSavingCaptionFmt, LoadResString(rsImage),
                                             std::filesystem::path(path).filename().string().c_str()));
        progress->reset(paper.getLayerCount() + (mm.hasMask() ? mm.getMaskCount() : 0), 0);
    }
    try {
        return WritePsdDocument(paper, path, progress);
    } catch (const std::bad_alloc&) {
        return MapPsdWriteResult(sw::kPsdNoMemory);
    }
}
