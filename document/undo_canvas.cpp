/*
 * Builds the undo records of whole-picture commands and replays them. MakeCanvasUndoRecord checks
 * the values and moves the objects into an attachment, which the registered handlers find again
 * through Att. Transform and stack steps work by exchange: what enters the document leaves the
 * attachment, and what it displaces takes its place, so one handler serves both undo and redo. The
 * quarter turn stores no pixels and is replayed by turning the other way.
 */
#include "document/undo_canvas.h"

#include <mutex>
#include <new>
#include <utility>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"

namespace {

using RecPtr = std::unique_ptr<CUndoData>;

LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// What a canvas step holds while it is outside the document.
class CCanvasUndoAttachment : public CUndoAttachment {
public:
    void release(bool) override {}
    uint64_t memSize(bool) const override
    {
        uint64_t n = 0;
        for (const auto& ld : layers)
            if (ld) n += ld->calcMemSize();
        if (mask) n += mask->calcMemSize();
        if (stack) n += stack->calcMemSize();
        if (maskStack) n += maskStack->calcMemSize();
        return n;
    }

    std::vector<CLayerDataPtr> layers;
    std::unique_ptr<CMaskData> mask;
    std::unique_ptr<CLayerMngr> stack;
    std::unique_ptr<CMaskMngr> maskStack;
    sSize oldSize{0, 0}, newSize{0, 0};
    int32_t place = 0;
    sBox crop{0, 0, 0, 0};
};

// Gives nullptr when the record has no attachment or one of another kind; handlers that need it
// then refuse the step.
CCanvasUndoAttachment* Att(CUndoData& rec) { return dynamic_cast<CCanvasUndoAttachment*>(rec.attachment.get()); }

// Layer slots are matched by stack index, so a changed layer count refuses the step. This and the
// mask index are checked before the first exchange, so a refusal here leaves document and record
// as they were. Empty slots leave their layer alone.
bool TransformStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    CCanvasUndoAttachment* a = Att(*rec);
    CLayerMngr* s = m.ownerObj();
    TPaper* paper = m.ownerPaper();
    if (!a || !s || !paper || int32_t(a->layers.size()) != s->getLayerCount()) return false;
    CMaskMngr& masks = *paper->__getMaskMngr();
    const int32_t midx = rec->getValue1().all;
    if (a->mask && !masks.chkIndex(midx)) return false;
    for (size_t k = 0; k < a->layers.size(); ++k)
        if (a->layers[k]) a->layers[k] = s->replaceLayerData(int32_t(k), std::move(a->layers[k]));
    if (a->mask) {
        a->mask = masks.replaceAt(midx, std::move(a->mask));
        masks.updatePreview(masks.getMask(midx));
    }
    idx = rec->getLayerIdx();
    box = rec->getBox();
    rec->flipNowRedo();
    return true;
}

bool Rot90Step(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    TPaper* paper = rec->dataPaper ? rec->dataPaper : m.ownerPaper();
    if (!paper) return false;
    // Value 1 holds the direction last applied. Each run turns the opposite way and stores that
    // new direction, so the next run reverses it again. The box only swaps its sides: 640 x 480
    // becomes 480 x 640 at the same corner.
    const bool turnedRight = rec->getValue1().all != 0;
    if (!paper->doRot90(!turnedRight)) return false;
    const sBox b = rec->getBox();
    box = {b.x, b.y, b.h, b.w};
    rec->setBox(box);
    rec->setAttr(rec->isEnable(), rec->getLayerID(), rec->getDataType(), rec->getCmdName(), rec->getValue0(),
                 L(turnedRight ? 0 : 1), rec->getValue2(), rec->getValue3());
    idx = rec->getValue0().all;
    return true;
}

