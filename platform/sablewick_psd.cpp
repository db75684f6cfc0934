#include "platform/sablewick_psd.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/atomic_output.h"
#include "platform/sablewick_compress.h"
#include "platform/sablewick_image.h"

namespace sablewick {

namespace {

constexpr uint16_t kResourceResolution = 1005;
constexpr uint16_t kResourceChannelNames = 1006;
constexpr uint16_t kResourceLayerState = 1024;
constexpr uint16_t kResourceThumbnail = 1036;
constexpr uint16_t kResourceUnicodeChannelNames = 1045;
constexpr size_t kMaxPascalBytes = 255;
// The thumbnail resource's own fields: its format (1, JPEG), its pixels' depth and planes.
constexpr uint32_t kThumbnailJpeg = 1;
constexpr uint16_t kThumbnailBits = 24;
constexpr int kThumbnailQuality = 90;
constexpr int32_t kFileModeBitmap = 0;
constexpr int32_t kFileModeGrey = 1;
constexpr int32_t kFileModeRGB = 3;
constexpr int32_t kMaxNameChars = 255;

bool KeyIs(const uint8_t* p, const char* k) { return std::memcmp(p, k, 4) == 0; }

// Big-endian reads within [0, size); any read past the end clears ok and yields 0.
class Cursor {
public:
    Cursor(const uint8_t* p, uint64_t size, uint64_t at = 0) : p_(p), size_(size), at_(at) {}
    bool ok() const { return ok_; }
    uint64_t at() const { return at_; }
    uint64_t left() const { return ok_ && at_ <= size_ ? size_ - at_ : 0; }
    bool need(uint64_t n)
    {
        if (!ok_ || n > left()) ok_ = false;
        return ok_;
    }
    const uint8_t* here() const { return p_ + at_; }
    void skip(uint64_t n)
    {
        if (need(n)) at_ += n;
    }
    void seek(uint64_t at)
    {
        if (at > size_) ok_ = false;
        else at_ = at;
    }
    uint8_t u8()
    {
        if (!need(1)) return 0;
        return p_[at_++];
    }
    uint16_t u16()
    {
        if (!need(2)) return 0;
        const uint16_t v = uint16_t(p_[at_] << 8 | p_[at_ + 1]);
        at_ += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!need(4)) return 0;
        const uint32_t v = uint32_t(p_[at_]) << 24 | uint32_t(p_[at_ + 1]) << 16 | uint32_t(p_[at_ + 2]) << 8 | p_[at_ + 3];
        at_ += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() { return int16_t(u16()); }

private:
    const uint8_t* p_;
    uint64_t size_;
    uint64_t at_;
    bool ok_ = true;
};

// Compression words of channel data.
constexpr uint16_t kCompressionRaw = 0;
constexpr uint16_t kCompressionPackBits = 1;
constexpr uint16_t kCompressionZip = 2;
constexpr uint16_t kCompressionZipPredicted = 3;

// The most a plane can outgrow its stored bytes: a PackBits pair gives at most 128 bytes, a
// deflate stream at most 1032 bytes a byte. A plane larger than that is a forged size, refused
// before anything is allocated for it.
constexpr uint64_t kPackBitsMaxRatio = 64;
constexpr uint64_t kZipMaxRatio = 1032;

bool PlaneFits(uint16_t compression, uint64_t plane, uint64_t data)
{
    switch (compression) {
        case kCompressionRaw: return plane <= data;
        case kCompressionPackBits: return plane <= data * kPackBitsMaxRatio;
        case kCompressionZip:
        case kCompressionZipPredicted: return plane <= data * kZipMaxRatio;
        default: return true;
    }
}

// Prediction stores each byte of a row as its difference from the byte before it.
void UndoPrediction(uint8_t* p, int32_t rowBytes, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y, p += rowBytes)
        for (int32_t x = 1; x < rowBytes; ++x) p[x] = uint8_t(p[x] + p[x - 1]);
}

// Inflates the zlib stream at the start of srcLen bytes, which must unpack to exactly total
// bytes, and keeps bytes [skip, skip + n) of them in dst: the composite stores every channel in
// one stream, and one channel is taken from it without holding the others. A stream that is
// damaged, ends early or holds more is refused; bytes after its end are not looked at.
int InflateExactly(const uint8_t* src, uint64_t srcLen, uint64_t total, uint64_t skip, uint8_t* dst, uint64_t n)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return kPsdNoMemory;
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
    uint8_t scratch[16384];
    const uint64_t keepEnd = skip + n;
    uint64_t in = 0, out = 0;
    for (;;) {
        if (zs.avail_in == 0 && in < srcLen) {
            const uint64_t step = std::min<uint64_t>(srcLen - in, 1u << 30);
            zs.next_in = const_cast<Bytef*>(src + in);
            zs.avail_in = uInt(step);
            in += step;
        }
        // Kept bytes go straight to their place, the others to the scratch buffer; past the
        // total one byte more is asked for, so that a stream holding more shows.
        uint64_t room;
        if (out >= skip && out < keepEnd) {
            zs.next_out = dst + (out - skip);
            room = std::min<uint64_t>(keepEnd - out, 1u << 30);
        } else {
            zs.next_out = scratch;
            const uint64_t limit = out < skip ? skip : (out < total ? total : out + 1);
            room = std::min<uint64_t>(limit - out, sizeof scratch);
        }
        zs.avail_out = uInt(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        out += room - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) return kPsdNoMemory;
        if (rc != Z_OK || out > total) return kPsdDamaged;
        if (zs.avail_in == 0 && in == srcLen && zs.avail_out != 0) return kPsdDamaged;
    }
    return out == total ? kPsdOk : kPsdDamaged;
}

// Decodes one channel stored at [at, at + len) with its compression word: rows of rowBytes.
// predictable: the rows are of whole bytes a pixel, so that the predicted form means something.
int DecodeChannel(const uint8_t* file, uint64_t fileSize, uint64_t at, uint64_t len, int32_t rowBytes, int32_t rows,
                  bool predictable, std::vector<uint8_t>& out)
{
    if (at > fileSize || len > fileSize - at || len < 2) return kPsdDamaged;
    Cursor c(file, at + len, at);
    const uint16_t compression = c.u16();
    const uint64_t plane = uint64_t(rowBytes) * uint64_t(rows);
    const uint64_t data = len - 2;
    if (compression > kCompressionZipPredicted || (compression == kCompressionZipPredicted && !predictable))
        return kPsdUnsupported;
    if (!PlaneFits(compression, plane, data)) return kPsdDamaged;
    try {
        out.assign(plane, 0);
    } catch (const std::bad_alloc&) {
        return kPsdNoMemory;
    }
    if (plane == 0) return kPsdOk;
    if (compression == kCompressionRaw) {
        std::memcpy(out.data(), c.here(), plane);
        return kPsdOk;
    }
    if (compression == kCompressionZip || compression == kCompressionZipPredicted) {
        size_t n = 0;
        const CompressResult rc = Decompress(c.here(), data, out.data(), plane, &n);
        if (rc == CompressResult::OutOfMemory) return kPsdNoMemory;
        if (rc != CompressResult::Ok || n != plane) return kPsdDamaged;
        if (compression == kCompressionZipPredicted) UndoPrediction(out.data(), rowBytes, rows);
        return kPsdOk;
    }
    std::vector<uint16_t> counts(static_cast<size_t>(rows));
    for (auto& n : counts) n = c.u16();
    if (!c.ok()) return kPsdDamaged;
    for (int32_t y = 0; y < rows; ++y) {
        const uint16_t n = counts[size_t(y)];
        if (!c.need(n)) return kPsdDamaged;
        if (!PackBitsDecode(c.here(), n, out.data() + uint64_t(y) * uint64_t(rowBytes), size_t(rowBytes)))
            return kPsdDamaged;
        c.skip(n);
    }
    return kPsdOk;
}

