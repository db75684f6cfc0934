/*
 * Keeps the undo and redo history of a document and applies its steps. A push stores what a
 * command needs to be reversed, as a picture, an alpha, a repeatable command or a few values, and
 * finishPush puts that record on the undo list, trims the list and empties the redo list. To undo
 * or redo, DoStep reads the top record, looks up its layer by id and calls popStep, which applies
 * the record by its kind and leaves one for the opposite direction on the other list. Pictures and
 * the old values that pushUndo reads from a layer must be recorded before the layer changes.
 * Complex, mask and ruler steps run through handlers that have to be installed with
 * SetUndoStepHandler first.
 */
#include "document/undo_mngr.h"

#include <array>
#include <new>

#include "aids/text_data.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

// The table is a local static, so it exists from the first call on, even if a handler is installed
// while other globals are still being constructed. An entry without a handler stays empty, and
// popStep tests for that.
std::array<UndoStepHandler, kUndoCmdCount>& StepHandlers()
{
    static std::array<UndoStepHandler, kUndoCmdCount> handlers;
    return handlers;
}

void WarnStoreFailed() { ShowWarningMessage(LoadResString(rsUndoStoreFailed)); }

LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// Puts two 16-bit values into one LDATA; wider numbers must be cut by the caller, as the casts for
// the mask and selection step do.
LDATA L16(uint16_t w0, uint16_t w1)
{
    LDATA d;
    d.w0 = w0;
    d.w1 = w1;
    return d;
}

// Tests a range, so it depends on the enum keeping the value commands together, with the paper
// colour first and layer clipping last. A value command added outside that range would be dropped
// by popStep.
bool IsValueCmd(udCmdName cn) { return cn >= udcnValuePaperColor && cn <= udcnValueLayerClipping; }

}  // namespace

void SetUndoStepHandler(udCmdName cn, UndoStepHandler handler)
{
    // A second call for the same command replaces its handler; a command past the end of the table
    // is ignored.
    if (cn < kUndoCmdCount) StepHandlers()[cn] = std::move(handler);
}

// ---------------------------------------------------------------- CUndoMngr

CUndoMngr::CUndoMngr(int32_t undo, int32_t redo)
    : undoMaxCnt(undo), redoMaxCnt(redo), undoList(undo, false), redoList(redo, false)
{
}

CUndoMngr::~CUndoMngr() = default;

// Counts steps of all kinds alike. A negative limit acts as 0, and a deleteBottom that reports
// failure ends the loop. Returns how many steps went.
int32_t CUndoMngr::cleanUndoLimit()
{
    int32_t n = 0;
    while (undoList.count() > std::max(undoMaxCnt, 0) && undoList.deleteBottom()) ++n;
    return n;
}

bool CUndoMngr::copy(const CUndoMngr& src)
{
    undoMaxCnt = src.undoMaxCnt;
    redoMaxCnt = src.redoMaxCnt;
    return undoList.copy(src.undoList) && redoList.copy(src.redoList);
}

void CUndoMngr::addUndoData(std::unique_ptr<CUndoData> undo) { undoList.addTop(std::move(undo)); }

void CUndoMngr::addRedoData(std::unique_ptr<CUndoData> redo) { redoList.addTop(std::move(redo)); }

// The redo steps start from the state before the new command and no longer fit once it is
// recorded, so they go. popStep and popImage therefore use addTo instead, which must not empty the
// list they are filling.
void CUndoMngr::finishPush(std::unique_ptr<CUndoData> rec)
{
    addUndoData(std::move(rec));
    cleanUndoLimit();
    cleanRedoAll();
}

// An empty box returns false without a warning, as there is nothing to record.
bool CUndoMngr::pushUndo(int32_t idx, int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn)
{
    if (box.w <= 0 || box.h <= 0) return false;
    try {
        sBox b = box;
        auto rec = std::make_unique<CUndoData>(id, b, cn);
        rec->setIndex(idx);
        // Throwing here sends an unusable image or a failed copy down the same path as a failed
        // allocation: one warning and false. The lists are only touched by finishPush at the end,
        // so an incomplete picture never enters the history.
        if (!rec->image->isEnable() || !rec->copy(tc, b)) throw std::bad_alloc();
        rec->dataType = uddtImage;
        finishPush(std::move(rec));
        return true;
    } catch (const std::bad_alloc&) {
        WarnStoreFailed();
        return false;
    }
}

