/*
 * Keeps a zoomable, draggable view of part of a layer and paints it in three stages: a box of
 * source pixels goes into FSrcTC, is scaled into FDstTC, and is laid over a checkerboard in
 * FViewTC, after which OnDraw is raised. A zoom change resizes the first two images together and
 * draws, while a drag moves FSrcPos and leaves the drawing to the timer. Until Attach has supplied
 * a working image, drawing does nothing. The filtering model swaps the first stage for a filter
 * run on the layer itself and shares the rest.
 */
#include "filters/ui/preview_frame_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "controls/appearance.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "filters/core/filter_core.h"
#include "image/block_vmtc.h"
#include "image/scale_image.h"
#include "image/utils_cursor.h"

namespace {

// The checkerboard under the picture: cells of 8 in two light greys.
constexpr int32_t kCheckCell = 8;
constexpr uint32_t kCheckLight = 0xFFE0E0E0u, kCheckDark = 0xFFC8C8C8u;
// The zoom number's designed range and its fit never goes above 100 %.
constexpr float kZoom100 = 100.0f;

uint32_t Opaque(TColor32 c) { return c.bgra | 0xFF000000u; }

// dst := src nearest-pixel stretched over all of dst.
void StretchNearest(TMTC& dst, const TMTC& src)
{
    const int32_t dw = dst.Width(), dh = dst.Height(), sw = src.Width(), sh = src.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    for (int32_t y = 0; y < dh; ++y) {
        // Rounding down keeps the index below sh: from 4 source rows to 8 target rows, row 5 reads
        // row 2 and row 7 reads row 3. The product is 64-bit so that large sides cannot overflow
        // it.
        const int32_t sy = int32_t(int64_t(y) * sh / dh);
        const sBGRA* s = src.pixelAt(0, sy);
        sBGRA* d = dst.pixelAt(0, y);
        for (int32_t x = 0; x < dw; ++x) d[x] = s[int64_t(x) * sw / dw];
    }
}

// src laid over dst at (dx, dy) by each pixel's alpha.
void BlendOver(TMTC& dst, const TMTC& src, int32_t dx, int32_t dy)
{
    for (int32_t y = 0; y < src.Height(); ++y) {
        if (dy + y < 0 || dy + y >= dst.Height()) continue;
        const sBGRA* s = src.pixelAt(0, y);
        for (int32_t x = 0; x < src.Width(); ++x) {
            if (dx + x < 0 || dx + x >= dst.Width()) continue;
            sBGRA* d = dst.pixelAt(dx + x, dy + y);
            // The colours are weighted by alpha here, so src must not be premultiplied. Times
            // 32897 and shifted by 23 is a division by 255, and the largest sum, 255 * 255, still
            // fits 32 bits: 200 at alpha 128 over 100 sums to 38300 and gives 150.
            const uint32_t a = s[x].A, na = 255 - a;
            d->B = uint8_t((s[x].B * a + d->B * na) * 32897u >> 23);
            d->G = uint8_t((s[x].G * a + d->G * na) * 32897u >> 23);
            d->R = uint8_t((s[x].R * a + d->R * na) * 32897u >> 23);
            d->A = 255;
        }
    }
}

}  // namespace

// ---- the frame ----

CPreviewFrameModel::CPreviewFrameModel()
{
    Num1.SetValues(nullptr, kZoom100, kPreviewZoomMin, kPreviewZoomMax);
    Num1.setValueDefault(kZoom100);
    Num1.setOnChange([this] { ZoomChanged(false); });
    FViewTC.Resize(kPreviewBoxSide, kPreviewBoxSide);
    FSrcTC.Resize(kPreviewBoxSide - 2, kPreviewBoxSide - 2);
    FDstTC.Resize(kPreviewBoxSide - 2, kPreviewBoxSide - 2);
}

void CPreviewFrameModel::SetBounds(int32_t w, int32_t h)
{
    FViewTC.Resize(std::max(1, w), std::max(1, h));
    // Two pixels less each way leave room for the one-pixel frame that ComposeView draws around
    // the picture.
    SetDstWidth(FViewTC.Width() - 2);
    SetDstHeight(FViewTC.Height() - 2);
    DrawViewTC();
}

int32_t CPreviewFrameModel::GetSrcWidth() const
{
    const CBlockVMTC* img = FLayerData ? FLayerData->Image() : nullptr;
    return img ? img->Width() : FViewTC.Width() - 2;
}

