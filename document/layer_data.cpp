/*
 * Keeps one layer's picture: a block image at full size, a chain of levels each half the one
 * before, rendered text images for text layers, a small preview and an optional undo history.
 * createLayer has to succeed before the pixel methods have anything to work on; imageTC merely
 * points at level 0 and is null without pixels. Reduced levels may lag behind level 0, so code
 * that replaces, resizes or copies whole images first brings them up to date. The preview is
 * likewise redrawn only when asked for. Methods that derive a new layer return null rather than a
 * partly filled one.
 */
#include "document/layer_data.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "aids/text_render.h"
#include "document/layer_blend_table.h"
#include "image/merge_pixel.h"
#include "image/pixel_put.h"
#include "image/scale_helpers.h"
#include "image/scale_image.h"
#include "platform/clock.h"
#include "base/warning.h"

namespace {

// Shared by all layers of the process; the atomic increment in the constructor gives layers made
// on different threads different numbers.
std::atomic<int32_t> g_nextUniqueID{0};
std::atomic<int32_t> g_previewMax{64};
// Being local to the function, the factory exists from its first use, even during the start-up of
// other units. While it is empty, new layers get no undo manager.
LayerUndoFactory& UndoFactory()
{
    static LayerUndoFactory factory;
    return factory;
}

// Level k of a value v at level 0, rounded away from zero.
int32_t MipCoord(int32_t v, int32_t k)
{
    // Working on the magnitude makes both signs round alike: at level 2, 5 gives (5 + 3) >> 2 = 2
    // and -5 gives -2. The 64-bit sums keep values near the int32_t limits from overflowing.
    const int64_t add = (int64_t(1) << k) - 1;
    return v >= 0 ? int32_t((int64_t(v) + add) >> k) : -int32_t((-int64_t(v) + add) >> k);
}

int32_t ClampMip(int32_t k)
{
    // Out-of-range levels land on the nearest valid one, so the results can index the level arrays
    // directly.
    return std::clamp(k, 0, kMaxLayerMip);
}

}  // namespace

void SetLayerUndoFactory(LayerUndoFactory factory)
{
    UndoFactory() = std::move(factory);
}

int32_t GetLayerPreviewMax()
{
    return g_previewMax.load();
}

void SetLayerPreviewMax(int32_t edge)
{
    // An edge below 1 is raised to 1. Existing previews keep their size until resizePreview runs
    // on them.
    g_previewMax.store(std::max(1, edge));
}

int32_t PeekNextLayerUniqueID()
{
    return g_nextUniqueID.load();
}

// ---------------------------------------------------------------- construction

CLayerData::CLayerData(int32_t idx, bool undo) : index(idx), uniqueID(g_nextUniqueID.fetch_add(1))
{
    // The clock makes the dither sequence differ between layers; setDitherState seeds it with a
    // given value when a sequence has to be repeatable.
    RandInit(dizRand, platform::TimeGetTime(), kDitherRangeMin, kDitherRangeMax);
    if (undo && UndoFactory()) undoMngr = UndoFactory()(kLayerUndoLimit, kLayerUndoLimit);
}

CLayerData::~CLayerData()
{
    // The partner may have been paired with another layer meanwhile, so its link is cleared only
    // if it still points here; otherwise it would dangle.
    if (FLayerSetPair && FLayerSetPair->FLayerSetPair == this) FLayerSetPair->FLayerSetPair = nullptr;
}

void CLayerData::freeImages()
{
    for (auto& img : FImages) img.reset();
    dropStaleLevels();
    // imageTC does not own the image, so it must be cleared together with FImages[0]; other
    // methods test it to learn whether there are pixels.
    imageTC = nullptr;
    previewTC.reset();
}

