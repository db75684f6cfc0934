/*
 * Turns an image's raw bytes into a KTNL chunk and back. Writing compresses the pixels, optionally
 * scrambles the compressed bytes and appends a tail, then emits header, descriptor, data and
 * padding in one write. Reading checks the descriptor before allocating, then undoes those steps
 * in reverse order. The descriptor travels with the data and carries the scrambling parameters, so
 * both directions run the same segment routine with opposite step order. Two thin readers build on
 * the general one and accept only their own pixel format.
 */
#include "image/image_chunk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_fields.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "platform/sablewick_compress.h"

void EncodeImageDescriptor(const SImageDescriptor& d, uint8_t out[40])
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u8(d.kind);
    w.u8(0);
    w.u16(d.format);
    w.u8(d.groupLen);
    w.u8(d.key);
    w.u8(d.step);
    w.u8(d.tail);
    w.i32(d.refSize.x);
    w.i32(d.refSize.y);
    w.i32(d.imgSize.x);
    w.i32(d.imgSize.y);
    w.u32(d.storedLen);
    w.u32(d.rawLen);
    // The fields above take 32 bytes; these zeros fill the descriptor up to its fixed 40.
    w.zeros(8);
    std::copy(b.begin(), b.end(), out);
}

SImageDescriptor DecodeImageDescriptor(const uint8_t in[40])
{
    EvReader r(in, 40);
    SImageDescriptor d;
    d.kind = r.u8();
    r.u8();
    d.format = r.u16();
    d.groupLen = r.u8();
    d.key = r.u8();
    d.step = r.u8();
    d.tail = r.u8();
    d.refSize.x = r.i32();
    d.refSize.y = r.i32();
    d.imgSize.x = r.i32();
    d.imgSize.y = r.i32();
    d.storedLen = r.u32();
    d.rawLen = r.u32();
    return d;
}

namespace {

// Its own inverse. An incomplete last group stays untouched: with n = 10 and g = 4, bytes 0-3 and
// 4-7 are reversed while 8 and 9 stay.
void ReverseGroups(uint8_t* p, size_t n, size_t g)
{
    if (g <= 1) return;
    for (size_t i = 0; i + g <= n; i += g) std::reverse(p + i, p + i + g);
}

// Also its own inverse. Key 0 means no change and must return early, because its complement 0xFF
// would flip every visited byte. Step 2 visits offsets 0, 3, 6 and so on.
void XorEvery(uint8_t* p, size_t n, uint8_t key, size_t step)
{
    if (key == 0) return;
    const uint8_t k = uint8_t(~key);
    for (size_t i = 0; i < n; i += step + 1) p[i] ^= k;
}

}  // namespace

void ScrambleImageData(uint8_t* data, size_t n, const SImageDescriptor& d, bool encode)
{
    // Groups and key steps restart at each segment, so decoding must begin at the same offset and
    // cover the same length as encoding did.
    for (size_t at = 0; at < n; at += kScrambleSegment) {
        const size_t len = std::min(kScrambleSegment, n - at);
        if (encode) {
            ReverseGroups(data + at, len, d.groupLen);
            XorEvery(data + at, len, d.key, d.step);
        } else {
            XorEvery(data + at, len, d.key, d.step);
            ReverseGroups(data + at, len, d.groupLen);
        }
    }
}

// The caller sets rawLen, and pixels must hold at least that many bytes. The incoming storedLen is
// ignored and computed here.
int WriteImageChunk(TStream& s, const SImageDescriptor& desc, const void* pixels)
{
    if (desc.kind != kImagePlain && desc.kind != kImageScrambled) return kKviWrongKind;
    std::vector<uint8_t> packed(sablewick::CompressBound(desc.rawLen));
    size_t packedLen = 0;
    const auto cr = sablewick::Compress(pixels, desc.rawLen, packed.data(), packed.size(), &packedLen,
                                          KviCompressLevel());
    if (cr == sablewick::CompressResult::OutOfMemory) return kKviNoMemory;
    if (cr != sablewick::CompressResult::Ok) return kKviException;
    packed.resize(packedLen);
    SImageDescriptor d = desc;
    if (d.kind == kImageScrambled) {
        ScrambleImageData(packed.data(), packedLen, d, true);
        // The tail repeats the start of the last segment as transformed; readers ignore it.
        const size_t lastSeg = packedLen == 0 ? 0 : ((packedLen - 1) / kScrambleSegment) * kScrambleSegment;
        for (size_t i = 0; i < d.tail; ++i)
            packed.push_back(lastSeg + i < packedLen ? packed[lastSeg + i] : 0);
    } else {
        d.groupLen = d.key = d.step = d.tail = 0;
    }
    // Counts the tail but not the padding; the reader subtracts the tail again to find the
    // compressed length.
    d.storedLen = uint32_t(packed.size());
    // Rounds the data up to a multiple of 4: a storedLen of 5 gives 3, and 8 gives 0.
    const uint32_t pad = (4 - (d.storedLen & 3)) & 3;
    std::vector<uint8_t> b(static_cast<size_t>(kImageChunkHeadBytes), 0);
    {
        std::vector<uint8_t> h;
        EvWriter w(h);
        w.u32(kTagKTNL);
        w.u32(40 + d.storedLen + pad);
        std::copy(h.begin(), h.end(), b.begin());
    }
    EncodeImageDescriptor(d, b.data() + 8);
    b.insert(b.end(), packed.begin(), packed.end());
    b.insert(b.end(), pad, 0);
    return s.WriteBuffer(b.data(), int64_t(b.size())) ? kKviOk : kKviShortWrite;
}