// A Pascal name: UTF-8 when the bytes are valid UTF-8 (as this writer and others store it), else
// each byte a character, as the oldest writers meant them.
std::u16string DecodePascalName(const uint8_t* p, size_t n)
{
    static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    std::u16string w;
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || n - i <= size_t(extra)) break;
        uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
        int k = 1;
        for (; k <= extra && (p[i + size_t(k)] & 0xC0) == 0x80; ++k) cp = cp << 6 | (p[i + size_t(k)] & 0x3F);
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if (k <= extra || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) break;
        if (cp >= 0x10000) {
            w.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            w.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            w.push_back(char16_t(cp));
        }
        i += size_t(extra) + 1;
    }
    if (i == n) return w;
    w.clear();
    for (size_t j = 0; j < n; ++j) w.push_back(char16_t(p[j]));
    return w;
}

}  // namespace

// ---------------------------------------------------------------- PackBits

void PackBitsEncode(const uint8_t* src, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        // A literal stretch ends where a run of at least two begins.
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && src[i + lit] == src[i + lit + 1])) ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), src + i, src + i + lit);
        i += lit;
    }
}

bool PackBitsDecode(const uint8_t* src, size_t n, uint8_t* dst, size_t want)
{
    size_t i = 0, o = 0;
    while (i < n && o < want) {
        const int8_t h = int8_t(src[i++]);
        if (h >= 0) {
            const size_t lit = size_t(h) + 1;
            if (lit > n - i || lit > want - o) return false;
            std::memcpy(dst + o, src + i, lit);
            i += lit;
            o += lit;
        } else if (h != -128) {
            const size_t run = size_t(1 - h);
            if (i >= n || run > want - o) return false;
            std::memset(dst + o, src[i++], run);
            o += run;
        }
    }
    return o == want;
}

// ---------------------------------------------------------------- reader

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFileMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepFileMemory = false;
#else
constexpr bool kKeepFileMemory = true;
#endif
#else
constexpr bool kKeepFileMemory = true;
#endif

// Memory a reader read its file into, kept for the next reader. Fresh memory costs the system a
// cleared page for every 4 KB touched (and on a virtual machine, as often as not, its host the
// same again): for a file of a hundred megabytes far more than the read itself, paid on every
// open. One such piece, up to kKeepLimit, waits for the next reader; it is marked free to the
// system meanwhile, which takes it back only when it runs short and otherwise leaves it in
// place. The sanitizer build gives every reader its own heap memory, watched as such.
class CKeptFileMemory {
public:
    static constexpr size_t kKeepLimit = size_t(512) << 20;
    static constexpr size_t kGrain = size_t(2) << 20;  // a large page

    // Memory for at least n bytes; capacity is what it holds. nullptr without memory.
    uint8_t* take(size_t n, size_t& capacity)
    {
        if (!kKeepFileMemory) {
            capacity = n;
            return new (std::nothrow) uint8_t[std::max<size_t>(n, 1)];
        }
        {
            std::lock_guard lk(m_mutex);
            if (m_kept && m_capacity >= n) {
                uint8_t* p = std::exchange(m_kept, nullptr);
                capacity = m_capacity;
                return p;
            }
        }
        capacity = (std::max<size_t>(n, 1) + kGrain - 1) / kGrain * kGrain;
        return map(capacity);
    }

    void give(uint8_t* p, size_t capacity)
    {
        if (!p) return;
        if (!kKeepFileMemory) {
            delete[] p;
            return;
        }
        if (capacity <= kKeepLimit) {
#ifdef MADV_FREE
            ::madvise(p, capacity, MADV_FREE);
#endif
            std::lock_guard lk(m_mutex);
            // The larger of two pieces is kept: it serves every file the smaller one would.
            if (!m_kept || m_capacity < capacity) {
                std::swap(p, m_kept);
                std::swap(capacity, m_capacity);
            }
        }
        if (p) ::munmap(p, capacity);
    }

private:
    // Aligned to a large page, so that the system can back it with large pages: a fault per
    // 2 MB instead of per 4 KB where the memory is new.
    static uint8_t* map(size_t bytes)
    {
        void* m = ::mmap(nullptr, bytes + kGrain, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        const uintptr_t raw = reinterpret_cast<uintptr_t>(m);
        const uintptr_t aligned = (raw + kGrain - 1) & ~(kGrain - 1);
        if (aligned > raw) ::munmap(m, aligned - raw);
        const uintptr_t tail = aligned + bytes, end = raw + bytes + kGrain;
        if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
        uint8_t* p = reinterpret_cast<uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return p;
    }

    std::mutex m_mutex;
    uint8_t* m_kept = nullptr;
    size_t m_capacity = 0;
};

// Made once and never destroyed: a reader that lives until the program ends gives its memory
// back after every other static is gone.
CKeptFileMemory& KeptFileMemory()
{
    static CKeptFileMemory* kept = new CKeptFileMemory;
    return *kept;
}

}  // namespace

bool PsdReader::Bytes::resize(size_t n)
{
    if (n <= capacity_) {
        size_ = n;
        return true;
    }
    clear();
    p_ = KeptFileMemory().take(n, capacity_);
    if (!p_) {
        capacity_ = 0;
        return false;
    }
    size_ = n;
    return true;
}

void PsdReader::Bytes::clear()
{
    KeptFileMemory().give(p_, capacity_);
    p_ = nullptr;
    size_ = capacity_ = 0;
}

int PsdReader::open(const std::string& path)
{
    valid_ = false;
    data_.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kPsdFileMissing;
    try {
        std::ifstream f(path, std::ios::binary);
        if (!f) return kPsdFileMissing;
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        if (size < 0) return kPsdDamaged;
        f.seekg(0);
        if (!data_.resize(size_t(size))) return kPsdNoMemory;
        if (size && !f.read(reinterpret_cast<char*>(data_.data()), size)) {
            data_.clear();
            return kPsdDamaged;
        }
    } catch (const std::bad_alloc&) {
        data_.clear();
        return kPsdNoMemory;
    }
    return parse();
}

int PsdReader::openMemory(const uint8_t* data, size_t size)
{
    valid_ = false;
    if (!data_.resize(size)) return kPsdNoMemory;
    if (size) std::memcpy(data_.data(), data, size);
    return parse();
}