bool CLayerData::makeReducedLevels()
{
    const uint32_t bg = imageTC->BgCol();
    for (int32_t k = 1; k < kLayerMipLevels; ++k) {
        // Sizes round up so that the last odd column or row keeps a pixel: 5 becomes 3, then 2,
        // then 1. The block edge halves with each level, so a block covers the same stretch of
        // paper at every level.
        const CBlockVMTC& up = *FImages[size_t(k - 1)];
        auto img = std::make_unique<CBlockVMTC>((up.Width() + 1) >> 1, (up.Height() + 1) >> 1, kBlockVMTCUnit >> k);
        if (!img->isEnable()) return false;
        img->setBgCol(bg);
        img->PixelFill(bg);
        FImages[size_t(k)] = std::move(img);
    }
    return true;
}

bool CLayerData::resizeReducedLevels()
{
    if (!imageTC) return false;
    bool ok = true;
    for (int32_t k = 1; k < kLayerMipLevels; ++k) {
        const CBlockVMTC& up = *FImages[size_t(k - 1)];
        if (!FImages[size_t(k)]) {
            FImages[size_t(k)] = std::make_unique<CBlockVMTC>(1, 1, kBlockVMTCUnit >> k);
        }
        FImages[size_t(k)]->setBgCol(imageTC->BgCol());
        // Resize stands before "&& ok" so that later levels are still resized after one has
        // failed. Each level takes its size from the one above, which makes the ascending order
        // necessary.
        ok = FImages[size_t(k)]->Resize((up.Width() + 1) >> 1, (up.Height() + 1) >> 1) && ok;
    }
    return ok;
}

