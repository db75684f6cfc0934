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

// Fills the parts of img outside (0, 0, w, h).
void ClearOutside(TMTC& img, int32_t w, int32_t h)
{
    if (w < img.Width()) {
        sBox b{w, 0, img.Width() - w, img.Height()};
        img.fillBox(&b, kFlowClearColor);
    }
    if (h < img.Height()) {
        sBox b{0, h, std::min(w, img.Width()), img.Height() - h};
        img.fillBox(&b, kFlowClearColor);
    }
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

TMTC* TFlowImage::getMipImage(int32_t AIndex) const
{
    return AIndex >= 0 && AIndex < kFlowLevels ? m_mipmapCache[size_t(AIndex)].get() : nullptr;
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
    if (m_alpha->isEnable()) m_alpha->PixelFill(0);
}

void TFlowImage::loadLayer(const CLayerData& ld)
{
    for (int32_t k = 0; k < kFlowLevels; ++k) {
        TMTC& dst = *m_mipmapCache[size_t(k)];
        const CBlockVMTC* src = ld.mipImage(k);
        if (!src || !dst.isEnable()) continue;
        src->CopyToEx(dst, {0, 0}, SizeToBox(*src->PSZ()));
        // A smaller layer than the one held before must not show the other's pixels.
        ClearOutside(dst, src->Width(), src->Height());
    }
    clearAlpha();
    m_layerID = ld.getUniqueID();
}

void TFlowImage::tellStroke(int32_t idx) const
{
    if (m_paper && m_paper->getActiveStroke()) m_paper->getActiveStroke()->SetDrawLayer(idx);
}

bool TFlowImage::SetFlow(int32_t idx, bool force)
{
    CLayerData* ld = m_paper ? m_paper->getLayerData(idx) : nullptr;
    if (!ld || !ld->Image()) return false;
    CBlockVMTC& blk = *ld->Image();
    const int32_t w = std::max(Image().Width(), blk.BlockUnitSize() * blk.RepeatSize().x);
    const int32_t h = std::max(Image().Height(), blk.BlockUnitSize() * blk.RepeatSize().y);
    bool result = false;
    if (Image().Width() < w || Image().Height() < h) {
        // All new images are made before any is replaced, so a failure leaves everything as it was.
        const auto sizes = LevelSizes(w, h);
        std::array<std::unique_ptr<TMTC>, kFlowLevels> made;
        for (int32_t k = 0; k < kFlowLevels; ++k) {
            made[size_t(k)] = std::make_unique<TMTC>(sizes[size_t(k)].x, sizes[size_t(k)].y);
            if (!made[size_t(k)]->isEnable()) return false;
        }
        auto alpha = std::make_unique<TChannel>(w, h);
        if (!alpha->isEnable()) return false;
        m_mipmapCache = std::move(made);
        m_alpha = std::move(alpha);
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
        w = std::max(w, Image().Width());
        h = std::max(h, Image().Height());
    }
    if (w == Image().Width() && h == Image().Height()) return false;
    const auto sizes = LevelSizes(w, h);
    std::array<std::unique_ptr<TMTC>, kFlowLevels> made;
    for (int32_t k = 0; k < kFlowLevels; ++k) {
        made[size_t(k)] = std::make_unique<TMTC>(sizes[size_t(k)].x, sizes[size_t(k)].y);
        if (!made[size_t(k)]->isEnable()) return false;
        made[size_t(k)]->fillAll(kFlowClearColor);
    }
    auto alpha = std::make_unique<TChannel>(w, h);
    if (!alpha->isEnable()) return false;
    m_mipmapCache = std::move(made);
    m_alpha = std::move(alpha);
    m_imageType = fitEmpty;
    viewPos = {0, 0};
    viewSize = m_paper->PaperSize();
    return true;
}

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
    sRect r = ARect;
    if (!Image().clipping(&r)) return;
    const CLayerData* ld = Layer();
    const int32_t unit = ld && ld->Image() ? ld->Image()->BlockUnitSize() : 32;
    r.x0 = r.x0 / unit * unit;
    r.y0 = r.y0 / unit * unit;
    r.x1 = std::min((r.x1 + unit - 1) / unit * unit, Image().Width());
    r.y1 = std::min((r.y1 + unit - 1) / unit * unit, Image().Height());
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