// Records the box like the overload above, but with a map of one byte per block telling which
// blocks the step keeps. A block is marked when it exists in tc and is not committed, or when one
// of the changed rectangles touches it.
bool CUndoMngr::pushUndo(int32_t idx, int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn,
                         const std::vector<sRect>& changed)
{
    if (box.w <= 0 || box.h <= 0) return false;
    try {
        sBox b = box;
        auto rec = std::make_unique<CUndoData>(id, b, cn);
        rec->setIndex(idx);
        if (!rec->image->isEnable()) throw std::bad_alloc();
        const int32_t shift = tc.BlockShift(), cols = rec->image->RepeatSize().x, rows = rec->image->RepeatSize().y;
        // The map counts blocks from the box's first block, while tc and the rectangles use
        // positions in the whole picture, so bx0 and by0 convert between the two.
        const int32_t bx0 = b.x >> shift, by0 = b.y >> shift;
        // The factors are widened before multiplying, so the size is not computed in 32 bits.
        std::vector<uint8_t> keep(size_t(cols) * size_t(rows), 0);
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < cols; ++j) {
                const int32_t li = tc.blockIndex(bx0 + j, by0 + i);
                keep[size_t(i) * size_t(cols) + size_t(j)] = li >= 0 && !tc.isCommitted(li);
            }
        for (const sRect& r : changed) {
            // An empty rectangle has to be skipped: with x0 = x1 = 40 and a shift of 4, the range
            // below would still run from block 2 to block 2 and mark it.
            if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
            // x1 and y1 lie just outside the rectangle, hence the minus 1. With a shift of 4, bx0
            // = 2, x0 = 40 and x1 = 64, the columns are 2 - 2 = 0 to 3 - 2 = 1; without the minus
            // 1, column 2 would be marked too. The clamps cut off what lies outside the box, and a
            // rectangle wholly outside gives an end below its start, so the loops do nothing.
            const int32_t j0 = std::max((r.x0 >> shift) - bx0, 0), j1 = std::min(((r.x1 - 1) >> shift) - bx0, cols - 1);
            const int32_t i0 = std::max((r.y0 >> shift) - by0, 0), i1 = std::min(((r.y1 - 1) >> shift) - by0, rows - 1);
            for (int32_t i = i0; i <= i1; ++i)
                for (int32_t j = j0; j <= j1; ++j) keep[size_t(i) * size_t(cols) + size_t(j)] = 1;
        }
        rec->setKeptBlocks(std::move(keep));
        if (!rec->copy(tc, b)) throw std::bad_alloc();
        rec->dataType = uddtImage;
        finishPush(std::move(rec));
        return true;
    } catch (const std::bad_alloc&) {
        WarnStoreFailed();
        return false;
    }
}

// Takes the top step off its list, copies its picture back into tc and leaves a step with the
// replaced picture on the other list. box receives the step's area.
bool CUndoMngr::popImage(bool redo, CBlockVMTC& tc, sBox& box)
{
    auto rec = listOf(redo).extractAt(0);
    if (!rec) return false;
    box = rec->getBox();
    std::unique_ptr<CUndoData> opposite;
    try {
        sBox b = box;
        // The current picture must be saved before copyTo overwrites it. The new step takes over
        // the layer id, index, command and kept blocks, so it covers the same blocks as the old
        // one.
        opposite = std::make_unique<CUndoData>(rec->layerID, b, rec->cmdName);
        opposite->setIndex(rec->layerIdx);
        opposite->setKeptBlocks(rec->keptBlocks());
        if (!opposite->image->isEnable() || !opposite->copy(tc, b)) opposite.reset();
    } catch (const std::bad_alloc&) {
        // Without memory for the opposite step the picture is still restored; only the way back is
        // lost.
        opposite.reset();
    }
    const bool ok = rec->copyTo(tc);
    // Frees the applied picture before the other list takes the new one.
    rec.reset();
    if (opposite) addTo(!redo, std::move(opposite));
    return ok;
}

bool CUndoMngr::popUndo(CBlockVMTC& tc, sBox& box) { return popImage(false, tc, box); }

bool CUndoMngr::popRedo(CBlockVMTC& tc, sBox& box) { return popImage(true, tc, box); }

// ---------------------------------------------------------------- CUndoMngrEx