bool CLayerData::createLayer(int32_t w, int32_t h, TLayerMode lm, eLayerType t)
{
    // The old content goes first, so a failed call leaves the layer without pixels, not with its
    // former picture.
    freeImages();
    FTextList.reset();
    FTextMaskList.reset();
    FTextImages.reset();
    try {
        auto img = std::make_unique<CBlockVMTC>(w, h);
        if (!img->isEnable()) return false;
        // The fill is the mode's neutral colour with alpha 0, for example 0x00FFFFFF for multiply.
        const uint32_t bg = GetLayerModeBgColor(lm) & 0x00FFFFFF;
        img->setBgCol(bg);
        img->PixelFill(bg);
        FImages[0] = std::move(img);
        imageTC = FImages[0].get();
        viewPos = {0, 0};
        viewSize = {w, h};
        FVisible = true;
        FLockTransparent = false;
        FTransparent = 255;
        FLayerMode = LayerModeFromStored(lm);
        previewTC = std::make_unique<TMTC>();
        resizePreview();
        FLayerType = t;
        FTextImages = std::make_unique<TMTCList>();
        for (auto& ti : *FTextImages) ti = std::make_unique<TMTC>();
        FClipped = false;
        if (!makeReducedLevels()) {
            freeImages();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        freeImages();
        FTextImages.reset();
        return false;
    }
}

bool CLayerData::createLayer(const CLayerData& ld)
{
    if (!ld.imageTC) return false;
    const bool ok = createLayer(ld.imageTC->Width(), ld.imageTC->Height(), ld.FLayerMode, ld.FLayerType);
    if (ok) copy(ld);
    return ok;
}

void CLayerData::destroyLayer()
{
    FVisible = false;
    freeImages();
    FTextList.reset();
    FTextMaskList.reset();
    FTextImages.reset();
    disposeUndo();
}

void CLayerData::copyAttr(const CLayerData& src, bool ACopyTextData)
{
    // Identity and place are left out: index, uniqueID, the layer-set partner, viewPos and
    // viewSize stay this layer's own, and callers set the view themselves. The fields are written
    // directly, not through setShared.
    if (&src == this) return;
    title = src.title;
    FVisible = src.FVisible;
    FTransparent = src.FTransparent;
    FLockTransparent = src.FLockTransparent;
    FLayerMode = src.FLayerMode;
    groupLevel = src.groupLevel;
    dither = src.dither;
    ditherEnable = src.ditherEnable;
    dizRand = src.dizRand;
    FClipped = src.FClipped;
    linkIndex = src.linkIndex;
    FTextDstPos = src.FTextDstPos;
    FTextBox = src.FTextBox;
    FLayerType = src.FLayerType;
    FIsExpand = src.FIsExpand;
    if (FLayerType == ltText && ACopyTextData && src.FTextList) ensureTextList().copyAll(src.FTextList.get());
}

bool CLayerData::copy(const CLayerData& src)
{
    if (&src == this) return true;
    // Has to come first, because it also sets FLayerType, which chooses the branch below.
    copyAttr(src, true);
    viewPos = src.viewPos;
    viewSize = src.viewSize;
    if (FLayerType == ltRaster) {
        // Every level is overwritten by the source's: its own stale ones need no rebuilding.
        src.rebuildStaleLevels();
        dropStaleLevels();
        for (size_t k = 0; k < FImages.size(); ++k) {
            if (!FImages[k] || !src.FImages[k]) return false;
            FImages[k]->setBgCol(src.FImages[k]->BgCol());
            if (!FImages[k]->simpleCopy(*src.FImages[k])) return false;
        }
    } else if (FLayerType == ltText) {
        copyTextImage(src);
    }
    if (previewTC && src.previewTC && src.previewTC->isEnable()) {
        if (previewTC->Resize(src.previewTC->Width(), src.previewTC->Height()))
            previewTC->copyImageData(*src.previewTC);
        // A stale source preview is copied as it is and stays marked, so the next Preview()
        // redraws it.
        previewStale = src.previewStale;
    }
    if (undoMngr && src.undoMngr) undoMngr->copyFrom(*src.undoMngr);
    return true;
}

void CLayerData::copyTextImage(const CLayerData& src)
{
    if (FLayerType != ltText || src.FLayerType != ltText || !src.FTextImages) return;
    makeTextImages();
    for (size_t k = 0; k < kLayerMipLevels; ++k) {
        const TMTC* s = (*src.FTextImages)[k].get();
        TMTC* d = (*FTextImages)[k].get();
        if (!s || !d) continue;
        // A source level without pixels empties the level here too; otherwise old text would
        // remain visible.
        if (!s->isEnable()) {
            d->freeImage();
            continue;
        }
        if (d->Resize(s->Width(), s->Height())) d->copyImageData(*s);
    }
}

std::unique_ptr<CLayerData> CLayerData::createResizeLayer(const sSize& size, const sPos& pos) const
{
    if (!imageTC) return nullptr;
    try {
        auto ld = std::make_unique<CLayerData>(index, undoMngr != nullptr);
        if (!ld->createLayer(size.x, size.y, FLayerMode, ltRaster)) return nullptr;
        // The picture moves by pos inside the new image and the view moves with it, so the paper
        // shows the same pixels: with viewPos.x 10 and pos.x 5, the pixel at column 10 is now at
        // 15, and so is the view.
        ld->viewPos = {pos.x + viewPos.x, pos.y + viewPos.y};
        ld->viewSize = viewSize;
        // The result of copyArea is not what decides here: the batch tells whether a warning was
        // raised during the copy, and then the incomplete layer is given up.
        CWarningBatch lostBlocks;
        ld->imageTC->copyArea(*imageTC, pos, SizeToBox(*imageTC->PSZ()));
        if (lostBlocks.raised()) return nullptr;
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CLayerData> CLayerData::getBindBaseLayer(const sSize& ASize, const sPos& AShiftViewPos) const
{
    try {
        auto ld = std::make_unique<CLayerData>(index, false);
        if (!ld->createLayer(ASize.x, ASize.y, FLayerMode, ltRaster)) return nullptr;
        // The merge lies on the same paper as its base, whatever the size of its image: a view of
        // the image's size mirrored a flipped merge about the wrong middle, and its file was refused.
        if (!isSetMarker()) ld->viewSize = viewSize;
        if (FLayerType == ltRaster && imageTC) {
            ld->viewPos = {viewPos.x + AShiftViewPos.x, viewPos.y + AShiftViewPos.y};
            // The opacity is worked into the pixels and the new layer is then set to 255; keeping
            // the old value would apply it twice. At opacity 0 nothing is copied and the image
            // stays transparent.
            if (FTransparent != 0) {
                CWarningBatch lostBlocks;
                ld->imageTC->copyArea(*imageTC, AShiftViewPos, SizeToBox(*imageTC->PSZ()), FTransparent);
                if (lostBlocks.raised()) return nullptr;
            }
            ld->copyAttr(*this, true);
            ld->FTransparent = 255;
        } else if (FLayerType == ltText) {
            ld->viewPos = AShiftViewPos;
            const TMTC* ti = textImage(0);
            if (ti && ti->isEnable() && FTransparent != 0) {
                // The text box is in paper coordinates and the paper begins at AShiftViewPos in
                // the new image: a shift of 100 and a box at -20 put the text at column 80.
                const sPos d{AShiftViewPos.x + FTextBox.x, AShiftViewPos.y + FTextBox.y};
                if (!ld->imageTC->bltFromEx(*ti, d, SizeToBox(*ti->PSZ()), FTransparent, MixPixelStd))
                    return nullptr;
            }
            ld->copyAttr(*this, false);
            // copyAttr has just brought over the text type, so it must be set back to raster after
            // that call, not before.
            ld->FLayerType = ltRaster;
            ld->FTransparent = 255;
        }
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CLayerData> CLayerData::getRasterizeLayer() const
{
    if (FLayerType != ltText) return nullptr;
    try {
        // The image covers both the paper and the text box. With a paper 100 wide and a box from
        // -20 to 50 it becomes 120 wide, viewPos.x is 20 and the text starts at column 0.
        sRect r{0, 0, viewSize.x, viewSize.y};
        RectUnion(r, BoxToRect(FTextBox));
        const sSize size = RectToSize(r);
        auto ld = std::make_unique<CLayerData>(index, false);
        if (!ld->createLayer(size.x, size.y, FLayerMode, ltRaster)) return nullptr;
        ld->copyAttr(*this, true);
        ld->FLayerType = ltRaster;
        ld->viewSize = viewSize;
        ld->viewPos = {std::max(0, -FTextBox.x), std::max(0, -FTextBox.y)};
        const TMTC* ti = textImage(0);
        if (ti && ti->isEnable()) {
            const sPos d{ld->viewPos.x + FTextBox.x, ld->viewPos.y + FTextBox.y};
            if (!ld->imageTC->bltFromEx(*ti, d, SizeToBox(*ti->PSZ()), 255, MixPixelStd)) return nullptr;
            // createLayer filled the reduced levels with background only, so the area of the text
            // has to be carried down to them.
            ld->updateMipmapCaches(sBox{d.x, d.y, ti->Width(), ti->Height()});
        }
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CBlockVMTC> CLayerData::replaceImage(std::unique_ptr<CBlockVMTC> tc)
{
    // Stale levels are rebuilt while the image they derive from is still in place. Afterwards the
    // reduced levels follow the new image in size and background colour; ownership of the old
    // image passes to the caller.
    rebuildStaleLevels();
    std::unique_ptr<CBlockVMTC> old = std::move(FImages[0]);
    FImages[0] = std::move(tc);
    imageTC = FImages[0].get();
    resizeReducedLevels();
    return old;
}

bool CLayerData::Resize(int32_t AWidth, int32_t AHeight)
{
    if (!imageTC) return false;
    rebuildStaleLevels();
    if (!imageTC->Resize(AWidth, AHeight)) return false;
    return resizeReducedLevels();
}

void CLayerData::fillAlpha(uint8_t cc)
{
    // The alpha is set in each level separately while the colours stay, so the levels must hold
    // current colours first.
    rebuildStaleLevels();
    for (auto& img : FImages)
        if (img) img->setAlphaAll(cc);
}

void CLayerData::notAlpha()
{
    rebuildStaleLevels();
    // The XOR flips only the alpha bits, 0x40 to 0xBF for instance, so a second call restores the
    // image.
    if (imageTC) imageTC->FilterXor(0xFF000000u);
}

CBlockVMTC* CLayerData::mipImage(int32_t k) const
{
    // Level 0 is the source of the others, so asking for it triggers no rebuild.
    if (ClampMip(k) > 0) rebuildStaleLevels();
    return FImages[size_t(ClampMip(k))].get();
}

// ---------------------------------------------------------------- geometry

void CLayerData::getLayerRect(sRect& r) const
{
    const int32_t w = imageTC ? imageTC->Width() : 0, h = imageTC ? imageTC->Height() : 0;
    // The rectangle is in paper coordinates: an image 200 wide with viewPos.x 50 reaches from -50
    // to 150.
    r = {-viewPos.x, -viewPos.y, w - viewPos.x, h - viewPos.y};
}

bool CLayerData::hasExtendSize() const
{
    return imageTC && (imageTC->Width() > viewSize.x || imageTC->Height() > viewSize.y);
}

bool CLayerData::checkViewPos(bool correct)
{
    // An image 120 wide under a view 100 wide allows positions 0 to 20. When the image is smaller
    // than the view the limit is negative: the check then fails for every position and the
    // correction gives 0. The result describes the position before any correction.
    const int32_t maxX = (imageTC ? imageTC->Width() : 0) - viewSize.x;
    const int32_t maxY = (imageTC ? imageTC->Height() : 0) - viewSize.y;
    const bool ok = viewPos.x >= 0 && viewPos.x <= maxX && viewPos.y >= 0 && viewPos.y <= maxY;
    if (correct) {
        viewPos.x = std::max(0, std::min(viewPos.x, maxX));
        viewPos.y = std::max(0, std::min(viewPos.y, maxY));
    }
    return ok;
}

bool CLayerData::moveParallel(const sPos& ofs)
{
    // viewPos is the paper's origin inside the image, so moving the layer right lowers it. Moving
    // by 15 from 10 gives -5, which is kept as it is; false tells the caller that the image no
    // longer covers the paper.
    viewPos.x -= ofs.x;
    viewPos.y -= ofs.y;
    updatePreview();
    return checkViewPos(false);
}

void CLayerData::moveText(int32_t AX, int32_t AY)
{
    // Box and text origin move by the same amount, so their difference, which redrawText draws
    // with, is unchanged and the rendered images stay valid.
    FTextBox.x += AX;
    FTextBox.y += AY;
    FTextDstPos.x += AX;
    FTextDstPos.y += AY;
}

bool CLayerData::findRect(sRect* ARect) const
{
    if (!ARect || !imageTC) return false;
    return imageTC->findRect(ARect);
}

sPos CLayerData::GetMipmapOriginPos(int32_t k) const
{
    return {GetMipmapOriginX(k), GetMipmapOriginY(k)};
}

int32_t CLayerData::GetMipmapOriginX(int32_t k) const
{
    // A text image begins at its box, not at a view position, hence the sign: a box at x 30 gives
    // -30 at level 0 and -15 at level 1.
    return MipCoord(FLayerType == ltText ? -FTextBox.x : viewPos.x, ClampMip(k));
}

int32_t CLayerData::GetMipmapOriginY(int32_t k) const
{
    return MipCoord(FLayerType == ltText ? -FTextBox.y : viewPos.y, ClampMip(k));
}

// ---------------------------------------------------------------- preview

void CLayerData::resizePreview()
{
    const int32_t e = GetLayerPreviewMax();
    resizePreview(e, e);
}

void CLayerData::resizePreview(int32_t w, int32_t h)
{
    if (!previewTC) previewTC = std::make_unique<TMTC>();
    int64_t pw, ph;
    // An empty paper has no aspect ratio; its preview is a single pixel.
    if (viewSize.x <= 0 || viewSize.y <= 0) {
        // The longer side gets the full edge and the other follows the paper's proportions: 1000
        // by 500 in a 64 edge gives 64 by 32. For 1000 by 10 the height comes out as 0 and is
        // raised to 1 below.
        pw = ph = 1;
    } else if (viewSize.y < viewSize.x) {
        pw = w;
        ph = int64_t(w) * viewSize.y / viewSize.x;
    } else {
        ph = h;
        pw = int64_t(h) * viewSize.x / viewSize.y;
    }
    if (pw < 2) pw = 1;
    if (ph < 2) ph = 1;
    if (previewTC->Resize(int32_t(pw), int32_t(ph))) previewTC->PixelFill(0x00FFFFFF);
    // The blank picture counts as current; Preview() draws the layer only after previewStale has
    // been set again.
    previewStale = false;
}

TMTC* CLayerData::Preview() const
{
    // Drawing waits until the preview is wanted, so a run of edits costs a single redraw.
    if (previewStale) {
        previewStale = false;
        drawPreview();
    }
    return previewTC.get();
}

void CLayerData::drawPreview() const
{
    if (!previewTC || !previewTC->isEnable() || viewSize.x <= 0 || viewSize.y <= 0) return;
    const int32_t pw = previewTC->Width();
    // Picks the first level at which the paper is no wider than the preview, which leaves the
    // scaler little work: for a paper 100 wide and a preview 64 wide, level 0 has 100 and level 1
    // has 50, so level 1 is used. If no level is small enough, the last one serves.
    int32_t k = kMaxLayerMip;
    for (int32_t i = 0; i < kLayerMipLevels; ++i) {
        if (((int64_t(viewSize.x) + (int64_t(1) << i) - 1) >> i) <= pw) {
            k = i;
            break;
        }
    }
    const sSize paper{int32_t((int64_t(viewSize.x) + (1 << k) - 1) >> k),
                      int32_t((int64_t(viewSize.y) + (1 << k) - 1) >> k)};
    const sPos org = GetMipmapOriginPos(k);
    TMTC region(paper.x, paper.y);
    if (!region.isEnable()) return;
    // Parts of the paper that the layer's image does not reach stay white with alpha 0.
    region.PixelFill(0x00FFFFFF);
    if (FLayerType == ltText) {
        const TMTC* ti = textImage(k);
        if (ti && ti->isEnable()) {
            const sBox all = SizeToBox(*ti->PSZ());
            const sPos d{-org.x, -org.y};
            region.copyArea(*ti, &d, &all);
        }
    } else if (const CBlockVMTC* img = mipImage(k)) {
        img->CopyToEx(region, {0, 0}, sBox{org.x, org.y, paper.x, paper.y});
    }
    CScaleImageTMTC scaler(&region, previewTC.get());
    const sBox src = SizeToBox(*region.PSZ());
    const sBox dst = SizeToBox(*previewTC->PSZ());
    scaler.scale2(&src, &dst);
}

void CLayerData::initPreview(bool tp)
{
    if (!previewTC || !previewTC->isEnable()) return;
    const uint32_t bg = GetLayerModeBgColor(FLayerMode) & 0x00FFFFFF;
    previewTC->PixelFill(tp ? bg : bg | 0xFF000000u);
    previewStale = false;
}

// ---------------------------------------------------------------- text

void CLayerData::initTextParam(bool targetMask)
{
    // Mask text is dropped in either case; with targetMask the layer's own text, images and box
    // remain.
    FTextMaskList.reset();
    if (targetMask) return;
    FTextList.reset();
    FTextImages.reset();
    FTextDstPos = {0, 0};
    FTextBox = {0, 0, 0, 0};
}

void CLayerData::SetLayerType(eLayerType t)
{
    // Turning a text layer into a raster layer discards its text and rendered images, so a caller
    // that wants them as pixels must take them first, as getRasterizeLayer does.
    if (t == FLayerType) return;
    if (t == ltText)
        makeTextImages();
    else
        initTextParam(false);
    FLayerType = t;
}

void CLayerData::makeTextImages()
{
    if (!FTextImages) FTextImages = std::make_unique<TMTCList>();
    for (auto& ti : *FTextImages)
        if (!ti) ti = std::make_unique<TMTC>();
}

std::unique_ptr<TMTCList> CLayerData::replaceTextImages(std::unique_ptr<TMTCList> ADst)
{
    // The caller receives the former images and owns them. Passing null leaves the layer without
    // text images until makeTextImages creates them again.
    std::swap(FTextImages, ADst);
    return ADst;
}

TFontList& CLayerData::ensureTextList()
{
    if (!FTextList) FTextList = std::make_unique<TFontList>();
    return *FTextList;
}

TFontList& CLayerData::ensureTextMaskList()
{
    if (!FTextMaskList) FTextMaskList = std::make_unique<TFontList>();
    return *FTextMaskList;
}

TMTC* CLayerData::textImage(int32_t k) const
{
    return FTextImages ? (*FTextImages)[size_t(ClampMip(k))].get() : nullptr;
}

void CLayerData::updateTextImageMipmap()
{
    if (!FTextImages) return;
    for (int32_t k = 1; k < kLayerMipLevels; ++k) {
        const TMTC* s = (*FTextImages)[size_t(k - 1)].get();
        TMTC* d = (*FTextImages)[size_t(k)].get();
        if (!s || !d || !s->isEnable() || !d->isEnable()) continue;
        const int32_t sw = s->Width(), sh = s->Height();
        for (int32_t y = 0; y < d->Height(); ++y) {
            // Clamping repeats the last row or column when the source size is odd: with a source 5
            // wide, target column 2 reads column 4 twice instead of reading beyond the edge.
            const int32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
            for (int32_t x = 0; x < d->Width(); ++x) {
                const int32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
                Average2x2Alpha(d->pixelAt(x, y), s->pixelAt(x0, y0), s->pixelAt(x1, y0), s->pixelAt(x0, y1),
                                s->pixelAt(x1, y1));
            }
        }
    }
}

void CLayerData::redrawText()
{
    makeTextImages();
    // The text images cover the text box at every level.
    int32_t w = std::max(0, FTextBox.w), h = std::max(0, FTextBox.h);
    for (auto& ti : *FTextImages) {
        if (ti->Width() != w || ti->Height() != h) ti->Resize(w, h);
        // Cleared even when the size is unchanged, since the text drawn before may have covered
        // other pixels.
        if (ti->isEnable()) ti->PixelFill(0);
        w = (w + 1) >> 1;
        h = (h + 1) >> 1;
    }
    if (FTextList) {
        // Cells read from a document come without images; they are rendered from their outlines.
        bool missing = false;
        for (int32_t i = 0; i < FTextList->Count() && !missing; ++i) {
            const TEditTextData* c = FTextList->Items(i);
            // Carriage return and line feed have no picture of their own; counting them as missing
            // would render all glyphs again at every redraw.
            missing = c && c->FCharacter != 13 && c->FCharacter != 10 && !c->FImage;
        }
        if (missing) CreateTextGlyphImages(FTextList.get(), false);
        TMTC* level0 = (*FTextImages)[0].get();
        if (level0 && level0->isEnable()) {
            // Converts the text origin from paper to image coordinates: an origin at 40 with a box
            // at 30 starts drawing at column 10.
            const sPos origin{FTextDstPos.x - FTextBox.x, FTextDstPos.y - FTextBox.y};
            sRect drawn{origin.x, origin.y, 0, 0};
            DrawTextImage(FTextList.get(), origin, drawn, *level0);
        }
    }
    updateTextImageMipmap();
}

void CLayerData::invertTextColor()
{
    if (FLayerType != ltText || !FTextList) return;
    for (int32_t i = 0; i < FTextList->Count(); ++i) {
        TEditTextData* c = FTextList->Items(i);
        // Inverts the three colour channels and forces full alpha: 0x00102030 becomes 0xFFEFDFCF.
        if (c) c->FStyleData.color.all = (~c->FStyleData.color.all & 0x00FFFFFFu) | 0xFF000000u;
    }
    // The existing glyph images still carry the old colour, and redrawText renders glyphs only
    // when one is missing, so they have to be renewed before it runs.
    CreateTextGlyphImages(FTextList.get(), false);
    redrawText();
}

// ---------------------------------------------------------------- groups, links, flags

int32_t CLayerData::setGroupLevel(int32_t v)
{
    // The result is the level actually stored, which differs from v when v lies outside 0 to
    // kMaxGroupLevel.
    groupLevel = std::clamp(v, 0, kMaxGroupLevel);
    return groupLevel;
}

void CLayerData::ChangeExpand()
{
    setIsExpand(!FIsExpand);
}

bool CLayerData::ChangeUnderLyrClip(bool clip)
{
    const bool prev = FClipped;
    setShared(&CLayerData::FClipped, clip);
    // Returns the flag as it was before the call.
    return prev;
}

void CLayerData::setDitherState(uint32_t val)
{
    RandInit(dizRand, val, kDitherRangeMin, kDitherRangeMax);
}

void CLayerData::setMode(TLayerMode m)
{
    setShared(&CLayerData::FLayerMode, LayerModeFromStored(m));
}

void CLayerData::setVisible(bool v)
{
    setShared(&CLayerData::FVisible, v);
}

void CLayerData::setTrans(uint8_t t)
{
    setShared(&CLayerData::FTransparent, t);
}

void CLayerData::setMaskProtected(bool p)
{
    setShared(&CLayerData::FLockTransparent, p);
}

void CLayerData::setIsExpand(bool e)
{
    setShared(&CLayerData::FIsExpand, e);
}

void CLayerData::setLayerSetPair(CLayerData* pair)
{
    // Pairing is mutual, so the former partner must let go first, provided it still points here.
    // Passing null just dissolves the pair.
    if (FLayerSetPair && FLayerSetPair != pair && FLayerSetPair->FLayerSetPair == this)
        FLayerSetPair->FLayerSetPair = nullptr;
    FLayerSetPair = pair;
    if (pair) pair->FLayerSetPair = this;
}

// ---------------------------------------------------------------- per-layer undo

bool CLayerData::hasUndo() const { return undoMngr && undoMngr->hasUndo(); }
bool CLayerData::canUndo() const { return undoMngr && undoMngr->canUndo(); }
bool CLayerData::canRedo() const { return undoMngr && undoMngr->canRedo(); }
uint32_t CLayerData::calcUndoMemSize() const { return undoMngr ? undoMngr->calcMemSize() : 0; }
// The null box stands for the whole image. Without an undo manager or without pixels nothing is
// recorded and the result is false.
bool CLayerData::pushImageAll() { return undoMngr && imageTC && undoMngr->push(*this, nullptr); }
bool CLayerData::pushImagePart(const sBox& box) { return undoMngr && imageTC && undoMngr->push(*this, &box); }
bool CLayerData::doUndo(TMTC* view, sRect& r) { return undoMngr && undoMngr->undo(*this, view, r); }
bool CLayerData::doRedo(TMTC* view, sRect& r) { return undoMngr && undoMngr->redo(*this, view, r); }

void CLayerData::disposeUndo()
{
    // The manager itself stays in place, whereas freeUndo destroys it, after which pushes, undo
    // and redo return false.
    if (undoMngr) undoMngr->dispose();
}

void CLayerData::freeUndo()
{
    undoMngr.reset();
}

uint64_t CLayerData::calcMemSize() const
{
    // Counts level 0 and the preview only; reduced levels and text images are not included, and
    // the history is reported by calcUndoMemSize.
    uint64_t n = imageTC ? imageTC->getImageDataBytes() : 0;
    if (previewTC) n += previewTC->getImageDataBytes();
    return n;
}