int PsdReader::parse()
{
    info_ = PsdDocInfo{};
    resources_.clear();
    layers_.clear();
    layerOk_.clear();
    Cursor c(data_.data(), data_.size());
    if (!c.need(26) || !KeyIs(c.here(), "8BPS")) return kPsdNotPsd;
    c.skip(4);
    if (c.u16() != 1) return kPsdNotPsd;
    c.skip(6);
    const int32_t channels = c.u16();
    const int32_t height = int32_t(c.u32());
    const int32_t width = int32_t(c.u32());
    const int32_t depth = c.u16();
    const int32_t mode = c.u16();
    if (channels < 1 || channels > kPsdMaxChannels) return kPsdDamaged;
    if (width < 1 || height < 1 || width > kPsdMaxEdge || height > kPsdMaxEdge) return kPsdDamaged;
    info_.width = width;
    info_.height = height;
    info_.channelsAll = channels;
    info_.fileDepth = depth;
    info_.fileMode = mode;
    if (mode == kFileModeBitmap && depth == 1) {
        info_.colorMode = kPsdModeBitmap;
        info_.colorChannels = 1;
        info_.bitsPerPixel = 1;
    } else if ((mode == kFileModeGrey || mode == kFileModeRGB) && depth == 8) {
        info_.colorMode = mode == kFileModeGrey ? kPsdModeGrey : kPsdModeRGB;
        info_.colorChannels = mode == kFileModeGrey ? 1 : 3;
        info_.bitsPerPixel = 8 * info_.colorChannels;
    } else {
        return kPsdUnsupported;
    }
    if (channels < info_.colorChannels) return kPsdDamaged;

    const uint32_t colourData = c.u32();
    c.skip(colourData);
    const uint32_t resLen = c.u32();
    const uint64_t resAt = c.at();
    c.skip(resLen);
    if (!c.ok()) return kPsdDamaged;
    int rc = parseResources(resAt, resLen);
    if (rc != kPsdOk) return rc;
    const uint32_t layerLen = c.u32();
    const uint64_t layerAt = c.at();
    c.skip(layerLen);
    if (!c.ok()) return kPsdDamaged;
    rc = parseLayers(layerAt, layerLen);
    if (rc != kPsdOk) return rc;
    imageAt_ = c.at();
    // The composite closes the file: a file cut short shows here first.
    {
        const uint16_t compression = c.u16();
        const uint64_t rowBytes = uint64_t(info_.colorMode == kPsdModeBitmap ? (width + 7) / 8 : width);
        const uint64_t rows = uint64_t(height) * uint64_t(channels);
        if (compression == kCompressionRaw) {
            if (!c.need(rowBytes * rows)) return kPsdDamaged;
        } else if (compression == kCompressionPackBits) {
            if (!c.need(rows * 2)) return kPsdDamaged;
            uint64_t total = 0;
            for (uint64_t k = 0; k < rows; ++k) total += c.u16();
            if (!c.need(total)) return kPsdDamaged;
        } else if (!c.ok()) {
            return kPsdDamaged;
        }
    }

    std::vector<uint8_t> state;
    if (resource(kResourceLayerState, state) == kPsdOk && state.size() >= 2)
        info_.activeLayer = state[0] << 8 | state[1];
    std::vector<uint8_t> reso;
    if (resource(kResourceResolution, reso) == kPsdOk && reso.size() >= 16) {
        Cursor r(reso.data(), reso.size());
        const uint32_t h = r.u32();
        r.skip(4);
        const uint32_t v = r.u32();
        // 16.16 fixed point, rounded to whole dots per inch.
        info_.dpiX = int32_t((h + 0x8000) >> 16);
        info_.dpiY = int32_t((v + 0x8000) >> 16);
    }
    valid_ = true;
    return kPsdOk;
}

int PsdReader::parseResources(uint64_t at, uint64_t len)
{
    Cursor c(data_.data(), at + len, at);
    while (c.left() >= 12) {
        if (!KeyIs(c.here(), "8BIM")) return kPsdDamaged;
        c.skip(4);
        const uint16_t id = c.u16();
        const uint8_t nameLen = c.u8();
        c.skip(nameLen + ((nameLen + 1) & 1));
        const uint32_t size = c.u32();
        const uint64_t dataAt = c.at();
        c.skip(size + (size & 1 && c.left() > size ? 1 : 0));
        if (!c.ok()) return kPsdDamaged;
        resources_.push_back({id, dataAt, size});
    }
    return kPsdOk;
}

int PsdReader::parseLayers(uint64_t at, uint64_t len)
{
    if (len == 0) return kPsdOk;
    Cursor c(data_.data(), at + len, at);
    const uint32_t infoLen = c.u32();
    if (!c.need(infoLen)) return kPsdDamaged;
    if (infoLen == 0) return kPsdOk;
    const uint64_t infoEnd = c.at() + infoLen;
    Cursor l(data_.data(), infoEnd, c.at());
    const int16_t count = l.i16();
    info_.firstExtraIsTransparency = count < 0;
    const int32_t n = count < 0 ? -int32_t(count) : count;
    try {
        layers_.resize(size_t(n));
        layerOk_.assign(size_t(n), true);
    } catch (const std::bad_alloc&) {
        return kPsdNoMemory;
    }
    for (int32_t i = 0; i < n; ++i) {
        PsdLayerRecord& r = layers_[size_t(i)];
        r.index = i;
        r.top = l.i32();
        r.left = l.i32();
        r.bottom = l.i32();
        r.right = l.i32();
        const int32_t chs = l.u16();
        if (!l.ok() || chs > kPsdMaxChannels) return kPsdDamaged;
        r.channels.resize(size_t(chs));
        for (PsdChannelInfo& ch : r.channels) {
            ch.id = l.i16();
            ch.length = l.u32();
        }
        if (!l.need(12) || !KeyIs(l.here(), "8BIM")) return kPsdDamaged;
        l.skip(4);
        std::memcpy(r.blendKey.data(), l.here(), 4);
        l.skip(4);
        r.opacity = l.u8();
        r.clipping = l.u8() ? 1 : 0;
        r.flags = l.u8();
        l.skip(1);
        const uint32_t extraLen = l.u32();
        if (!l.need(extraLen)) return kPsdDamaged;
        const uint64_t extraEnd = l.at() + extraLen;
        Cursor e(data_.data(), extraEnd, l.at());
        const uint32_t maskLen = e.u32();
        if (maskLen >= 16 && e.need(16)) {
            Cursor m(data_.data(), e.at() + 16, e.at());
            r.maskTop = m.i32();
            r.maskLeft = m.i32();
            r.maskBottom = m.i32();
            r.maskRight = m.i32();
        }
        e.skip(maskLen);
        e.skip(e.u32());  // blending ranges
        const uint8_t nameLen = e.u8();
        if (e.need(nameLen)) r.name = DecodePascalName(e.here(), nameLen);
        // The short name is padded so that its length byte and text fill a multiple of 4.
        e.skip(((nameLen + 4) & ~3u) - 1);
        if (!e.ok()) return kPsdDamaged;
        while (e.left() >= 12) {
            if (!KeyIs(e.here(), "8BIM") && !KeyIs(e.here(), "8B64")) break;
            e.skip(4);
            const uint8_t* key = e.here();
            e.skip(4);
            const uint32_t size = e.u32();
            if (!e.need(size)) return kPsdDamaged;
            Cursor d(data_.data(), e.at() + size, e.at());
            if (KeyIs(key, "luni")) {
                const uint32_t chars = d.u32();
                if (chars <= d.left() / 2) {
                    std::u16string s;
                    for (uint32_t k = 0; k < chars; ++k) s.push_back(char16_t(d.u16()));
                    while (!s.empty() && s.back() == 0) s.pop_back();
                    r.name = s;
                }
            } else if (KeyIs(key, "lsct") || KeyIs(key, "lsdk")) {
                const uint32_t type = d.u32();
                r.setRole = type <= uint32_t(kPsdSetDivider) ? int32_t(type) : kPsdSetNone;
                if (d.left() >= 8 && KeyIs(d.here(), "8BIM")) {
                    d.skip(4);
                    std::memcpy(r.sectionKey.data(), d.here(), 4);
                    r.hasSectionKey = true;
                }
            } else if (KeyIs(key, "lyid")) {
                if (d.left() >= 4) r.id = int32_t(d.u32() & 0x7FFFFFFF);
            }
            e.skip(size);
        }
        l.seek(extraEnd);
        if (!l.ok()) return kPsdDamaged;
    }
    // The channel data follows the records, layer after layer, in record order.
    uint64_t pos = l.at();
    for (int32_t i = 0; i < n; ++i) {
        PsdLayerRecord& r = layers_[size_t(i)];
        for (PsdChannelInfo& ch : r.channels) {
            ch.offset = pos;
            if (ch.length > infoEnd - std::min(pos, infoEnd)) return kPsdDamaged;
            pos += ch.length;
        }
        const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
        const int64_t mw = int64_t(r.maskRight) - r.maskLeft, mh = int64_t(r.maskBottom) - r.maskTop;
        if (w < 0 || h < 0 || w > kPsdMaxEdge || h > kPsdMaxEdge || mw < 0 || mh < 0 || mw > kPsdMaxEdge ||
            mh > kPsdMaxEdge)
            layerOk_[size_t(i)] = false;
    }
    info_.layerCount = n;
    return kPsdOk;
}

