// The block chunks that carry the pixels of a tiled image after its layer or mask chunk: runs of
// committed blocks stored compressed (at most 16 blocks a run), runs of solid blocks as one 4-byte
// value each, together covering every block once in row-major order. Layers ("KBIM", 32 x 32
// blocks of 4-byte pixels) and masks ("KBMK", 64 x 64 blocks of 1-byte values) share the layout;
// only the tag, the block edge and the error codes differ.
#pragma once

#include <cstdint>

#include "image/block_image.h"
#include "image/streams.h"

inline constexpr int64_t kBlockChunkHeaderBytes = 40;
inline constexpr int32_t kMaxCommittedRun = 16;

enum : uint32_t { kRunCommitted = 1, kRunSolid = 2 };

struct SBlockChunkFormat {
    uint32_t tag;
    int32_t unit;
    int errUnit;     // block size not the format's
    int errEmpty;    // a run with no blocks
    int errType;     // unknown run type
    int errLengths;  // inconsistent lengths
    int errPos;      // block position outside the image
};

extern const SBlockChunkFormat kLayerBlockFormat;
extern const SBlockChunkFormat kMaskBlockFormat;

// No run keeps a block in fewer bytes of the file than this: a committed run of 16 blocks takes
// its 40-byte header and at least 4 bytes of data, a solid run 4 bytes a block.
inline constexpr int64_t kMinRunBytesPerBlock = 2;

// Whether the rest of the stream could hold the runs of an image of `blocks` blocks, and the whole
// stream those together with the runs of `before` blocks read already. An image is made only
// when the file could fill it: its block tables cost memory whether runs follow or not, and a
// header claims its size in a few bytes.
bool StreamCanHoldRuns(TStream& s, int64_t blocks, int64_t before);

// Writes the runs of img (whose unit and block bytes must be the format's: else errUnit).
int WriteBlockRuns(TStream& s, const CBlockImage& img, const SBlockChunkFormat& fmt);

// Reads block chunks into img until all its blocks are covered; the first failure is returned.
int ReadBlockRuns(TStream& s, CBlockImage& img, const SBlockChunkFormat& fmt);
