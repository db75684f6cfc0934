// The mask chunk "KMSK": a 72-byte mask header and the title, then, when the mask has an image,
// the block chunks "KBMK" of its 8-bit tiled image.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/streams.h"

class CMaskData;
class CMaskMngr;
class TProgressDlg;

inline constexpr uint32_t kMaskHeaderBytes = 72;
inline constexpr uint16_t kMaskHasImage = 0x1;

struct SMaskHeader {
    int32_t index = 0;
    uint16_t flags = 0;
    sSize blkSize{0, 0};
    sSize repSize{0, 0};
    sSize imgSize{0, 0};
    sPos viewPos{0, 0};
    sSize docSize{0, 0};
    uint32_t initAlpha = 0;
    uint16_t nameLength = 1;
    uint16_t version = 0;
};

void EncodeMaskHeader(const SMaskHeader& h, uint8_t out[kMaskHeaderBytes]);
SMaskHeader DecodeMaskHeader(const uint8_t in[kMaskHeaderBytes]);

// One mask: chunk and blocks; 0, 8 or 30 (block size not 64).
int WriteMask(TStream& s, const CMaskData& md, const sSize& docSize);
// Every mask from index 0, each inside the cut-back wrapper; returns the number written.
int WriteMasks(TStream& s, const CMaskMngr& mngr, TProgressDlg* progress, int* firstError = nullptr);
// Handler of "KMSK" after the chunk header; the mask is appended to mngr (28 without one).
int ReadMaskChunk(TStream& s, CMaskMngr* mngr, uint32_t chunkSize, TProgressDlg* progress);