int PsdReader::layerRecord(int32_t index, PsdLayerRecord& out) const
{
    if (!valid_ || index < 0 || index >= int32_t(layers_.size())) return kPsdNoSuchItem;
    if (!layerOk_[size_t(index)]) return kPsdDamaged;
    out = layers_[size_t(index)];
    return kPsdOk;
}

int PsdReader::layerChannel(int32_t index, int32_t ch, PsdPlane& out) const
{
    if (!valid_ || index < 0 || index >= int32_t(layers_.size())) return kPsdNoSuchItem;
    if (!layerOk_[size_t(index)]) return kPsdDamaged;
    const PsdLayerRecord& r = layers_[size_t(index)];
    if (ch < 0 || ch >= int32_t(r.channels.size())) return kPsdNoSuchItem;
    const PsdChannelInfo& c = r.channels[size_t(ch)];
    out.id = c.id;
    if (c.id == kPsdChannelUserMask) {
        out.x = r.maskLeft, out.y = r.maskTop;
        out.width = r.maskRight - r.maskLeft, out.height = r.maskBottom - r.maskTop;
    } else {
        out.x = r.left, out.y = r.top;
        out.width = r.width(), out.height = r.height();
    }
    out.rowBytes = info_.colorMode == kPsdModeBitmap ? (out.width + 7) / 8 : out.width;
    if (c.length == 0) {
        out.bytes.clear();
        return out.width == 0 || out.height == 0 ? kPsdOk : kPsdDamaged;
    }
    return DecodeChannel(data_.data(), data_.size(), c.offset, c.length, out.rowBytes, out.height,
                         info_.colorMode != kPsdModeBitmap, out.bytes);
}

namespace {

// Eight 128-byte runs of v one after another, as a long stretch of one value is stored: the
// sixteen stored bytes from p are compared as two words.
inline bool EightLongRuns(const uint8_t* p, uint8_t v)
{
    const uint64_t pair = std::endian::native == std::endian::little ? 0x81u | uint64_t(v) << 8 : 0x8100u | v;
    const uint64_t pattern = pair * 0x0001000100010001ull;
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return a == pattern && b == pattern;
}

// Walks the stored row src[0, n), which makes want bytes, until its output reaches stop:
// literal(at, i, len) for len stored bytes from src + i laid at output byte at, run(at, v, len)
// for len bytes of v (eight 128-byte runs of one value that follow one run of 128 come as one).
// With kChecked the walk stops, false, where a literal or run overruns the data or the row, and
// a row that falls short of want is false too; without it the row is known to be whole.
template <bool kChecked, class Literal, class Run>
bool WalkPackBits(const uint8_t* src, size_t n, size_t want, size_t stop, Literal&& literal, Run&& run)
{
    constexpr size_t kLongRun = 128, kLongStored = 16, kLongOut = 8 * kLongRun;
    size_t i = 0, o = 0;
    while (i < n && o < stop) {
        const int8_t h = int8_t(src[i++]);
        if (h >= 0) {
            const size_t len = size_t(h) + 1;
            if (kChecked && (len > n - i || len > want - o)) return false;
            literal(o, i, len);
            i += len;
            o += len;
        } else if (h != -128) {
            size_t len = size_t(1 - h);
            if (kChecked && (i >= n || len > want - o)) return false;
            const uint8_t v = src[i++];
            if (len == kLongRun)
                while (n - i >= kLongStored && want - o - len >= kLongOut && EightLongRuns(src + i, v)) {
                    i += kLongStored;
                    len += kLongOut;
                }
            run(o, v, len);
            o += len;
        }
    }
    return !kChecked || o == want;
}

// Fills a PsdRunGrid from the runs of the rows as they are checked, rows in order: for each
// block column of the block row being walked, how many of its rows walked so far lay across the
// block in runs of one value, and that value. A row stored as the one before it makes the same
// runs, so it need not be walked, unless it begins a block row. Only block rows from row from on
// are marked: the walk begins there.
class CRunGridMarker {
public:
    CRunGridMarker(PsdRunGrid& g, int32_t from)
        : g_(g), shift_(std::countr_zero(uint32_t(g.unit))), from_(std::max(from, 0)), count_(size_t(g.cols)),
          value_(size_t(g.cols))
    {
    }

