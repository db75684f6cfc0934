/*
 * Does the work behind the colour range dialog: cuts the source area out of the layer or the
 * visible image, scales it to fit a square and has a CColorMask render the picked colours into a
 * mask of that size, which Compose turns into the picture shown. BuildSource creates the engine
 * UpdatePreview needs and reads isVRAM, so the target is set first. Picks redraw at once, while
 * tolerance changes wait for TimerTick. Document, layer and preview coordinates differ, and
 * several methods convert between them.
 */
#include "aids/ui/color_range_model.h"

#include <algorithm>
#include <cstring>

#include "aids/color_mask.h"
#include "base/resource_strings.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "filters/core/filter_core.h"
#include "image/block_vmtc.h"
#include "image/ttc.h"
#include "platform/clock.h"

// One instance serves the whole run. SetParams reads it and ButtonOK writes it, so a cancelled
// dialog leaves it as it was.
SColorRangeMemory& ColorRangeMemory()
{
    static SColorRangeMemory m;
    return m;
}

// ---- the layer preview ----

bool CPreviewLayerModel::Attach(TPaper* paper, TFlowImage* flow, int32_t idx)
{
    if (!CPreviewFrameModel::Attach(paper, flow, idx)) return false;
    // The box is in document coordinates: centred on the layer's effective rectangle there.
    sRect r;
    const CMaskData* mask = paper->__getMaskMngr() ? paper->__getMaskMngr()->getActiveMask() : nullptr;
    // Without such a rectangle the view stays where the base Attach left it.
    if (GetFilterRectOffset(*FLayerData, mask, r)) CenterOn(r);
    return true;
}

// Once attached, the source is measured as the paper whichever image is shown, so view positions
// map to document coordinates in both cases.
int32_t CPreviewLayerModel::GetSrcWidth() const
{
    return FPaper && FLayerData ? FPaper->PaperSize().x : FViewTC.Width() - 2;
}

int32_t CPreviewLayerModel::GetSrcHeight() const
{
    return FPaper && FLayerData ? FPaper->PaperSize().y : FViewTC.Height() - 2;
}

void CPreviewLayerModel::SetDisp(int d)
{
    FDisp = d;
    DrawViewTC();
}

// Takes document coordinates and leaves color alone when it returns false.
bool CPreviewLayerModel::ColorAt(int32_t x, int32_t y, uint32_t& color) const
{
    if (!FPaper || !FLayerData) return false;
    if (FDisp == 1) {
        const TTC* v = FPaper->GetVRAM();
        if (!v || x < 0 || y < 0 || x >= v->Width() || y >= v->Height()) return false;
        color = v->getColor(x, y);
        if (FPaper->isVisCanvasColor()) color |= 0xFF000000u;
        return true;
    }
    if (!FFlowImage) return false;
    const TMTC& f = FFlowImage->Image();
    // The layer's image holds the paper at viewPos: with viewPos.x = 10, document column 5 is
    // image column 15. The layer image and the working image are checked separately because the
    // position must lie in both.
    const int32_t lx = x + FLayerData->viewPos.x, ly = y + FLayerData->viewPos.y;
    const CBlockVMTC* img = FLayerData->Image();
    if (!img || lx < 0 || ly < 0 || lx >= img->Width() || ly >= img->Height() || lx >= f.Width() ||
        ly >= f.Height())
        return false;
    color = f.getColor(lx, ly);
    return true;
}

// The division truncates toward zero. With 100 source columns shown on 200, the column just left
// of DstLeft() gives -1 * 100 / 200 = 0 and so looks like the first column; callers must test the
// left and top edges themselves.
sPos CPreviewLayerModel::SourcePosAt(int32_t x, int32_t y) const
{
    return {SrcLeft() + (x - DstLeft()) * SrcAdjWidth() / std::max(1, DstWidth()),
            SrcTop() + (y - DstTop()) * SrcAdjHeight() / std::max(1, DstHeight())};
}

bool CPreviewLayerModel::ReadSource(const sBox& box, TMTC& into)
{
    if (!FPaper || !FFlowImage) return false;
    // Positions that ColorAt refuses are skipped below, so they stay transparent.
    into.fillAll(0);
    for (int32_t y = 0; y < box.h; ++y)
        for (int32_t x = 0; x < box.w; ++x) {
            uint32_t c;
            if (ColorAt(box.x + x, box.y + y, c)) into.pixelAt(x, y)->all = c;
        }
    return true;
}

