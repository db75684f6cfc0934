/*
 * Builds and tears down a document, keeps its paper size and paint level, and offers small
 * services over the layer stack and the selection masks. Create runs build, which makes the owned
 * parts in order and gives up on the first that fails. The paper has no size until setPaperSize
 * allocates the five merged levels and passes the size on to the managers. Undo lives either in
 * the document-level manager or, while that is absent, in the layers, so code that reads undo
 * state must handle a null undoMngrEx.
 */
#include "document/paper.h"

#include <algorithm>
#include <new>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/undo_layer_history.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "base/resource_strings.h"
#include "image/utils_cursor.h"
#include "image/utils_debug.h"
#include "base/profile.h"
#include "base/warning.h"

namespace {

// One-shot: FailIfAsked clears it before throwing, so only the next creation that reaches the
// named part fails.
int32_t g_failPart = 0;

// Throws as an allocation failure would when the test hook names this part.
void FailIfAsked(int32_t part)
{
    if (g_failPart == part) {
        g_failPart = 0;
        throw std::bad_alloc();
    }
}

inline constexpr int32_t kLayerListCapacity = 24;
inline constexpr int32_t kMaskListCapacity = 16;
inline constexpr int32_t kUndoAutoExtend = 32;
inline constexpr uint32_t kEventSegmentSize = 0x10000;
inline constexpr uint32_t kEventMaxLength = 0x100000;

// A profile value of zero or less gives 100 steps and a larger one is capped, so 500 gives 200.
int32_t ProfileUndoCount()
{
    const int32_t v = AppProfile().undoMax;
    return v > 0 ? std::min(v, 200) : 100;
}

}  // namespace

void SetPaperCreateFailureForTest(int32_t part) { g_failPart = part; }

TPaper::TPaper(TDrawWindow* dw) : m_ownerDW(dw) {}

TPaper::~TPaper()
{
    // Listeners get the document itself as sender, so they are told first, while its members still
    // exist. The undo manager holds a plain pointer to the layer manager and is therefore released
    // before it.
    setReady(false);
    FComposeCache.reset();
    for (auto& m : FMergedImageList) m.reset();
    FFlowImage.reset();
    undoMngrEx.reset();
    maskMngr.reset();
    layerMngr.reset();
    eventMngr.reset();
}