    // Whether row y is to be walked; again: it is stored as the row before it.
    bool beginRow(int32_t y, bool again)
    {
        const int64_t d = int64_t(y) - g_.y;
        block_ = d >> shift_;
        r_ = int32_t(d & (g_.unit - 1));
        // A block row whose first row lies above the plane is never one value.
        active_ = d >= 0 && block_ < g_.rows && d - r_ + g_.y >= from_;
        if (active_ && r_ == 0) {
            std::fill(count_.begin(), count_.end(), 0);
            walked_ = 0;
        }
        if (again && !(active_ && r_ == 0)) {
            finish();
            return false;
        }
        spanStart_ = -1;
        return true;
    }
    void literal(size_t at)
    {
        close(int64_t(at));
        spanStart_ = -1;
    }
    void run(size_t at, uint8_t v)
    {
        if (spanStart_ >= 0 && v == spanValue_) return;
        close(int64_t(at));
        spanStart_ = int64_t(at);
        spanValue_ = v;
    }
    void endRow(size_t rowEnd)
    {
        close(int64_t(rowEnd));
        ++walked_;
        finish();
    }

private:
    // The runs of one value laid since spanStart_ end at e: the block columns they span whole.
    void close(int64_t e)
    {
        const int64_t s = spanStart_;
        if (!active_ || s < 0 || e - s < g_.unit) return;
        const int64_t c0 = std::max<int64_t>(0, (s - g_.x + g_.unit - 1) >> shift_);
        const int64_t c1 = std::min<int64_t>(g_.cols, (e - g_.x) >> shift_);
        for (int64_t c = c0; c < c1; ++c)
            if (count_[size_t(c)] == walked_ && (walked_ == 0 || value_[size_t(c)] == spanValue_)) {
                value_[size_t(c)] = spanValue_;
                ++count_[size_t(c)];
            }
    }
    // After the last row of a block row: its cells.
    void finish()
    {
        if (!active_ || r_ != g_.unit - 1) return;
        uint16_t* cells = g_.cells.data() + size_t(block_) * size_t(g_.cols);
        for (size_t c = 0; c < count_.size(); ++c)
            cells[c] = count_[c] == walked_ ? uint16_t(PsdRunGrid::kOneValue | value_[c]) : 0;
    }

    PsdRunGrid& g_;
    int32_t shift_;
    int32_t from_;
    std::vector<int32_t> count_;
    std::vector<uint8_t> value_;
    int64_t block_ = 0;
    int32_t r_ = 0;
    int32_t walked_ = 0;  // rows of the block row walked
    bool active_ = false;
    int64_t spanStart_ = -1;  // the runs of one value laid last: from spanStart_, of spanValue_
    uint8_t spanValue_ = 0;
};

// Whether the n bytes from p are all v.
bool BytesAreAll(const uint8_t* p, size_t n, uint8_t v)
{
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i vv = _mm_set1_epi8(char(v));
    for (; x + 16 <= n; x += 16)
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), vv)) != 0xFFFF)
            return false;
#endif
    for (; x < n; ++x)
        if (p[x] != v) return false;
    return true;
}

// The grid of a channel whose rows lie at hand (row(y) its bytes): the blocks inside the plane
// rows from .. to - 1 whose bytes are one value. Most blocks differ in their first row.
template <class Row>
void MarkOneValueBlocks(PsdRunGrid& g, int32_t width, int32_t from, int32_t to, Row&& row)
{
    for (int32_t b = 0; b < g.rows; ++b) {
        const int64_t y0 = int64_t(g.y) + int64_t(b) * g.unit;
        if (y0 < std::max(from, 0) || y0 + g.unit > to) continue;
        for (int32_t c = 0; c < g.cols; ++c) {
            const int64_t x0 = int64_t(g.x) + int64_t(c) * g.unit;
            if (x0 < 0 || x0 + g.unit > width) continue;
            const uint8_t v = row(int32_t(y0))[x0];
            bool one = true;
            for (int32_t y = int32_t(y0); y < y0 + g.unit && one; ++y) one = BytesAreAll(row(y) + x0, size_t(g.unit), v);
            if (one) g.cells[size_t(b) * size_t(g.cols) + size_t(c)] = uint16_t(PsdRunGrid::kOneValue | v);
        }
    }
}

// run bytes of v at dst, sixteen at a time (up to 15 more may be written): the value goes from a
// register to every store, without a copy in memory to read back.
inline void FillRun(uint8_t* dst, uint8_t v, size_t run)
{
#if defined(__SSE2__)
    const __m128i chunk = _mm_set1_epi8(char(v));
    for (size_t k = 0; k < run; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), chunk);
#else
    uint8_t chunk[16];
    std::memset(chunk, v, 16);
    for (size_t k = 0; k < run; k += 16) std::memcpy(dst + k, chunk, 16);
#endif
}

}  // namespace

void PsdChannelRows::row(int32_t y, uint8_t* dst, int32_t from, int32_t to) const
{
    if (from >= to) return;
    const size_t n = size_t(rowBytes), a = size_t(from), b = size_t(to);
    if (compression_ == kCompressionRaw) {
        std::memcpy(dst + a, rows_ + uint64_t(y) * n + a, b - a);
        return;
    }
    if (compression_ != kCompressionPackBits) {
        std::memcpy(dst + a, plane_.data() + uint64_t(y) * n + a, b - a);
        return;
    }
    // The rows were checked whole when these were made. What lies before from is walked over
    // unwritten; short literals are moved sixteen bytes at a time where the data allows reading
    // on, into the slack.
    const uint8_t* src = rows_ + offsets_[size_t(y)];
    WalkPackBits<false>(
        src, size_t(offsets_[size_t(y) + 1] - offsets_[size_t(y)]), n, b,
        [&](size_t at, size_t i, size_t len) {
            if (at + len <= a) return;
            if (len <= 16 && src + i + 16 <= end_) {
                uint8_t chunk[16];
                std::memcpy(chunk, src + i, 16);
                std::memcpy(dst + at, chunk, 16);
            } else {
                std::memcpy(dst + at, src + i, len);
            }
        },
        [&](size_t at, uint8_t v, size_t len) {
            const size_t s = std::max(at, a), e = std::min(at + len, b);
            if (s < e) FillRun(dst + s, v, e - s);
        });
}

int PsdReader::layerChannelRows(int32_t index, int32_t ch, PsdChannelRows& out, PsdRunGrid* grid) const
{
    if (grid) {
        try {
            grid->cells.assign(size_t(std::max(grid->cols, 0)) * size_t(std::max(grid->rows, 0)), 0);
        } catch (const std::bad_alloc&) {
            out = PsdChannelRows{};
            return kPsdNoMemory;
        }
    }
    const int rc = openChannelRows(index, ch, out);
    if (rc != kPsdOk) return rc;
    return out.checkRows(0, out.height, grid) ? kPsdOk : kPsdDamaged;
}

