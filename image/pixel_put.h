// The per-pixel put routines every 32-bit blit, fill and dab ends in, the per-byte mix routines
// of 8-bit drawing, and the dithered put that wraps any other put.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/pixel.h"

// Blend col into the pixel at dst with coverage a (0..255).
using fptrPixelPut4core = void (*)(psBGRA dst, uint32_t col, uint32_t a);
// Combine a value into the byte at dst.
using fptrMixPixel1 = void (*)(uint8_t* dst, uint8_t a);
// Change a byte, told whether it lies on an edge.
using fptrModifyPixel1 = void (*)(uint8_t* dst, bool edge);

// Colour bytes of a pixel word, B in the low byte.
constexpr uint32_t ColB(uint32_t c) { return c & 0xFF; }
constexpr uint32_t ColG(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint32_t ColR(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint32_t ColA(uint32_t c) { return c >> 24; }
constexpr uint32_t PackBGRA(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return b | g << 8 | r << 16 | a << 24;
}

// B, G, R of the result are fn(channel of d, channel of s); the alpha byte is the one given.
template <class Fn>
constexpr uint32_t CombineChannels(uint32_t d, uint32_t s, uint32_t alpha, Fn fn)
{
    return PackBGRA(fn(ColB(d), ColB(s)), fn(ColG(d), ColG(s)), fn(ColR(d), ColR(s)), alpha);
}

// B, G, R := ((s * k + d * (255 - k)) * 32897) >> 23; the destination alpha is kept.
void PutNormal(psBGRA dst, uint32_t col, uint32_t a);
// The same result from packed 16-bit lanes.
void PutNormalSSE2(psBGRA dst, uint32_t col, uint32_t a);
// PutNormal weighted by the colour's own alpha.
void PutNormalA(psBGRA dst, uint32_t col, uint32_t a);
// The whole pixel, alpha included, := col; the coverage is ignored.
void PutCopy(psBGRA dst, uint32_t col, uint32_t a);
void PutMul(psBGRA dst, uint32_t col, uint32_t a);
void PutAdd(psBGRA dst, uint32_t col, uint32_t a);
void PutSub(psBGRA dst, uint32_t col, uint32_t a);

// Puts whose coverage is first multiplied by the colour's alpha. The normal one scales with the
// multiply and shift, the multiply, add and subtract ones with an exact division.
void PixelPutBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a);
void PutMulBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a);
void PutAddBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a);
void PutSubBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a);
// Paints over a pixel with alpha: the alpha grows towards 255 and the colour is weighted so that
// a transparent pixel takes the full colour.
void PixelPutOver(psBGRA dst, uint32_t col, uint32_t a);

// Row forms of PutNormal and PixelPutOver: pixel i gets col with coverage cov[i]. The same bytes as
// the per-pixel puts, several pixels per step.
void PutNormalRow(sBGRA* dst, uint32_t col, const uint8_t* cov, int count);
void PixelPutOverRow(sBGRA* dst, uint32_t col, const uint8_t* cov, int count);

void MixCopy1(uint8_t* dst, uint8_t a);
void MixMax1(uint8_t* dst, uint8_t a);
void MixMul1(uint8_t* dst, uint8_t a);

// One dithered pass: the wrapped put, the generator it was armed with and the density. The value
// drawn for a pixel depends only on the generator and the pixel's position in the destination,
// never on how many pixels were drawn before it, so an area gives the same pattern however the
// blit is cut into rows, blocks or calls, and no state is shared between passes or threads.
struct SRandomPut {
    fptrPixelPut4core put = nullptr;
    uint32_t key = 0;       // the generator's current value
    uint32_t rangeMin = 0;  // draws lie in rangeMin .. rangeMax - 1, as the generator's do
    uint32_t rangeMax = 0;
    uint32_t density = 0;
    // Where the pixels handed to PutRandom lie: the address of destination pixel (x0, y0) and the
    // row step in pixels (negative for bottom-up rows).
    const sBGRA* origin = nullptr;
    ptrdiff_t rowStep = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
};

struct SRand;

// The range of a layer's dither generator: draws lie in 0 .. 254, so that density 255 and an
// opaque colour (threshold 255) write every pixel and density 0 none.
constexpr uint32_t kDitherRangeMin = 0;
constexpr uint32_t kDitherRangeMax = 255;

// Arms st with a copy of the generator's state: the generator itself does not advance, so the
// same layer gives the same pattern on every pass.
void SetupRandomPut(SRandomPut& st, fptrPixelPut4core put, const SRand& rand, uint32_t density);
void SetupRandomPut(SRandomPut& st, fptrPixelPut4core put, uint32_t key, uint32_t rangeMin, uint32_t rangeMax,
                    uint32_t density);
void BindRandomPutTarget(SRandomPut& st, const sBGRA* origin, ptrdiff_t rowStep, int32_t x0, int32_t y0);

// The value drawn for destination pixel (x, y).
uint32_t RandomPutDraw(const SRandomPut& st, int32_t x, int32_t y);
// Whether the pixel (x, y) is written: Mul255(density, alpha of col) > the draw.
bool RandomPutHits(const SRandomPut& st, int32_t x, int32_t y, uint32_t col);
void PutRandomAt(const SRandomPut& st, psBGRA dst, int32_t x, int32_t y, uint32_t col, uint32_t a);

// A dithered row: pixel i of the row starting at destination pixel (x, y) gets src[i] through the
// wrapped put with coverage (alpha * alpha of src[i] * 32897) >> 23, where the draw lets it. The
// same pixels as PutRandom inside an image blit, without finding positions from addresses.
void PutRandomRow(const SRandomPut& st, psBGRA dst, const sBGRA* src, int32_t x, int32_t y, int32_t w,
                  uint32_t alpha);

// Makes st the dither state of PutRandom on this thread for the scope's lifetime (scopes nest).
class CRandomPutScope {
public:
    explicit CRandomPutScope(const SRandomPut& st);
    ~CRandomPutScope();
    CRandomPutScope(const CRandomPutScope&) = delete;
    CRandomPutScope& operator=(const CRandomPutScope&) = delete;

private:
    const SRandomPut* m_prev;
};

// A put routine for blits that take one: draws with the innermost CRandomPutScope of the calling
// thread, finding the pixel's position from its address and the bound target. Without a scope it
// writes nothing.
void PutRandom(psBGRA dst, uint32_t col, uint32_t a);
