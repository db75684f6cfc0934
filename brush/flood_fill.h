// The flood fill: the connected area of similar colour around a seed pixel of a 32-bit image,
// written as an 8-bit coverage mask (255 inside, optionally graded values along the area's edge).
// It is the queue-linear scan-line fill: each queued horizontal range tests the rows above and
// below it and fills maximal runs there, four-connected. CAbstractFloodFiller holds the pixel
// test and the anti-aliasing passes, CQLFloodFiller runs the fill, CQLFloodFillerWithMask also
// keeps it inside a selection.
//
// Three coordinate systems meet here: the image searched, the output mask (image pixel (0, 0)
// lies at the layer view position in it) and the selection (image pixel (0, 0) lies at the mask
// view position in it). The output mask and the selection need not cover the image: writes and
// reads that fall outside them are dropped or read as "not selected".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/channel.h"
#include "image/geometry.h"

class TMTC;
class CBlockVCH;

// Edge shape classes of the anti-aliasing passes.
enum TFillState : uint8_t {
    stToLeft, stToRight, stToUp, stToDown, stConvexX, stConvexY, stDentX, stDentY, stSinglarX, stSinglarY,
};

struct SFloodFillRange {
    int32_t startX = 0, endX = 0, y = 0;
    uint16_t state = 0;  // a set of TFillState bits
};

// First in, first out. It grows as ranges arrive, so no fill ever runs out of room for them.
class CFloodFillRangeQueue {
public:
    void Enqueue(const SFloodFillRange& r);
    // The oldest range; an empty queue gives a zero range.
    SFloodFillRange Dequeue();
    SFloodFillRange first() const;
    size_t size() const { return FArray.size() - FHead; }
    bool empty() const { return size() == 0; }
    void clear();

private:
    std::vector<SFloodFillRange> FArray;
    size_t FHead = 0;
};

class CAbstractFloodFiller {
public:
    // tc: the image searched; ch: the output mask (written, never cleared here).
    CAbstractFloodFiller(const TMTC& tc, TChannel& ch, uint8_t tolerance);
    virtual ~CAbstractFloodFiller();
    CAbstractFloodFiller(const CAbstractFloodFiller&) = delete;
    CAbstractFloodFiller& operator=(const CAbstractFloodFiller&) = delete;

    // Fills from the seed pixel pos (image coordinates). False when the seed lies outside the
    // range the fill may cover or outside the selection: then nothing is written.
    virtual bool FloodFill(const sPos& pos) = 0;

    uint16_t getVersion() const { return version; }
    bool isAntiAlias() const { return FIsAntiAlias; }
    void setAntiAlias(bool v) { FIsAntiAlias = v; }
    // Inclusive bounds the fill may not leave (image coordinates).
    const sRect& fillRange() const { return FFillRange; }

protected:
    bool prepare(const sPos& seed);
    bool matches(int32_t x, int32_t y) const;
    bool selected(int32_t x, int32_t y) const;
    bool visited(int32_t x, int32_t y) const { return FPixelsChecked[index(x, y)] != 0; }
    size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(FImageWidth) + size_t(x); }
    void writeMask(int32_t x, int32_t y, uint8_t v, bool onlyHigher);
    uint8_t maskAt(int32_t x, int32_t y) const;
    void runFill(int32_t x, int32_t y);
    void antiAlias();

    uint16_t version = 0;
    const TMTC& FImageTC;
    int32_t FImageWidth, FImageHeight;
    TChannel& FMaskCH;
    // The selection over the image's pixels (image pixel (x, y) at (x, y)); empty without one.
    std::unique_ptr<TChannel> FMaskJudge;
    bool FIsAntiAlias = false;
    sPos FLyrViewPos{0, 0};
    sPos FMskViewPos{0, 0};
    CFloodFillRangeQueue FRanges;
    sRect FFillRange{0, 0, -1, -1};
    uint8_t FTolerance;
    sBGRA FStartColor{};
    bool FIsTransparency = false;
    std::vector<uint8_t> FPixelsChecked;

private:
    // Visited, with a lookup beyond the fill range reading the pixel it was stepped from.
    bool seen(int32_t x, int32_t y, int32_t fromX, int32_t fromY) const;
    void writeRun(int32_t x, int32_t y, int32_t n, bool vertical, TFillState st);
    void horizontalPass(const sRect& scan);
    void verticalPass(const sRect& scan);
};

class CQLFloodFiller : public CAbstractFloodFiller {
public:
    // lyrViewPos: where image pixel (0, 0) lies in the output mask. The fill may cover the
    // whole image (viewRect is not used).
    CQLFloodFiller(const TMTC& tc, TChannel& ch, const sPos& lyrViewPos, const sRect& viewRect, uint8_t tolerance);
    bool FloodFill(const sPos& pos) override;
};

class CQLFloodFillerWithMask : public CQLFloodFiller {
public:
    // mskViewPos: where image pixel (0, 0) lies in the selection mask. The fill stays inside the
    // selection's non-zero pixels and inside viewRect (right and bottom exclusive).
    CQLFloodFillerWithMask(const TMTC& tc, TChannel& ch, const sPos& lyrViewPos, const sPos& mskViewPos,
                           const sRect& viewRect, uint8_t tolerance, const CBlockVCH& mask);
};