int PsdReader::openChannelRows(int32_t index, int32_t ch, PsdChannelRows& out) const
{
    out = PsdChannelRows{};
    if (!valid_ || index < 0 || index >= int32_t(layers_.size())) return kPsdNoSuchItem;
    if (!layerOk_[size_t(index)]) return kPsdDamaged;
    const PsdLayerRecord& r = layers_[size_t(index)];
    if (ch < 0 || ch >= int32_t(r.channels.size())) return kPsdNoSuchItem;
    const PsdChannelInfo& c = r.channels[size_t(ch)];
    out.id = c.id;
    const bool mask = c.id == kPsdChannelUserMask;
    out.width = mask ? r.maskRight - r.maskLeft : r.width();
    out.height = mask ? r.maskBottom - r.maskTop : r.height();
    out.rowBytes = info_.colorMode == kPsdModeBitmap ? (out.width + 7) / 8 : out.width;
    const uint64_t plane = uint64_t(out.rowBytes) * uint64_t(out.height);
    if (c.length == 0) return out.width == 0 || out.height == 0 ? kPsdOk : kPsdDamaged;
    // What DecodeChannel checks, in its order.
    if (c.offset > data_.size() || c.length > data_.size() - c.offset || c.length < 2) return kPsdDamaged;
    Cursor cur(data_.data(), c.offset + c.length, c.offset);
    const uint16_t compression = cur.u16();
    const bool predictable = info_.colorMode != kPsdModeBitmap;
    if (compression > kCompressionZipPredicted || (compression == kCompressionZipPredicted && !predictable))
        return kPsdUnsupported;
    if (!PlaneFits(compression, plane, c.length - 2)) return kPsdDamaged;
    out.compression_ = compression;
    if (plane == 0) {
        out.compression_ = kCompressionRaw;
        return kPsdOk;
    }
    if (compression == kCompressionRaw) {
        out.rows_ = cur.here();
        return kPsdOk;
    }
    if (compression != kCompressionPackBits) {
        // A deflated channel is one stream: it is inflated whole.
        const int rc = DecodeChannel(data_.data(), data_.size(), c.offset, c.length, out.rowBytes, out.height, predictable,
                                     out.plane_);
        if (rc != kPsdOk) out.plane_.clear();
        return rc;
    }
    try {
        out.offsets_.resize(size_t(out.height) + 1);
        out.repeats_.resize(size_t(out.height));
    } catch (const std::bad_alloc&) {
        return kPsdNoMemory;
    }
    // The rows' stored lengths, then the rows one after another, all within the channel.
    uint64_t o = 0;
    for (int32_t y = 0; y < out.height; ++y) {
        out.offsets_[size_t(y)] = o;
        o += cur.u16();
    }
    out.offsets_[size_t(out.height)] = o;
    if (!cur.ok() || !cur.need(o)) return kPsdDamaged;
    out.rows_ = cur.here();
    out.end_ = data_.data() + data_.size();
    return kPsdOk;
}

bool PsdChannelRows::checkRows(int32_t y0, int32_t y1, PsdRunGrid* grid)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height);
    if (y0 >= y1) return true;
    // Raw and deflated rows have no runs to tell one value by: their bytes do.
    const bool marks = grid && grid->cols > 0 && grid->rows > 0;
    const size_t want = size_t(rowBytes);
    if (compression_ != kCompressionPackBits) {
        const uint8_t* bytes = compression_ == kCompressionRaw ? rows_ : plane_.data();
        if (marks && bytes) MarkOneValueBlocks(*grid, rowBytes, y0, y1, [&](int32_t y) { return bytes + uint64_t(y) * want; });
        return true;
    }
    // The grid's runs are noted in the same walk that checks the rows. A row stored as the one
    // before it is whole as that one is (transparent and flat stretches repeat so), the first
    // row of the range excepted: the row before it is another walk's.
    auto check = [&](auto&& walkRow) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = rows_ + offsets_[size_t(y)];
            const size_t n = size_t(offsets_[size_t(y) + 1] - offsets_[size_t(y)]);
            const bool same = y > 0 && n == size_t(offsets_[size_t(y)] - offsets_[size_t(y) - 1]) &&
                              std::memcmp(p, rows_ + offsets_[size_t(y) - 1], n) == 0;
            if (!walkRow(y, p, n, same && y > y0)) return false;
            repeats_[size_t(y)] = same;
        }
        return true;
    };
    if (marks) {
        CRunGridMarker marker(*grid, y0);
        return check([&](int32_t y, const uint8_t* p, size_t n, bool again) {
            if (!marker.beginRow(y, again)) return true;
            if (!WalkPackBits<true>(
                    p, n, want, want, [&](size_t at, size_t, size_t) { marker.literal(at); },
                    [&](size_t at, uint8_t v, size_t) { marker.run(at, v); }))
                return false;
            marker.endRow(want);
            return true;
        });
    }
    return check([&](int32_t, const uint8_t* p, size_t n, bool again) {
        return again || WalkPackBits<true>(p, n, want, want, [](size_t, size_t, size_t) {}, [](size_t, uint8_t, size_t) {});
    });
}

int PsdReader::documentChannel(int32_t ch, PsdPlane& out) const
{
    if (!valid_ || ch < 0 || ch >= info_.channelsAll) return kPsdNoSuchItem;
    const int32_t rowBytes = info_.colorMode == kPsdModeBitmap ? (info_.width + 7) / 8 : info_.width;
    const int32_t rows = info_.height;
    Cursor c(data_.data(), data_.size(), imageAt_);
    const uint16_t compression = c.u16();
    uint64_t at = 0;
    if (compression == kCompressionRaw) {
        const uint64_t plane = uint64_t(rowBytes) * uint64_t(rows);
        at = imageAt_ + 2 + plane * uint64_t(ch);
        if (at > data_.size() || plane > data_.size() - at) return kPsdDamaged;
        out.bytes.assign(data_.data() + at, data_.data() + at + plane);
    } else if (compression == kCompressionPackBits) {
        // All channels' row counts come first, then the rows of each channel in turn.
        const uint64_t table = uint64_t(info_.channelsAll) * uint64_t(rows) * 2;
        if (!c.need(table)) return kPsdDamaged;
        uint64_t skip = 0, mine = 0;
        const uint8_t* counts = c.here();
        for (uint64_t k = 0; k < uint64_t(ch + 1) * uint64_t(rows); ++k) {
            const uint64_t n = uint64_t(counts[2 * k] << 8 | counts[2 * k + 1]);
            if (k < uint64_t(ch) * uint64_t(rows)) skip += n;
            else mine += n;
        }
        at = imageAt_ + 2 + table + skip;
        if (at > data_.size() || mine > data_.size() - at) return kPsdDamaged;
        if (!PlaneFits(compression, uint64_t(rowBytes) * uint64_t(rows), mine)) return kPsdDamaged;
        try {
            out.bytes.assign(uint64_t(rowBytes) * uint64_t(rows), 0);
        } catch (const std::bad_alloc&) {
            return kPsdNoMemory;
        }
        const uint8_t* src = data_.data() + at;
        for (int32_t y = 0; y < rows; ++y) {
            const uint64_t k = uint64_t(ch) * uint64_t(rows) + uint64_t(y);
            const uint16_t n = uint16_t(counts[2 * k] << 8 | counts[2 * k + 1]);
            if (!PackBitsDecode(src, n, out.bytes.data() + uint64_t(y) * uint64_t(rowBytes), size_t(rowBytes)))
                return kPsdDamaged;
            src += n;
        }
    } else if (compression == kCompressionZip || compression == kCompressionZipPredicted) {
        // One stream holds every channel, one after the other, each predicted row by row.
        if (!c.ok()) return kPsdDamaged;
        if (compression == kCompressionZipPredicted && info_.colorMode == kPsdModeBitmap) return kPsdUnsupported;
        const uint64_t plane = uint64_t(rowBytes) * uint64_t(rows);
        const uint64_t data = data_.size() - c.at();
        if (!PlaneFits(compression, plane * uint64_t(info_.channelsAll), data)) return kPsdDamaged;
        try {
            out.bytes.assign(plane, 0);
        } catch (const std::bad_alloc&) {
            return kPsdNoMemory;
        }
        const int rc = InflateExactly(c.here(), data, plane * uint64_t(info_.channelsAll), plane * uint64_t(ch),
                                      out.bytes.data(), plane);
        if (rc != kPsdOk) return rc;
        if (compression == kCompressionZipPredicted) UndoPrediction(out.bytes.data(), rowBytes, rows);
    } else {
        return c.ok() ? kPsdUnsupported : kPsdDamaged;
    }
    out.id = int16_t(ch);
    out.x = 0, out.y = 0;
    out.width = info_.width, out.height = info_.height;
    out.rowBytes = rowBytes;
    return kPsdOk;
}

