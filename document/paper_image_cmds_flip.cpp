// Mirror, flip, colour inversion and half turn of one layer (whole, or inside the selection), of
// the visible layers or of all layers, and the quarter turn of the whole document.
#include <algorithm>
#include <new>
#include <vector>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_canvas.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/blend_kernels.h"
#include "image/block_vch.h"
#include "image/pixel_put.h"
#include "image/utils_cursor.h"

namespace {

constexpr const char* kLayerCmdFailed = "Failed to execute layer command!";

// Event codes of the one-layer (whole image), selection-limited, visible-layer and all-layer
// forms of the four commands; 0 for any other command.
struct SCmdCodes {
    // A row is found by either name: cn is the form for one layer, vis the form the stack commands
    // insist on.
    udCmdName cn, vis;
    // The layer and all columns hold the same numbers (32 to 35). They stay apart because layer
    // goes out through pushEventLayerCmd and all through pushEventGlobalCmd, so a code means
    // something only together with its recorder call.
    uint8_t layer, inMask, visible, all;
};
constexpr SCmdCodes kCodes[] = {
    {udcnCmdFlipLR, udcnCmdVisFlipLR, 32, 48, 16, 32},
    {udcnCmdFlipTB, udcnCmdVisFlipTB, 33, 49, 17, 33},
    {udcnCmdRot180, udcnCmdVisRot180, 34, 50, 18, 34},
    {udcnCmdNot, udcnCmdVisNot, 35, 51, 19, 35},
};

// Accepts either form of a command, so callers can take codes->cn as the one-layer name whatever
// they were given. A command outside the table gives nullptr, which each caller turns into a
// refusal before touching a layer. The pointer leads into the constant table and stays valid.
const SCmdCodes* CodesOf(udCmdName cn)
{
    for (const SCmdCodes& c : kCodes)
        if (c.cn == cn || c.vis == cn) return &c;
    return nullptr;
}

// The flat image turned, flipped or inverted as a whole.
void ApplyToFlat(TMTC& img, udCmdName cn)
{
    sBox all = SizeToBox(*img.PSZ());
    switch (cn) {
    case udcnCmdFlipLR: img.flipLR(&all); break;
    case udcnCmdFlipTB: img.flipTB(&all); break;
    case udcnCmdRot180: img.rot180(&all); break;
    // The mask leaves the top byte, the alpha, alone and inverts the three colour bytes:
    // 0x80102030 becomes 0x80EFDFCF.
    case udcnCmdNot: img.effectXor(&all, 0x00FFFFFFu); break;
    default: break;
    }
}

// The 8-bit tiled image turned by a quarter (right: clockwise).
std::unique_ptr<CBlockVCH> TurnMask(const CBlockVCH& src, bool right)
{
    // Width and height swap in the result, so y below runs over the old width and x over the old
    // height.
    const int32_t w = src.Width(), h = src.Height();
    auto dst = std::make_unique<CBlockVCH>(h, w);
    if (!dst->isEnable()) throw std::bad_alloc();
    std::vector<uint8_t> row(static_cast<size_t>(h));
    for (int32_t y = 0; y < w; ++y) {
        // Each target pixel fetches its source. With a 3 x 2 source turned right, target (0, 0)
        // reads source (0, 1), the bottom left corner; turned left it reads (2, 0), the top right
        // corner.
        for (int32_t x = 0; x < h; ++x)
            row[size_t(x)] = uint8_t(right ? src.getColor(y, h - 1 - x) : src.getColor(w - 1 - y, x));
        // A warning raised while the row is written counts as lost memory. Throwing hands it to
        // the handler in doRot90, which runs before the document has changed.
        CWarningBatch lost;
        dst->writeRow(0, y, row.data(), h);
        if (lost.raised()) throw std::bad_alloc();
    }
    dst->shrinkMemory();
    return dst;
}

// The view position of an image of w x h at view position v after the paper (pw x ph) turns.
sPos TurnedViewPos(int32_t w, int32_t h, const sPos& v, int32_t pw, int32_t ph, bool right)
{
    // A view position is the image point under the paper's top left corner. After a right turn
    // that corner is the old bottom left one, after a left turn the old top right one. For a 100 x
    // 80 image at {10, 5} on a 60 x 50 paper, right gives {80 - 55, 10} = {25, 10} and left gives
    // {5, 100 - 70} = {5, 30}.
    return right ? sPos{h - (v.y + ph), v.x} : sPos{v.y, w - (v.x + pw)};
}

}  // namespace

