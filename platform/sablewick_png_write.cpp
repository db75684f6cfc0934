// The PNG writer. Rows are filtered one by one (each row's filter is the one whose bytes look
// smallest, from the row and the row above only) and the filtered bytes are deflated in groups
// of whole rows of a fixed size. Each group is its own raw deflate stream: it starts from the
// 32 KB of filtered bytes before it as its dictionary and ends on a byte boundary with an empty
// stored block, so the groups laid end to end behind one zlib header make one valid stream. A
// group's bytes thus depend on its rows and the rows just above it, never on which thread made
// it or when: the file is the same bytes whether one thread wrote it or eight.
// Within a group the compressor takes the filtered rows a few at a time, while they are still in
// the cache; the compressor's output does not depend on how its input is cut into calls.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/atomic_output.h"
#include "platform/sablewick_compress.h"
#include "platform/sablewick_image.h"
#include "platform/sablewick_png_filter.h"

namespace sablewick {

namespace {

// Raw (filtered) bytes a group holds, rounded up to whole rows: large enough that the cost of
// restarting the compressor is lost in the noise, small enough that a picture of a few
// megapixels still splits into many groups for the threads.
constexpr int64_t kGroupBytes = int64_t(1) << 20;
// Raw bytes filtered before the compressor takes them, rounded up to whole rows: small enough to
// stay in the cache between the two.
constexpr int64_t kStepBytes = int64_t(1) << 16;
// The history deflate may reach back into.
constexpr int64_t kWindowBytes = 32768;
// Data bytes of each IDAT chunk but the last.
constexpr size_t kIdatBytes = size_t(1) << 20;
// Groups compressed before their bytes go to the file: bounds the memory a huge picture holds.
constexpr int32_t kGroupsPerBatch = 64;
// The longest edge PNG readers take by default: a longer one would make a file they refuse.
constexpr int64_t kMaxEncodeEdge = 1000000;
// The compressor's effort and strategy: filtered image rows compress best with the strategy made
// for them.
constexpr int kDeflateLevel = 6;
constexpr int kDeflateStrategy = Z_FILTERED;
constexpr int kDeflateMemLevel = 8;

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A PNG's four-byte numbers stop at 2^31 - 1.
uint32_t DpiToPpm(int32_t dpi) { return uint32_t(std::min(std::lround(double(dpi) / 0.0254), 0x7FFFFFFFL)); }

void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Filters rows of a picture into the bytes the zlib stream carries.
class CRowFilter {
public:
    CRowFilter(const IEncodeSource& source, int32_t width, bool alpha)
        : source_(source), width_(width), bpp_(alpha ? 4 : 3), n_(size_t(width) * size_t(bpp_)),
          prev_(n_), cur_(n_), trial_(4 * n_)
    {
    }

    size_t rowBytes() const { return n_ + 1; }

    // The next row filtered is row y.
    void start(int32_t y)
    {
        next_ = y;
        if (y > 0)
            unpack(y - 1, prev_.data());
        else
            std::fill(prev_.begin(), prev_.end(), uint8_t(0));
    }

    // Writes the next count filtered rows to out, rowBytes() each.
    void filterRows(int32_t count, uint8_t* out)
    {
        for (int32_t i = 0; i < count; ++i, ++next_) {
            unpack(next_, cur_.data());
            filterRow(out);
            out += rowBytes();
            prev_.swap(cur_);
        }
    }

private:
    // Row y as the file's channels: R, G, B and, with alpha, A.
    void unpack(int32_t y, uint8_t* dst) const
    {
        const uint32_t* src = source_.row(y);
        if (bpp_ == 4) {
            for (int32_t x = 0; x < width_; ++x) {
                const uint32_t v = src[x];
                dst[4 * x] = uint8_t(v >> 16);
                dst[4 * x + 1] = uint8_t(v >> 8);
                dst[4 * x + 2] = uint8_t(v);
                dst[4 * x + 3] = uint8_t(v >> 24);
            }
        } else {
            for (int32_t x = 0; x < width_; ++x) {
                const uint32_t v = src[x];
                dst[3 * x] = uint8_t(v >> 16);
                dst[3 * x + 1] = uint8_t(v >> 8);
                dst[3 * x + 2] = uint8_t(v);
            }
        }
    }

