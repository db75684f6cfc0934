#pragma once
// Single-dab and single-area drawing routines of brushes and fills. None of them blends by itself:
// each hands colour and coverage per pixel to a put routine the document installs for the current
// stroke, so that screen tones, gradients, masks and transparency protection apply uniformly.

#include <cstdint>

#include "image/geometry.h"
#include "base/pixel.h"

class TMTC;
class TChannel;
class CDibCore;
class CBlockVMTC;
class CPenTC;

// Per-pixel routine of the disc dabs and of BltCoverageToTC: (pixel, x, y, colour, coverage).
using fptrDabPixelPut = void (*)(psBGRA dst, int32_t x, int32_t y, uint32_t color, uint32_t coverage);
// Per-pixel routine of the spans: (byte, x, y, value, coverage).
using fptrSpanPixelPut = void (*)(uint8_t* dst, int32_t x, int32_t y, uint8_t value, uint8_t coverage);

inline constexpr int32_t kFalloffEntries = 2048;

// Installing nullptr restores the defaults: the normal put (destination alpha kept) for dabs and the
// larger-value put for spans.
void SetDabPixelPut(fptrDabPixelPut put);
fptrDabPixelPut GetDabPixelPut();
void SetSpanPixelPut(fptrSpanPixelPut put);
fptrSpanPixelPut GetSpanPixelPut();
// The falloff table the disc dabs read: kFalloffEntries values 0..255 in 16.16, index 0 at the
// centre. The table is only looked at; nullptr restores a linear falloff.
void SetDabFalloffTable(const int32_t* table);
const int32_t* GetDabFalloffTable();

// The dab's square (Floor/Ceil of the centre +- r) clipped to the image; ofs is how far clipping
// moved its top-left corner. False when nothing is left.
bool ClipDabRect(const TMTC& tc, sRect& rect, sPos& ofs, float cx, float cy, float r);

// Anti-aliased airbrush dab shaped by the falloff table.
void DrawDiscTC(TMTC& tc, uint32_t color, float cx, float cy, float r, float opacity);
// The same, coloured by the brush tip where its pixel is not transparent.
void DrawPenDiscTC(TMTC& tc, uint32_t color, const CPenTC& pen, float cx, float cy, float r,
                   float opacity);

// One anti-aliased horizontal span centred on cx with half width hw in row Floor(y); DrawSpanY is
// the same down column Floor(x).
void DrawSpanX(TChannel& ch, uint8_t value, uint8_t flag, float cx, float y, float hw, float opacity);
void DrawSpanY(TChannel& ch, uint8_t value, uint8_t flag, float x, float cy, float hw, float opacity);
// Anti-aliased disc as horizontal (X) or vertical (Y) spans.
void DrawDiscSpansX(TChannel& ch, uint8_t value, uint8_t flag, float mx, float my, float r, float alpha);
void DrawDiscSpansY(TChannel& ch, uint8_t value, uint8_t flag, float mx, float my, float r, float alpha);

// Blur dabs: every pixel of the disc gets the average of the (2n + 1)^2 source window around it
// with a coverage falling linearly to the rim, through the image put routine (SetTCPixelPut). The
// alpha forms weight colours by alpha. False when the clipped rectangle is empty.
bool DrawBlurDabAlpha(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity);
bool DrawBlurDab(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity);
// The same results, each window summed in full.
bool DrawBlurDabAlphaDirect(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r,
                            float opacity);
bool DrawBlurDabDirect(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity);

// Blur of the pixels wholly inside a disc (quarter-pixel test), written with kv11_PixelPut.
void DrawBlurCircle(TMTC& tc, const CBlockVMTC& src, int32_t n, float cx, float cy, float r);

// Smooths the box of src into tc where mask (times mask2 when given) is set; stronger values smooth
// more. Colour bytes are replaced, the target's alpha kept.
void BltSmoothMasked(TMTC& tc, const CBlockVMTC& src, const TChannel& mask, const TChannel* mask2,
                     const sBox* box);

// Paints colour through an 8-bit coverage image with the dab put routine; x, y handed to it are
// coverage-image coordinates. With raiseAlpha, empty coverage is skipped and the target alpha is
// first raised to the coverage. False when the clipped box is empty.
bool BltCoverageToTC(TMTC& tc, const CDibCore& cov, const sPos* dpos, const sBox* box, uint32_t color,
                     uint32_t opacity, bool raiseAlpha);

namespace paint_primitives_detail {
// The blur kernel with its two ways of summing selectable, so that the sliding sums can be checked
// against whole-window sums under the same distance.
bool BlurDab(TMTC& target, const CBlockVMTC& src, int32_t n, float cx, float cy, float r, float opacity,
             bool alphaWeighted, bool sliding, bool hypotDistance);
}  // namespace paint_primitives_detail
