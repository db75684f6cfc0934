/*
 * Turns a selected file into a small picture plus the full size of the original. LoadFilePreview
 * chooses the route by extension: documents and recordings supply a stored thumbnail, PNG and JPEG
 * are decoded through ReducingTarget, which averages rows into a coarse grid, and BMP and PSD are
 * decoded whole once their header sides pass. The routes meet again in LoadFilePreview, which
 * checks the result and fits it into the preview box. Limits are tested before large buffers are
 * allocated, and a failure travels up as a null picture or false.
 */
#include "shell/file_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/modedef.h"
#include "document/chunk_image.h"
#include "document/image_import.h"
#include "document/kvi_file.h"
#include "events/event_file.h"
#include "image/scale_helpers.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"

namespace {

// The reduced picture keeps twice the preview's side, so that the last fit still averages.
constexpr int32_t kReducedEdge = 2 * kPreviewEdge;

// The 64-bit parameters let an unsigned header value or a negated height arrive without wrapping.
// Zero and negative sides are refused too.
bool SideAcceptable(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxPreviewSide && h <= kMaxPreviewSide; }

// The first bytes of a file; fewer when it is shorter.
std::vector<uint8_t> Head(const std::string& path, size_t n)
{
    std::vector<uint8_t> b(n);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    // Trimming to the count actually read lets callers detect a short file by size alone; a file
    // that cannot be opened looks like an empty one.
    b.resize(std::fread(b.data(), 1, n, f));
    std::fclose(f);
    return b;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
// Passing through uint16_t keeps the value unsigned: bytes FF FF give 65535, not -1.
int32_t Le16(const uint8_t* p) { return int32_t(uint16_t(p[0] | p[1] << 8)); }

// A decode target that keeps no more than the reduced picture: each finished row is summed into
// its cell of a grid at most kReducedEdge a side. An interlaced PNG fills its rows in several
// passes and needs the whole picture before it can be reduced.
class ReducingTarget final : public sablewick::IDecodeTarget {
public:
    explicit ReducingTarget(bool whole) : m_whole(whole) {}

    // Must succeed before row or finish is used, because it sizes the buffers they index.
    bool allocate(int32_t w, int32_t h) override
    {
        if (!SideAcceptable(w, h)) return false;
        m_w = w;
        m_h = h;
        // The factor is capped at 1 so that small pictures are not enlarged. A 4000 x 3000 picture
        // gets k = 0.063 and a grid of 252 x 189; for 10000 x 10 the height would round to 0 and
        // is raised to 1.
        const double k = std::min(1.0, double(kReducedEdge) / std::max(w, h));
        m_gw = std::max(1, int32_t(w * k + 0.5));
        m_gh = std::max(1, int32_t(h * k + 0.5));
        try {
            // Without m_whole a single row buffer is reused for the entire picture.
            m_rows.assign(m_whole ? size_t(w) * size_t(h) : size_t(w), 0);
            // Five numbers per grid column: the sums of the four pixel bytes and the count of
            // pixels added.
            m_sums.assign(size_t(m_gw) * 5, 0);
            m_out = std::make_unique<TMTC>(m_gw, m_gh);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_col.resize(size_t(w));
        // Maps each source column to its grid column, rounding down, so the last one stays inside:
        // 3999 * 252 / 4000 is 251.
        for (int32_t x = 0; x < w; ++x) m_col[size_t(x)] = int32_t(int64_t(x) * m_gw / w);
        return m_out->Width() == m_gw;
    }

    // When streaming, each call returns the same buffer and overwrites the previous row, so rows
    // must be asked for from top to bottom. Returning to a grid row already flushed would replace
    // its average with one made of the late rows alone.
    uint32_t* row(int32_t y) override
    {
        if (m_whole) return m_rows.data() + size_t(y) * size_t(m_w);
        // The row asked for before this one is complete now.
        if (m_pending >= 0) add(m_rows.data(), m_pending);
        m_pending = y;
        return m_rows.data();
    }

    // The reduced picture once the decode succeeded.
    std::unique_ptr<TMTC> finish()
    {
        // An interlaced picture is summed only now, when all passes are in. When streaming, the
        // last row still waits here, as no later call to row has added it.
        if (m_whole) {
            for (int32_t y = 0; y < m_h; ++y) add(m_rows.data() + size_t(y) * size_t(m_w), y);
        } else if (m_pending >= 0) {
            add(m_rows.data(), m_pending);
        }
        // The last grid row has no successor whose arrival would write it out. The result is moved
        // away, so finish can be called only once per decode.
        flush();
        return std::move(m_out);
    }

private:
    void add(const uint32_t* px, int32_t y)
    {
        // With 3000 rows and a grid height of 189, rows 0 to 15 fall in grid row 0 and row 16
        // (3024 / 3000) opens grid row 1, which flushes the one before.
        const int32_t gy = int32_t(int64_t(y) * m_gh / m_h);
        if (gy != m_gy) {
            flush();
            m_gy = gy;
        }
        for (int32_t x = 0; x < m_w; ++x) {
            uint64_t* s = m_sums.data() + size_t(m_col[size_t(x)]) * 5;
            const uint32_t p = px[x];
            s[0] += p & 0xFF;
            s[1] += (p >> 8) & 0xFF;
            s[2] += (p >> 16) & 0xFF;
            s[3] += p >> 24;
            s[4] += 1;
        }
    }

    void flush()
    {
        if (m_gy < 0) return;
        for (int32_t gx = 0; gx < m_gw; ++gx) {
            uint64_t* s = m_sums.data() + size_t(gx) * 5;
            // The floor of 1 keeps an empty cell from dividing by zero.
            const uint64_t n = std::max<uint64_t>(1, s[4]);
            m_out->pixelAt(gx, m_gy)->all = uint32_t(s[0] / n) | uint32_t(s[1] / n) << 8 |
                                            uint32_t(s[2] / n) << 16 | uint32_t(s[3] / n) << 24;
            // The sums are reused for the next grid row and must start from zero.
            std::fill(s, s + 5, 0);
        }
        m_gy = -1;
    }

    bool m_whole;
    // m_gy is the grid row being summed and m_pending the source row handed out but not yet added;
    // -1 means none.
    int32_t m_w = 0, m_h = 0, m_gw = 0, m_gh = 0, m_gy = -1, m_pending = -1;
    std::vector<uint32_t> m_rows;
    std::vector<uint64_t> m_sums;
    std::vector<int32_t> m_col;
    std::unique_ptr<TMTC> m_out;
};

// Interlaced PNGs above this many pixels are not previewed: they would have to be held whole.
constexpr int64_t kMaxWholePixels = int64_t(25) << 20;

std::unique_ptr<TMTC> ReducePng(const std::string& path, sSize& size)
{
    // The header: signature, IHDR length and tag, width, height, depth, colour, compression,
    // filter, interlace.
    const std::vector<uint8_t> h = Head(path, 29);
    if (h.size() < 29 || std::memcmp(h.data() + 12, "IHDR", 4) != 0) return nullptr;
    const uint32_t w = Be32(h.data() + 16), ht = Be32(h.data() + 20);
    if (!SideAcceptable(w, ht)) return nullptr;
    const bool interlaced = h[28] != 0;
    // The limit itself passes: 5120 x 5120 is exactly 25 << 20 pixels, which takes 100 MiB at four
    // bytes each.
    if (interlaced && int64_t(w) * ht > kMaxWholePixels) return nullptr;
    // The target has to know about interlacing before the decode, since allocate chooses its
    // buffer by it.
    ReducingTarget t(interlaced);
    sablewick::ImageInfo info;
    if (sablewick::DecodePNG(path, t, info) != sablewick::kImageOk) return nullptr;
    size = {info.width, info.height};
    return t.finish();
}

std::unique_ptr<TMTC> ReduceJpeg(const std::string& path, sSize& size)
{
    ReducingTarget t(false);
    sablewick::ImageInfo info;
    if (sablewick::DecodeJPEGReduced(path, kReducedEdge, t, info) != sablewick::kImageOk) return nullptr;
    // The target has checked only the sides it was given, which the decoder may already have
    // reduced; this checks the size reported for the file.
    if (!SideAcceptable(info.width, info.height)) return nullptr;
    size = {info.width, info.height};
    return t.finish();
}

// The sides a BMP or PSD header names, checked before the picture is decoded whole.
bool HeaderSidesAcceptable(const std::string& path, frmtType kind)
{
    const std::vector<uint8_t> h = Head(path, 26);
    if (kind == frmtPSD) {
        if (h.size() < 22 || std::memcmp(h.data(), "8BPS", 4) != 0) return false;
        // PSD stores its sides big-endian with the height first, at 14, and the width at 18.
        return SideAcceptable(Be32(h.data() + 18), Be32(h.data() + 14));
    }
    if (h.size() < 26 || h[0] != 'B' || h[1] != 'M') return false;
    // A header size of 12 marks the old BMP core header, whose sides are 16 bits wide; the later
    // headers use 32.
    if (Le32(h.data() + 14) == 12) return SideAcceptable(Le16(h.data() + 18), Le16(h.data() + 20));
    // A negative BMP height means rows stored top to bottom, so only its magnitude counts.
    // Widening first lets even the lowest 32-bit value be negated without overflow.
    const int64_t height = Le32(h.data() + 22);
    return SideAcceptable(Le32(h.data() + 18), height < 0 ? -height : height);
}

std::unique_ptr<TMTC> DecodeWhole(const std::string& path, frmtType kind, sSize& size)
{
    if (!HeaderSidesAcceptable(path, kind)) return nullptr;
    std::unique_ptr<TMTC> img = kind == frmtPSD ? LoadPsdMergedImage(path, nullptr) : nullptr;
    // Also the second try for a PSD that yielded no merged image.
    if (!img) img = LoadImageFile(path, nullptr);
    if (!img || !SideAcceptable(img->Width(), img->Height())) return nullptr;
    size = {img->Width(), img->Height()};
    return img;
}

}  // namespace

// Formats other than PNG and JPEG give null. fullSize is written only after a successful decode.
std::unique_ptr<TMTC> DecodeReducedImage(const std::string& path, sSize& fullSize)
{
    switch (GetFormatTypeByExt(path)) {
        case frmtPNG: return ReducePng(path, fullSize);
        case frmtJPEG: return ReduceJpeg(path, fullSize);
        default: return nullptr;
    }
}

bool LoadFilePreview(const std::string& path, SFilePreview& out)
{
    // Cleared first and filled only at the end, so each false return leaves it empty.
    out = SFilePreview();
    std::unique_ptr<TMTC> picture;
    sSize size{0, 0};
    const frmtType kind = GetFormatTypeByExt(path);
    try {
        switch (kind) {
            case frmtKVI:
                // An error code discards whatever the reader may already have put into picture.
                if (ReadDocumentThumbnail(path, picture, size) != 0) picture.reset();
                break;
            case frmtKES:
            case frmtKE3:
            case frmtKE4:
            case frmtKE5:
                if (ReadEventFileThumbnail(path, [&](TStream& s) { return FindThumbnailChunk(s, picture); }, &size) !=
                    0)
                    picture.reset();
                break;
            case frmtPNG:
            case frmtJPEG: picture = DecodeReducedImage(path, size); break;
            case frmtBMP:
            case frmtPSD: picture = DecodeWhole(path, kind, size); break;
            default: return false;
        }
    } catch (...) {
        // An exception, such as running out of memory on a damaged file, counts as no preview.
        return false;
    }
    // The size is checked apart from the picture, because a small stored thumbnail can come with a
    // document size that is zero or too large.
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0 || !SideAcceptable(size.x, size.y)) return false;
    out.image = MakeScaledImage({kPreviewEdge, kPreviewEdge}, *picture, true, false, 0);
    if (!out.image) return false;
    out.size = size;
    return true;
}