    void filterRow(uint8_t* out)
    {
        png_filter::FilterRow(cur_.data(), prev_.data(), n_, size_t(bpp_), trial_.data(), out);
    }

    const IEncodeSource& source_;
    int32_t width_;
    int32_t bpp_;
    size_t n_;
    int32_t next_ = 0;
    std::vector<uint8_t> prev_, cur_, trial_;
};

// One group of rows, compressed: its part of the zlib stream and the checksum of its raw bytes.
struct SGroup {
    // Room for the most the group can take; left unfilled past the bytes made, so that memory
    // nothing is written to is never touched.
    std::unique_ptr<uint8_t[]> deflated;
    size_t deflatedBytes = 0;
    uLong adler = 1;
    size_t rawBytes = 0;
    bool ok = false;
};

class CPngGroupWriter {
public:
    CPngGroupWriter(const IEncodeSource& source, int32_t width, int32_t height, bool alpha)
        : source_(source), width_(width), height_(height), alpha_(alpha)
    {
        const int64_t rowBytes = int64_t(width) * (alpha ? 4 : 3) + 1;
        groupRows_ = int32_t(std::clamp<int64_t>(kGroupBytes / rowBytes, 1, height));
        dictRows_ = int32_t(std::min<int64_t>((kWindowBytes + rowBytes - 1) / rowBytes, height));
        stepRows_ = int32_t(std::clamp<int64_t>(kStepBytes / rowBytes, 1, groupRows_));
        groups_ = (height + groupRows_ - 1) / groupRows_;
    }

    int32_t groupCount() const { return groups_; }

    // Compresses the groups first.. first + count - 1 into out[0..count); never throws (a failure
    // leaves a group's ok false). The groups share the row buffers and the compressor's tables, so
    // that each does not take them fresh from the system.
    void compress(int32_t first, int32_t count, SGroup* out) const noexcept
    {
        for (int32_t i = 0; i < count; ++i)
            out[i] = SGroup{};
        try {
            CRowFilter filter(source_, width_, alpha_);
            std::vector<uint8_t> raw;
            CGroupDeflater z;
            for (int32_t i = 0; i < count; ++i)
                compress(first + i, filter, raw, z, out[i]);
        } catch (...) {
        }
    }

private:
    // One group's raw deflate stream, fed a part at a time. A compressor reset starts the next
    // group from the state a new one starts from.
    class CGroupDeflater {
    public:
        ~CGroupDeflater()
        {
            if (live_)
                deflateEnd(&z_);
        }

        bool begin(const uint8_t* dict, size_t dictLen, size_t rawBytes, SGroup& out)
        {
            if (live_) {
                if (deflateReset(&z_) != Z_OK)
                    return false;
            } else {
                if (deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -15, kDeflateMemLevel, kDeflateStrategy) != Z_OK)
                    return false;
                live_ = true;
            }
            if (dictLen != 0 && deflateSetDictionary(&z_, dict, uInt(dictLen)) != Z_OK)
                return false;
            room_ = size_t(deflateBound(&z_, uLong(rawBytes))) + 16;
            out.deflated.reset(new uint8_t[room_]);
            out.deflatedBytes = 0;
            return true;
        }

        // Compresses len bytes into out; Z_SYNC_FLUSH ends the group on a byte boundary without
        // closing the stream, Z_FINISH closes it.
        bool take(const uint8_t* data, size_t len, int flush, SGroup& out)
        {
            z_.next_in = const_cast<Bytef*>(data);
            z_.avail_in = uInt(len);
            for (;;) {
                z_.next_out = out.deflated.get() + out.deflatedBytes;
                z_.avail_out = uInt(room_ - out.deflatedBytes);
                const int rc = deflate(&z_, flush);
                out.deflatedBytes = room_ - z_.avail_out;
                if (rc == Z_STREAM_END || (flush != Z_FINISH && rc == Z_OK && z_.avail_in == 0 && z_.avail_out > 0))
                    return true;
                if (rc != Z_OK && rc != Z_BUF_ERROR)
                    return false;
                std::unique_ptr<uint8_t[]> more(new uint8_t[2 * room_]);
                std::memcpy(more.get(), out.deflated.get(), out.deflatedBytes);
                out.deflated = std::move(more);
                room_ *= 2;
            }
        }

