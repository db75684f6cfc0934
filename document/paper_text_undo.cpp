/*
 * Builds the undo step of a text edit and carries it out. MakeTextEditUndoRecord copies the
 * layer's text state before the edit, and EditTextStep, reached through the undo manager's handler
 * table, swaps that copy with the layer's state, so one record serves both directions.
 */
#include <mutex>

#include "document/layer_mngr.h"
#include "document/paper_text.h"
#include "document/undo_mngr.h"

namespace {

LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// Four bytes per pixel, so 100 by 50 gives 20000; a missing or disabled image counts as 0.
uint64_t ImageBytes(const TMTC* t)
{
    return t && t->isEnable() ? uint64_t(t->Width()) * uint64_t(t->Height()) * 4u : 0u;
}

// Undo and redo are the same exchange: the layer takes what the step holds and the step keeps
// what the layer had.
bool EditTextStep(CUndoMngrEx& m, bool, int32_t& idx, std::unique_ptr<CUndoData>& rec, sBox& box)
{
    // The layer is looked up by its ID, since its stack index may have changed; the index found is
    // returned in idx.
    auto* att = dynamic_cast<CTextEditUndoAttachment*>(rec->attachment.get());
    CLayerMngr* stack = m.ownerObj();
    int32_t i = -1;
    CLayerData* ld = nullptr;
    if (!att || !stack || !stack->findLayer(rec->getLayerID(), i, ld) || !ld->isTextLayer()) return false;
    // The current text is copied before the layer is touched, so a failed copy leaves it as it
    // was.
    auto before = std::make_unique<TFontList>();
    if (!before->copyAll(ld->textList())) return false;
    TFontList empty;
    // A step without a list stands for an empty text.
    if (!ld->ensureTextList().copyAll(att->list ? att->list.get() : &empty)) return false;
    att->list = std::move(before);
    att->images = ld->replaceTextImages(std::move(att->images));
    ld->setCaption(ld->textList()->getTextUtf8());

    const sPos origin = ld->textDstPos();
    // The step's origin must be read before setAttr overwrites it with the layer's.
    ld->setTextDstPos({rec->getValue0().all, rec->getValue1().all});
    rec->setAttr(true, rec->getLayerID(), uddtComplex, udcnComplexEditTextLayer, L(origin.x), L(origin.y),
                 rec->getValue2(), rec->getValue3());
    const sBox stepBox = rec->getBox();
    rec->setBox(ld->textBox());
    ld->setTextBox(stepBox);
    ld->updatePreview();
    // Both the text that goes and the text that comes must be composed again.
    sRect r = BoxToRect(stepBox);
    // The record now holds the layer's former box, which is joined only when it has an area.
    if (rec->getBox().w > 0 && rec->getBox().h > 0) RectUnion(r, BoxToRect(rec->getBox()));
    box = RectToBox(r);
    rec->flipNowRedo();
    idx = i;
    return true;
}

}  // namespace

uint64_t CTextEditUndoAttachment::memSize(bool) const
{
    uint64_t n = list ? list->calcMemSize() : 0;
    if (images)
        for (const auto& t : *images) n += ImageBytes(t.get());
    return n;
}

std::unique_ptr<CUndoData> MakeTextEditUndoRecord(const CLayerData& layer, int32_t idx, const TFontList* list)
{
    // The handler has to be in place before a record that depends on it can be undone.
    RegisterTextUndoHandlers();
    try {
        auto att = std::make_unique<CTextEditUndoAttachment>();
        att->list = std::make_unique<TFontList>();
        if (!att->list->copyAll(list)) return nullptr;
        att->images = std::make_unique<TMTCList>();
        for (int32_t k = 0; k < kLayerMipLevels; ++k) {
            const TMTC* t = layer.textImage(k);
            auto copy = t ? std::make_unique<TMTC>(*t) : std::make_unique<TMTC>();
            // A copy that is disabled although its source is enabled has no pixels, so the whole
            // record is refused.
            if (t && t->isEnable() && !copy->isEnable()) return nullptr;
            (*att->images)[size_t(k)] = std::move(copy);
        }
        auto rec = std::make_unique<CUndoData>(layer.getUniqueID());
        rec->setAttr(true, layer.getUniqueID(), uddtComplex, udcnComplexEditTextLayer, L(layer.textDstPos().x),
                     L(layer.textDstPos().y), L(0), L(0));
        rec->setIndex(idx);
        rec->setBox(layer.textBox());
        rec->attachment = std::move(att);
        return rec;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RegisterTextUndoHandlers()
{
    // Later calls do nothing, so every new record can ask for the registration.
    static std::once_flag once;
    std::call_once(once, [] { SetUndoStepHandler(udcnComplexEditTextLayer, EditTextStep); });
}