int PsdReader::resource(uint16_t id, std::vector<uint8_t>& out) const
{
    for (const SResource& r : resources_)
        if (r.id == id) {
            // Bounded by parseResources: the data lies inside the resource section.
            out.assign(data_.data() + r.at, data_.data() + r.at + r.len);
            return kPsdOk;
        }
    return kPsdNoSuchItem;
}

std::vector<std::u16string> ParsePsdChannelNames(const std::vector<uint8_t>& resource)
{
    std::vector<std::u16string> names;
    size_t i = 0;
    while (i < resource.size()) {
        const size_t n = resource[i++];
        if (n > resource.size() - i) break;
        names.push_back(DecodePascalName(resource.data() + i, n));
        i += n;
    }
    return names;
}

std::vector<std::u16string> ParsePsdUnicodeChannelNames(const std::vector<uint8_t>& resource)
{
    std::vector<std::u16string> names;
    Cursor c(resource.data(), resource.size());
    while (c.left() >= 4) {
        const uint32_t units = c.u32();
        if (units > c.left() / 2) break;
        std::u16string s;
        for (uint32_t k = 0; k < units; ++k) s.push_back(char16_t(c.u16()));
        while (!s.empty() && s.back() == 0) s.pop_back();
        names.push_back(std::move(s));
    }
    return names;
}

std::string PsdPascalName(const std::u16string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t cp = name[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // half of a pair
        }
        char b[4];
        size_t n;
        if (cp < 0x80) {
            b[0] = char(cp), n = 1;
        } else if (cp < 0x800) {
            b[0] = char(0xC0 | cp >> 6), b[1] = char(0x80 | (cp & 0x3F)), n = 2;
        } else if (cp < 0x10000) {
            b[0] = char(0xE0 | cp >> 12), b[1] = char(0x80 | (cp >> 6 & 0x3F)), b[2] = char(0x80 | (cp & 0x3F)), n = 3;
        } else {
            b[0] = char(0xF0 | cp >> 18), b[1] = char(0x80 | (cp >> 12 & 0x3F)), b[2] = char(0x80 | (cp >> 6 & 0x3F));
            b[3] = char(0x80 | (cp & 0x3F)), n = 4;
        }
        // A character that does not fit whole ends the name.
        if (out.size() + n > kMaxPascalBytes) break;
        out.append(b, n);
    }
    return out;
}

// ---------------------------------------------------------------- writer

namespace {

class Out {
public:
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v >> 8)), u8(uint8_t(v)); }
    void u32(uint32_t v) { u16(uint16_t(v >> 16)), u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void key(const char* k) { b.insert(b.end(), k, k + 4); }
    void bytes(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    size_t mark()
    {
        u32(0);
        return b.size();
    }
    // Fills the length word at mark - 4 with the bytes written since.
    void fill(size_t mark)
    {
        const uint32_t n = uint32_t(b.size() - mark);
        b[mark - 4] = uint8_t(n >> 24), b[mark - 3] = uint8_t(n >> 16), b[mark - 2] = uint8_t(n >> 8), b[mark - 1] = uint8_t(n);
    }
};

// Compression word, row counts and rows of one plane.
void PackPlane(const std::vector<uint8_t>& plane, int32_t w, int32_t h, std::vector<uint8_t>& counts,
               std::vector<uint8_t>& rows)
{
    for (int32_t y = 0; y < h; ++y) {
        const size_t before = rows.size();
        PackBitsEncode(plane.data() + size_t(y) * size_t(w), size_t(w), rows);
        const size_t n = rows.size() - before;
        counts.push_back(uint8_t(n >> 8)), counts.push_back(uint8_t(n));
    }
}

void Resource(Out& o, uint16_t id, const std::vector<uint8_t>& data)
{
    o.key("8BIM");
    o.u16(id);
    o.u16(0);  // empty name, padded
    o.u32(uint32_t(data.size()));
    o.bytes(data.data(), data.size());
    if (data.size() & 1) o.u8(0);
}

// The thumbnail resource: its format, size, row length and byte count as 24-bit rows, the
// JPEG's length, depth and planes, then the JPEG. False for a thumbnail without pixels.
bool ThumbnailResource(const PsdThumbnail& t, std::vector<uint8_t>& out)
{
    if (t.width < 1 || t.height < 1 || t.pixels.size() != size_t(t.width) * size_t(t.height)) return false;
    std::vector<uint8_t> jpeg;
    JpegOptions options;
    options.quality = kThumbnailQuality;
    // Rows are stored bottom-up: the picture's top row is the last.
    const uint32_t* top = t.pixels.data() + size_t(t.height - 1) * size_t(t.width);
    if (EncodeJPEGMemory(jpeg, top, t.width, t.height, -t.width, options) != kImageOk) return false;
    const uint32_t rowBytes = (uint32_t(t.width) * kThumbnailBits + 31) / 32 * 4;
    Out o;
    o.u32(kThumbnailJpeg);
    o.u32(uint32_t(t.width));
    o.u32(uint32_t(t.height));
    o.u32(rowBytes);
    o.u32(rowBytes * uint32_t(t.height));
    o.u32(uint32_t(jpeg.size()));
    o.u16(kThumbnailBits);
    o.u16(1);
    o.bytes(jpeg.data(), jpeg.size());
    out = std::move(o.b);
    return true;
}

void Put(std::ostream& f, const std::vector<uint8_t>& b) { f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size())); }