    private:
        z_stream z_{};
        bool live_ = false;
        size_t room_ = 0;
    };

    void compress(int32_t g, CRowFilter& filter, std::vector<uint8_t>& raw, CGroupDeflater& z, SGroup& out) const
    {
        const int32_t y0 = g * groupRows_;
        const int32_t y1 = std::min(height_, y0 + groupRows_);
        const int32_t yd = std::max(0, y0 - dictRows_);
        const size_t rowBytes = filter.rowBytes();
        raw.resize(std::max(raw.size(), size_t(std::max(y0 - yd, std::min(stepRows_, y1 - y0))) * rowBytes));
        filter.start(yd);
        filter.filterRows(y0 - yd, raw.data());
        const size_t dictLen = std::min<size_t>(size_t(y0 - yd) * rowBytes, size_t(kWindowBytes));
        if (!z.begin(raw.data() + size_t(y0 - yd) * rowBytes - dictLen, dictLen, size_t(y1 - y0) * rowBytes, out))
            return;
        out.adler = adler32(0, nullptr, 0);
        for (int32_t y = y0; y < y1;) {
            const int32_t n = std::min(stepRows_, y1 - y);
            const size_t len = size_t(n) * rowBytes;
            filter.filterRows(n, raw.data());
            out.adler = adler32_combine(out.adler, Adler32(raw.data(), len), z_off_t(len));
            y += n;
            if (!z.take(raw.data(), len, y < y1 ? Z_NO_FLUSH : y1 == height_ ? Z_FINISH : Z_SYNC_FLUSH, out))
                return;
        }
        out.rawBytes = size_t(y1 - y0) * rowBytes;
        out.ok = true;
    }

    const IEncodeSource& source_;
    int32_t width_, height_;
    bool alpha_;
    int32_t groupRows_ = 1, dictRows_ = 0, stepRows_ = 1, groups_ = 0;
};

// Writes chunks to the file; IDAT data is cut into chunks at fixed offsets of the stream.
class CPngChunkWriter {
public:
    explicit CPngChunkWriter(FILE* f) : f_(f) {}

    bool chunk(const char* type, const uint8_t* data, size_t len)
    {
        uint8_t head[8];
        PutBe32(head, uint32_t(len));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (len)
            crc = crc32(crc, data, uInt(len));
        uint8_t tail[4];
        PutBe32(tail, uint32_t(crc));
        ok_ = ok_ && std::fwrite(head, 1, 8, f_) == 8 && (len == 0 || std::fwrite(data, 1, len, f_) == len) &&
              std::fwrite(tail, 1, 4, f_) == 4;
        return ok_;
    }

    void idat(const uint8_t* data, size_t len)
    {
        while (len > 0 && ok_) {
            const size_t take = std::min(len, kIdatBytes - pending_.size());
            pending_.insert(pending_.end(), data, data + take);
            data += take, len -= take;
            if (pending_.size() == kIdatBytes) {
                chunk("IDAT", pending_.data(), pending_.size());
                pending_.clear();
            }
        }
    }

    bool finish()
    {
        if (!pending_.empty())
            chunk("IDAT", pending_.data(), pending_.size());
        chunk("IEND", nullptr, 0);
        return ok_;
    }

private:
    FILE* f_;
    std::vector<uint8_t> pending_;
    bool ok_ = true;
};

struct SStridedSource final : IEncodeSource {
    SStridedSource(const uint32_t* p, int32_t s) : pixels(p), stride(s) {}
    const uint32_t* row(int32_t y) const override { return pixels + size_t(y) * size_t(stride); }
    const uint32_t* pixels;
    int32_t stride;
};

void RunInline(int32_t count, void (*body)(void*, int32_t, int32_t), void* ctx) { body(ctx, 0, count); }

}  // namespace

