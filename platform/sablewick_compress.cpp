#include "platform/sablewick_compress.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace sablewick {

namespace {

// zlib counts in uInt; every length we hand it must fit.
constexpr size_t kMaxLen = std::numeric_limits<uInt>::max();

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

size_t CompressToMemory(const void* src, size_t len, std::vector<uint8_t>& dst, CompressLevel level) {
  dst.clear();
  const size_t bound = CompressBound(len);
  if (bound == 0 || (!src && len)) return 0;
  try {
    dst.resize(bound);
  } catch (const std::bad_alloc&) {
    dst.clear();
    return 0;
  }
  size_t outLen = 0;
  if (Compress(src, len, dst.data(), dst.size(), &outLen, level) != CompressResult::Ok || outLen == 0) {
    dst.clear();
    return 0;
  }
  dst.resize(outLen);
  return outLen;
}

}  // namespace sablewick
