// One entry of a document's layer stack: a raster layer, a text layer, or one of the two markers
// that bracket a layer set. The record owns the layer's pixels as a tiled image with four reduced
// copies that compositing and the list preview read, the preview itself, and for a text layer
// its characters and their rendered images. Kinds are told apart by the layer type; the record
// has no virtual operations.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aids/text_data.h"
#include "image/block_vmtc.h"
#include "image/geometry.h"
#include "image/tmtc.h"
#include "image/utils_random.h"
#include "base/modedef.h"

class CLayerData;

// Mip levels 0 (full size) to 4 of every layer and text image.
inline constexpr int32_t kLayerMipLevels = 5;
inline constexpr int32_t kMaxLayerMip = kLayerMipLevels - 1;
// Highest level of the older group model.
inline constexpr int32_t kMaxGroupLevel = 250;
// Undo and redo depth of a layer's own history.
inline constexpr int32_t kLayerUndoLimit = 8;
inline constexpr const char* kLayerSetBeginCaption = "</Layer Set>";

// The small undo history a layer keeps at the oldest paint level. The document's undo code
// provides it through SetLayerUndoFactory; until one is installed, layers have no history and
// every query answers as for an empty one.
class CLayerUndoHistory {
public:
    virtual ~CLayerUndoHistory() = default;
    virtual bool hasUndo() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual uint32_t calcMemSize() const = 0;
    // Stores the whole level-0 image (box nullptr) or a box of it as one step.
    virtual bool push(const CLayerData& ld, const sBox* box) = 0;
    // Restores the top step into the layer (and view, when given); r receives the restored box.
    virtual bool undo(CLayerData& ld, TMTC* view, sRect& r) = 0;
    virtual bool redo(CLayerData& ld, TMTC* view, sRect& r) = 0;
    virtual void dispose() = 0;
    virtual bool copyFrom(const CLayerUndoHistory& src) = 0;
};
using LayerUndoFactory = std::function<std::unique_ptr<CLayerUndoHistory>(int32_t undoLimit, int32_t redoLimit)>;
void SetLayerUndoFactory(LayerUndoFactory factory);

// The largest thumbnail edge of the layer list's layout: the preview size of new layers. The
// list view sets it; 64 until then (and without a display).
int32_t GetLayerPreviewMax();
void SetLayerPreviewMax(int32_t edge);

// The unique id the next record will take.
int32_t PeekNextLayerUniqueID();

using TMTCList = std::array<std::unique_ptr<TMTC>, kLayerMipLevels>;
using TBlockVMTCList = std::array<std::unique_ptr<CBlockVMTC>, kLayerMipLevels>;

class CLayerData {
public:
    // Index idx, a new unique id, hidden, opacity 255, multiply mode, no images; with undo a
    // history of its own (when the document provides one).
    CLayerData(int32_t idx, bool undo);
    ~CLayerData();
    CLayerData(const CLayerData&) = delete;
    CLayerData& operator=(const CLayerData&) = delete;

    // ---- construction and images ----
    // Frees images and text data, then makes a w x h layer of mode lm and type t filled with the
    // mode's neutral colour (alpha 0), visible, with its preview and reduced levels. False (no
    // images left) when memory is short or the size is refused.
    bool createLayer(int32_t w, int32_t h, TLayerMode lm, eLayerType t);
    // A layer of ld's size, type and mode holding a copy of ld.
    bool createLayer(const CLayerData& ld);
    void destroyLayer();
    // Attributes without identity, position, parent visibility, set partner or mask characters.
    void copyAttr(const CLayerData& src, bool ACopyTextData);
    // Attributes, position and pixels; false when a level could not be copied.
    bool copy(const CLayerData& src);
    void copyTextImage(const CLayerData& src);
    // A raster record of size holding this layer's image at pos; nullptr on failure.
    std::unique_ptr<CLayerData> createResizeLayer(const sSize& size, const sPos& pos) const;
    // A raster record of ASize with this layer's content baked in at its opacity.
    std::unique_ptr<CLayerData> getBindBaseLayer(const sSize& ASize, const sPos& AShiftViewPos) const;
    // A raster copy of a text layer; nullptr for any other kind.
    std::unique_ptr<CLayerData> getRasterizeLayer() const;
    // Installs tc as level 0, resizes the reduced levels from it and hands back the old level 0.
    std::unique_ptr<CBlockVMTC> replaceImage(std::unique_ptr<CBlockVMTC> tc);
    bool Resize(int32_t AWidth, int32_t AHeight);
    void fillAlpha(uint8_t cc);
    void notAlpha();