// False for an index without a layer. The callers below negate it into noprt, and eventLayerCmdEx
// then refuses the missing layer itself.
bool TPaper::isLayerMaskProtected(int32_t idx) const
{
    const CLayerData* ld = getLayerData(idx);
    return ld && ld->MaskProtected();
}

// Changes the whole image of one layer in place and records the event and the undo step only
// afterwards, so a refused command leaves neither. All four commands are their own inverse, and
// the undo step is asked for by index and command name alone.
bool TPaper::eventLayerCmd(TFlowImage& flow, int32_t index, udCmdName cn, bool undo)
{
    CLayerData* ld = getLayerData(index);
    const SCmdCodes* codes = CodesOf(cn);
    if (!ld || !ld->Image() || !codes) return false;
    SRectUnion u;
    sRect r;
    // The rectangle is taken before and again after the change and the two are joined, because a
    // flip can move the content: both the place it left and the place it reaches need composing.
    if (calcLayerRect(index, r)) u.add(r);
    SetLastUpdateRect(u.r);
    // A text layer has nothing but its box to report; its change is real all the same.
    const bool ok = applyLayerCmd(*ld, codes->cn, *ld->Image(), SizeToBox(*ld->Image()->PSZ())) || ld->isTextLayer();
    if (!ok) {
        ShowWarningMessage(kLayerCmdFailed);
        return false;
    }
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(index), int16_t(index), codes->layer);
        // When the step cannot be stored the whole history goes, since the older steps would
        // otherwise be applied to pixels they were not taken from.
        if (!UndoStock(index, codes->cn)) disposeUndoAll();
    }
    if (calcLayerRect(index, r)) u.add(r);
    SetLastUpdateRect(u.r);
    reloadActiveFlow(flow);
    return true;
}

namespace {

// The older entry points leave the flow image holding the layer they changed and report only the
// layer's new rectangle, as the older streams that call them expect.
bool OrgLayerCmd(TPaper& paper, TFlowImage& flow, int32_t index, udCmdName cn, bool undo)
{
    // eventLayerCmd has already reported the union of old and new rectangle; the lines below
    // replace that report, so they have to come after it.
    if (!paper.eventLayerCmd(flow, index, cn, undo)) return false;
    paper.SetFlow(flow, index, false);
    paper.RefreshFlow(flow, index, false);
    // Starts as an empty rectangle because the result of calcLayerRect is not looked at.
    sRect r{0, 0, 0, 0};
    paper.calcLayerRect(index, r);
    paper.SetLastUpdateRect(r);
    return true;
}

}  // namespace

bool TPaper::orgEventLayerMirror(TFlowImage& flow, int32_t index, bool undo)
{
    return OrgLayerCmd(*this, flow, index, udcnCmdFlipLR, undo);
}

bool TPaper::orgEventLayerUpsideDown(TFlowImage& flow, int32_t index, bool undo)
{
    return OrgLayerCmd(*this, flow, index, udcnCmdFlipTB, undo);
}

bool TPaper::orgEventLayerNegaposi(TFlowImage& flow, int32_t index, bool undo)
{
    return OrgLayerCmd(*this, flow, index, udcnCmdNot, undo);
}

bool TPaper::orgEventLayer180(TFlowImage& flow, int32_t index, bool undo)
{
    return OrgLayerCmd(*this, flow, index, udcnCmdRot180, undo);
}