// ---- the dialog ----

CColorRangeDialogModel::CColorRangeDialogModel()
{
    // Sized before it is attached, so that the zoom is fitted to this box.
    Layer.SetBounds(kColorRangeLayerBoxW, kColorRangeLayerBoxH);
    NumR.SetValues(nullptr, 50, 1, 255);
    NumR.setValueDefault(50);
    // The newest pick takes the new range at once, but the mask is redrawn only by TimerTick. Each
    // further change resets FLastTime and so pushes the redraw back, which spares a full render
    // for every step of a drag.
    NumR.setOnChange([this] {
        if (FUpdating) return;
        TrackR = NumR.Position();
        FPicks.SetNewestRange(uint8_t(CurRange()));
        FLastTime = Now();
        FTimer = true;
        Changed();
    });
}

CColorRangeDialogModel::~CColorRangeDialogModel() = default;

uint32_t CColorRangeDialogModel::Now() const { return FClock ? FClock() : platform::TimeGetTime(); }

uint32_t CColorRangeDialogModel::CurColor() const
{
    const int32_t n = FPicks.Count();
    return n > 0 ? FPicks.Color(n - 1).col.all : 0;
}

bool CColorRangeDialogModel::SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, uint32_t drawColor)
{
    FPaper = paper;
    FFlow = flow;
    FIndex = idx;
    const SColorRangeMemory& m = ColorRangeMemory();
    Layer.SetDisp(m.target);
    if (!paper || !flow || !Layer.Attach(paper, flow, idx)) return false;
    Layer.DrawViewTC();
    // BuildSource chooses its source by this flag, so it must be set first.
    FPicks.Param().isVRAM = m.target == 1;
    if (!BuildSource()) return false;
    // Keeps loading the remembered tolerance from counting as an edit, which would alter a pick
    // and schedule a redraw.
    FUpdating = true;
    NumR.setValue(float(m.tolerance));
    TrackR = NumR.Position();
    FUpdating = false;
    FDisplay = m.display;
    FDrawColor = drawColor | 0xFF000000u;
    // Follows the loading of the tolerance because the first pick takes the current range, and
    // precedes the render, which does nothing without a pick.
    FPicks.Reset(FDrawColor, uint8_t(CurRange()));
    UpdatePreview(true);
    FLastTime = Now();
    return true;
}

sBox CColorRangeDialogModel::SourceArea(const CLayerData& ld, bool visible) const
{
    // The paper in the source's own coordinates: the visible image starts at the paper's corner,
    // the layer's image holds the paper at its viewPos.
    const sSize paper = FPaper->PaperSize();
    const sSize image = visible ? paper : *ld.Image()->PSZ();
    sBox area = visible ? sBox{0, 0, paper.x, paper.y}
                        : sBox{ld.viewPos.x, ld.viewPos.y, ld.viewSize.x > 0 ? ld.viewSize.x : image.x,
                               ld.viewSize.y > 0 ? ld.viewSize.y : image.y};
    area.w = std::min(area.w, image.x);
    area.h = std::min(area.h, image.y);
    // A selection limits what the command can select, so the preview shows only the selection's
    // bounds there, where each picked colour is seen largest.
    const CMaskMngr* masks = FPaper->__getMaskMngr();
    const CMaskData* mask = masks ? masks->getActiveMask() : nullptr;
    sRect r;
    if (mask && mask->hasMask() && GetFilterRect(ld, mask, r)) {
        // The rectangle is in layer coordinates, so for the visible image viewPos is taken off:
        // with viewPos.x = 10, 30..50 becomes 20..40.
        if (visible) r = {r.x0 - ld.viewPos.x, r.y0 - ld.viewPos.y, r.x1 - ld.viewPos.x, r.y1 - ld.viewPos.y};
        const int32_t x0 = std::max(r.x0, area.x), y0 = std::max(r.y0, area.y);
        const int32_t x1 = std::min(r.x1, area.x + area.w), y1 = std::min(r.y1, area.y + area.h);
        // A selection that misses the area falls through to the whole area instead of giving an
        // empty box.
        if (x1 > x0 && y1 > y0) return {x0, y0, x1 - x0, y1 - y0};
    }
    // The sides were cut to the image above, so the upper bound cannot be negative, as std::clamp
    // requires. An area 80 wide at 30 in an image 100 wide moves to 20.
    area.x = std::clamp(area.x, 0, image.x - area.w);
    area.y = std::clamp(area.y, 0, image.y - area.h);
    return area;
}

