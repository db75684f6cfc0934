// Block compressor of the imaging-library layer: deflate (zlib format) with an explicit input
// length and a bounded output. Every result is checked, so a damaged block is reported instead of
// producing a short or overrun buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sablewick {

enum class CompressResult : int {
  Ok = 0,
  OutputFull = 1,     // the destination capacity was too small for the result
  CorruptInput = 2,   // the compressed block is damaged or truncated
  OutOfMemory = 3,
  BadArgument = 4,    // null pointer with a non-zero length, or a length beyond 4 GiB
  TrailingData = 5,   // the block ended before the compressed input did
};

// The deflate level of every later Compress call in the process: 0 (stored) to 9 (smallest);
// a negative value restores the library's default. Files written at any level read alike.
void SetCompressLevel(int level);
int GetCompressLevel();

// Worst-case compressed size of len input bytes; a destination of this size never reports
// OutputFull.
size_t CompressBound(size_t len);

// Compression effort: any level inflates with the same Decompress.
enum class CompressLevel : int { Fast = 1, Default = 6, Best = 9 };

// Compresses srcLen bytes into at most dstCap bytes; *outLen receives the compressed size.
CompressResult Compress(const void* src, size_t srcLen, void* dst, size_t dstCap, size_t* outLen,
                        CompressLevel level = CompressLevel::Default);

// Inflates one compressed block of srcLen bytes into at most dstCap bytes. The whole input must
// be one complete block; *outLen receives the number of bytes produced.
CompressResult Decompress(const void* src, size_t srcLen, void* dst, size_t dstCap, size_t* outLen);

// The Adler-32 sum of n bytes, as a zlib stream ends with it (1 for no bytes).
uint32_t Adler32(const void* data, size_t n);

// Compresses into a growing heap block: dst is resized to the compressed size. Returns the
// compressed size, 0 on failure (dst then empty). An empty input compresses to a small block.
size_t CompressToMemory(const void* src, size_t len, std::vector<uint8_t>& dst,
                        CompressLevel level = CompressLevel::Default);

}  // namespace sablewick
