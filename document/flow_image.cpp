#include "document/flow_image.h"

#include <algorithm>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/paper.h"
#include "image/block_vmtc.h"
#include "image/scale_helpers.h"

namespace {

// Fills the parts of the box within (clipped to img) that lie outside (0, 0, w, h).
void ClearOutside(TMTC& img, int32_t w, int32_t h, const sBox& within)
{
    const int32_t x1 = within.x + within.w, y1 = within.y + within.h;
    if (x1 > w) {
        const int32_t x0 = std::max(within.x, w);
        sBox b{x0, within.y, x1 - x0, within.h};
        img.fillBox(&b, kFlowClearColor);
    }
    const int32_t below = std::min(x1, w);
    if (y1 > h && below > within.x) {
        const int32_t y0 = std::max(within.y, h);
        sBox b{within.x, y0, below - within.x, y1 - y0};
        img.fillBox(&b, kFlowClearColor);
    }
}

void ClearOutside(TMTC& img, int32_t w, int32_t h) { ClearOutside(img, w, h, {0, 0, img.Width(), img.Height()}); }

// Tiles of the pending reduced levels: 16 pixels of level 0 are one pixel of level 4, so a tile
// holds the whole source of every reduced pixel it covers.
constexpr int32_t kMipTileShift = 4;

// The colour every pixel of img has, when it is one block colour throughout and nothing is
// committed.
bool UniformColour(const CBlockVMTC& img, uint32_t& colour)
{
    if (img.blockCount() == 0 || img.isCommitted(0)) return false;
    colour = img.blockColor(0);
    for (int32_t i = 1; i < img.blockCount(); ++i)
        if (img.isCommitted(i) || img.blockColor(i) != colour) return false;
    return true;
}

// Level sizes halving from level 0, rounded up.
std::array<sSize, kFlowLevels> LevelSizes(int32_t w, int32_t h)
{
    std::array<sSize, kFlowLevels> s{};
    for (int32_t k = 0; k < kFlowLevels; ++k) {
        s[size_t(k)] = {w, h};
        w = (w + 1) >> 1;
        h = (h + 1) >> 1;
    }
    return s;
}

}  // namespace

TFlowImage::TFlowImage(TPaper* paper) : m_paper(paper), m_alpha(std::make_unique<TChannel>())
{
    for (auto& m : m_mipmapCache) m = std::make_unique<TMTC>();
}

TFlowImage::~TFlowImage() = default;

CLayerData* TFlowImage::Layer() const
{
    if (m_layerID < 0 || !m_paper || !m_paper->__getLayerMngr()) return nullptr;
    return m_paper->__getLayerMngr()->getLayer(m_paper->__getLayerMngr()->findLayer(m_layerID));
}

int32_t TFlowImage::LayerIndex() const
{
    const CLayerData* ld = Layer();
    return ld ? m_paper->__getLayerMngr()->findLayer(m_layerID) : -1;
}

// ---- laying what is pending ----

void TFlowImage::fillLevelLocked(int32_t k) const
{
    const uint32_t bit = 1u << k;
    if ((m_pendingLevels.load() & bit) == 0) return;
    TMTC& img = *m_mipmapCache[size_t(k)];
    const SPendingFill& f = m_fill[size_t(k)];
    if (f.fromLayer) {
        // Every level copied from the layer is laid at once, so that they all show the layer as
        // it stands at one moment.
        const CLayerData* ld = Layer();
        for (int32_t j = 0; j < kFlowLevels; ++j) {
            SPendingFill& fj = m_fill[size_t(j)];
            if (!fj.fromLayer || (m_pendingLevels.load() & (1u << j)) == 0) continue;
            TMTC& dst = *m_mipmapCache[size_t(j)];
            const CBlockVMTC* src = ld ? ld->mipImage(j) : nullptr;
            if (dst.isEnable() && src && *src->PSZ() == fj.inner) {
                src->CopyToEx(dst, {0, 0}, SizeToBox(fj.inner));
                ClearOutside(dst, fj.inner.x, fj.inner.y);
            } else if (dst.isEnable()) {
                dst.PixelFill(kFlowClearColor);
            }
            fj = SPendingFill{};
            m_pendingLevels.fetch_and(~(1u << j));
        }
        return;
    }
    if (img.isEnable()) {
        const int32_t w = std::min(f.inner.x, img.Width()), h = std::min(f.inner.y, img.Height());
        if (w > 0 && h > 0) {
            sBox in{0, 0, w, h};
            img.fillBox(&in, f.colour);
        }
        ClearOutside(img, std::max(w, 0), std::max(h, 0));
    }
    m_pendingLevels.fetch_and(~bit);
}

void TFlowImage::settleLevel(int32_t k) const
{
    if ((m_pendingLevels.load(std::memory_order_acquire) & (1u << k)) == 0) return;
    std::lock_guard lk(m_lock);
    fillLevelLocked(k);
}