bool CColorRangeDialogModel::BuildSource()
{
    const CLayerData* ld = FPaper->getLayerData(FIndex);
    if (!ld || !ld->Image()) return false;
    const bool visible = FPicks.Param().isVRAM;
    if (visible && !FPaper->GetVRAM()) return false;
    const sBox area = SourceArea(*ld, visible);
    FSrcArea = area;
    FSrcSize = area.size();
    if (FSrcSize.x <= 0 || FSrcSize.y <= 0) return false;
    // The preview fits the source into the square keeping its aspect; however long the source,
    // its short side keeps at least one pixel.
    const int32_t longer = std::max(FSrcSize.x, FSrcSize.y);
    const auto side = [&](int32_t s) {
        // A 1000 x 500 source gives 192 x 96, centred at y = 48. For 1000 x 3 the short side is
        // 576 / 1000 = 0, raised to 1. The 64-bit product cannot overflow.
        return s == longer ? kColorRangePreviewSide : std::max(1, int32_t(int64_t(s) * kColorRangePreviewSide / longer));
    };
    const sSize pre{side(FSrcSize.x), side(FSrcSize.y)};
    FBox = {(kColorRangePreviewSide - pre.x) / 2, (kColorRangePreviewSide - pre.y) / 2, pre.x, pre.y};
    CBlockVMTC copy(FSrcSize.x, FSrcSize.y);
    if (!copy.isEnable()) return false;
    if (visible) {
        const TTC* v = FPaper->GetVRAM();
        std::vector<uint32_t> row(size_t(FSrcSize.x));
        // Pixels inside the visible image are made opaque, and columns past its right edge become
        // transparent.
        for (int32_t y = 0; y < FSrcSize.y && area.y + y < v->Height(); ++y) {
            for (int32_t x = 0; x < FSrcSize.x; ++x)
                row[size_t(x)] = area.x + x < v->Width() ? v->getColor(area.x + x, area.y + y) | 0xFF000000u : 0u;
            copy.writeRow(0, y, row.data(), FSrcSize.x);
        }
    } else {
        copy.copyArea(*ld->Image(), {0, 0}, area);
        // Text is laid over the copied layer pixels, and even a faint text pixel becomes fully
        // opaque. With the text box at 40 and the area starting at 30, text column 5 lands in
        // column 15.
        const TMTC* t = ld->isTextLayer() ? ld->textImage(0) : nullptr;
        if (t && t->isEnable()) {
            const sPos o = ld->textBoxOrg();
            for (int32_t y = 0; y < t->Height(); ++y)
                for (int32_t x = 0; x < t->Width(); ++x) {
                    const uint32_t px = t->getColor(x, y);
                    const int32_t cx = x + o.x - area.x, cy = y + o.y - area.y;
                    if ((px >> 24) != 0 && cx >= 0 && cy >= 0 && cx < area.w && cy < area.h)
                        copy.setPixel(cx, cy, px | 0xFF000000u);
                }
        }
    }
    FSrc = std::make_unique<CBlockVMTC>(pre.x, pre.y);
    if (!FSrc->isEnable()) return false;
    copy.FilterSmallenHQ(*FSrc);
    if (!FAlpha.Resize(pre.x, pre.y) || !FPreTC.Resize(pre.x, pre.y)) return false;
    // The engine is handed raw pointers to FSrc and FAlpha, so it is made anew once both are in
    // place.
    FEngine = std::make_unique<CColorMask>();
    FEngine->setParam(FPicks.Param(), FSrc.get(), &FAlpha, nullptr, {0, 0});
    return true;
}

void CColorRangeDialogModel::UpdatePreview(bool full)
{
    if (!FEngine || FPicks.Count() <= 0) return;
    const int32_t n = FPicks.Count();
    // A partial update adds the newest pick to the mask already there, which is right only while
    // the earlier picks are unchanged. In the modeNomal mode the mask is cleared first, so that
    // pick stands alone.
    if (full || State().mode == modeNomal) FAlpha.PixelFill(0);
    if (full)
        FEngine->Rendering(FPicks.Colors(), n);
    else
        FEngine->Rendering(FPicks.Colors() + n - 1, 1);
    Compose();
}

