// The 32-bit working image: one sBGRA per pixel in plain heap memory, rows top-down. Brush dabs,
// filters, previews, thumbnails and the merged images of a document are TMTC objects or derive
// from it (TTC keeps its rows bottom-up). Every operation walks rows through the row table, so
// images of both row orders mix freely.
//
// Boxes are clipped to the image in place (the caller's box changes) unless the name ends in NC
// (the caller has clipped) or in C (a copy is clipped). Blits clip source box and destination
// position together with ClipBltBox and do nothing when nothing is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "image/bmp_file.h"
#include "image/channel.h"
#include "image/dib_core.h"
#include "base/pixel.h"
#include "image/pixel_put.h"
#include "image/streams.h"
#include "image/tmtc_mix.h"

class TMTC : public CDibCore {
public:
    TMTC() = default;
    // Sized; the pixels are undefined. A failed allocation leaves an empty image.
    TMTC(int32_t x, int32_t y);
    explicit TMTC(const sSize* sz);
    // A copy of src's size and pixels; an empty image when the allocation fails.
    explicit TMTC(const TMTC& src);
    TMTC& operator=(const TMTC&) = delete;

    using CDibCore::Resize;
    // Keeps the pixels when the size is unchanged, and the buffer (its bytes read with the new
    // row length) when only the shape changes. A negative or absurd size or a failed allocation
    // leaves an empty image and false.
    bool Resize(int32_t x, int32_t y) override;
    uint32_t getImageDataBytes() const override;
    uint32_t getPixelBytes() const override { return 4; }
    int32_t getSkipLineSize() const override { return m_core.m_dwWidth; }
    uint8_t* seek(int32_t x, int32_t y) const override
    {
        return reinterpret_cast<uint8_t*>(TCSeek32(&m_core, x, y));
    }
    sBGRA* pixelAt(int32_t x, int32_t y) const { return TCSeek32(&m_core, x, y); }

    // ---- single pixels ----

    uint32_t getColor(int32_t x, int32_t y) const { return pixelAt(x, y)->all; }  // no bounds check
    // Clamped to the nearest edge pixel.
    uint32_t PixelGet(int32_t x, int32_t y) const;
    // Luminance (19595 R + 38469 G + 7472 B) >> 16 of the clamped pixel.
    uint8_t PixelGetY(int32_t x, int32_t y) const;
    // PutNormal of col with coverage a when inside (alpha kept); whether (x, y) is inside.
    bool setColor(int32_t x, int32_t y, uint32_t col, uint32_t a);
    // PutNormalTable of color with coverage alpha when inside.
    void kv11_PixelPut(int32_t x, int32_t y, uint32_t color, uint8_t alpha);
    void PixelGetAdd(int32_t x, int32_t y, uint32_t& R, uint32_t& G, uint32_t& B) const;
    // Adds R, G, B of the clamped pixel to col (col.a unchanged).
    void sumPixel(int32_t x, int32_t y, sdRGBA& col) const;
    // Adds, per colour, the clamped pixel laid over blendcol by its own alpha.
    void sumAlphaPixel(int32_t x, int32_t y, const sBGRA* blendcol, sdRGBA& sumcol) const;
    // Copies src's pixels; both images must have the same size.
    void copyImageData(const TMTC& src);

    // ---- BMP files (bottom-up files load bottom row first: callers turn them with flipTB) ----

    // Reads a BMP held in memory. Top-down files are stored in the same order as bottom-up ones,
    // so that the callers' flipTB turns either the right way up.
    bool loadBitmap(const void* data, uint32_t len, int* dpi);
    bool loadBitmap(const std::filesystem::path& path, int* dpi);
    // Reads a BMP from the stream's position; afterwards the position follows its last row.
    bool loadBitmap(TStream& fio, int* dpi);
    // A 24-bit bottom-up block of the whole image; the caller owns it. False when memory fails.
    bool makeBMP24(int32_t dpi, BitmapInfoHeader& info, std::unique_ptr<uint8_t[]>& block) const;
    // A 32-bit bottom-up block of the clipped box, alpha included; false when empty.
    bool makeBMP32(int32_t dpi, sBox* box, BitmapInfoHeader& info, std::unique_ptr<uint8_t[]>& block) const;
    // Write 24-bit and 32-bit BMP files; false when the file cannot be created or a write fails.
    bool saveBitmap(const std::filesystem::path& path, int32_t dpi) const;
    bool saveBitmap32(const std::filesystem::path& path, int32_t dpi) const;

    // ---- blits and mixes (this image is the source unless said otherwise) ----