void TFlowImage::rebuildLocked(sRect r) const
{
    for (int32_t k = 1; k < kFlowLevels; ++k) {
        const TMTC& up = *m_mipmapCache[size_t(k - 1)];
        TMTC& dn = *m_mipmapCache[size_t(k)];
        // Pixel x of level k covers 2x and 2x + 1 of level k - 1.
        const int32_t x0 = (r.x0 + 1) >> 1, y0 = (r.y0 + 1) >> 1;
        const int32_t x1 = std::min((r.x1 + 1) >> 1, std::min(dn.Width(), up.Width() >> 1));
        const int32_t y1 = std::min((r.y1 + 1) >> 1, std::min(dn.Height(), up.Height() >> 1));
        for (int32_t y = y0; y < y1; ++y)
            if (x1 > x0) Average2x2AlphaRow(dn.pixelAt(x0, y), up.pixelAt(2 * x0, 2 * y), up.pixelAt(2 * x0, 2 * y + 1), x1 - x0);
        // Halved for the next level; the far edges round up so an odd edge pixel is not lost.
        r = {r.x0 >> 1, r.y0 >> 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
    }
}

void TFlowImage::rebuildPendingLocked() const
{
    if (!m_staleMips.any()) return;
    for (int32_t k = 0; k < kFlowLevels; ++k) fillLevelLocked(k);
    // Each tile's reduced pixels come from inside the tile alone, so the tiles rebuilt in runs
    // give what the rectangles that marked them gave one by one.
    for (const sRect& r : m_staleMips.takeAll()) rebuildLocked(r);
    m_mipsStale.store(false, std::memory_order_release);
}

void TFlowImage::rebuildPending() const
{
    if (!m_mipsStale.load(std::memory_order_acquire)) return;
    std::lock_guard lk(m_lock);
    rebuildPendingLocked();
}

TMTC& TFlowImage::Image() const
{
    settleLevel(0);
    rebuildPending();
    return *m_mipmapCache[0];
}

TMTC& TFlowImage::strokeImage() const
{
    settleLevel(0);
    return *m_mipmapCache[0];
}

TMTC* TFlowImage::getMipImage(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= kFlowLevels) return nullptr;
    settleLevel(AIndex);
    if (AIndex > 0) rebuildPending();
    return m_mipmapCache[size_t(AIndex)].get();
}

int32_t TFlowImage::GetMipmapOriginX(int32_t AIndex) const
{
    return MipOrigin(viewPos.x, std::clamp(AIndex, 0, kFlowLevels - 1));
}

int32_t TFlowImage::GetMipmapOriginY(int32_t AIndex) const
{
    return MipOrigin(viewPos.y, std::clamp(AIndex, 0, kFlowLevels - 1));
}

void TFlowImage::clearAlpha()
{
    // A plane nobody was handed since it was made is still all zero.
    if (m_alphaFresh) return;
    if (m_alpha->isEnable()) m_alpha->PixelFill(0);
}

void TFlowImage::clearBeyondLayer(const sBox& box)
{
    const CLayerData* ld = Layer();
    const CBlockVMTC* li = ld ? ld->Image() : nullptr;
    if (!li) return;
    ClearOutside(strokeImage(), li->Width(), li->Height(), box);
    // The reduced pixels along the edge average cleared ones in.
    invalidateMipmap(BoxToRect(box));
}

// ---- loading and sizes ----

void TFlowImage::loadLayer(const CLayerData& ld)
{
    // What is pending is dropped where the load replaces it, and rebuilt first otherwise.
    bool replacesMips = true;
    for (int32_t k = 1; k < kFlowLevels; ++k)
        replacesMips = replacesMips && ld.mipImage(k) && m_mipmapCache[size_t(k)]->isEnable();
    if (!replacesMips) rebuildPending();
    {
        std::lock_guard lk(m_lock);
        if (replacesMips) {
            m_staleMips.reset(imageSize(), kMipTileShift, false);
            m_mipsStale.store(false);
        }
        for (int32_t k = 0; k < kFlowLevels; ++k) {
            TMTC& dst = *m_mipmapCache[size_t(k)];
            const CBlockVMTC* src = ld.mipImage(k);
            if (!src || !dst.isEnable()) continue;
            uint32_t colour = 0;
            if (UniformColour(*src, colour)) {
                m_fill[size_t(k)] = {colour, *src->PSZ()};
                m_pendingLevels.fetch_or(1u << k);
                continue;
            }
            // Copied when first read; a smaller layer than the one held before must then not
            // show the other's pixels.
            SPendingFill copy;
            copy.inner = *src->PSZ();
            copy.fromLayer = true;
            m_fill[size_t(k)] = copy;
            m_pendingLevels.fetch_or(1u << k);
        }
        m_layerID = ld.getUniqueID();
    }
    clearAlpha();
}

void TFlowImage::tellStroke(int32_t idx) const
{
    if (m_paper && m_paper->getActiveStroke()) m_paper->getActiveStroke()->SetDrawLayer(idx);
}