// Runs the command inside a selection: the selected box is copied out, turned about its own centre
// and blended back through the selection values. A negative midx means the active selection. noprt
// says that the layer's alpha may change as well. Without a usable selection, or on a layer that
// is not drawable, the command falls back to eventLayerCmd and the whole layer.
bool TPaper::eventLayerCmdEx(TFlowImage& flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    const SCmdCodes* codes = CodesOf(cn);
    if (!ld || !codes) return false;
    const CMaskData* md = midx < 0 ? getActiveMaskData() : getMaskData(midx);
    sRect E;
    if (!ld->isDrawable() || !md || !md->hasMask() || !md->getMaskEnbRect(E))
        return eventLayerCmd(flow, idx, codes->cn, undo);
    // E is in paper coordinates and is reported as it stands, before the box is clipped to the
    // layer.
    SetLastUpdateRect(E);
    CBlockVMTC& img = *ld->Image();
    // Paper to image coordinates: the view position is added, so a selection starting at (20, 10)
    // on a layer viewed at (5, 0) starts at (25, 10) in the image. The clipping also decides the
    // axis of the flip, which is the middle of what remains of the box. A selection wholly outside
    // the image ends the command here.
    sBox B = RectToBox(E);
    BoxOffset(B, ld->viewPos.x, ld->viewPos.y);
    if (!BoxClipToSize(B, *img.PSZ())) return false;
    try {
        TMTC part(B.w, B.h);
        if (!part.isEnable()) throw std::bad_alloc();
        img.CopyToEx(part, {0, 0}, B);
        ApplyToFlat(part, codes->cn);
        // The undo step is given the box while the layer still holds its old pixels, so this has
        // to stay ahead of the write loop. The event keeps midx as it was passed, negative values
        // included.
        if (undo) {
            if (eventMngr)
                eventMngr->pushEventLayerCmdEx(int16_t(idx), int16_t(midx), noprt ? 1 : 0, 0, codes->inMask);
            if (!undoStockPart(idx, B, udcnImageBox)) disposeUndoAll();
        }
        // Written back through the selection: colour blended by the selection value; on a layer
        // whose transparency is not locked the alpha is blended the same way, so that soft edges
        // keep what they covered.
        std::vector<uint32_t> row(static_cast<size_t>(B.w));
        CWarningBatch lost;
        for (int32_t y = 0; y < B.h; ++y) {
            img.readRow(B.x, B.y + y, row.data(), B.w);
            bool changed = false;
            for (int32_t x = 0; x < B.w; ++x) {
                // The selection is read in paper coordinates, so the view position added for B is
                // taken off again.
                const int32_t v = md->getMaskValue(B.x + x - ld->viewPos.x, B.y + y - ld->viewPos.y);
                // Unselected pixels keep the value readRow brought in, which lets the row be
                // written back in one piece.
                if (v <= 0) continue;
                sBGRA d, n;
                d.all = row[size_t(x)];
                n.all = part.getColor(x, y);
                // Saved first, because PutNormal works on d in place and the blend below needs the
                // alpha from before.
                const uint32_t oldA = d.A;
                PutNormal(&d, n.all, uint32_t(v));
                // Multiplying by 32897 and shifting by 23 divides by 255 without a division, exact
                // for the largest sum here, 255 * 255, whose product still fits 32 bits. Old alpha
                // 255, new alpha 0 and v = 128 give 255 * 127 / 255 = 127.
                if (noprt) d.A = uint8_t(((oldA * uint32_t(255 - v) + uint32_t(n.A) * uint32_t(v)) * 32897u) >> 23);
                row[size_t(x)] = d.all;
                changed = true;
            }
            // Rows the selection does not reach are never written, so their blocks stay as they
            // are.
            if (changed) img.writeRow(B.x, B.y + y, row.data(), B.w);
        }
        if (lost.raised()) return false;
        ld->updateMipmapCaches(B);
        ld->updatePreview();
        reloadActiveFlow(flow);
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

// The four wrappers work on the active selection (-1) and let the alpha follow unless the layer's
// transparency is locked.
bool TPaper::eventLayerFlipLR(TFlowImage& flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdFlipLR, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerFlipTB(TFlowImage& flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdFlipTB, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerNega(TFlowImage& flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdNot, !isLayerMaskProtected(idx), undo);
}

bool TPaper::eventLayerRot180(TFlowImage& flow, int32_t idx, bool undo)
{
    return eventLayerCmdEx(flow, idx, -1, udcnCmdRot180, !isLayerMaskProtected(idx), undo);
}

// Every layer (visibleOnly: every visible one) gets the command on its whole image.
static void ApplyToStack(CLayerMngr& layers, udCmdName cn, bool visibleOnly)
{
    for (int32_t i = 0; i < layers.getLayerCount(); ++i) {
        CLayerData* ld = layers.getLayer(i);
        // Entries without an image are passed over in both modes; hidden ones only when
        // visibleOnly is set.
        if (!ld->Image() || (visibleOnly && !ld->Visible())) continue;
        applyLayerCmd(*ld, cn, *ld->Image(), SizeToBox(*ld->Image()->PSZ()));
    }
}

// Changes the visible layers, then stores one undo step for all of them. Only the stack names are
// accepted; a one-layer name is found by CodesOf but refused by the comparison with codes->vis.
bool TPaper::eventVisLayerCmd(TFlowImage& flow, udCmdName cn, bool undo)
{
    const SCmdCodes* codes = CodesOf(cn);
    if (!codes || cn != codes->vis) return false;
    CWaitCursorScope cursor;
    const int32_t active = ActiveLayer();
    ApplyToStack(*layerMngr, cn, true);
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalCmd(codes->visible);
        CUndoData* top = nullptr;
        // UndoStock is called just as in eventAllLayerCmd, so the fresh step on top is marked
        // through its first value as covering visible layers only. The other attributes are handed
        // back unchanged. If the step cannot be made or fetched the history is dropped, as an
        // unmarked one would stand for all layers.
        if (undoMngrEx && UndoStock(active, cn) && undoMngrEx->getTopUndo(top)) {
            LDATA v0;
            v0.all = kUndoCmdVisibleOnly;
            top->setAttr(top->isEnable(), top->getLayerID(), top->getDataType(), cn, v0, top->getValue1(),
                         top->getValue2(), top->getValue3());
        } else {
            disposeUndoAll();
        }
    }
    EventLayerActive(&flow, active);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

// The counterpart of eventVisLayerCmd that takes hidden layers too; its undo step needs no mark.
bool TPaper::eventAllLayerCmd(TFlowImage& flow, udCmdName cn, bool undo)
{
    const SCmdCodes* codes = CodesOf(cn);
    if (!codes || cn != codes->vis) return false;
    CWaitCursorScope cursor;
    const int32_t active = ActiveLayer();
    ApplyToStack(*layerMngr, cn, false);
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalCmd(codes->all);
        if (!UndoStock(active, cn)) disposeUndoAll();
    }
    EventLayerActive(&flow, active);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

// These four entry points always record an event and an undo step and pass the stack name, the
// only form the two commands accept.
bool TPaper::EventEditMirror(TFlowImage& flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisFlipLR, true) : eventVisLayerCmd(flow, udcnCmdVisFlipLR, true);
}

bool TPaper::EventEditUpsideDown(TFlowImage& flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisFlipTB, true) : eventVisLayerCmd(flow, udcnCmdVisFlipTB, true);
}

bool TPaper::EventEditNegaPosi(TFlowImage& flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisNot, true) : eventVisLayerCmd(flow, udcnCmdVisNot, true);
}