int32_t CPreviewFrameModel::GetSrcHeight() const
{
    const CBlockVMTC* img = FLayerData ? FLayerData->Image() : nullptr;
    return img ? img->Height() : FViewTC.Height() - 2;
}

int32_t CPreviewFrameModel::DstLeft() const { return std::max(0, (FViewTC.Width() - DstWidth()) / 2); }
int32_t CPreviewFrameModel::DstTop() const { return std::max(0, (FViewTC.Height() - DstHeight()) / 2); }

void CPreviewFrameModel::SetDstWidth(int32_t w)
{
    w = std::clamp(w, 1, std::max(1, FViewTC.Width() - 2));
    if (w != FDstTC.Width()) FDstTC.Resize(w, std::max(1, FDstTC.Height()));
}

void CPreviewFrameModel::SetDstHeight(int32_t h)
{
    h = std::clamp(h, 1, std::max(1, FViewTC.Height() - 2));
    if (h != FDstTC.Height()) FDstTC.Resize(std::max(1, FDstTC.Width()), h);
}

void CPreviewFrameModel::SetSrcLeft(int32_t v)
{
    // The inner max covers a box wider than the image, which then stays at 0. An image 1000 wide
    // under a box of 206 allows 0 to 794.
    FSrcPos.x = FLayerData ? std::clamp(v, 0, std::max(0, GetSrcWidth() - SrcAdjWidth())) : 0;
}

void CPreviewFrameModel::SetSrcTop(int32_t v)
{
    FSrcPos.y = FLayerData ? std::clamp(v, 0, std::max(0, GetSrcHeight() - SrcAdjHeight())) : 0;
}

void CPreviewFrameModel::CenterOn(const sRect& r)
{
    // Moves the box without drawing, so the caller has to draw afterwards. For r from 100 to 300
    // and a box of 206 the left edge becomes 97.
    SetSrcLeft((r.x0 + r.x1) / 2 - SrcAdjWidth() / 2);
    SetSrcTop((r.y0 + r.y1) / 2 - SrcAdjHeight() / 2);
}

bool CPreviewFrameModel::Attach(TPaper* paper, TFlowImage* flow, int32_t idx)
{
    FPaper = paper;
    FFlowImage = flow;
    FLayerIndex = idx;
    FLayerData = paper ? paper->getLayerData(idx) : nullptr;
    if (!paper || !flow || !FLayerData || !FLayerData->Image()) {
        FLayerData = nullptr;
        return false;
    }
    // The whole image fits the box at the smallest zoom; a small image keeps 100 % as the least.
    const float z = std::min(float(DstWidth()) * kZoom100 / float(GetSrcWidth()),
                             float(DstHeight()) * kZoom100 / float(GetSrcHeight()));
    // With a picture area of 206 x 206, an image of 412 x 100 gives min(50, 206), so the zoom may
    // go down to 50 %.
    const float lo = std::min(z, kZoom100);
    // Keeps a change reported by Num1 from reaching ZoomChanged before Track1 matches the new
    // range.
    FUpdateValue = true;
    Num1.SetValues(nullptr, kZoom100, lo, kPreviewZoomMax);
    FUpdateValue = false;
    FCenterLine = lo != kZoom100;
    Track1 = Num1.Position();
    // Called even if the zoom is still 100 %, because the sizes of the picture and the source box
    // also depend on the new image.
    ZoomChanged(false);
    sRect r;
    const CMaskData* mask = paper->__getMaskMngr() ? paper->__getMaskMngr()->getActiveMask() : nullptr;
    if (!GetFilterRect(*FLayerData, mask, r)) return false;
    CenterOn(r);
    return true;
}

// With b and c the least and largest zoom as ratios, the slider place p gives the ratio
// (f + (c - f) p) / (e - (e - 1) p), e = (c - 1) / (1 - b), f = b e: b at 0, 1 at 0.5, c at 1.
float CPreviewFrameModel::TrackOutFilter(float p) const
{
    // At the designed range b = 0.0625 and c = 16, so e = 16 and f = 1. The middle p = 0.5 gives
    // 8.5 / 8.5 = 1, which is 100 %, and the number's position there is 0.9375 / 15.9375, about
    // 0.059. Where the range starts at 100 % there is nothing to bend and p passes through.
    const float b = Num1.ValueMin() / kZoom100, c = Num1.ValueMax() / kZoom100;
    if (b >= 1.0f || c <= b) return p;
    p = std::clamp(p, 0.0f, 1.0f);
    const float e = (c - 1.0f) / (1.0f - b), f = b * e;
    const float r = (f + (c - f) * p) / (e - (e - 1.0f) * p);
    return (r - b) / (c - b);
}