std::unique_ptr<TPaper> TPaper::Create(TDrawWindow* dw)
{
    try {
        // The constructor is private, so make_unique cannot be used here. When build fails or
        // throws, p destroys the half-built document, whose destructor copes with managers that
        // are still null.
        std::unique_ptr<TPaper> p(new TPaper(dw));
        if (!p->build()) return nullptr;
        return p;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TPaper::build()
{
    EnsureLayerUndoHistory();
    m_rotation = std::make_unique<TTC>(1, 1, false);
    m_mixTC = std::make_unique<TTC>(1, 1, false);
    m_preview = std::make_unique<TMTC>();
    for (auto& m : FMergedImageList) m = std::make_unique<TTC>(false);
    FFlowImage = std::make_unique<TFlowImage>(this);
    FComposeCache = std::make_unique<CComposeCache>();
    // Every owned manager is required: a document never exists with one of them missing.
    try {
        layerMngr = std::make_unique<CLayerMngr>();
    } catch (const std::bad_alloc&) {
        DebugOut("failed to create layerMngr!\\n");
        return false;
    }
    try {
        FailIfAsked(1);
        maskMngr = std::make_unique<CMaskMngr>(this, kMaskListCapacity);
    } catch (const std::bad_alloc&) {
        DebugOut("failed to create maskMngr!\\n");
        return false;
    }
    try {
        FailIfAsked(2);
        const int32_t n = ProfileUndoCount();
        // Needs the finished layer manager, whose raw pointer it receives, so this step cannot
        // move above the creation of layerMngr.
        undoMngrEx = std::make_unique<CUndoMngrEx>(this, layerMngr.get(), n, n, kUndoAutoExtend);
        layerMngr->freeUndoMngrAll();
    } catch (const std::bad_alloc&) {
        DebugOut("failed to create undoMngrEx!\\n");
        return false;
    }
    try {
        FailIfAsked(3);
        // The recorder reads nothing of the document yet: the status source of the document is
        // not attached, so it records the stream without document state.
        eventMngr = std::make_unique<CEventMngr>(nullptr, kEventMaxLength, kEventSegmentSize);
        const uint32_t n = uint32_t(std::max(ProfileUndoCount() + 34, 8));
        // A refused start is turned into bad_alloc so that it leaves through the same handler as a
        // failed allocation.
        if (!eventMngr->startRecording(n, n)) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        DebugOut("failed to create eventMngr!\\n");
        return false;
    }
    (void)kLayerListCapacity;
    return true;
}

void TPaper::DoChangeReadyState(bool v)
{
    if (FOnChangeReadyState) FOnChangeReadyState(*this, v);
}

void TPaper::setReady(bool v)
{
    if (m_ready == v) return;
    // Stored before the handler runs, so a handler that asks Ready() sees the new value, and one
    // that sets the same value again does not recurse.
    m_ready = v;
    DoChangeReadyState(v);
}

bool TPaper::setPaperSize(int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0) return false;
    // The levels are collected here first. If one cannot be allocated, the function returns with
    // the old images, size and managers untouched.
    std::array<std::unique_ptr<TTC>, kMergedLevels> made;
    int32_t lw = w, lh = h;
    for (int32_t k = 0; k < kMergedLevels; ++k) {
        made[size_t(k)] = std::make_unique<TTC>(lw, lh, false);
        if (!made[size_t(k)]->isEnable()) return false;
        // Halving rounds up so that an odd last column or row keeps a pixel: a width of 1001 gives
        // 501, 251, 126 and 63.
        lw = (lw + 1) >> 1;
        lh = (lh + 1) >> 1;
    }
    FMergedImageList = std::move(made);
    // The new levels are composed as they are read; until then their pages are the kernel's
    // zero pages and hold no memory.
    {
        std::lock_guard lk(FMergedStaleLock);
        for (int32_t k = 0; k < kMergedLevels; ++k) {
            FMergedStale[size_t(k)].reset(*FMergedImageList[size_t(k)]->PSZ(), kMergedTileShift, true);
            FMergedRough[size_t(k)].reset(*FMergedImageList[size_t(k)]->PSZ(), kMergedTileShift, false);
        }
        FTransformPreviewRect = {0, 0, 0, 0};
    }
    m_paperSize = {w, h};
    layerMngr->setPaperSize(w, h);
    maskMngr->setPaperSize(m_paperSize);
    if (m_select) m_select->Resize(w, h);
    return true;
}

void TPaper::SetLastUpdateRect(const sRect& r)
{
    FLastUpdateRect = r;
    // A rectangle wholly off the paper is stored as the empty one, not left partly clipped.
    if (!RectClipToSize(FLastUpdateRect, m_paperSize)) FLastUpdateRect = {0, 0, 0, 0};
}

int32_t TPaper::ActiveLayer() const { return layerMngr->getCurIndex(); }
int32_t TPaper::MaxLayer() const { return layerMngr->getMaxIndex(); }
int32_t TPaper::getLayerCount() const { return layerMngr->getLayerCount(); }
CLayerData* TPaper::getLayerData(int32_t idx) const { return layerMngr->getLayer(idx); }
CLayerData* TPaper::getActiveLayerData() const { return layerMngr->getLayer(layerMngr->getCurIndex()); }
bool TPaper::isClippedLayer(int32_t idx) const { return layerMngr->isClippedLayer(idx); }
bool TPaper::isClippingGroup(int32_t idx) const { return layerMngr->isClippingGroup(idx); }

bool TPaper::getMaxSize(sSize& size) const
{
    // With no layers size is left as it was. Layers without an image are skipped, so a stack
    // holding only such layers succeeds with 0 x 0.
    if (layerMngr->getLayerCount() == 0) return false;
    sSize s{0, 0};
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        const CBlockVMTC* img = layerMngr->getLayer(i)->Image();
        if (!img) continue;
        s.x = std::max(s.x, img->Width());
        s.y = std::max(s.y, img->Height());
    }
    size = s;
    return true;
}

bool TPaper::CopyActiveMask(TChannel& ADstChannel, int32_t AMipmapIndex, const sBox* AMaskBox, int32_t ADX,
                            int32_t ADY, bool ADecommitBlockFill) const
{
    const CMaskData* md = maskMngr->getActiveMask();
    if (!md || !md->hasMask()) return false;
    const int32_t n = md->levelCount();
    // Out-of-range levels are not refused: with five levels, index 7 reads level 4 and a negative
    // index reads level 0.
    const int32_t k = std::clamp(AMipmapIndex, 0, n - 1);
    const CBlockVCH& img = *md->getMipmapImage(k);
    // The moved origin is computed, never stored, so the mask reads the same afterwards whatever
    // happens during the copy.
    const sPos moved{md->viewPos.x + ADX, md->viewPos.y + ADY};
    const sPos org{MipOrigin(moved.x, k), MipOrigin(moved.y, k)};
    if (AMaskBox) {
        // The box keeps its place in the channel and only the source shifts: with org (10, 0), a
        // box at (5, 5) reads from (15, 5) and writes at (5, 5).
        const sBox src{AMaskBox->x + org.x, AMaskBox->y + org.y, AMaskBox->w, AMaskBox->h};
        return img.copyTo(ADstChannel, AMaskBox->pos(), src, ADecommitBlockFill);
    }
    return img.copyTo(ADstChannel, {0, 0}, SizeToBox(*img.PSZ()), ADecommitBlockFill);
}

void TPaper::fillLayerMask(int32_t idx, uint8_t val)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (ld) ld->fillAlpha(val);
}

void TPaper::setOldMaskMode(int32_t idx, TLayerMode lm)
{
    if (lm == LM_MUL || lm == LM_ADD || lm == LM_SUB) fillLayerMask(idx, 255);
}