    // ---- blits and compositing (layer_data_blt.cpp) ----
    void clearImage();
    bool bltTo(TMTC& dst, int32_t x, int32_t y) const;
    bool bltPartTo(TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const;
    bool oldBltTo(TMTC& dst, int32_t x, int32_t y) const;
    bool oldBltTo(CBlockVMTC& dst, int32_t x, int32_t y) const;
    bool oldBltPartTo(TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Box ASrcBox of mip level AMipmapIndex blended onto an opaque image at ADstPos.
    // AOpacity: the opacity to draw with (the compositor's effective one); -1 takes the layer's.
    void bltToEx(CDibCore& ADstImage, int32_t AMipmapIndex, sPos ADstPos, sBox ASrcBox, uint32_t AVersion,
                 int32_t AOpacity = -1) const;
    // The same composed onto an image with alpha; false when nothing was left to draw.
    bool mixToEx(CDibCore& ADstImage, int32_t AMipmapIndex, sPos ADstPos, sBox ASrcBox, uint32_t AVersion,
                 int32_t AOpacity = -1) const;
    // Box of the full-size image composed onto an image with alpha, always in the older
    // arithmetic (pairs chosen by ver).
    bool mixToEx(CDibCore& dst, sPos pos, sBox box, uint32_t ver) const;
    // Another layer blended into this one with its mode and opacity, this layer's alpha kept.
    bool bltWithEx(const CLayerData& ASrcLayer, sPos ADstPos, sBox ASrcBox, uint32_t AVersion);
    // Another layer composed into this one (alpha composited).
    bool mixWithEx(const CLayerData& ASrcLayer, sPos ADstPos, sBox ASrcBox, uint32_t AVersion);
    // Another layer merged into this one with its mode's merge kernel; this opacity becomes 255.
    bool mixWith(const CLayerData& ld);
    bool mixWith(const CLayerData& ld, sPos pos, sBox box);
    // Rebuilds levels 1..4 inside a level-0 rectangle (the whole image without one).
    void updateMipmapCaches();
    void updateMipmapCaches(const sRect& r);
    void updateMipmapCaches(int32_t l, int32_t t, int32_t r, int32_t b);
    void updateMipmapCaches(const sBox& box);

    // A box of a flat image composited into level 0 (plainly, or with a put); the reduced
    // levels follow.
    bool bltFrom(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha);
    // bltFrom that rebuilds the reduced levels only of the blocks under one of `touched` (layer
    // coordinates): a stroke's write-back, where the rest of the box receives the pixels it
    // already holds. A solid block the blit commits reduces to its own colour, as it read before.
    // With deferLevels the touched blocks' levels are rebuilt only when a level is first read: a
    // document nobody looks at (render mode) reads them rarely, if at all.
    bool bltFromTouched(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha,
                        const std::vector<sRect>& touched, bool deferLevels = false);
    bool bltFromEx(const TMTC& ASrcImage, sPos ADstPos, sBox ASrcBox, uint32_t AAlpha, fptrPixelPut4core ABlendFunc);
    void copyTo(TMTC& dst) const;
    void copyTo(TMTC& dst, const sBox& box) const;

    // ---- geometry ----
    void getLayerRect(sRect& r) const;
    bool hasExtendSize() const;
    bool checkViewPos(bool correct);
    bool moveParallel(const sPos& ofs);
    void moveText(int32_t AX, int32_t AY);
    bool findRect(sRect* ARect) const;
    // Origin of mip level k on the reduced paper (the level is clamped to 0..4).
    sPos GetMipmapOriginPos(int32_t k) const;
    int32_t GetMipmapOriginX(int32_t k) const;
    int32_t GetMipmapOriginY(int32_t k) const;

    // ---- preview ----
    void resizePreview();
    void resizePreview(int32_t w, int32_t h);
    // Marks the preview for redrawing from the images when it is next looked at.
    void updatePreview() { previewStale = true; }
    void initPreview(bool tp);

    // ---- text ----
    void initTextParam(bool targetMask);
    bool isTextLayer() const { return FLayerType == ltText; }
    void setTextLayer(bool flag) { FLayerType = flag ? ltText : ltRaster; }
    void makeTextImages();
    std::unique_ptr<TMTCList> replaceTextImages(std::unique_ptr<TMTCList> ADst);
    void updateTextImageMipmap();
    // Clears the text images and draws the characters into level 0. Glyph drawing is not wired
    // in yet: the images stay clear.
    void redrawText();
    void invertTextColor();
    TFontList* textList() const { return FTextList.get(); }
    TFontList* textMaskList() const { return FTextMaskList.get(); }
    // Creates the character list when missing.
    TFontList& ensureTextList();
    TFontList& ensureTextMaskList();
    TMTC* textImage(int32_t k) const;

    // ---- older group model, links, flags ----
    int32_t setGroupLevel(int32_t v);
    int32_t addGroupLevel(int32_t d) { return setGroupLevel(groupLevel + d); }
    int32_t getGroupLevel() const { return groupLevel; }
    void setLinkIndex(int32_t idx) { linkIndex = idx; }
    int32_t getLinkIndex() const { return linkIndex; }
    void unlink() { linkIndex = 0; }
    void ChangeExpand();
    bool ChangeUnderLyrClip(bool clip);
    void setDitherState(uint32_t val);

    // ---- per-layer undo (oldest paint level) ----
    bool hasUndo() const;
    bool canUndo() const;
    bool canRedo() const;
    uint32_t calcUndoMemSize() const;
    bool pushImageAll();
    bool pushImagePart(const sBox& box);
    bool doUndo(TMTC* view, sRect& r);
    bool doRedo(TMTC* view, sRect& r);
    void disposeUndo();
    void freeUndo();
    bool hasUndoMngr() const { return undoMngr != nullptr; }
    uint64_t calcMemSize() const;

    // ---- properties ----
    const std::string& Caption() const { return title; }
    void setCaption(const std::string& s) { title = s; }
    TLayerMode Mode() const { return FLayerMode; }
    void setMode(TLayerMode m);
    bool Visible() const { return FVisible; }
    void setVisible(bool v);
    bool ParentVisible() const { return FParentVisible; }
    void setParentVisible(bool v) { FParentVisible = v; }
    uint8_t Trans() const { return FTransparent; }
    void setTrans(uint8_t t);
    bool MaskProtected() const { return FLockTransparent; }
    void setMaskProtected(bool p);
    const SRand& DitherState() const { return dizRand; }
    eLayerType LayerType() const { return FLayerType; }
    void SetLayerType(eLayerType t);
    bool IsExpand() const { return FIsExpand; }
    void setIsExpand(bool e);
    bool isClipped() const { return FClipped; }
    bool isDrawable() const { return FLayerType == ltRaster; }
    bool isSetBegin() const { return FLayerType == ltSetBegin; }
    bool isSetEnd() const { return FLayerType == ltSetEnd; }
    bool isSetMarker() const { return FLayerType == ltSetBegin || FLayerType == ltSetEnd; }
    CLayerData* LayerSetPair() const { return FLayerSetPair; }
    // Pairs two markers with each other (nullptr unpairs this one and its former partner).
    void setLayerSetPair(CLayerData* pair);
    CBlockVMTC* Image() const { return imageTC; }
    CBlockVMTC* mipImage(int32_t k) const;
    // The list preview, rebuilt first when a change has marked it: a layer changes at every stroke
    // and the preview is looked at far more rarely (in render mode never).
    TMTC* Preview() const;
    const sPos& textDstPos() const { return FTextDstPos; }
    void setTextDstPos(const sPos& p) { FTextDstPos = p; }
    const sBox& textBox() const { return FTextBox; }
    void setTextBox(const sBox& b) { FTextBox = b; }
    sPos textBoxOrg() const { return {FTextBox.x, FTextBox.y}; }
    int32_t getIndex() const { return index; }
    void setIndex(int32_t i) { index = i; }
    int32_t getUniqueID() const { return uniqueID; }
    // Raised whenever level 0 changes (every change has its reduced levels rebuilt): a copy of
    // the pixels taken under another value is out of date.
    uint64_t contentRevision() const { return FContentRevision.load(std::memory_order_relaxed); }
    // Only for a rebuilt record that replaces a layer and keeps its identity.
    void setUniqueID(int32_t id) { uniqueID = id; }

    int32_t index = 0;
    int32_t uniqueID = 0;
    std::string title;
    sPos viewPos{0, 0};
    sSize viewSize{0, 0};
    bool ditherEnable = false;
    uint8_t dither = 255;

private:
    // Draws the preview from the current images (the reduced level nearest its size).
    void drawPreview() const;
    // The reduced levels of the blocks of r (clipped to the image) whose byte in want is set, one
    // byte per block of r's block grid row by row; every block of r when want is null.
    void rebuildMipBlocks(const sRect& r, const uint8_t* want);
    // Rebuilds the levels of the blocks a deferred write-back left stale; every reader of a level
    // and every change made to the levels directly calls it first.
    void rebuildStaleLevels() const;
    // Forgets them, where every level is written anew anyway.
    void dropStaleLevels();
    friend class CLayerMngr;
    // The two markers of a set always hold the same value of these attributes.
    template <class T>
    void setShared(T CLayerData::*field, T v)
    {
        this->*field = v;
        if (FLayerSetPair && FLayerSetPair->*field != v) FLayerSetPair->*field = v;
    }
    // The layer's own mode, opacity and (when asked) dither for the image core's blits.
    SLayerBlendAttr modeAttr(bool withDither) const;
    void freeImages();
    bool makeReducedLevels();
    bool resizeReducedLevels();
    // Layer attributes for the image core's compositing: opacity, dither and the given put.
    SLayerBlendAttr blendAttr(fptrPixelPut4core putA, bool withDither) const;
    SLayerBlendAttr blendAttr(fptrPixelPut4core putA, bool withDither, uint8_t opacity) const;
    bool mixWithBefore55(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity);
    // bltWithEx and mixWithEx with the source's opacity given, so that merges can scale it
    // without touching the source record.
    bool bltWithExAt(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity);
    bool mixWithExAt(const CLayerData& src, sPos dpos, sBox box, uint32_t version, uint32_t opacity);

    TBlockVMTCList FImages;
    TLayerMode FLayerMode = LM_MUL;
    bool FVisible = false;
    bool FParentVisible = true;
    uint8_t FTransparent = 255;
    bool FLockTransparent = false;
    SRand dizRand{};
    int32_t groupLevel = 0;
    int32_t linkIndex = 0;
    CBlockVMTC* imageTC = nullptr;  // FImages[0]
    std::unique_ptr<TMTC> previewTC;
    mutable bool previewStale = false;  // the images changed since the preview was drawn
    // One byte per block of level 0's grid, set where the reduced levels wait to be rebuilt.
    // levelsStale says whether any do; the bands of one composition may read the levels at once,
    // so the first of them rebuilds under the lock while the others wait.
    mutable std::vector<uint8_t> staleLevelBlocks;
    mutable std::atomic<bool> levelsStale{false};
    mutable std::mutex staleLevelsLock;
    std::atomic<uint64_t> FContentRevision{0};
    std::unique_ptr<CLayerUndoHistory> undoMngr;
    eLayerType FLayerType = ltRaster;
    bool FIsExpand = true;
    CLayerData* FLayerSetPair = nullptr;
    bool FClipped = false;
    std::unique_ptr<TFontList> FTextList;
    std::unique_ptr<TFontList> FTextMaskList;
    sPos FTextDstPos{0, 0};
    sBox FTextBox{0, 0, 0, 0};
    std::unique_ptr<TMTCList> FTextImages;
};

// A flat image (a text layer's rendering, the flow image, a scratch image) blended onto an opaque
// dst with the layer's mode, opacity and dither. freshDither draws the dither from a generator
// seeded by the clock instead of the layer's own, so the pattern changes from merge to merge.
void BltImageByLayerParam(TMTC& dst, const TMTC& src, sPos dpos, bool freshDither, uint32_t version,
                          const CLayerData& layer, sBox box);
// The same composed onto a dst with alpha; false only when the older arithmetic's mix says so.
bool MixImageByLayerParam(TMTC& dst, const TMTC& src, const CLayerData& layer, uint32_t version, sBox box,
                          sPos dpos);

// Layers are made and handed around by unique_ptr; the stack owns them.
using CLayerDataPtr = std::unique_ptr<CLayerData>;