float CPreviewFrameModel::TrackInFilter(float a) const
{
    const float b = Num1.ValueMin() / kZoom100, c = Num1.ValueMax() / kZoom100;
    if (b >= 1.0f || c <= b) return a;
    a = std::clamp(a, 0.0f, 1.0f);
    const float e = (c - 1.0f) / (1.0f - b), f = b * e;
    // The ratio formula of TrackOutFilter solved for p. At the designed range a ratio of 1 gives
    // (16 - 1) / (15 + 15) = 0.5, the middle of the slider again.
    const float r = b + (c - b) * a;
    return (r * e - f) / (r * (e - 1.0f) + (c - f));
}

void CPreviewFrameModel::SetZoomTrack(float a)
{
    Track1 = a;
    ZoomChanged(true);
}

void CPreviewFrameModel::SetZoomHeld(bool held)
{
    // The flag has to drop before the drawing, which reads it to choose between the quick and the
    // full picture.
    FScale = held;
    if (!held) {
        FTimer = false;
        DrawViewTC();
    }
}

void CPreviewFrameModel::ZoomChanged(bool fromTrack)
{
    // Num1's change handler calls this method too; the flag stops the setPosition below from
    // starting a second pass.
    if (FUpdateValue) return;
    FUpdateValue = true;
    if (fromTrack)
        Num1.setPosition(Track1);
    else
        Track1 = Num1.Position();
    FUpdateValue = false;
    const float zoom = Num1.Value();
    const float r = zoom / kZoom100;
    // An image smaller than the box at this zoom gives a smaller picture, which DstLeft and DstTop
    // then centre.
    SetDstWidth(std::min(FViewTC.Width() - 2, RoundF(float(GetSrcWidth()) * r)));
    SetDstHeight(std::min(FViewTC.Height() - 2, RoundF(float(GetSrcHeight()) * r)));
    // The box keeps its middle while it grows or shrinks.
    const int32_t w = std::max(1, RoundF(float(DstWidth()) * kZoom100 / zoom));
    const int32_t h = std::max(1, RoundF(float(DstHeight()) * kZoom100 / zoom));
    // Measured before the resize, since SrcAdjWidth reads FSrcTC; the clamping setters come after
    // it because they need the new size. Going from 206 to 103 source pixels gives -103, and the
    // left edge moves 51 to the right.
    const int32_t growW = w - SrcAdjWidth(), growH = h - SrcAdjHeight();
    FSrcTC.Resize(w, h);
    SetSrcLeft(FSrcPos.x - growW / 2);
    SetSrcTop(FSrcPos.y - growH / 2);
    DrawViewTC();
}

void CPreviewFrameModel::MouseDown(int32_t x, int32_t y)
{
    FPressed = true;
    FLastX = x;
    FLastY = y;
    FTimer = true;
}

void CPreviewFrameModel::MouseMove(int32_t x, int32_t y)
{
    if (!FPressed) return;
    FDrag = true;
    // Slow moves accumulate: the last point moves on only when the box did.
    const int32_t oldX = FSrcPos.x, oldY = FSrcPos.y;
    // The box moves against the pointer, so the picture follows it. With 51 source pixels shown
    // over 206, a move of 4 gives 0 and one of 5 gives 1. At the image's edge the last point stays
    // put, so the pointer has to come back past it before the box moves again.
    SetSrcLeft(FSrcPos.x + (FLastX - x) * SrcAdjWidth() / std::max(1, DstWidth()));
    SetSrcTop(FSrcPos.y + (FLastY - y) * SrcAdjHeight() / std::max(1, DstHeight()));
    if (FSrcPos.x != oldX) FLastX = x;
    if (FSrcPos.y != oldY) FLastY = y;
}

void CPreviewFrameModel::MouseUp()
{
    const bool was = FPressed;
    FPressed = false;
    FDrag = false;
    FTimer = false;
    // The flags are cleared first so that this drawing is the full one; a release without a press
    // draws nothing.
    if (was) DrawViewTC();
}

void CPreviewFrameModel::TimerTick()
{
    if (FTimer) DrawViewTC();
}