bool TPaper::EventEdit180(TFlowImage& flow, bool all)
{
    return all ? eventAllLayerCmd(flow, udcnCmdVisRot180, true) : eventVisLayerCmd(flow, udcnCmdVisRot180, true);
}

// ---------------------------------------------------------------- the whole document

bool TPaper::doRot90(bool right)
{
    // The old paper size is kept for the whole method: the new view positions and text boxes are
    // computed from it, and m_paperSize is left alone until changePaperSize at the end.
    const int32_t pw = m_paperSize.x, ph = m_paperSize.y;
    SetLastUpdateRect(SizeToRect(m_paperSize));
    CWaitCursorScope cursor;
    const int32_t n = layerMngr->getLayerCount();
    // Both lists run parallel to the layer and mask stacks. An empty entry means that there was
    // nothing to turn, and the second phase tests for that.
    std::vector<std::unique_ptr<CBlockVMTC>> turned(static_cast<size_t>(n));
    std::vector<std::unique_ptr<CBlockVCH>> masks(size_t(maskMngr->getMaskCount()));
    try {
        // Every turned image exists before anything in the document changes.
        for (int32_t i = 0; i < n; ++i) {
            const CLayerData* ld = layerMngr->getLayer(i);
            const CBlockVMTC* img = ld->Image();
            if (!ld->isDrawable() || !img) continue;
            auto t = std::make_unique<CBlockVMTC>(img->Height(), img->Width());
            if (!t->isEnable()) throw std::bad_alloc();
            // The background colour is set and filled in before the turn, so whatever rot90 leaves
            // unwritten shows the same background as the old image.
            t->setBgCol(img->BgCol());
            t->PixelFill(img->BgCol());
            CWarningBatch lost;
            img->rot90(sPos{0, 0}, *t, right);
            if (lost.raised()) throw std::bad_alloc();
            t->shrinkMemory(false);
            turned[size_t(i)] = std::move(t);
        }
        for (int32_t i = 0; i < maskMngr->getMaskCount(); ++i) {
            const CMaskData* md = maskMngr->getMask(i);
            if (md->hasMask()) masks[size_t(i)] = TurnMask(*md->maskTC(), right);
        }
    } catch (const std::bad_alloc&) {
        // Reached only from the building phase, so layers, masks and paper size are still the old
        // ones and the turned images made so far are freed with their lists.
        ShowWarningMessage(FormatResString(rsOutOfMemoryCommandFmt, LoadResString(rsRotate)));
        return false;
    }
    const sSize turnedPaper{ph, pw};
    for (int32_t i = 0; i < n; ++i) {
        CLayerData* ld = layerMngr->getLayer(i);
        if (turned[size_t(i)]) {
            // Read before replaceImage: afterwards the image reports swapped edges and
            // TurnedViewPos would work from the wrong ones.
            const int32_t w = ld->Image()->Width(), h = ld->Image()->Height();
            ld->replaceImage(std::move(turned[size_t(i)]));
            ld->viewPos = TurnedViewPos(w, h, ld->viewPos, pw, ph, right);
            ld->updateMipmapCaches();
        } else if (ld->isTextLayer()) {
            // The text stays upright: its box turns about the paper centre with its size, and the
            // drawing position keeps its place in the box.
            const sBox b = ld->textBox();
            const sPos dp = ld->textDstPos();
            // Half the sum and half the difference of the edges carry the box centre over while
            // width and height stay. A box {10, 20, 40, 20} on a 200 x 100 paper has half 30 and
            // skew 10. Turned right it becomes {50, 20, 40, 20}: its centre goes from (30, 30) to
            // (70, 30), which is (100 - 30, 30).
            const int32_t half = (b.w + b.h) / 2, skew = (b.w - b.h) / 2;
            const sBox nb = right ? sBox{ph - b.y - half, b.x + skew, b.w, b.h}
                                  : sBox{b.y - skew, pw - b.x - half, b.w, b.h};
            ld->setTextBox(nb);
            ld->setTextDstPos({nb.x + (dp.x - b.x), nb.y + (dp.y - b.y)});
            // A text layer's image, if it has one, only takes the new paper size; it is not
            // turned.
            if (ld->Image()) ld->Resize(ph, pw);
        } else if (ld->Image()) {
            ld->Resize(ph, pw);
        }
        ld->viewSize = turnedPaper;
        ld->resizePreview();
        ld->updatePreview();
    }
    for (int32_t i = 0; i < maskMngr->getMaskCount(); ++i) {
        if (!masks[size_t(i)]) continue;
        CMaskData* md = maskMngr->getMask(i);
        // As with the layers, the old edges are needed after the image has been exchanged, so they
        // are read first.
        const int32_t w = md->maskTC()->Width(), h = md->maskTC()->Height();
        md->adoptImage(std::move(masks[size_t(i)]));
        md->viewPos = TurnedViewPos(w, h, md->viewPos, pw, ph, right);
        md->updateMipmap();
    }
    // Last of all, when the layers and the selections already fit the turned paper.
    changePaperSize(*FFlowImage, ph, pw);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

bool TPaper::EventEditRotate(TFlowImage& flow, bool right, bool undo)
{
    const int32_t active = ActiveLayer();
    if (!doRot90(right)) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalCmd(right ? 4 : 5);
        // A quarter turn loses no pixels, so the undo step holds just the direction and the layer
        // that was active.
        SCanvasUndoValues v;
        v.activeLayer = active;
        v.right = right;
        std::unique_ptr<CUndoData> rec =
            undoMngrEx && undoMngrEx->isUndoEnable() ? MakeCanvasUndoRecord(*this, udcnComplexRot90All, v) : nullptr;
        // rec is empty whenever there is no undo manager, so the test on the left also guards the
        // pointer used on the right.
        if (!rec || !undoMngrEx->pushRecord(std::move(rec))) disposeUndoAll();
    }
    EventLayerActive(&flow, active);
    reloadActiveFlow(flow);
    return true;
}