namespace {

int EncodePNGTo(const std::string& path, const IEncodeSource& source, int32_t width, int32_t height,
                const PngOptions& options)
{
    if (width <= 0 || height <= 0)
        return kImageBadContent;
    if (width > kMaxEncodeEdge || height > kMaxEncodeEdge)
        return kImageTooLarge;
    const CPngGroupWriter groups(source, width, height, options.withAlpha);
    std::vector<SGroup> batch;
    try {
        batch.resize(size_t(std::min(groups.groupCount(), kGroupsPerBatch)));
    } catch (const std::bad_alloc&) {
        return kImageNoMemory;
    }
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return kImageCannotCreate;
    CPngChunkWriter out(f.get());

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = std::fwrite(kSignature, 1, 8, f.get()) == 8;
    uint8_t ihdr[13];
    PutBe32(ihdr, uint32_t(width));
    PutBe32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;                              // bits per channel
    ihdr[9] = options.withAlpha ? 6 : 2;      // truecolour with or without alpha
    ihdr[10] = ihdr[11] = ihdr[12] = 0;       // deflate, adaptive filtering, no interlace
    ok = ok && out.chunk("IHDR", ihdr, sizeof ihdr);
    if (options.dpi > 0) {
        uint8_t phys[9];
        PutBe32(phys, DpiToPpm(options.dpi));
        PutBe32(phys + 4, DpiToPpm(options.dpi));
        phys[8] = 1;  // the unit is the metre
        ok = ok && out.chunk("pHYs", phys, sizeof phys);
    }

    // The zlib header: deflate with a 32 KB window, the default effort, no preset dictionary.
    const uint8_t zhead[2] = {0x78, 0x9C};
    if (ok)
        out.idat(zhead, 2);
    uLong adler = adler32(0, nullptr, 0);
    const auto run = options.runTasks ? options.runTasks : &RunInline;
    bool memory = true;
    for (int32_t first = 0; ok && first < groups.groupCount(); first += kGroupsPerBatch) {
        const int32_t n = std::min(kGroupsPerBatch, groups.groupCount() - first);
        struct Ctx {
            const CPngGroupWriter* groups;
            SGroup* batch;
            int32_t first;
        } ctx{&groups, batch.data(), first};
        run(n, [](void* c, int32_t a, int32_t b) {
            const Ctx& x = *static_cast<const Ctx*>(c);
            x.groups->compress(x.first + a, b - a, x.batch + a);
        }, &ctx);
        for (int32_t i = 0; i < n && ok; ++i) {
            SGroup& g = batch[size_t(i)];
            if (!g.ok) {
                ok = memory = false;
                break;
            }
            out.idat(g.deflated.get(), g.deflatedBytes);
            adler = adler32_combine(adler, g.adler, z_off_t(g.rawBytes));
            g = SGroup{};
        }
    }
    if (!memory)
        return kImageNoMemory;
    uint8_t ztail[4];
    PutBe32(ztail, uint32_t(adler));
    if (ok)
        out.idat(ztail, 4);
    ok = out.finish() && ok;
    FILE* raw = f.release();
    if (!ok || std::fflush(raw) != 0 || std::ferror(raw)) {
        std::fclose(raw);
        return kImageWriteFailed;
    }
    return std::fclose(raw) == 0 ? kImageOk : kImageWriteFailed;
}

}  // namespace

int EncodePNG(const std::string& path, const IEncodeSource& source, int32_t width, int32_t height,
              const PngOptions& options)
{
    int rc = kImageCannotCreate;
    const bool placed = platform::WriteAtomically(path, [&](const std::string& fresh) {
        rc = EncodePNGTo(fresh, source, width, height, options);
        return rc == kImageOk;
    });
    return placed || rc != kImageOk ? rc : kImageWriteFailed;
}

int EncodePNG(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
              const PngOptions& options)
{
    if (!pixels || width <= 0 || height <= 0 || stride < width)
        return kImageBadContent;
    return EncodePNG(path, SStridedSource(pixels, stride), width, height, options);
}

}  // namespace sablewick