CUndoMngrEx::CUndoMngrEx(TPaper* pp, CLayerMngr* obj, int32_t undo, int32_t redo, int32_t ext)
    : CUndoMngr(undo, redo), ownerPaper_(pp), ownerObj_(obj), autoExtCnt(ext)
{
    undoList.changeLimit(undo, true);
    redoList.changeLimit(redo, true);
}

// Hands back the previous owner so that the caller can restore it. The recorded steps stay as they
// are, and the visible-layer flips, inversion and rotation run on whichever owner is set when they
// are undone.
CLayerMngr* CUndoMngrEx::__replaceOwner(CLayerMngr* obj)
{
    CLayerMngr* old = ownerObj_;
    ownerObj_ = obj;
    return old;
}

// Here the limit is the undo limit plus the extra count, so with 20 and 100 up to 120 steps stay,
// light ones included. Heavy steps have their own limit in addLimited.
int32_t CUndoMngrEx::cleanUndoLimit()
{
    int32_t n = 0;
    // Added in 64 bits, because two large 32-bit settings could overflow.
    const int64_t limit = int64_t(std::max(undoMaxCnt, 0)) + std::max(autoExtCnt, 0);
    while (undoList.count() > limit && undoList.deleteBottom()) ++n;
    return n;
}

bool CUndoMngrEx::copy(const CUndoMngr& src)
{
    const bool r = CUndoMngr::copy(src);
    // The layer manager is taken over only from another CUndoMngrEx; the paper and the extra count
    // stay this object's own.
    if (auto* ex = dynamic_cast<const CUndoMngrEx*>(&src)) ownerObj_ = ex->ownerObj_;
    return r;
}

// Adds a step while holding the number of heavy ones to n. With n = 3 and three heavy steps in the
// list, a new heavy step deletes from the bottom until two are left, and light steps below the
// oldest heavy one go with it.
void CUndoMngrEx::addLimited(CUndoList& list, int32_t n, std::unique_ptr<CUndoData> rec)
{
    if (!list.canExtend()) {
        list.addTop(std::move(rec));
        return;
    }
    // Only a heavy step makes room, so light steps never push images out. Bounded by the list's
    // length: a limit of 0 empties the list instead of spinning.
    if (rec->isHeavy())
        while (list.count() > 0 && list.heavyCount() >= n) list.deleteBottom();
    list.insertTop(std::move(rec));
}

void CUndoMngrEx::addUndoData(std::unique_ptr<CUndoData> undo) { addLimited(undoList, undoMaxCnt, std::move(undo)); }

void CUndoMngrEx::addRedoData(std::unique_ptr<CUndoData> redo) { addLimited(redoList, redoMaxCnt, std::move(redo)); }

// An undo limit of 0 or less sets both limits to 0, and redo is cut down to undo: 5 and 10 become
// 5 and 5. Returns whether either limit changed.
bool CUndoMngrEx::changeLimit(int32_t undo, int32_t redo)
{
    if (undo <= 0) undo = redo = 0;
    if (redo > undo) redo = undo;
    bool changed = false;
    if (undo != undoMaxCnt) {
        undoMaxCnt = undo;
        // Trims by heavy steps only, to match addLimited; deleting from the bottom removes the
        // oldest first.
        while (undoList.heavyCount() > undo && undoList.deleteBottom()) {
        }
        changed = true;
    }
    if (redo != redoMaxCnt) {
        redoMaxCnt = redo;
        while (redoList.heavyCount() > redo && redoList.deleteBottom()) {
        }
        changed = true;
    }
    return changed;
}

bool CUndoMngrEx::getTopUndo(CUndoData*& undo) const
{
    undo = undoList.getAt(0);
    return undo != nullptr;
}

bool CUndoMngrEx::getTopRedo(CUndoData*& redo) const
{
    redo = redoList.getAt(0);
    return redo != nullptr;
}

int32_t CUndoMngrEx::getTopUndoLayerID() const
{
    const CUndoData* r = undoList.getAt(0);
    return r ? r->layerID : -1;
}

int32_t CUndoMngrEx::getTopRedoLayerID() const
{
    const CUndoData* r = redoList.getAt(0);
    return r ? r->layerID : -1;
}

// Discards the top step without applying it, unlike the overload that takes a layer.
bool CUndoMngrEx::popUndo() { return undoList.deleteAt(0); }

bool CUndoMngrEx::popRedo() { return redoList.deleteAt(0); }

