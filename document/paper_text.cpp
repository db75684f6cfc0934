/*
 * Draws text into the shared flow image and commits it either to a layer's text images or, for a
 * selection text, to the current mask. eventDrawText is the recording entry: it adds the event and
 * the undo step around drawText, which erases the old box, draws the characters and, when
 * committing, builds the layer's text images. While the in-canvas editor is open the document owns
 * it, and copyToTextLayer has to read its text before destroyCustomTextEditor drops it.
 */
#include "document/paper_text.h"

#include <algorithm>
#include <vector>

#include "aids/text_render.h"
#include "base/pixel.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "document/undo_ruler_mask.h"
#include "events/event_mngr.h"
#include "events/event_text.h"
#include "image/pixel_put.h"

// The delete needs the complete editor type with its virtual destructor, which this file includes.
void DeleteCustomTextEditor(ICustomTextEditor* e)
{
    delete e;
}

namespace {

// The preview of a selection text: the whole flow tinted red, the characters white.
constexpr uint32_t kMaskTextTint = 0x88FF0000u;
// The top byte is zero because opacity is passed to PixelPutOver separately, scaled by
// kMaskTextShapeAlpha.
constexpr uint32_t kMaskTextShape = 0x00FFFFFFu;
constexpr uint8_t kMaskTextShapeAlpha = 0x88;
// Text images are kept in whole multiples of this, so that every reduced level halves exactly.
constexpr int32_t kTextImageUnit = 16;
// Positions and boxes beyond this come from damaged records; text images beyond these sizes
// would not fit memory.
constexpr int64_t kMaxTextCoord = int64_t(1) << 24;
// A multiple of kTextImageUnit, so rounding up cannot push an accepted edge past it: 32760 becomes
// 32768.
constexpr int64_t kMaxTextImageEdge = 32768;
constexpr int64_t kMaxTextImagePixels = int64_t(kMaxPaperEdge) * kMaxPaperEdge;

// Both limits are inclusive. With every value within 2^24, sums such as x + w stay within 2^25 and
// cannot overflow int32_t. Negative sizes are refused, zero sizes pass.
bool SanePlace(const sPos& pos, const sBox& box)
{
    auto in = [](int64_t v) { return v >= -kMaxTextCoord && v <= kMaxTextCoord; };
    return in(pos.x) && in(pos.y) && in(box.x) && in(box.y) && box.w >= 0 && box.h >= 0 && in(box.w) && in(box.h);
}

// Negative values count as 0; 16 stays 16 and 17 becomes (17 + 15) / 16 * 16 = 32. The sum is made
// in 64 bits so that it cannot overflow.
int32_t RoundUpToUnit(int32_t v)
{
    return int32_t((int64_t(std::max(v, 0)) + kTextImageUnit - 1) / kTextImageUnit * kTextImageUnit);
}

// Null items are skipped, so the result can be shorter than Count().
std::vector<SEvTextChar> EventChars(const TFontList& list)
{
    std::vector<SEvTextChar> out;
    out.reserve(size_t(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i)
        if (const TEditTextData* c = list.Items(i)) out.push_back(TextCharFromCell(*c));
    return out;
}

}  // namespace

// Takes ownership of the editor; a null one is refused before any state changes. A selection text
// starts from a cleared flow image, a layer text only refreshes the reduced levels inside box.
bool TPaper::createCustomTextEditor(std::unique_ptr<ICustomTextEditor> editor, const sBox& box, bool targetMask)
{
    if (!editor) return false;
    FCustomTextEditor.reset(editor.release());
    FHasCustomTextEditor = true;
    FUseFlowImage = true;
    FMergeFlowImageLast = targetMask;
    TFlowImage& flow = *FFlowImage;
    if (targetMask) {
        if (const CMaskData* md = maskMngr->getActiveMask(); md && md->hasMask()) FCustomTextEditor->setUndoMask(*md);
        flow.Image().PixelFill(kFlowClearColor);
        flow.updateMipmap();
    } else {
        flow.updateMipmap(box.x, box.y, box.w, box.h);
    }
    return true;
}

// Discards the working text whatever isComplete says, so a commit must have copied it beforehand.
void TPaper::destroyCustomTextEditor(bool isComplete)
{
    (void)isComplete;
    if (!FCustomTextEditor) return;
    FCustomTextEditor.reset();
    FHasCustomTextEditor = false;
    FUseFlowImage = false;
    FMergeFlowImageLast = false;
}

// Commits the open editor's text to the active layer and turns it into a text layer. The type,
// origin, box and caption change only after the cells were copied.
bool TPaper::copyToTextLayer()
{
    CLayerData* ld = getActiveLayerData();
    if (!FCustomTextEditor || !ld) return false;
    TFontList& list = ld->ensureTextList();
    if (!list.copyAll(FCustomTextEditor->textList())) return false;
    ld->setTextDstPos(FCustomTextEditor->dstPos());
    // The layer's text images were just drawn for the box they cover; the render box must not
    // cut them off.
    sRect box = BoxToRect(FCustomTextEditor->renderBox());
    if (ld->isTextLayer()) RectUnite(box, BoxToRect(ld->textBox()));
    ld->setTextBox(RectToBox(box));
    ld->SetLayerType(ltText);
    ld->setCaption(list.getTextUtf8());
    return true;
}

// Takes ownership of obj, which is destroyed when the layer does not exist.
bool TPaper::eventAddText(int32_t idx, std::unique_ptr<TEditTextData> obj, bool targetMask)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !obj) return false;
    if (targetMask) {
        ld->ensureTextMaskList().Add(std::move(obj));
    } else {
        ld->ensureTextList().Add(std::move(obj));
    }
    return true;
}