    void bltPartEx2(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                    uint32_t alpha, fptrPixelPut4core fnPut) const;
    void bltPartEx2(TMTC& target, const sPos* dpos, const sBox* box, uint32_t alpha, fptrPixelPut4core fnPut) const;
    void bltPartEx2NC(TMTC& target, const sPos* dpos, const sBox* box, uint32_t alpha,
                      fptrPixelPut4core fnPut) const;
    // 255 copies (alpha too), 0 does nothing, anything else blends with PutNormalTable.
    void kv11_BltPart(TMTC& dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                      uint8_t alpha) const;
    void kv11_BltPart(TMTC& dst, const sPos* dpos, const sBox* box, uint8_t alpha) const;
    void kv11_Blt(TMTC& dst, int32_t x, int32_t y, uint8_t alpha) const;
    // 255 copies, 0 does nothing, anything else blends with PutNormal; the source alpha is not used.
    void bltEx(TMTC& dst, const sPos* dp, const sBox* sbx, uint32_t a) const;
    void bltEx(TMTC& dst, int32_t x, int32_t y, uint32_t a) const;
    void BltMulPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                    uint32_t alpha) const;
    void BltAddPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                    uint32_t alpha) const;
    void BltSubPart(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                    uint32_t alpha) const;
    void BltMul(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const;
    void BltAdd(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const;
    void BltSub(TMTC& target, int32_t x, int32_t y, uint32_t alpha) const;
    // fnLine once per row.
    void bltPartEx(TMTC& target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                   uint32_t alpha, fptrBltLine fnLine) const;
    // Coverage per pixel: the source alpha scaled by AAlpha / 255.
    void bltToEx(TMTC& ADstImage, const sPos* ADstPos, const sBox* ASrcBox, uint32_t AAlpha,
                 fptrPixelPut4core ABlendFunc) const;
    // Called on the destination: the whole of src blended with PutNormal and constant alpha,
    // skipping source pixels whose colour equals key's.
    void bltWithKey(const TMTC& src, int32_t x, int32_t y, uint32_t key, uint32_t alpha);
    void bltWithKey(const TMTC& src, const sPos* pos, uint32_t key, uint32_t alpha);
    // Called on the destination: destination alpha scaled by dA, then fnPut(pixel, source, sA).
    bool mixWith(const TMTC& srcTC, const sPos* dpos, const sBox* box, uint32_t dA, uint32_t sA,
                 fptrPixelPut4core fnPut);
    bool mixFill(const sBox* box, uint32_t col, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    // Called on the destination: destination alpha := MulTable[dA][alpha], then MixPixelEx.
    bool mixWithEx(const TMTC& srcTC, const sPos* dpos, const sBox* box, uint32_t dA, uint32_t sA,
                   const sTCMixParam* mix);
    bool mixFillEx(const sBox* box, uint32_t col, uint32_t dA, uint32_t sA, const sTCMixParam* mix);

    // ---- fills ----

    void PixelFill(uint32_t color);
    void fillAll(uint32_t color);
    // Colour bytes of every pixel := color's, alpha kept.
    void fillImageAll(uint32_t color);
    bool fillBox(sBox* box, uint32_t col);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col);
    bool fillBoxC(const sBox* box, uint32_t col);
    void fillBoxNC(const sBox* box, uint32_t col);
    bool fillBox(sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
    bool fillBoxNC(const sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
    bool fillBox(sBox* box, uint32_t col, uint32_t a);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a);
    bool kv11_BltFill(sBox* box, uint32_t color, uint8_t alpha);
    bool kv11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint8_t alpha);
    // Cells of sz counted from the box's top-left corner; c1 where row + column is odd.
    bool fillCheckBoard(sBox* box, const sSize* sz, uint32_t c0, uint32_t c1);
    // The same pattern anchored at the image origin.
    bool fillCheckBoardEx(sBox* box, const sSize* sz, uint32_t c0, uint32_t c1);
    // Transparency display: every pixel that is not opaque is laid over a checkerboard anchored
    // at cp and takes the checker colour's alpha.
    bool mixInvCheckBoard(sRect* r, const sPos* cp, const sSize* sz, uint32_t c0, uint32_t c1);
    bool mixInvFill(sRect* r, uint32_t col);

    // ---- masks and alpha ----

    // pixel := (mask and data) or (not mask and pixel).
    bool maskImage(sBox* box, uint32_t mask, uint32_t data);
    void setAlphaPart(sBox* box, uint8_t val);
    void setAlphaAll(uint8_t val);
    void AlphaClear();
    bool effectOr(sBox* box, uint32_t mask);
    bool effectAnd(sBox* box, uint32_t mask);
    bool effectXor(sBox* box, uint32_t mask);
    bool effectXorAll(uint32_t mask);
    void FilterAnd(uint32_t mask);
    void FilterOr(uint32_t mask);
    void FilterXor(uint32_t mask);
    // Colours inverted, alpha kept.
    void FilterNot();
    // alpha := alpha x m div 255 (or (255 - m) x alpha div 255 inverted) for channel value m.
    void clipByAlphaChannel(const TChannel& AChannel, const sPos* AImagePos, const sBox* AChannelBox,
                            bool AInvert);
    // Flattens every pixel that is not opaque onto bgCol; all pixels end opaque.
    void convert32to24(uint32_t bgCol);

    // ---- copies ----

    bool copyArea(int32_t dx, int32_t dy, const TMTC& src);
    bool copyArea(const TMTC& src, const sPos* dpos, const sBox* sbox);
    // Grey copy: 0 gives transparent black, any other v opaque (v, v, v).
    bool copyArea(const TChannel& ch, const sPos* dpos, const sBox* sbox);
    // fnPut(pixel, col, channel value): col painted through the channel.
    bool copyArea(const TChannel& ch, const sPos* dpos, const sBox* sbox, uint32_t col, fptrPixelPut4core fnPut);
    void copyAreaNC(const TMTC& src, const sBox* box);
    void copyAreaNC(const TMTC& src, const sPos* dpos, const sBox* box);

    // ---- flips and rotations ----

    bool flipTB(sBox* box);
    bool flipLR(sBox* box);
    bool rot180(sBox* box);
    void flipTB();
    void flipLR();
    void rot180();
    void FilterUpsideDown() { flipTB(); }
    void FilterMirror() { flipLR(); }
    // dst must be at least as large as this image.
    void FilterRotate180(TMTC& dst) const;
    // dest must be height x width.
    void FilterRotateRight(TMTC& dest) const;
    void FilterRotateLeft(TMTC& dest) const;

    // ---- channel exchange (the channel is the destination) ----

    // v := v + c - v x c div 255 with c the AType byte of the pixel.
    bool bltToChannel(TChannel& ADstChannel, const sPos* ADstPos, const sBox* ASrcBox, TChannelType AType) const;
    using MapToChannelFn = void (*)(uint8_t* dst, const sBGRA* src);
    bool mapToChannel(TChannel& ch, const sPos* pos, const sBox* box, MapToChannelFn fn) const;
    bool grayToChannelBox(TChannel& ch, const sPos* pos, const sBox* box) const;
    void grayToChannel(TChannel& ch) const;

    // ---- drawing ----

    void drawAALine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, uint32_t Alpha,
                    fptrPixelPut4core fnPut);
    // Coverage running linearly from a0 to a1.
    void drawLine(int32_t x0, int32_t y0, int32_t a0, int32_t x1, int32_t y1, int32_t a1, uint32_t col,
                  fptrPixelPut4core fnPut);
    void drawLine(const sFPos* sp, const sFPos* ep, int32_t a0, int32_t a1, uint32_t col, fptrPixelPut4core fnPut,
                  bool clipping);
    // Moves end points outside the image onto its border along the line.
    void clippingLine(sFPos* sp, sFPos* ep) const;
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t color, bool antialias);
    void DrawALine(float x1, float y1, float a1, float x2, float y2, float a2, uint32_t color, bool antialias);
    void frameBox(const sBox* box, uint32_t colTL, uint32_t colBR, uint32_t a, fptrPixelPut4core fnPut);
    void frameBox(const sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
    void drawBox(const sBox* box, uint32_t col, uint32_t a);
    void drawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a);
    void drawBox(const sBox* box, uint32_t colTL, uint32_t colBR, uint32_t a);
    void drawEdge(uint32_t colTL, uint32_t colBR, uint32_t a);
    void drawTextBox(const sBox* box, uint32_t bg, uint32_t edge, uint32_t a);
    // Circle inscribed in box, written with col directly; filled or as an outline.
    void drawCircle(const sBox* box, uint32_t col, bool isFill);
    void kv11_DrawCircle(float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth);
    void exDrawCircle(float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth);
    // Bounding rectangle of the pixels with alpha; false and r untouched when there are none.
    bool findRect(sRect* r) const;

    // ---- reduction, stretching, rotation ----

    // 16-point reduction into dest (no larger than this image).
    void FilterSmallenHQ(TMTC& dest) const;
    // Box-average reduction into dest.
    void FilterSmallen(TMTC& dest) const;
    bool FilterSmallenPart(TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh) const;
    // Called on the destination: nearest-neighbour copy of sbx of srcTC into dbx.
    bool stretchImage(const TMTC& srcTC, const sBox* dbx, const sBox* sbx);
    // Rotated and zoomed copy into the box of dest, about dest's centre, showing cp of this image
    // there; zoom is source pixels per destination pixel.
    bool BltRotationPart(TMTC& dest, const sPos* cp, const sBox* box, float rot, float zoom) const;
    bool BltRotation(TMTC& dest, const sPos* cp, float rot, float zoom) const;
};

// Free layer-mode blits of the table of layer modes: (target, src; source box; position; alpha).
void LayerBltNormal(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                    int32_t y, uint32_t alpha);
void LayerBltMul(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha);
void LayerBltAdd(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha);
void LayerBltSub(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                 int32_t y, uint32_t alpha);

// Channel value := luminance of the pixel.
void LumaToByte(uint8_t* dst, const sBGRA* src);

// The put routine of exDrawCircle and of the blur dabs, installed by the document.
using fptrTCPixelPut = void (*)(TMTC& target, int32_t x, int32_t y, uint32_t color, uint8_t alpha);
void SetTCPixelPut(fptrTCPixelPut put);
fptrTCPixelPut GetTCPixelPut();

// Where a rotated copy falls outside its source: grey with alpha 0.
inline constexpr uint32_t kRotationBackground = 0x00808080u;