// ---- recording

bool CUndoMngrEx::pushRecord(std::unique_ptr<CUndoData> rec, const sBox* updateBox)
{
    if (!isUndoEnable() || !rec) return false;
    if (updateBox) rec->setBox(*updateBox);
    finishPush(std::move(rec));
    return true;
}

// The command's row in the table decides what is stored: the pixels of the box, its alpha, or just
// the command itself. The layer must have an image in each case.
bool CUndoMngrEx::pushUndo(CLayerData* obj, const sBox& box, udCmdName cn)
{
    if (!isUndoEnable() || !obj || !obj->Image()) return false;
    const SUndoCmdRow& row = UndoCmdRow(cn);
    try {
        switch (row.kind) {
        case uddtImage:
            return CUndoMngr::pushUndo(obj->getIndex(), obj->getUniqueID(), *obj->Image(), box, cn);
        case uddtAlpha: {
            auto rec = std::make_unique<CUndoData>(obj->getUniqueID());
            if (!rec->setAlpha(obj->getUniqueID(), *obj->Image(), box, cn)) return false;
            rec->setIndex(obj->getIndex());
            finishPush(std::move(rec));
            return true;
        }
        case uddtCmd: {
            auto rec = std::make_unique<CUndoData>(obj->getUniqueID());
            rec->setCmd(obj->getUniqueID(), box, cn);
            rec->setIndex(obj->getIndex());
            // This pointer may be out of date by the time of the undo, so popStep sets it again to
            // the layer found by id.
            rec->dataLayer = obj;
            finishPush(std::move(rec));
            return true;
        }
        default:
            return false;
        }
    } catch (const std::bad_alloc&) {
        WarnStoreFailed();
        return false;
    }
}

bool CUndoMngrEx::pushUndo(CLayerData* obj, const sBox& box, udCmdName cn, const std::vector<sRect>& changed)
{
    if (!isUndoEnable() || !obj || !obj->Image() || UndoCmdRow(cn).kind != uddtImage) return false;
    return CUndoMngr::pushUndo(obj->getIndex(), obj->getUniqueID(), *obj->Image(), box, cn, changed);
}

// Shared end of the value pushes. layer may be null for a step that is not about one layer, and
// the index is then left unset.
bool CUndoMngrEx::pushValue(CLayerData* layer, int32_t id, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3,
                            const std::function<void(CUndoData&)>& extra)
{
    try {
        auto rec = std::make_unique<CUndoData>(id);
        rec->setValue(id, cn, v0, v1, v2, v3);
        if (layer) rec->setIndex(layer->getIndex());
        // Runs after setValue, so that what it adds, such as a box or strings, is not overwritten.
        if (extra) extra(*rec);
        finishPush(std::move(rec));
        return true;
    } catch (const std::bad_alloc&) {
        WarnStoreFailed();
        return false;
    }
}

// For the plain properties v0 is the value the layer has now and val1 the one it is about to get.
// applyValue sets v0 and then swaps the two, so calling this after the change would make undo
// restore the new value.
bool CUndoMngrEx::pushUndo(CLayerData* obj, LDATA val1, LDATA val2, udCmdName cn)
{
    if (!isUndoEnable() || !obj || UndoCmdRow(cn).kind != uddtValue) return false;
    const int32_t id = obj->getUniqueID();
    LDATA v0 = L(0), v3 = L(0);
    std::function<void(CUndoData&)> extra;
    switch (cn) {
    case udcnValueLayerTrans:
    case udcnValueLayerGroupTrans: v0 = L(obj->Trans()); break;
    // Two values share one number: enabled with dither 3 gives 1 | 3 << 8 = 0x0301, which
    // applyValue reads back as b0 = 1 and b1 = 3.
    case udcnValueLayerDither: v0 = L(int32_t(obj->ditherEnable ? 1 : 0) | int32_t(obj->dither) << 8); break;
    case udcnValueLayerMode: v0 = L(obj->Mode()); break;
    case udcnValueLayerVisible: v0 = L(obj->Visible() ? 1 : 0); break;
    case udcnValueLayerPos: v0 = L(obj->getIndex()); break;
    // val1 and val2 are the offset that undo adds, so a move by (5, -3) is recorded as (-5, 3).
    // Index and id of layer and mask are kept at 16 bits each, and 0xFFFF twice stands for no
    // active mask.
    case udcnValueLayerSelectPos: {
        v0 = L16(uint16_t(obj->getIndex()), uint16_t(id));
        const CMaskMngr* masks = ownerPaper_ ? ownerPaper_->__getMaskMngr() : nullptr;
        const CMaskData* md = masks ? masks->getActiveMask() : nullptr;
        v3 = md ? L16(uint16_t(masks->getCurIndex()), uint16_t(md->getUniqueID())) : L16(0xFFFF, 0xFFFF);
        break;
    }
    case udcnValueLayerMaskProtected: v0 = L(obj->MaskProtected() ? 1 : 0); break;
    case udcnValueLayerClipping: v0 = L(obj->isClipped() ? 1 : 0); break;
    // The caller's val1 and val2 are replaced by the text position. Box and text list do not fit
    // into the four values and go into the record through extra.
    case udcnValueLayerRasterizeText: {
        v0 = L(obj->LayerType());
        val1 = L(obj->textDstPos().x);
        val2 = L(obj->textDstPos().y);
        extra = [obj](CUndoData& rec) {
            rec.setBox(obj->textBox());
            rec.dataTextList = std::make_unique<TFontList>();
            if (obj->textList()) rec.dataTextList->copyAll(obj->textList());
        };
        break;
    }
    default:
        return false;  // the paper colour and the title have their own pushes
    }
    return pushValue(obj, id, cn, v0, val1, val2, v3, extra);
}

