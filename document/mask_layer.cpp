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
    if (!img || !createMask(img->Width(), img->Height())) return false;
    if (ld.isTextLayer()) {
        // A text layer's pixels are its rendered characters, placed at the text box.
        if (const TMTC* t = ld.textImage(0)) maskTC()->makeFromValue(*t, ld.textBoxOrg(), inv);
    } else {
        maskTC()->makeFromValue(*img, inv);
    }
    maskTC()->shrinkMemory();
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

bool CMaskData::copyTo(CLayerData& ld) const
{
    CBlockVMTC* img = ld.Image();
    if (!img) return false;
    img->setAlphaAll(0);
    if (!hasMask()) return true;
    const CBlockVCH& m = *maskTC();
    // Layer pixel x is document x + ld.viewPos.x, mask pixel document x + viewPos.x.
    const int32_t dx = viewPos.x - ld.viewPos.x, dy = viewPos.y - ld.viewPos.y;
    sRect r{0, 0, img->Width(), img->Height()};
    if (!RectIntersect(r, sRect{-dx, -dy, m.Width() - dx, m.Height() - dy})) return false;
    const int32_t w = r.x1 - r.x0;
    std::vector<uint8_t> mv(static_cast<size_t>(w));
    std::vector<uint32_t> px(static_cast<size_t>(w));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        m.readRow(r.x0 + dx, y + dy, mv.data(), w);
        img->readRow(r.x0, y, px.data(), w);
        for (int32_t x = 0; x < w; ++x) px[size_t(x)] = (px[size_t(x)] & 0x00FFFFFFu) | uint32_t(mv[size_t(x)]) << 24;
        img->writeRow(r.x0, y, px.data(), w);
    }
    img->shrinkMemory(&r, false);
    ld.updateMipmapCaches(r);
    return true;
}
