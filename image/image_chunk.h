// The image chunk "KTNL": one whole 32-bit image or 8-bit channel, compressed and optionally
// scrambled (storage kind 2). Documents keep their thumbnail in it; preset sets store nib images,
// brush icons and pattern images in it, each with scrambling parameters of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/chunk_frame.h"
#include "image/geometry.h"
#include "image/streams.h"

class TMTC;
class TChannel;

inline constexpr uint32_t kTagKTNL = ChunkTag("KTNL");
inline constexpr int64_t kImageChunkHeadBytes = 48;  // chunk header and descriptor
// Largest image a chunk may describe; beyond it the chunk is damage, not a picture.
inline constexpr int32_t kMaxImageChunkEdge = 10000;

enum : uint8_t { kImagePlain = 1, kImageScrambled = 2 };
enum : uint16_t { kImageFormatBGRA = 0, kImageFormatChannel2 = 2, kImageFormatBGRA3 = 3, kImageFormatChannel = 4 };

// Pixel kinds 0 and 3 hold 32-bit BGRA pixels, the others one byte per pixel.
constexpr bool IsImageFormatBGRA(uint16_t format) { return format == kImageFormatBGRA || format == kImageFormatBGRA3; }

struct SImageDescriptor {
    uint8_t kind = kImagePlain;
    uint16_t format = kImageFormatBGRA;
    uint8_t groupLen = 0;  // scrambling: group length, key byte, step, tail length
    uint8_t key = 0;
    uint8_t step = 0;
    uint8_t tail = 0;
    sSize refSize{0, 0};
    sSize imgSize{0, 0};
    uint32_t storedLen = 0;
    uint32_t rawLen = 0;
};

void EncodeImageDescriptor(const SImageDescriptor& d, uint8_t out[40]);
SImageDescriptor DecodeImageDescriptor(const uint8_t in[40]);

// Length of the segments the transformation works in.
inline constexpr size_t kScrambleSegment = 0x4000;

// In place over n bytes of compressed data (the tail not included): encode reverses each complete
// group and then applies the key to every (step + 1)-th byte of each segment; decode undoes it.
void ScrambleImageData(uint8_t* data, size_t n, const SImageDescriptor& d, bool encode);

// 0, 14 for a kind other than 1 or 2, 8, 1.
int WriteImageChunk(TStream& s, const SImageDescriptor& d, const void* pixels);
// The same inside the cut-back wrapper.
int SafeWriteImageChunk(TStream& s, const SImageDescriptor& d, const void* pixels);

// Reads one image chunk at the position: its descriptor, its decompressed raw data and its total
// length (size + 8); the position ends at the chunk end.
int ReadImageChunk(TStream& s, SImageDescriptor& d, std::vector<uint8_t>& raw, int64_t& chunkLen);
// 15 for a chunk of 8-bit pixels.
int ReadImageChunkAsMTC(TStream& s, std::unique_ptr<TMTC>& out);
// 15 for a 32-bit chunk.
int ReadImageChunkAsChannel(TStream& s, SImageDescriptor& d, std::unique_ptr<TChannel>& out, int64_t& chunkLen);