bool CUndoMngrEx::pushUndo(TPaper* paper, LDATA val1, LDATA val2, udCmdName cn)
{
    if (!isUndoEnable() || !paper || cn != udcnValuePaperColor) return false;
    const CLayerData* active = paper->getActiveLayerData();
    // The colour does not belong to a layer, but DoStep drops a value step whose layer it cannot
    // find, so the step carries the active layer's id.
    const int32_t id = active ? active->getUniqueID() : -1;
    return pushValue(nullptr, id, cn, L(int32_t(paper->CanvasColor())), val1, val2, L(0),
                     [paper](CUndoData& rec) { rec.dataPaper = paper; });
}

bool CUndoMngrEx::pushUndoName(CLayerData* obj, const std::string& oldTitle, const std::string& newTitle)
{
    if (!isUndoEnable() || !obj) return false;
    return pushValue(obj, obj->getUniqueID(), udcnValueLayerName, L(0), L(0), L(0), L(0),
                     [&](CUndoData& rec) {
                         rec.dataStr[0] = oldTitle;
                         rec.dataStr[1] = newTitle;
                     });
}

// Takes ownership of a picture already saved by the caller, so a refused or failed push frees it.
// n1 is used as the layer id.
bool CUndoMngrEx::pushUndo(std::unique_ptr<CBlockVMTC> image, udCmdName cn, int32_t n0, int32_t n1)
{
    if (!isUndoEnable() || !image || UndoCmdRow(cn).kind != uddtImage) return false;
    try {
        auto rec = std::make_unique<CUndoData>(n1);
        // The box has to be read before the picture is moved into the record, as image is null
        // afterwards.
        const sBox box = SizeToBox(*image->PSZ());
        rec->setImage(n0, n1, std::move(image), box, cn);
        finishPush(std::move(rec));
        return true;
    } catch (const std::bad_alloc&) {
        WarnStoreFailed();
        return false;
    }
}

// ---- applying

