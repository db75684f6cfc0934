// The 8-bit single-channel image: masks, selections and brush coverage, 0 (nothing) to 255 (full).
#pragma once

#include <cstdint>

#include "image/channel_draw.h"
#include "image/dib_core.h"

// The byte index of a channel inside an sBGRA pixel.
enum TChannelType : uint8_t { ctBlue, ctGreen, ctRed, ctAlpha };

// One byte per pixel, rows stored bottom-up and exactly width bytes long: row 0 lies at the end
// of the buffer, the last row at its start.
class TChannel : public CDibCore {
public:
    TChannel() = default;
    TChannel(int32_t x, int32_t y);
    explicit TChannel(const sSize* sz);
    // A copy of src's size and pixels; an empty channel when the allocation fails.
    explicit TChannel(const TChannel& src);
    TChannel& operator=(const TChannel&) = delete;

    using CDibCore::Resize;
    // Always reallocates, even to the same size; the new pixels are 0. A zero side
    // gives an empty channel and true; a negative or absurd size or a failed allocation an empty
    // channel and false.
    bool Resize(int32_t x, int32_t y) override;
    uint32_t getImageDataBytes() const override;
    uint32_t getPixelBytes() const override { return 1; }
    int32_t getSkipLineSize() const override { return -m_core.m_dwWidth; }
    uint8_t* seek(int32_t x, int32_t y) const override { return TCSeek8(&m_core, x, y); }

    // ---- pixel access and whole-channel operations ----

    uint32_t getColor(int32_t x, int32_t y) const { return *seek(x, y); }  // no bounds check
    // Clamped to the nearest edge pixel; 0 for an empty channel.
    uint8_t PixelGet(int32_t x, int32_t y) const;
    // Blends col toward the pixel by a/255; false when (x, y) is outside.
    bool setColor(int32_t x, int32_t y, uint32_t col, uint32_t a);
    // PutNormalTable8 when inside: alpha 255 replaces, 0 does nothing.
    void kv11_PixelPut(int32_t x, int32_t y, uint8_t color, uint8_t alpha);
    void PixelFill(uint8_t color);
    bool fillBox(const sBox* box, uint32_t alpha);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t alpha);
    bool effectXor(const sBox* box, uint8_t mask);
    bool effectXorAll(uint8_t mask);
    bool Blt(TChannel& target, int32_t dx, int32_t dy) const;
    // Copies box of this channel to dpos of target, clipped to both.
    bool BltPart(TChannel& target, const sPos* dpos, const sBox* box) const;
    // fnPut(pixel of this channel, value of src) over box of src placed at dpos, clipped to both.
    bool bltEx(const TChannel& src, const sPos* dpos, const sBox* box, fptrMixPixel1 fnPut);
    bool fillEx(const sBox* box, uint32_t a, fptrMixPixel1 fnPut);
    // Bounding rectangle of the non-zero pixels; false and r untouched when there are none.
    bool findRect(sRect* r) const;
    // fnModify on every non-zero pixel of box, told whether it touches a zero 4-neighbour or
    // the channel's border.
    bool modifyEdge(const sBox* box, fptrModifyPixel1 fnModify);
    // One-pixel dilation: every non-zero pixel := vIn, the 8-neighbour ring := vEdge.
    void makeInflate(uint8_t vIn, uint8_t vEdge);
    void makeInflateNA(uint8_t vIn);
    // makeInflate with a ring graded by how the ring pixel touches the shape (42, 84 or 126).
    void makeInflateAA(uint8_t vIn);

    // ---- coverage drawing (pixel (x, y) covers the square (x, y) .. (x + 1, y + 1)) ----

    // Disc sampled on a 5 x 5 grid per pixel, through the installed channel put routine.
    void exDrawCircle8(float mx, float my, float r, uint8_t color, float alpha, bool antialias,
                       bool ifAboveOnly);
    // The same disc written with kv11_PixelPut, optionally with a radial fall-off.
    void kv11_DrawCircle(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly,
                         bool doSmooth);
    // Spans of half-width r around (mx, my), raise-only through the installed put routine;
    // color and ifAboveOnly are not used.
    void exDrawAntiXLine(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly);
    void exDrawAntiYLine(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly);
    // Spans anti-aliased on 64 sub-samples per pixel, written with kv11_PixelPut.
    void kv61DrawAntiXLine(float x1, float x2, int32_t y, uint8_t color, float alpha, bool ifAboveOnly);
    void kv61DrawAntiYLine(float y1, float y2, int32_t x, uint8_t color, float alpha, bool ifAboveOnly);
    // Anti-aliased filled polygon, value 255, raise-only; the last point repeats the first.
    void DrawPolyRect(const sPos* p, int32_t num);
    // The same for an open point list, closed back to its first point.
    void DrawPolygon(const sPos* p, int32_t num);
    // Thick line of width n as a quadrilateral (always value 255).
    void DrawNLine(float x1, float y1, float x2, float y2, float n, uint8_t color);
    // Screen-tone dots of radius r every pitX, pitY from (ofsX, ofsY) up to (w, h).
    void drawPattern(float ofsX, float ofsY, float w, float h, float pitX, float pitY, float r);
};

// Entry [a][d] = (2 * a * d) / 255 truncated toward zero, for coverage a and a signed half
// difference d stored at column d & 255. Entries beyond a signed byte wrap; the put routines add
// them modulo 256, which gives back the exact sum. Computed by the compiler, so it exists before
// any code runs.
struct SSignedProducts {
    int8_t t[256][256];
};
extern const SSignedProducts g_signedProducts;
inline const int8_t (&SignedProductTable)[256][256] = g_signedProducts.t;

// Blends v into *dst by coverage a (its low byte) on half-precision differences: less than two
// steps off the exact blend, one lookup instead of a multiply and a divide.
void PutNormalTable8(uint8_t* dst, uint8_t v, uint32_t a);
// The same on B, G and R of a 32-bit pixel; the destination alpha is always kept.
void PutNormalTable(sBGRA* dst, uint32_t col, uint32_t a);