// The stacks exchanged; the paper takes the size of the stack that comes in.
bool StackStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    CCanvasUndoAttachment* a = Att(*rec);
    TPaper* paper = m.ownerPaper();
    if (!a || !paper || !a->stack) return false;
    // A redo brings in the stack made for the new size, an undo the one made for the old size.
    const sSize in = redo ? a->newSize : a->oldSize;
    const udCmdName cn = rec->getCmdName();
    std::unique_ptr<CMaskMngr> masksIn;
    if (cn == udcnComplexReso && a->maskStack) masksIn = std::move(a->maskStack);
    std::unique_ptr<CLayerMngr> out = paper->__replaceLayerMngr(in.x, in.y, std::move(a->stack));
    if (!out) return false;
    a->stack = std::move(out);
    if (masksIn) a->maskStack = paper->__replaceMaskMngr(in.x, in.y, std::move(masksIn));
    if (cn == udcnComplexResize) {
        // Resize and crop exchange no mask stack, so the masks are shifted to follow the picture.
        // A crop box at (10, 20) moves them by (-10, -20) on redo and by (10, 20) on undo.
        const sPos o = TPaper::AnchorOffset(a->newSize, a->oldSize, pgType(a->place));
        paper->moveMask(redo ? o : sPos{-o.x, -o.y});
    } else if (cn == udcnComplexCrop) {
        paper->moveMask(redo ? sPos{-a->crop.x, -a->crop.y} : sPos{a->crop.x, a->crop.y});
    }
    paper->__getMaskMngr()->updatePreviewAll();
    idx = paper->__getLayerMngr()->getCurIndex();
    box = rec->getBox();
    rec->flipNowRedo();
    return true;
}

using Handler = bool (*)(CUndoMngrEx&, bool, int32_t&, RecPtr&, sBox&);

void Register(udCmdName cn, Handler h)
{
    // An allocation failure inside a handler becomes an ordinary refusal instead of an exception
    // passing through the undo manager.
    SetUndoStepHandler(cn, [h](CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box) {
        try {
            return h(m, redo, idx, rec, box);
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
}

}  // namespace

void RegisterCanvasUndoHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Register(udcnComplexTransformLayer, TransformStep);
        Register(udcnComplexRot90All, Rot90Step);
        Register(udcnComplexResize, StackStep);
        Register(udcnComplexReso, StackStep);
        Register(udcnComplexCrop, StackStep);
    });
}

std::unique_ptr<CUndoData> MakeCanvasUndoRecord(TPaper& paper, udCmdName cn, SCanvasUndoValues& v)
{
    // Registration comes first, so a record made here has its handler in place; call_once makes
    // repeated calls harmless.
    RegisterCanvasUndoHandlers();
    CLayerMngr& s = *paper.__getLayerMngr();
    const CLayerData* active = s.getLayer(v.activeLayer);
    if (!active) return nullptr;
    const int32_t id = active->getUniqueID();
    const sBox activeBox = active->Image() ? SizeToBox(*active->Image()->PSZ()) : sBox{0, 0, 0, 0};
    try {
        auto rec = std::make_unique<CUndoData>(id);
        auto att = std::make_unique<CCanvasUndoAttachment>();
        // Value 0 is the active layer for each command. Value 1 depends on the command and is read
        // back by the handlers: the mask index for a transform, the direction for a turn.
        int32_t d[4] = {v.activeLayer, 0, 0, 0};
        sBox box = activeBox;
        switch (cn) {
        case udcnComplexTransformLayer:
            if (int32_t(v.layers.size()) != s.getLayerCount()) return nullptr;
            d[1] = v.maskIndex;
            // The bounds as the frames left them: a whole box, not halves of two words.
            box = v.bounds;
            break;
        case udcnComplexRot90All:
            d[1] = v.right ? 1 : 0;
            rec->dataPaper = &paper;
            break;
        case udcnComplexResize:
        case udcnComplexReso:
        case udcnComplexCrop:
            if (!v.stack) return nullptr;
            d[1] = v.newSize.x;
            d[2] = v.newSize.y;
            d[3] = cn == udcnComplexResize ? v.place : 0;
            break;
        default:
            return nullptr;
        }
        rec->setAttr(true, id, uddtComplex, cn, L(d[0]), L(d[1]), L(d[2]), L(d[3]));
        rec->setIndex(v.activeLayer);
        rec->setBox(box);
        // The objects leave v only here, after the checks and the allocations above, which is what
        // keeps v untouched when nullptr is returned.
        att->layers = std::move(v.layers);
        att->mask = std::move(v.mask);
        att->stack = std::move(v.stack);
        att->maskStack = std::move(v.maskStack);
        att->oldSize = v.oldSize;
        att->newSize = v.newSize;
        att->place = v.place;
        att->crop = v.crop;
        rec->attachment = std::move(att);
        return rec;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