// Writes the file to f as it goes: only the compressed channels of the layers are held until
// their records, whose lengths they give, are written.
int BuildPsd(const PsdDocInfo& info, const PsdWriteCallbacks& cb, std::ostream& f)
{
    Out o;
    const int32_t extra = info.channelsAll - 3;
    if (info.width < 1 || info.height < 1 || info.width > kPsdMaxEdge || info.height > kPsdMaxEdge || extra < 0 ||
        info.channelsAll > kPsdMaxWriteChannels || info.layerCount < 0 || info.layerCount > 0x7FFF)
        return kPsdBadArgument;
    o.key("8BPS");
    o.u16(1);
    o.zeros(6);
    o.u16(uint16_t(info.channelsAll));
    o.u32(uint32_t(info.height));
    o.u32(uint32_t(info.width));
    o.u16(8);
    o.u16(uint16_t(kFileModeRGB));
    o.u32(0);  // colour mode data

    // Image resources: resolution, extra channel names (short and in full), the active layer,
    // the thumbnail.
    std::vector<std::u16string> names;
    for (int32_t ch = 3; ch < info.channelsAll; ++ch) {
        std::u16string name;
        if (!cb.extraChannel || !cb.extraChannel(ch, name)) return kPsdCallbackRefused;
        names.push_back(std::move(name));
    }
    std::vector<uint8_t> thumbnail;
    if (cb.thumbnail) {
        PsdThumbnail t;
        if (!cb.thumbnail(t) || !ThumbnailResource(t, thumbnail)) return kPsdCallbackRefused;
    }
    {
        const size_t res = o.mark();
        Out r;
        for (int32_t d : {info.dpiX, info.dpiY}) {
            r.u32(uint32_t(std::clamp(d, 1, 0x7FFF)) << 16);
            r.u16(1);  // pixels per inch
            r.u16(1);  // shown in inches
        }
        Resource(o, kResourceResolution, r.b);
        if (!names.empty()) {
            Out pascal, unicode;
            for (const std::u16string& name : names) {
                const std::string s = PsdPascalName(name);
                pascal.u8(uint8_t(s.size()));
                pascal.bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
                unicode.u32(uint32_t(name.size()));
                for (char16_t u : name) unicode.u16(uint16_t(u));
            }
            Resource(o, kResourceChannelNames, pascal.b);
            Resource(o, kResourceUnicodeChannelNames, unicode.b);
        }
        if (info.layerCount > 0) {
            Out a;
            a.u16(uint16_t(std::clamp(info.activeLayer, 0, info.layerCount - 1)));
            Resource(o, kResourceLayerState, a.b);
        }
        if (!thumbnail.empty()) Resource(o, kResourceThumbnail, thumbnail);
        o.fill(res);
    }

    Put(f, o.b);
    // Layers: every record, then every layer's channels.
    if (info.layerCount == 0) {
        Out none;
        none.u32(0);
        Put(f, none.b);
    } else {
        o.b.clear();
        o.u16(uint16_t(info.layerCount));
        std::vector<std::vector<uint8_t>> channelData;
        std::vector<uint8_t> plane;
        for (int32_t i = 0; i < info.layerCount; ++i) {
            PsdLayerRecord r;
            r.index = i;
            if (!cb.layerRecord || !cb.layerRecord(i, r)) return kPsdCallbackRefused;
            const int32_t w = r.width(), h = r.height();
            if (w < 0 || h < 0 || w > kPsdMaxEdge || h > kPsdMaxEdge) return kPsdBadArgument;
            o.i32(r.top), o.i32(r.left), o.i32(r.bottom), o.i32(r.right);
            o.u16(4);
            for (int32_t ch = 0; ch < 4; ++ch) {
                int16_t id = 0;
                if (!cb.layerChannelId || !cb.layerChannelId(i, ch, id)) return kPsdCallbackRefused;
                std::vector<uint8_t> data;
                if (w > 0 && h > 0) {
                    plane.clear();
                    if (!cb.layerChannelData || !cb.layerChannelData(i, ch, id, w, h, plane) ||
                        plane.size() != size_t(w) * size_t(h))
                        return kPsdCallbackRefused;
                    std::vector<uint8_t> counts, rows;
                    PackPlane(plane, w, h, counts, rows);
                    data.reserve(2 + counts.size() + rows.size());
                    data.push_back(0), data.push_back(1);
                    data.insert(data.end(), counts.begin(), counts.end());
                    data.insert(data.end(), rows.begin(), rows.end());
                } else {
                    data = {0, 0};
                }
                o.u16(uint16_t(id));
                o.u32(uint32_t(data.size()));
                channelData.push_back(std::move(data));
            }
            o.key("8BIM");
            o.bytes(reinterpret_cast<const uint8_t*>(r.blendKey.data()), 4);
            o.u8(r.opacity);
            o.u8(r.clipping ? 1 : 0);
            o.u8(r.flags);
            o.u8(0);
            const size_t extraMark = o.mark();
            o.u32(0);  // no user mask
            o.u32(0);  // no blending ranges
            // The Pascal name, for readers that do not know the Unicode one.
            const std::string shortName = PsdPascalName(r.name);
            o.u8(uint8_t(shortName.size()));
            o.bytes(reinterpret_cast<const uint8_t*>(shortName.data()), shortName.size());
            o.zeros(((shortName.size() + 4) & ~size_t(3)) - 1 - shortName.size());
            {
                o.key("8BIM");
                o.key("luni");
                const size_t m = o.mark();
                const size_t chars = std::min(r.name.size(), size_t(kMaxNameChars));
                o.u32(uint32_t(chars));
                for (size_t k = 0; k < chars; ++k) o.u16(uint16_t(r.name[k]));
                if ((o.b.size() - m) & 3) o.zeros(4 - ((o.b.size() - m) & 3));
                o.fill(m);
            }
            if (r.id >= 0) {
                o.key("8BIM");
                o.key("lyid");
                o.u32(4);
                o.u32(uint32_t(r.id));
            }
            if (r.setRole != kPsdSetNone) {
                o.key("8BIM");
                o.key("lsct");
                o.u32(12);
                o.u32(uint32_t(r.setRole));
                o.key("8BIM");
                o.bytes(reinterpret_cast<const uint8_t*>(r.sectionKey.data()), 4);
            }
            o.fill(extraMark);
        }
        uint64_t infoLen = o.b.size();
        for (const auto& d : channelData) infoLen += d.size();
        const uint64_t pad = infoLen & 1;
        // Version 1 counts the section in 32 bits.
        if (infoLen + pad + 8 > 0xFFFFFFFFu) return kPsdBadArgument;
        Out lengths;
        lengths.u32(uint32_t(infoLen + pad + 8));
        lengths.u32(uint32_t(infoLen + pad));
        Put(f, lengths.b);
        Put(f, o.b);
        for (auto& d : channelData) {
            Put(f, d);
            std::vector<uint8_t>().swap(d);
        }
        Out tail;
        if (pad) tail.u8(0);
        tail.u32(0);  // global layer mask
        Put(f, tail.b);
    }

    // The composite: every channel's row counts, then the rows.
    std::vector<uint8_t> counts, rows, plane;
    for (int32_t ch = 0; ch < info.channelsAll; ++ch) {
        plane.clear();
        if (!cb.documentChannelData || !cb.documentChannelData(ch, plane) ||
            plane.size() != size_t(info.width) * size_t(info.height))
            return kPsdCallbackRefused;
        PackPlane(plane, info.width, info.height, counts, rows);
    }
    Out word;
    word.u16(1);
    Put(f, word.b);
    Put(f, counts);
    Put(f, rows);
    return kPsdOk;
}

}  // namespace

int WritePsd(const std::string& path, const PsdDocInfo& info, const PsdWriteCallbacks& cb)
{
    int rc = kPsdCannotCreate;
    const bool placed = platform::WriteAtomically(path, [&](const std::string& fresh) {
        std::ofstream f(fresh, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        try {
            rc = BuildPsd(info, cb, f);
        } catch (const std::bad_alloc&) {
            rc = kPsdNoMemory;
        }
        f.close();
        if (rc == kPsdOk && !f) rc = kPsdWriteFailed;
        return rc == kPsdOk;
    });
    return placed || rc != kPsdOk ? rc : kPsdWriteFailed;
}

}  // namespace sablewick