int SafeWriteImageChunk(TStream& s, const SImageDescriptor& d, const void* pixels)
{
    return WriteCutBack(s, [&] { return WriteImageChunk(s, d, pixels); });
}

int ReadImageChunk(TStream& s, SImageDescriptor& d, std::vector<uint8_t>& raw, int64_t& chunkLen)
{
    const int64_t start = s.Position();
    uint8_t hb[kImageChunkHeadBytes];
    if (!s.ReadBuffer(hb, kImageChunkHeadBytes)) return kKviShortRead;
    EvReader r(hb, 8);
    const uint32_t tag = r.u32();
    const uint32_t size = r.u32();
    if (tag != kTagKTNL) return kKviWrongTag;
    d = DecodeImageDescriptor(hb + 8);
    if (d.kind != kImagePlain && d.kind != kImageScrambled) return kKviWrongKind;
    // Testing size < 40 first keeps the unsigned subtraction from wrapping to a huge limit.
    if (size < 40 || d.storedLen > size - 40) return kKviWrongSize;
    if (d.imgSize.x < 1 || d.imgSize.y < 1) return kKviBadContent;
    if (d.imgSize.x > kMaxImageChunkEdge || d.imgSize.y > kMaxImageChunkEdge) return kKviTooLarge;
    const uint64_t pixels = uint64_t(d.imgSize.x) * uint64_t(d.imgSize.y);
    const uint64_t expect = IsImageFormatBGRA(d.format) ? pixels * 4 : pixels;
    // Together with the edge limit this caps the raw buffer at 400,000,000 bytes before it is
    // allocated.
    if (uint64_t(d.rawLen) != expect) return kKviBadContent;
    const uint32_t tail = d.kind == kImageScrambled ? d.tail : 0;
    // At least one compressed byte must remain in front of the tail.
    if (tail >= d.storedLen) return kKviBadContent;
    if (int64_t(d.storedLen) > s.BytesLeft()) return kKviShortRead;
    std::vector<uint8_t> stored;
    try {
        stored.resize(d.storedLen);
        raw.assign(d.rawLen, 0);
    } catch (const std::bad_alloc&) {
        return kKviNoMemory;
    }
    if (!s.ReadBuffer(stored.data(), d.storedLen)) return kKviShortRead;
    chunkLen = int64_t(size) + 8;
    // Moves past the padding before unpacking, so content that fails to decompress still leaves
    // the stream at the chunk end.
    const int rc = SkipTo(s, start + chunkLen);
    if (rc != kKviOk) return rc;
    const size_t packedLen = d.storedLen - tail;
    if (d.kind == kImageScrambled) ScrambleImageData(stored.data(), packedLen, d, false);
    size_t outLen = 0;
    const auto dr = sablewick::Decompress(stored.data(), packedLen, raw.data(), raw.size(), &outLen);
    if (dr == sablewick::CompressResult::OutOfMemory) return kKviNoMemory;
    if (dr != sablewick::CompressResult::Ok || outLen != d.rawLen) return kKviBadContent;
    return kKviOk;
}

// The result is cleared first, so it stays null on any failure. A format mismatch is found only
// after the whole chunk has been consumed.
int ReadImageChunkAsMTC(TStream& s, std::unique_ptr<TMTC>& out)
{
    out.reset();
    SImageDescriptor d;
    std::vector<uint8_t> raw;
    int64_t len = 0;
    const int rc = ReadImageChunk(s, d, raw, len);
    if (rc != kKviOk) return rc;
    if (!IsImageFormatBGRA(d.format)) return kKviWrongFormat;
    auto img = std::make_unique<TMTC>(d.imgSize.x, d.imgSize.y);
    if (!img->isEnable()) return kKviNoMemory;
    std::memcpy(img->Buffer(), raw.data(), std::min<size_t>(raw.size(), img->getImageDataBytes()));
    out = std::move(img);
    return kKviOk;
}

int ReadImageChunkAsChannel(TStream& s, SImageDescriptor& d, std::unique_ptr<TChannel>& out, int64_t& chunkLen)
{
    out.reset();
    std::vector<uint8_t> raw;
    const int rc = ReadImageChunk(s, d, raw, chunkLen);
    if (rc != kKviOk) return rc;
    // The general reader takes unknown formats as one byte per pixel; this narrows them to the two
    // channel formats.
    if (d.format != kImageFormatChannel && d.format != kImageFormatChannel2) return kKviWrongFormat;
    auto ch = std::make_unique<TChannel>(d.imgSize.x, d.imgSize.y);
    if (!ch->isEnable()) return kKviNoMemory;
    std::memcpy(ch->Buffer(), raw.data(), std::min<size_t>(raw.size(), ch->getImageDataBytes()));
    out = std::move(ch);
    return kKviOk;
}