void CColorRangeDialogModel::Compose()
{
    for (int32_t y = 0; y < FPreTC.Height(); ++y)
        for (int32_t x = 0; x < FPreTC.Width(); ++x) {
            const uint32_t v = *FAlpha.seek(x, y);
            sBGRA* d = FPreTC.pixelAt(x, y);
            if (FDisplay == crdGrey) {
                d->all = v | v << 8 | v << 16 | 0xFF000000u;
                continue;
            }
            const uint32_t s = FSrc->getColor(x, y);
            // The mask is weighted by the source's own alpha, so transparent source pixels show
            // the background even where the mask is full.
            const uint32_t a = v * (s >> 24) / 255, na = 255 - a, bg = FDisplay == crdOverWhite ? 255u : 0u;
            // Multiplying by 32897 and shifting by 23 divides by 255 exactly for sums up to 255 *
            // 255, and the product still fits 32 bits. Colour 200 at a = 128 over white: (25600 +
            // 32385) / 255 = 227.
            const auto mix = [&](int k) { return ((((s >> (8 * k)) & 0xFF) * a + bg * na) * 32897u) >> 23; };
            d->all = mix(0) | mix(1) << 8 | mix(2) << 16 | 0xFF000000u;
        }
}

// The range update and the delayed redraw sit in NumR's change handler, not here.
void CColorRangeDialogModel::SetTrackR(float position)
{
    TrackR = position;
    NumR.setPosition(position);
}

// Affects later picks only; the mask is not rendered again.
void CColorRangeDialogModel::SetRadio(int item)
{
    FRadio = item;
    Changed();
}

void CColorRangeDialogModel::SetKeys(bool shift, bool ctrl)
{
    FShift = shift;
    FCtrl = ctrl;
    Changed();
}

void CColorRangeDialogModel::SetDisplay(int mode)
{
    FDisplay = mode;
    // The mask does not depend on the display, so composing again is enough.
    Compose();
    Changed();
}

void CColorRangeDialogModel::SetTarget(int target)
{
    Layer.SetDisp(target);
    FPicks.Param().isVRAM = target == 1;
    // The picks are kept and rendered afresh against the new source.
    if (BuildSource()) UpdatePreview(true);
    Changed();
}

// Returns true even when nothing was added, so that the press counts as handled. The none and
// refused cases leave the preview as it is and skip Changed.
bool CColorRangeDialogModel::Pick(uint32_t color)
{
    const ePickUpdate u = FPicks.Pick(color, uint8_t(CurRange()), State().mode);
    switch (u) {
        case ePickUpdate::none: return true;
        case ePickUpdate::refused:
            if (warn) warn(FormatResString(rsCannotAddMoreFmt, LoadResString(rsColorItem)));
            return true;
        case ePickUpdate::all: UpdatePreview(true); break;
        case ePickUpdate::newest: UpdatePreview(false); break;
    }
    Changed();
    return true;
}

bool CColorRangeDialogModel::PickInLayer(int32_t x, int32_t y)
{
    if (State().move) return false;
    const sPos p = Layer.SourcePosAt(x, y);
    uint32_t c;
    // The left and top tests catch the positions SourcePosAt rounds into the first column or row.
    if (x < Layer.DstLeft() || y < Layer.DstTop() || !Layer.ColorAt(p.x, p.y, c)) return true;
    return Pick(c);
}

bool CColorRangeDialogModel::PickInPreview(int32_t x, int32_t y)
{
    if (State().move || !FSrc) return false;
    if (x < FBox.x || y < FBox.y || x >= FBox.x + FBox.w || y >= FBox.y + FBox.h) return false;
    // Picks from the scaled picture, not from the full-size source. With the box at x = 48, press
    // column 50 reads its column 2.
    return Pick(FSrc->getColor(x - FBox.x, y - FBox.y));
}

// Only the picks start over from the drawing colour; tolerance, mode, display and target stay.
void CColorRangeDialogModel::Reset()
{
    FPicks.Reset(FDrawColor, uint8_t(CurRange()));
    UpdatePreview(true);
    Changed();
}

void CColorRangeDialogModel::TimerTick()
{
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (!FTimer || Now() - FLastTime < kColorRangeUpdateMs) return;
    FTimer = false;
    UpdatePreview(true);
    Changed();
}

void CColorRangeDialogModel::ButtonOK()
{
    SColorRangeMemory& m = ColorRangeMemory();
    m.tolerance = CurRange();
    m.display = FDisplay;
    m.target = Layer.Disp();
}
