#include "platform/sablewick_compress.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>
#include <new>

namespace sablewick {

namespace {

// zlib counts in uInt; every length we hand it must fit.
constexpr size_t kMaxLen = std::numeric_limits<uInt>::max();

constexpr uint32_t kAdlerBase = 65521;
// The longest stretch whose sums cannot pass 32 bits before they are reduced.
constexpr size_t kAdlerNMax = 5552;

uint32_t AdlerScalar(uint32_t a, uint32_t& b, const uint8_t* p, size_t n) {
  while (n > 0) {
    const size_t k = n < kAdlerNMax ? n : kAdlerNMax;
    for (size_t i = 0; i < k; ++i) {
      a += p[i];
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
    p += k;
    n -= k;
  }
  return a;
}

#if defined(__SSE2__)
uint32_t HorizontalSum(__m128i v) {
  alignas(16) uint32_t l[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
  return l[0] + l[1] + l[2] + l[3];
}
#endif

}  // namespace

// zlib's own sum goes a byte at a time; this takes 32 bytes a step: over a stretch, the second
// sum gains 32 times the first sum before each step plus the step's bytes weighted 32 down to 1.
uint32_t Adler32(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t a = 1, b = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
  const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 32) {
    const size_t steps = (n < kAdlerNMax ? n : kAdlerNMax) / 32;
    __m128i s1 = zero, s2 = zero, before = zero;
    for (size_t k = 0; k < steps; ++k, p += 32) {
      const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      before = _mm_add_epi32(before, s1);
      s1 = _mm_add_epi32(s1, _mm_add_epi32(_mm_sad_epu8(x0, zero), _mm_sad_epu8(x1, zero)));
      const __m128i m0 = _mm_madd_epi16(_mm_unpacklo_epi8(x0, zero), w0);
      const __m128i m1 = _mm_madd_epi16(_mm_unpackhi_epi8(x0, zero), w1);
      const __m128i m2 = _mm_madd_epi16(_mm_unpacklo_epi8(x1, zero), w2);
      const __m128i m3 = _mm_madd_epi16(_mm_unpackhi_epi8(x1, zero), w3);
      s2 = _mm_add_epi32(s2, _mm_add_epi32(_mm_add_epi32(m0, m1), _mm_add_epi32(m2, m3)));
    }
    n -= steps * 32;
    const uint64_t b64 = uint64_t(b) + uint64_t(a) * 32 * steps + 32 * uint64_t(HorizontalSum(before)) +
                         uint64_t(HorizontalSum(s2));
    b = uint32_t(b64 % kAdlerBase);
    a = uint32_t((uint64_t(a) + HorizontalSum(s1)) % kAdlerBase);
  }
#endif
  a = AdlerScalar(a, b, p, n);
  return (b << 16) | a;
}

namespace {

// The two header bytes of a zlib stream as zlib itself accepts them without a dictionary:
// deflate, a window of at most 32 KB, the check that makes them a multiple of 31.
bool PlainZlibHeader(const uint8_t* h) {
  return (h[0] & 0x0F) == 8 && (h[0] >> 4) <= 7 && (h[1] & 0x20) == 0 && ((h[0] << 8) | h[1]) % 31 == 0;
}

// A whole zlib stream inflated raw, with the sum checked here: the same bytes as zlib's own
// inflation, without its byte-at-a-time sum. True only when it succeeded in every respect (the
// data ended exactly with the sum, the sum matched, all of it fitted); anything else is left to
// the plain way, which tells what is wrong.
bool InflateRawChecked(const uint8_t* src, size_t srcLen, void* dst, size_t dstCap, size_t* outLen) {
  if (srcLen < 6 || !dst || !PlainZlibHeader(src)) return false;
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(src + 2);
  zs.avail_in = static_cast<uInt>(srcLen - 2);
  zs.next_out = static_cast<Bytef*>(dst);
  zs.avail_out = static_cast<uInt>(dstCap);
  const int rc = inflate(&zs, Z_FINISH);
  const size_t produced = dstCap - zs.avail_out;
  const uInt leftIn = zs.avail_in;
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || leftIn != 4) return false;
  const uint8_t* t = src + srcLen - 4;
  const uint32_t stored = (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | t[3];
  if (Adler32(static_cast<const uint8_t*>(dst), produced) != stored) return false;
  *outLen = produced;
  return true;
}

}  // namespace

size_t CompressBound(size_t len) {
  if (len > kMaxLen) return 0;
  return static_cast<size_t>(compressBound(static_cast<uLong>(len)));
}

CompressResult Compress(const void* src, size_t srcLen, void* dst, size_t dstCap, size_t* outLen,
                        CompressLevel level) {
  if (outLen) *outLen = 0;
  if ((!src && srcLen) || !dst || !outLen || srcLen > kMaxLen) return CompressResult::BadArgument;
  if (dstCap > kMaxLen) dstCap = kMaxLen;

  z_stream zs{};
  int rc = deflateInit(&zs, static_cast<int>(level));
  if (rc == Z_MEM_ERROR) return CompressResult::OutOfMemory;
  if (rc != Z_OK) return CompressResult::BadArgument;
  zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  zs.avail_in = static_cast<uInt>(srcLen);
  zs.next_out = static_cast<Bytef*>(dst);
  zs.avail_out = static_cast<uInt>(dstCap);
  rc = deflate(&zs, Z_FINISH);
  const size_t produced = dstCap - zs.avail_out;
  deflateEnd(&zs);
  if (rc == Z_STREAM_END) {
    *outLen = produced;
    return CompressResult::Ok;
  }
  if (rc == Z_OK || rc == Z_BUF_ERROR) return CompressResult::OutputFull;
  if (rc == Z_MEM_ERROR) return CompressResult::OutOfMemory;
  return CompressResult::BadArgument;
}

CompressResult Decompress(const void* src, size_t srcLen, void* dst, size_t dstCap, size_t* outLen) {
  if (outLen) *outLen = 0;
  if ((!src && srcLen) || (!dst && dstCap) || !outLen || srcLen > kMaxLen)
    return CompressResult::BadArgument;
  if (srcLen == 0) return CompressResult::CorruptInput;
  if (dstCap > kMaxLen) dstCap = kMaxLen;
  if (InflateRawChecked(static_cast<const uint8_t*>(src), srcLen, dst, dstCap, outLen)) return CompressResult::Ok;

  // zlib refuses a null output pointer even with no room; give it a byte it can never fill.
  Bytef dummy = 0;
  z_stream zs{};
  int rc = inflateInit(&zs);
  if (rc == Z_MEM_ERROR) return CompressResult::OutOfMemory;
  if (rc != Z_OK) return CompressResult::BadArgument;
  zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  zs.avail_in = static_cast<uInt>(srcLen);
  zs.next_out = dst ? static_cast<Bytef*>(dst) : &dummy;
  zs.avail_out = static_cast<uInt>(dstCap);
  rc = inflate(&zs, Z_FINISH);
  const size_t produced = dstCap - zs.avail_out;
  const uInt leftIn = zs.avail_in;
  inflateEnd(&zs);
  switch (rc) {
    case Z_STREAM_END:
      if (leftIn != 0) return CompressResult::TrailingData;
      *outLen = produced;
      return CompressResult::Ok;
    case Z_BUF_ERROR:
    case Z_OK:
      // No further progress: either the output is full or the input ended mid-block.
      return produced == dstCap && leftIn != 0 ? CompressResult::OutputFull
                                               : CompressResult::CorruptInput;
    case Z_MEM_ERROR:
      return CompressResult::OutOfMemory;
    default:
      return CompressResult::CorruptInput;
  }
}

// The output grows as deflate fills it, a stretch at a time, within room reserved for the
// largest it can be: only what the stream takes is written (and, where the memory is new, paid
// for), not the whole bound, which for a large picture that packs well is many times more. The
// bytes are those of one deflate call: the stream does not depend on how its output is handed out.
size_t CompressToMemory(const void* src, size_t len, std::vector<uint8_t>& dst, CompressLevel level) {
  dst.clear();
  const size_t bound = CompressBound(len);
  if (bound == 0 || (!src && len)) return 0;
  constexpr size_t kStretch = size_t{256} << 10;
  z_stream zs{};
  if (deflateInit(&zs, static_cast<int>(level)) != Z_OK) return 0;
  zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  zs.avail_in = static_cast<uInt>(len);
  int rc = Z_OK;
  try {
    dst.reserve(bound);
    while (rc == Z_OK) {
      const size_t at = dst.size();
      if (at >= bound) break;
      dst.resize(std::min(bound, at + kStretch));
      zs.next_out = dst.data() + at;
      zs.avail_out = static_cast<uInt>(dst.size() - at);
      rc = deflate(&zs, Z_FINISH);
      dst.resize(dst.size() - zs.avail_out);
    }
  } catch (const std::bad_alloc&) {
    rc = Z_MEM_ERROR;
  }
  deflateEnd(&zs);
  if (rc != Z_STREAM_END || dst.empty()) {
    dst.clear();
    return 0;
  }
  return dst.size();
}

}  // namespace sablewick