// A missing layer is not an error here: nothing is done and the result is still true.
bool TPaper::initTextParam(int32_t idx, bool targetMask)
{
    CLayerData* ld = getLayerData(idx);
    if (ld) ld->initTextParam(targetMask);
    return true;
}

bool TPaper::drawText(int32_t idx, TFontList* list, const sPos& pos, const sBox& box, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld) return false;
    FFlowImage->SetFlow(idx, false);
    return drawText(ld, list, pos, box, undo);
}

// Here undo means "commit", not "push a step": without it only the flow image shows the text. An
// empty text still erases the old box and succeeds.
bool TPaper::drawText(CLayerData* ld, TFontList* list, const sPos& pos, const sBox& box, bool undo)
{
    if (!ld || !SanePlace(pos, box)) return false;
    TFlowImage& flow = *FFlowImage;
    const bool mask = list && list->FMask;
    const bool empty = !list || list->Count() == 0;
    const sRect oldBox = BoxToRect(box);
    if (mask) {
        flow.Alpha().fillBox(&box, 0);
        flow.Image().PixelFill(kMaskTextTint);
        flow.updateMipmap();
        // Committing an empty selection text must leave no coverage anywhere, not just inside the
        // old box.
        if (undo && empty) flow.Alpha().PixelFill(0);
    } else if (!RectIsEmpty(oldBox)) {
        sBox b = box;
        flow.Image().setAlphaPart(&b, 0);
        flow.updateMipmap(box.x, box.y, box.w, box.h);
        if (undo && empty) {
            ld->bltFrom(flow.Image(), box.pos(), box, 255);
            ld->updateMipmapCaches(box);
        }
    }
    // Reset before the early return, so that an erased text leaves no stale bounds.
    FLastTextBounds = {0, 0, 0, 0};
    if (empty) return true;

    // Layer-image coordinates: the paper position plus the layer's view position.
    const sPos origin{pos.x + ld->viewPos.x, pos.y + ld->viewPos.y};
    // Starts empty at the origin; after the draw call it is used as the bounds of the drawn text.
    sRect b{origin.x, origin.y, origin.x, origin.y};
    if (mask) {
        DrawTextMask(list, origin, b, flow.Alpha());
        if (!undo) {
            sRect r = b;
            // The characters may reach past the flow image; clipping keeps the row pointers inside
            // it.
            if (RectClipToSize(r, *flow.Image().PSZ()))
                for (int32_t y = r.y0; y < r.y1; ++y) {
                    const uint8_t* a = flow.Alpha().seek(r.x0, y);
                    sBGRA* d = flow.Image().pixelAt(r.x0, y);
                    // Coverage is scaled to the preview's opacity: 128 * 136 / 255 gives 68.
                    for (int32_t x = 0; x < r.x1 - r.x0; ++x)
                        if (a[x]) PixelPutOver(d + x, kMaskTextShape, uint32_t(a[x]) * kMaskTextShapeAlpha / 255);
                }
        }
    } else {
        DrawTextImage(list, origin, b, flow.Image());
    }
    FLastTextBounds = b;
    // What changes on the paper: the old box and what was drawn now.
    sRect update = oldBox;
    RectUnite(update, b);
    // Back from layer-image to paper coordinates: with a view position of 10, a left edge at 110
    // becomes 100.
    RectOffset(update, -flow.viewPos.x, -flow.viewPos.y);
    SetLastUpdateRect(update);

    sRect region = b;
    if (undo && !mask) {
        RectUnite(region, oldBox);
        // The size is checked in 64 bits before anything is allocated; two edges that pass alone
        // can still exceed the pixel limit together.
        const int64_t rw = int64_t(region.x1) - region.x0, rh = int64_t(region.y1) - region.y0;
        if (rw > kMaxTextImageEdge || rh > kMaxTextImageEdge || rw * rh > kMaxTextImagePixels) return false;
        ld->makeTextImages();
        // A region 150 wide gets a 160 wide image, and the levels below it are 80, 40, 20 and 10.
        int32_t w = RoundUpToUnit(int32_t(rw)), h = RoundUpToUnit(int32_t(rh));
        for (int32_t k = 0; k < kLayerMipLevels; ++k) {
            TMTC* ti = ld->textImage(k);
            if (!ti || !ti->Resize(std::max(w, 1), std::max(h, 1)) || !ti->isEnable()) return false;
            ti->PixelFill(kFlowClearColor);
            w >>= 1;
            h >>= 1;
        }
        // The text origin inside the image: origin 120 in a region starting at 100 lands at 20.
        const sPos at{origin.x - region.x0, origin.y - region.y0};
        sRect drawn{at.x, at.y, 0, 0};
        DrawTextImage(list, at, drawn, *ld->textImage(0));
        ld->updateTextImageMipmap();
        // The text images lie at the text box's origin on the paper.
        ld->setTextBox({region.x0 - ld->viewPos.x, region.y0 - ld->viewPos.y, region.x1 - region.x0,
                        region.y1 - region.y0});
        ld->updatePreview();
    } else if (undo && mask) {
        // Removes the preview from the colour image only; the coverage stays in the flow's alpha,
        // where eventDrawText takes it for the mask.
        flow.Image().setAlphaAll(0);
        region = SizeToRect(m_paperSize);
    }
    flow.updateMipmap(region);
    return true;
}

