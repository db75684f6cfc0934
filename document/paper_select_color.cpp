// Colour-range selection on the full image: the engine runs on the active layer or on the visible
// image, and its result replaces a selection mask. Playback applies a recorded result the same way.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "aids/color_mask.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/utils_cursor.h"

namespace {

// The source of the engine and where its pixel (0, 0) lies in the mask that limits the work. The
// engine only reads it: a layer without characters to lay in is read where it is.
struct SColorSource {
    std::unique_ptr<CBlockVMTC> owned;
    const CBlockVMTC* image = nullptr;
    sPos maskOfs{0, 0};
};

// The visible image as the engine reads it: every pixel opaque.
bool VisibleSource(const TTC& vram, SColorSource& out)
{
    const int32_t w = vram.Width(), h = vram.Height();
    out.owned = std::make_unique<CBlockVMTC>(w, h);
    out.image = out.owned.get();
    if (!out.owned->isEnable())
        return false;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            row[size_t(x)] = vram.getColor(x, y) | 0xFF000000u;
        if (!out.owned->writeRow(0, y, row.data(), w))
            return false;
    }
    return true;
}

// A copy of the layer; a text layer's characters are laid in at their box, fully opaque.
bool LayerSource(const CLayerData& ld, SColorSource& out)
{
    const TMTC* t = ld.isTextLayer() ? ld.textImage(0) : nullptr;
    if (t == nullptr || !t->isEnable()) {
        out.image = ld.Image();
        return true;
    }
    out.owned = CBlockVMTC::CreateCopy(*ld.Image());
    out.image = out.owned.get();
    if (!out.owned)
        return false;
    const sPos o = ld.textBoxOrg();
    for (int32_t y = 0; y < t->Height(); ++y)
        for (int32_t x = 0; x < t->Width(); ++x) {
            const uint32_t px = t->getColor(x, y);
            if ((px >> 24) != 0)
                out.owned->setPixel(x + o.x, y + o.y, px | 0xFF000000u);
        }
    return true;
}

// The channel the engine writes its values into, all 0 at size: kept by the thread from one
// selection to the next, so that a selection of the same size clears memory already in place
// instead of taking a fresh page for every 4 KB of it. nullptr without the memory.
TChannel* ClearedResult(const sSize& size)
{
    thread_local TChannel kept;
    if (kept.Width() == size.x && kept.Height() == size.y && kept.isEnable()) {
        kept.PixelFill(0);
        return &kept;
    }
    return kept.Resize(size.x, size.y) ? &kept : nullptr;
}

}  // namespace

bool TPaper::getColorRangeSourceSize(int32_t idx, bool isVRAM, sSize& size) const
{
    if (isVRAM) {
        size = m_paperSize;
        return true;
    }
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr)
        return false;
    size = *ld->Image()->PSZ();
    return true;
}

bool TPaper::ExecColorRange(int32_t idx, bool record, const SPicCol* pcol, const SColorMask& param,
                            int32_t maskIndex)
{
    maskIndex = ResolveMaskIndex(*this, maskIndex);
    const CLayerData* ld = getLayerData(idx);
    const CMaskData* mask = getMaskData(maskIndex);
    sSize size;
    if (ld == nullptr || mask == nullptr || param.cnt < 0 || param.cnt > kMaxPicCol || (param.cnt > 0 && !pcol) ||
        !getColorRangeSourceSize(idx, param.isVRAM, size))
        return false;
    CWaitCursorScope wait;
    try {
        SColorSource src;
        if (param.isVRAM) {
            // The visible image is read as the user sees it now.
            UpdateMergedImages(nullptr);
            if (GetVRAM() == nullptr || !VisibleSource(*GetVRAM(), src))
                throw std::bad_alloc();
            if (mask->hasMask())
                src.maskOfs = mask->viewPos;
        } else {
            sRect filter = getFillClipRect(idx, true);
            if (filter.x1 <= filter.x0 || filter.y1 <= filter.y0)
                return false;
            if (!LayerSource(*ld, src))
                throw std::bad_alloc();
            if (mask->hasMask())
                src.maskOfs = {mask->viewPos.x - ld->viewPos.x, mask->viewPos.y - ld->viewPos.y};
        }
        // The result is sized to the source before the engine writes a pixel of it.
        TChannel* result = ClearedResult(size);
        if (!result)
            throw std::bad_alloc();
        CColorMask engine;
        engine.setParam(param, src.image, result, mask->hasMask() ? mask->maskTC() : nullptr, src.maskOfs);
        engine.Rendering(pcol, param.cnt);
        if (engine.SelectCount() == 0)
            return true;
        return ApplyColorRangeMask(*result, idx, record, pcol, param, maskIndex);
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::ApplyColorRangeMask(const TChannel& channel, int32_t idx, bool record, const SPicCol* pcol,
                                 const SColorMask& param, int32_t maskIndex)
{
    maskIndex = ResolveMaskIndex(*this, maskIndex);
    const CLayerData* ld = getLayerData(idx);
    sSize size;
    if (ld == nullptr || param.cnt < 0 || param.cnt > kMaxPicCol || (param.cnt > 0 && !pcol) ||
        !getColorRangeSourceSize(idx, param.isVRAM, size))
        return false;
    if (channel.Width() < size.x || channel.Height() < size.y)
        return false;
    const sPos origin = param.isVRAM ? sPos{0, 0} : ld->viewPos;
    try {
        CMaskDataPtr former;
        if (!maskMngr->chkIndex(maskIndex) || !maskMngr->replaceMask(maskIndex, channel, size, origin, former, matNew))
            return false;
        if (record) {
            std::vector<uint8_t> block;
            WriteColorRangeRecord(param, pcol, block);
            sRect rect;
            // Kept for the next selection, as the engine's result is.
            thread_local std::vector<uint8_t> bytes;
            CutSelectionChannel(channel, size, rect, bytes);
            const uint8_t options[3] = {0, 0, 0};
            eventMngr->pushEventAlphaColorRange(uint16_t(idx), uint16_t(maskIndex), block, options, 0, size.x, size.y,
                                                rect, bytes.data());
            PushMaskStep(*this, udcnMaskReplace, idx, maskIndex, maskMngr->getMask(maskIndex)->getUniqueID(), 0,
                         std::move(former));
        }
        EnableSelection();
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}