bool CUndoMngrEx::applyValue(CUndoData& rec, CLayerData& layer, bool redo)
{
    // The plain cases set v0 and then swap v0 with v1, which makes one record serve both
    // directions. For an opacity changed from 255 to 128, undo sets 255 and leaves 128 in front
    // for the redo.
    LDATA* v = rec.dataVal.data();
    switch (rec.cmdName) {
    case udcnValuePaperColor:
        if (!rec.dataPaper) return false;
        rec.dataPaper->changePaperColor(uint32_t(v[0].all));
        rec.swapValue01();
        return true;
    case udcnValueLayerTrans:
    case udcnValueLayerGroupTrans:
        layer.setTrans(v[0].b0);
        rec.swapValue01();
        return true;
    case udcnValueLayerDither:
        layer.ditherEnable = v[0].b0 != 0;
        layer.dither = v[0].b1;
        rec.swapValue01();
        return true;
    case udcnValueLayerMode:
        layer.setMode(TLayerMode(v[0].b0));
        rec.swapValue01();
        return true;
    case udcnValueLayerVisible:
        layer.setVisible(v[0].all != 0);
        rec.swapValue01();
        return true;
    // Trades the stored position with the current one instead of swapping v0 and v1; v0 holds the
    // index and is not used here.
    case udcnValueLayerPos: {
        const sPos cur = layer.viewPos;
        layer.viewPos = {v[1].all, v[2].all};
        v[1].all = cur.x;
        v[2].all = cur.y;
        return true;
    }
    case udcnValueLayerSelectPos: {
        CMaskMngr* masks = ownerPaper_ ? ownerPaper_->__getMaskMngr() : nullptr;
        // The mask is looked up by index, and its id is then compared, because another mask may
        // hold that index by now. The test comes before any change, so layer and mask move
        // together or not at all.
        CMaskData* md = masks ? masks->getMask(v[3].w0) : nullptr;
        // Only the low 16 bits of each id were kept.
        if (uint16_t(layer.getUniqueID()) != v[0].w1 || !md || uint16_t(md->getUniqueID()) != v[3].w1) return false;
        // The offset stays as recorded; only the sign differs. A recorded (-5, 3) is added on undo
        // and subtracted on redo.
        const int32_t sign = redo ? -1 : 1;
        layer.viewPos.x += sign * v[1].all;
        layer.viewPos.y += sign * v[2].all;
        md->viewPos.x += sign * v[1].all;
        md->viewPos.y += sign * v[2].all;
        masks->updatePreview(md);
        return true;
    }
    case udcnValueLayerName:
        layer.setCaption(rec.dataStr[0]);
        std::swap(rec.dataStr[0], rec.dataStr[1]);
        return true;
    case udcnValueLayerMaskProtected:
        layer.setMaskProtected(v[0].all != 0);
        rec.swapValue01();
        return true;
    // Layer type, text position and box trade places with the record. The text list is copied into
    // the layer and also stays in the record, so undo and redo both write the same list.
    case udcnValueLayerRasterizeText: {
        const bool wasText = layer.isTextLayer();
        layer.setTextLayer(v[0].all == int32_t(ltText) || (v[0].all != 0 && v[0].all != int32_t(ltRaster)));
        v[0].all = wasText ? int32_t(ltText) : int32_t(ltRaster);
        const sPos dp = layer.textDstPos();
        layer.setTextDstPos({v[1].all, v[2].all});
        v[1].all = dp.x;
        v[2].all = dp.y;
        const sBox tb = layer.textBox();
        layer.setTextBox(rec.getBox());
        rec.setBox(tb);
        if (rec.dataTextList) layer.ensureTextList().copyAll(rec.dataTextList.get());
        return true;
    }
    case udcnValueLayerClipping:
        layer.ChangeUnderLyrClip(v[0].all != 0);
        rec.swapValue01();
        return true;
    default:
        return false;
    }
}

