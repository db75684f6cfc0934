// Masks made from a layer and written into a layer.
#include <algorithm>
#include <vector>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "base/resource_strings.h"

namespace {

std::string MaskTitleOf(TResString word, const CLayerData& ld)
{
    return std::string(LoadResString(word)) + "(" + ld.Caption() + ")";
}

}  // namespace

bool CMaskData::createMaskFromValue(const CLayerData& ld, bool inv)
{
    const CBlockVMTC* img = ld.Image();
    // The mask takes the layer image's size, so the layer's viewPos can be copied unchanged
    // further down. A layer without an image leaves this mask as it was.
    if (!img || !createMask(img->Width(), img->Height())) return false;
    if (ld.isTextLayer()) {
        // A text layer's pixels are its rendered characters, placed at the text box.
        if (const TMTC* t = ld.textImage(0)) maskTC()->makeFromValue(*t, ld.textBoxOrg(), inv);
    } else {
        maskTC()->makeFromValue(*img, inv);
    }
    maskTC()->shrinkMemory();
    // Levels 1 to 4 are derived from level 0, so they can only be rebuilt once the image is
    // filled.
    updateMipmap();
    makePreview(ld.viewSize.x, ld.viewSize.y);
    viewPos = ld.viewPos;
    title = MaskTitleOf(rsBrightness, ld);
    return true;
}

bool CMaskData::createMaskFromLayerMask(const CLayerData& ld)
{
    const CBlockVMTC* img = ld.Image();
    if (!img || !createMask(img->Width(), img->Height())) return false;
    if (ld.isTextLayer()) {
        // When textImage(0) is null the mask keeps the zeros createMask gave it, and the call
        // still succeeds.
        if (const TMTC* t = ld.textImage(0)) maskTC()->makeFromMask(*t, ld.textBoxOrg());
    } else {
        maskTC()->makeFromMask(*img);
    }
    maskTC()->shrinkMemory();
    updateMipmap();
    makePreview(ld.viewSize.x, ld.viewSize.y);
    viewPos = ld.viewPos;
    title = MaskTitleOf(rsMask, ld);
    return true;
}

bool ForLayerRowsUnderMask(CLayerData& ld, const CMaskData& md, sRect& r,
                           const std::function<bool(uint32_t* px, const uint8_t* mv, int32_t w)>& fn)
{
    CBlockVMTC* img = ld.Image();
    if (!img || !md.hasMask()) return false;
    const CBlockVCH& m = *md.maskTC();
    // Layer pixel x is document x + ld.viewPos.x, mask pixel document x + viewPos.x.
    const int32_t dx = md.viewPos.x - ld.viewPos.x, dy = md.viewPos.y - ld.viewPos.y;
    r = {0, 0, img->Width(), img->Height()};
    // dx turns a layer column into a mask column. With md.viewPos.x 4 and ld.viewPos.x 10, dx is
    // -6, so mask column 0 lies at layer column 6 and the walk starts there.
    if (!RectIntersect(r, sRect{-dx, -dy, m.Width() - dx, m.Height() - dy})) return false;
    const int32_t w = r.x1 - r.x0;
    std::vector<uint8_t> mv(static_cast<size_t>(w));
    std::vector<uint32_t> px(static_cast<size_t>(w));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        m.readRow(r.x0 + dx, y + dy, mv.data(), w);
        img->readRow(r.x0, y, px.data(), w);
        if (fn(px.data(), mv.data(), w)) img->writeRow(r.x0, y, px.data(), w);
    }
    img->shrinkMemory(&r, false);
    return true;
}

bool CMaskData::copyTo(CLayerData& ld) const
{
    CBlockVMTC* img = ld.Image();
    if (!img) return false;
    // The walk below visits only the overlap, so the whole layer is cleared first to leave the
    // pixels beyond the mask at alpha 0. A mask without an image clears the layer and stops there.
    img->setAlphaAll(0);
    if (!hasMask()) return true;
    sRect r;
    const bool any = ForLayerRowsUnderMask(ld, *this, r, [](uint32_t* px, const uint8_t* mv, int32_t w) {
        // The colour bits stay and the mask value becomes the top byte: 0x00336699 under the value
        // 0x80 gives 0x80336699.
        for (int32_t x = 0; x < w; ++x) px[x] = (px[x] & 0x00FFFFFFu) | uint32_t(mv[x]) << 24;
        return true;
    });
    if (any) ld.updateMipmapCaches(r);
    return any;
}