bool CPreviewFrameModel::ReadSource(const sBox& box, TMTC& into)
{
    if (!FFlowImage) return false;
    TMTC& flow = FFlowImage->Image();
    sBox b = box;
    if (!BoxClipToSize(b, *flow.PSZ())) return false;
    // Parts of the box outside the image stay transparent, and the copied rows keep their offset
    // within the box.
    into.fillAll(0);
    for (int32_t y = 0; y < b.h; ++y)
        std::memcpy(into.pixelAt(b.x - box.x, b.y - box.y + y), flow.pixelAt(b.x, b.y + y), size_t(b.w) * 4);
    return true;
}

void CPreviewFrameModel::DrawViewTC()
{
    if (!FFlowImage) return;
    if (!ReadSource(SourceBox(), FSrcTC)) return;
    ComposeView();
}

void CPreviewFrameModel::ComposeView()
{
    if (FDrag || FScale || !smoothZoom) {
        StretchNearest(FDstTC, FSrcTC);
    } else {
        FDstTC.fillAll(0);
        CScaleImageTMTC scale(&FSrcTC, &FDstTC);
        const sBox s = SizeToBox(*FSrcTC.PSZ()), d = SizeToBox(*FDstTC.PSZ());
        scale.scale(&s, &d);
    }
    FViewTC.fillAll(Opaque(SysColor32BtnFace));
    const int32_t x = DstLeft(), y = DstTop(), w = DstWidth(), h = DstHeight();
    sBox frame{x - 1, y - 1, w + 2, h + 2};
    FViewTC.fillBox(&frame, Opaque(SysColor32WindowFrame));
    sBox inner{x, y, w, h};
    const sSize cell{kCheckCell, kCheckCell};
    FViewTC.fillCheckBoard(&inner, &cell, kCheckLight, kCheckDark);
    BlendOver(FViewTC, FDstTC, x, y);
    if (OnDraw) OnDraw();
}

// ---- the filtered pane ----

bool CPreviewFilterModel::Attach(CFlt4Core* core, std::function<const void*()> argp, int32_t len)
{
    FFltMngr = core;
    if (!core || !core->CheckParams()) return false;
    if (!CPreviewFrameModel::Attach(core->Paper(), core->FlowImage(), core->LayerIndex())) return false;
    // Replaces the centring on the active mask done by the base. Nothing is drawn from here on, so
    // the caller draws to show the new record.
    CenterOn(core->MaskRect());
    FArgPtr = std::move(argp);
    FArgSize = len;
    if (IFilterWindow* w = core->DrawWindow()) smoothZoom = w->smoothZoom();
    return true;
}

bool CPreviewFilterModel::FilterBox(const sBox& view)
{
    CBlockVMTC* layer = FFltMngr->LayerData()->Image();
    const CBlockVMTC* bkup = FFltMngr->BkupTC();
    sBox box = view;
    if (!layer || !bkup || !BoxClipToSize(box, *layer->PSZ())) return false;
    const auto lock = FFltMngr->LockDocument();
    // The layer may show the canvas preview: what it holds in the box goes back afterwards, so
    // that drawing the pane never leaves a patch of other pixels on the canvas.
    CBlockVMTC held(box.w, box.h);
    if (!held.isEnable()) return false;
    held.copyArea(*layer, {0, 0}, box);
    // The filter must start from the backup pixels, or a canvas preview already in the layer would
    // be filtered a second time.
    layer->copyArea(*bkup, {box.x, box.y}, box);
    const sRect r = BoxToRect(box);
    const bool ok = FFltMngr->Filter(FArgPtr ? FArgPtr() : nullptr, FArgSize, &r);
    if (ok) {
        FSrcTC.fillAll(0);
        for (int32_t y = 0; y < box.h; ++y)
            layer->readRow(box.x, box.y + y, &FSrcTC.pixelAt(box.x - FSrcPos.x, box.y - FSrcPos.y + y)->all, box.w);
    }
    // Runs after a refused filter as well, so the layer gets its pixels back either way.
    layer->copyArea(held, {box.x, box.y}, {0, 0, box.w, box.h});
    return ok;
}

void CPreviewFilterModel::DrawViewTC()
{
    if (!FFltMngr || !FFlowImage) return;
    // A drag or a held zoom slider shows the unfiltered pixels; the filter runs once on release.
    if (FDrag || FScale) {
        CPreviewFrameModel::DrawViewTC();
        return;
    }
    CWaitCursorScope wait;
    // On failure the view keeps its last picture and OnDraw is not raised.
    if (!FilterBox(SourceBox())) return;
    ComposeView();
}
