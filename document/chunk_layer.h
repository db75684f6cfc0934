// The layer chunk "KLYR" (the 72-byte layer header SOlyHeader and the title), followed by the
// layer's block chunks and, for a text layer, its text header "KLTC" and one "KLCC" per character
// with the glyph outline after it.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/streams.h"

class CLayerData;
class CLayerMngr;
class TFontList;
class TProgressDlg;

inline constexpr uint32_t kOlyHeaderBytes = 72;
// Largest layer image edge a file may give; layers may reach past the 10000-pixel paper.
inline constexpr int32_t kMaxStoredLayerEdge = 32768;
// A text layer's pictures are flat images of its text box: a box of more pixels than the largest
// paper holds is damage, not text.
inline constexpr int64_t kMaxStoredTextBoxPixels = int64_t(10000) * 10000;

enum : uint16_t {
    kOlyVisible = 0x1,
    kOlyProtected = 0x2,
    kOlyDitherValid = 0x10,
    kOlyDitherEnable = 0x20,
    kOlyClipboard = 0x40,
    kOlyExpanded = 0x80,
};

struct SOlyHeader {
    int32_t index = 0;
    uint16_t flags = 0;
    uint8_t mode = 0;
    uint8_t trans = 255;
    sSize blkSize{32, 32};
    sSize repSize{0, 0};
    sSize imgSize{0, 0};
    sPos viewPos{0, 0};
    sSize viewSize{0, 0};
    uint32_t bgCol = 0;
    uint16_t nameLength = 1;
    uint16_t version = 0;
    uint8_t dither = 0;
    uint8_t groupLevel = 0;
    uint8_t underLyrClip = 0;
    uint8_t layerType = 0;
    uint32_t dizSeed = 0;
    uint16_t linkID = 0;
};

SOlyHeader MakeOlyHeader(const CLayerData& ld);
void EncodeOlyHeader(const SOlyHeader& h, uint8_t out[kOlyHeaderBytes]);
SOlyHeader DecodeOlyHeader(const uint8_t in[kOlyHeaderBytes]);

// With length given only reports the bytes the chunk takes (80 + padded title) and returns 0;
// else writes "KLYR": 0 or 8.
int WriteLayerChunk(TStream& s, const CLayerData& ld, uint32_t* length);
// Layer chunk, block chunks, text chunks; the first failure's code.
int WriteLayer(TStream& s, const CLayerData& ld);
// Every layer from the bottom, each inside the cut-back wrapper; a failed one is reported and
// left out. Returns the number written.
int WriteLayers(TStream& s, const CLayerMngr& mngr, TProgressDlg* progress, int* firstError = nullptr);

// Handler of "KLYR", at the position just after the chunk header. The layer is appended to mngr.
int ReadLayerChunk(TStream& s, CLayerMngr& mngr, uint32_t chunkSize, TProgressDlg* progress);

// "KLTC" and one "KLCC" per character.
int WriteTextData(TStream& s, const TFontList& list, const sPos& dstPos, const sBox& box);
// Reads "KLTC" and its characters into a new text list of ld.
int ReadTextData(TStream& s, CLayerData& ld);