// Applies the top step and moves it, or a newly made opposite, to the other list. Picture and
// alpha steps need a new opposite, since their old content comes from the layer; the other kinds
// reuse the same record.
bool CUndoMngrEx::popStep(bool redo, int32_t& idx, CLayerData* obj, sBox& box)
{
    CUndoList& from = listOf(redo);
    CUndoData* top = from.getAt(0);
    if (!top) return false;
    // Copied out because top may be freed as soon as the step leaves its list.
    const udDataType kind = top->dataType;

    switch (kind) {
    case uddtImage: {
        if (!obj || !obj->Image()) {
            from.deleteAt(0);
            return false;
        }
        const bool ok = popImage(redo, *obj->Image(), box);
        // The scaled copies and the preview are refreshed even when the step failed, as some
        // pixels may have changed.
        obj->updateMipmapCaches(box);
        obj->updatePreview();
        return ok;
    }
    case uddtAlpha: {
        if (!obj || !obj->Image()) {
            from.deleteAt(0);
            return false;
        }
        auto rec = from.extractAt(0);
        box = rec->getBox();
        std::unique_ptr<CUndoData> opposite;
        try {
            // The present alpha is saved before doAlpha replaces it. If that fails, the step is
            // still applied but cannot be taken back.
            opposite = std::make_unique<CUndoData>(rec->layerID);
            if (!opposite->setAlpha(rec->layerID, *obj->Image(), box, rec->cmdName)) opposite.reset();
            else opposite->setIndex(rec->layerIdx);
        } catch (const std::bad_alloc&) {
            WarnStoreFailed();
            opposite.reset();
        }
        const bool ok = rec->doAlpha(*obj->Image());
        rec.reset();
        if (opposite) addTo(!redo, std::move(opposite));
        obj->updateMipmapCaches(box);
        obj->updatePreview();
        return ok;
    }
    case uddtCmd: {
        auto rec = from.extractAt(0);
        box = rec->getBox();
        bool ok = false;
        switch (rec->cmdName) {
        case udcnCmdVisFlipLR:
        case udcnCmdVisFlipTB:
        case udcnCmdVisNot:
        case udcnCmdVisRot180:
            // These four commands act on the layer manager rather than on the one layer passed in.
            ok = ownerObj_ && rec->doCmd(*ownerObj_);
            break;
        default:
            if (!obj || !obj->Image()) return false;
            rec->dataLayer = obj;
            ok = rec->doCmd(*obj->Image());
            // Text layers have nothing to report but their change is real.
            if (obj->isTextLayer()) ok = true;
            break;
        }
        addTo(!redo, std::move(rec));
        return ok;
    }
    case uddtValue: {
        if (!obj) return false;
        auto rec = from.extractAt(0);
        // A step that is refused here is freed on return, so it ends up in neither list.
        if (!IsValueCmd(rec->cmdName) || !applyValue(*rec, *obj, redo)) return false;
        rec->flipNowRedo();
        box = obj->Image() ? SizeToBox(*obj->Image()->PSZ()) : sBox{0, 0, 0, 0};
        addTo(!redo, std::move(rec));
        return true;
    }
    case uddtComplex:
    case uddtMask:
    case uddtRuler: {
        auto rec = from.extractAt(0);
        // A missing handler, or a command whose table row names another kind, drops the step
        // without applying it.
        const UndoStepHandler& h = StepHandlers()[rec->cmdName];
        if (!h || UndoCmdRow(rec->cmdName).kind != kind) return false;
        // The handler gets the record by reference and may empty it; only a record that is still
        // there moves to the other list.
        const bool ok = h(*this, redo, idx, rec, box);
        if (rec) addTo(!redo, std::move(rec));
        return ok;
    }
    default:
        from.deleteAt(0);
        return false;
    }
}

// ---------------------------------------------------------------- the layer stack's side

namespace {

// Runs one undo or redo for the layer stack. With an empty list it returns false and leaves idx,
// box and updt as they were.
bool DoStep(CLayerMngr& layers, CUndoMngrEx& mngr, bool redo, int32_t& idx, sBox& box, udUpdateType& updt)
{
    CUndoData* top = nullptr;
    if (!(redo ? mngr.getTopRedo(top) : mngr.getTopUndo(top))) return false;
    // Read now, because the record may be gone after the pop.
    updt = top->getUpdateType();
    int32_t li = -1;
    CLayerData* ld = nullptr;
    layers.findLayer(top->getLayerID(), li, ld);
    // Complex steps go on without a layer, since the layer they name may be one that the step
    // itself has to put back.
    if (!ld && top->getDataType() != uddtComplex) {
        // A step of a layer that is gone cannot be applied: it alone is dropped, and the steps
        // below it, whose layers may well be there, stay.
        if (redo) mngr.popRedo();
        else mngr.popUndo();
        return false;
    }
    // Without a layer idx keeps the caller's value, and a handler may still set it.
    if (ld) idx = li;
    const bool ok = redo ? mngr.popRedo(idx, ld, box) : mngr.popUndo(idx, ld, box);
    // An undo that failed part way may have left the picture between two steps, which the history
    // no longer describes. A redo that fails leaves the picture as undone, which it does describe.
    if (!ok && !redo) {
        ShowWarningMessage(LoadResString(rsUndoApplyFailed));
        mngr.cleanAll();
    }
    return ok;
}

}  // namespace

bool LayerStackDoUndo(CLayerMngr& layers, CUndoMngrEx& mngr, int32_t& idx, sBox& box, udUpdateType& updt)
{
    return DoStep(layers, mngr, false, idx, box, updt);
}

bool LayerStackDoRedo(CLayerMngr& layers, CUndoMngrEx& mngr, int32_t& idx, sBox& box, udUpdateType& updt)
{
    return DoStep(layers, mngr, true, idx, box, updt);
}