bool TFlowImage::makeImages(int32_t w, int32_t h)
{
    // All new images are made before any is replaced, so a failure leaves everything as it was.
    const auto sizes = LevelSizes(w, h);
    std::array<std::unique_ptr<TMTC>, kFlowLevels> made;
    for (int32_t k = 0; k < kFlowLevels; ++k) {
        made[size_t(k)] = std::make_unique<TMTC>(sizes[size_t(k)].x, sizes[size_t(k)].y);
        if (!made[size_t(k)]->isEnable()) return false;
    }
    auto alpha = std::make_unique<TChannel>(w, h);
    if (!alpha->isEnable()) return false;
    std::lock_guard lk(m_lock);
    m_mipmapCache = std::move(made);
    m_alpha = std::move(alpha);
    m_alphaFresh = true;
    m_fill.fill(SPendingFill{});
    m_pendingLevels.store((1u << kFlowLevels) - 1);
    m_staleMips.reset({w, h}, kMipTileShift, false);
    m_mipsStale.store(false);
    return true;
}

bool TFlowImage::SetFlow(int32_t idx, bool force)
{
    CLayerData* ld = m_paper ? m_paper->getLayerData(idx) : nullptr;
    if (!ld || !ld->Image()) return false;
    CBlockVMTC& blk = *ld->Image();
    const sSize now = imageSize();
    const int32_t w = std::max(now.x, blk.BlockUnitSize() * blk.RepeatSize().x);
    const int32_t h = std::max(now.y, blk.BlockUnitSize() * blk.RepeatSize().y);
    bool result = false;
    if (now.x < w || now.y < h) {
        if (!makeImages(w, h)) return false;
        loadLayer(*ld);
        result = true;
    } else if (force || ld->getUniqueID() != m_layerID || m_imageType != fitActiveLayer) {
        blk.shrinkMemory(false);
        loadLayer(*ld);
        result = true;
    }
    if (result) m_imageType = fitActiveLayer;
    viewPos = ld->viewPos;
    viewSize = m_paper->PaperSize();
    tellStroke(idx);
    return result;
}

bool TFlowImage::changeSize(bool shrink)
{
    sSize sz;
    if (!m_paper || !m_paper->getMaxSize(sz)) return false;
    const CLayerData* act = m_paper->getActiveLayerData();
    const int32_t unit = act && act->Image() ? act->Image()->BlockUnitSize() : 32;
    int32_t w = (sz.x + unit - 1) / unit * unit, h = (sz.y + unit - 1) / unit * unit;
    if (!shrink) {
        w = std::max(w, imageSize().x);
        h = std::max(h, imageSize().y);
    }
    if (w == imageSize().x && h == imageSize().y) return false;
    if (!makeImages(w, h)) return false;
    m_imageType = fitEmpty;
    viewPos = {0, 0};
    viewSize = m_paper->PaperSize();
    return true;
}

// ---- reduced levels ----

void TFlowImage::updateMipmap()
{
    const CLayerData* ld = Layer();
    if (ld && ld->Image()) updateMipmap(sRect{0, 0, ld->Image()->Width(), ld->Image()->Height()});
}

void TFlowImage::updateMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH)
{
    updateMipmap(sRect{AX, AY, AX + AW, AY + AH});
}

void TFlowImage::updateMipmap(const sRect& ARect)
{
    invalidateMipmap(ARect);
    rebuildPending();
}

bool TFlowImage::rebuildsReducedLevelsWhenRead() const
{
    const sSize size = imageSize();
    const CLayerData* ld = Layer();
    const int32_t unit = ld && ld->Image() ? ld->Image()->BlockUnitSize() : 32;
    const int32_t tile = 1 << kMipTileShift;
    return unit % tile == 0 && size.x % tile == 0 && size.y % tile == 0;
}

void TFlowImage::invalidateMipmap(const sRect& ARect)
{
    sRect r = ARect;
    const sSize size = imageSize();
    if (!RectClipToSize(r, size)) return;
    const CLayerData* ld = Layer();
    const int32_t unit = ld && ld->Image() ? ld->Image()->BlockUnitSize() : 32;
    r.x0 = r.x0 / unit * unit;
    r.y0 = r.y0 / unit * unit;
    r.x1 = std::min((r.x1 + unit - 1) / unit * unit, size.x);
    r.y1 = std::min((r.y1 + unit - 1) / unit * unit, size.y);
    const int32_t tile = 1 << kMipTileShift;
    std::lock_guard lk(m_lock);
    if (unit % tile == 0 && size.x % tile == 0 && size.y % tile == 0) {
        // The aligned rectangle is whole tiles: marked now, it is rebuilt exactly as it stands.
        m_staleMips.mark(r);
        m_mipsStale.store(true, std::memory_order_release);
        return;
    }
    rebuildPendingLocked();
    for (int32_t k = 0; k < kFlowLevels; ++k) fillLevelLocked(k);
    rebuildLocked(r);
}