// For layer text the step and the event come before the drawing and are withdrawn if it fails; a
// selection text is recorded only after the mask was replaced. Playback commits without needing
// undo.
bool TPaper::eventDrawText(int32_t idx, TFontList* list, const sPos& pos, const sBox& box, bool undo,
                           bool makeTextLayer, bool isEventPlay)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !list) return false;
    const bool mask = list->FMask;
    if (isEventPlay) CreateTextGlyphImages(list, mask);
    auto record = [&] {
        if (eventMngr)
            eventMngr->pushEventLayerDrawText(idx, m_paperSize.x, m_paperSize.y, pos, box, EventChars(*list),
                                              uint8_t(list->FAlign), list->FVert, makeTextLayer, mask);
    };
    // Taken before record(), so that cutting back to it removes the event pushed here.
    const uint32_t mark = eventMark();
    bool pushed = false;
    if (undo && !mask) {
        if (makeTextLayer) {
            pushed = pushAddTextLayerUndo(idx);
        } else {
            // The step keeps layer idx's text as it is before the edit, whichever layer is active.
            pushed = undoMngrEx && undoMngrEx->pushRecord(MakeTextEditUndoRecord(*ld, idx, ld->textList()));
        }
        record();
        // Without a step for this edit the older steps would no longer fit the layer, so the whole
        // history goes.
        if (!pushed && undoMngrEx && undoMngrEx->isUndoEnable()) disposeUndoAll();
    }
    if (!drawText(idx, list, pos, box, isEventPlay || undo)) {
        // Nothing was drawn: neither the event nor the step may stay.
        if (undo && !mask) {
            cutEventsSince(mark);
            // Only a step pushed by this call may be popped, otherwise an earlier edit would lose
            // its own.
            if (pushed) undoMngrEx->popUndo();
        }
        return false;
    }
    ld = getLayerData(idx);
    if (mask) {
        TFlowImage& flow = *FFlowImage;
        if (isEventPlay || undo) {
            // Playback never reads the keyboard: a recorded selection text replaces the selection.
            const eMaskAddType mat = isEventPlay ? matNew : getMaskAddType();
            const int32_t midx = maskMngr->getCurIndex();
            CMaskDataPtr old;
            const CBlockVMTC* img = ld->Image();
            const sSize sz = img ? *img->PSZ() : m_paperSize;
            // The previous mask comes back in old and moves into the undo step below. Nothing has
            // been recorded yet, so a failure only has to clear the coverage.
            if (!maskMngr->replaceMask(midx, flow.Alpha(), sz, ld->viewPos, old, mat)) {
                flow.clearAlpha();
                return false;
            }
            bEnbMask = bVisMask = true;
            maskMngr->updatePreview();
            if (undo) {
                SMaskUndoValues v;
                v.layerIdx = idx;
                v.p1 = midx;
                v.p2 = maskMngr->getMask(midx) ? maskMngr->getMask(midx)->getUniqueID() : -1;
                v.obj = std::move(old);
                record();
                if (!undoMngrEx || !undoMngrEx->pushRecord(MakeMaskUndoRecord(*maskMngr, ld, udcnMaskReplace, std::move(v))))
                    disposeUndoAll();
            }
        }
        // Also done for a mere preview, whose characters are already in the colour image; leftover
        // coverage would mix into the next drawing.
        flow.clearAlpha();
        if (isEventPlay || undo) {
            flow.SetFlow(idx, true);
            FLastUpdateRect = SizeToRect(m_paperSize);
        }
        return true;
    }
    // Playback sets from the recorded arguments what copyToTextLayer otherwise reads from the open
    // editor.
    if (isEventPlay && ld) {
        ld->setTextDstPos(pos);
        sRect tb = BoxToRect(box);
        RectUnite(tb, BoxToRect(ld->textBox()));
        ld->setTextBox(RectToBox(tb));
        ld->setCaption(list->getTextUtf8());
    }
    return true;
}

// Draws text as a stroke through the flow's alpha straight into the layer's pixels. The undo step
// must come first, while the box still holds the old pixels. No event is pushed here.
bool TPaper::eventDrawTextOld(int32_t ALayerIndex, TStroke& AStroke, const sBox& ABox, bool AUndo)
{
    CLayerData* ld = getLayerData(ALayerIndex);
    if (!ld) return false;
    if (AUndo && undoMngrEx && !undoMngrEx->pushUndo(ld, ABox, udcnImageFont)) disposeUndoAll();
    TFlowImage& flow = *FFlowImage;
    flowBltAlphaStd(flow, AStroke, ABox);
    bltToLayer(ALayerIndex, flow.Image(), ABox.pos(), ABox, 255);
    ld->updateMipmapCaches(ABox);
    sRect r = BoxToRect(ABox);
    RectOffset(r, -ld->viewPos.x, -ld->viewPos.y);
    FLastUpdateRect = r;
    flow.clearAlpha();
    return true;
}