// The result tells whether the document is at the oldest level, not whether the mode caused the
// alpha to be filled.
bool TPaper::chkOldMaskMode(int32_t idx, TLayerMode lm)
{
    if (!isPaintLevelkV1()) return false;
    setOldMaskMode(idx, lm);
    return true;
}

bool TPaper::switchVisCanvasColor(bool sw, bool bg, bool updt)
{
    // Both switches are refused while the paper has a colour other than the default; false also
    // means that nothing changed.
    if (m_canvascolor != kDefaultCanvasColor) return false;
    if (sw == bVisCanvasCol && bg == bVisBGPat) return false;
    bVisCanvasCol = sw;
    bVisBGPat = bg;
    const TCursor old = SetWaitCursor();
    try {
        if (updt) makeMergedImage();
    } catch (...) {
        SetCursorByName(old);
        throw;
    }
    // Set even when updt is false, so the caller still learns that the whole paper needs
    // redrawing.
    FLastUpdateRect = SizeToRect(m_paperSize);
    SetCursorByName(old);
    return true;
}

bool TPaper::mixCanvasBackground(TMTC& image, const sRect& rect, const sPos& origin) const
{
    // False means that the canvas colour is shown and the image was left alone. A rectangle that
    // misses the image still returns true.
    if (bVisCanvasCol) return false;
    sRect r = rect;
    if (!image.clipping(&r)) return true;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        sBGRA* p = image.pixelAt(0, y);
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const uint32_t a = p[x].A;
            if (a == 255) continue;
            uint32_t bgc = 0xFFFFFF;
            if (bVisBGPat) {
                // 8 x 8 cells anchored at origin; floor division keeps the pattern whole left of it.
                const int32_t cx = (x - origin.x) >> 3, cy = (y - origin.y) >> 3;
                // With origin (0, 0), x 0 to 7 in the top row is cell 0 and light, while x = 8 and
                // x = -1 fall in cells 1 and -1, both odd and dark.
                bgc = ((cx + cy) & 1) ? 0xC8C8C8 : 0xE0E0E0;
            }
            sBGRA b;
            b.all = bgc | 0xFF000000u;
            // The pixel laid over the background by its own alpha.
            const uint32_t ia = 255 - a;
            // Over white, a value of 100 at alpha 128 becomes (100 * 128 + 255 * 127) / 255 = 177.
            // The stored pixel is opaque, so a second pass over it changes nothing.
            b.B = uint8_t((p[x].B * a + b.B * ia) / 255);
            b.G = uint8_t((p[x].G * a + b.G * ia) / 255);
            b.R = uint8_t((p[x].R * a + b.R * ia) / 255);
            p[x] = b;
        }
    }
    return true;
}

bool TPaper::switchPaintLevel(ePaintLevel level)
{
    if (level > maxPaintLevel || level >= PAINT_LEVEL_MAX_NUM) return false;
    if (level == PAINT_LEVEL_kV1) {
        // The oldest level keeps undo per layer.
        undoMngrEx.reset();
    }
    actPaintLevel = level;
    return true;
}

bool TPaper::startPaintModeKV5()
{
    // Only raises the ceiling; the active level stays until switchPaintLevel is called.
    maxPaintLevel = PAINT_LEVEL_kV5;
    return true;
}

void TPaper::closePaintModeKV5()
{
    if (maxPaintLevel != PAINT_LEVEL_kV5) return;
    maxPaintLevel = PAINT_LEVEL_kV2;
    // The active level must not stay above the lowered ceiling.
    if (actPaintLevel > PAINT_LEVEL_kV2) actPaintLevel = PAINT_LEVEL_kV2;
}

bool TPaper::createUndoMngr()
{
    // An existing history is kept. If the allocation below throws, undoMngrEx stays empty and the
    // layers keep their own undo.
    if (undoMngrEx) return true;
    try {
        const int32_t n = ProfileUndoCount();
        undoMngrEx = std::make_unique<CUndoMngrEx>(this, layerMngr.get(), n, n, kUndoAutoExtend);
        layerMngr->freeUndoMngrAll();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TPaper::err_memHandler() const { ShowWarningMessage(LoadResString(rsOutOfMemoryNotRun)); }

void TPaper::err_stdHandler(const char* what) const
{
    ShowWarningMessage(LoadResString(rsExceptionNotRun));
    if (what && *what) ShowWarningMessage(what);
}

uint64_t TPaper::calcUndoMemSize() const
{
    if (undoMngrEx) return undoMngrEx->getUsedMemSize();
    return layerMngr->calcUndoMemSize();
}

uint64_t TPaper::UsedMemory(uint64_t& Layer, uint64_t& undo) const
{
    Layer = layerMngr->calcMemSize();
    undo = calcUndoMemSize();
    // A flat figure per paper pixel, not a measurement: 1000 x 1000 counts as 9,000,000 bytes. The
    // factors are widened first so that the product cannot overflow 32 bits.
    const uint64_t vram = 9ull * uint64_t(m_paperSize.x) * uint64_t(m_paperSize.y);
    return vram + Layer + m_rotation->getImageDataBytes() + m_mixTC->getImageDataBytes() + maskMngr->calcMemSize() +
           undo;
}
