/*
 * Records text edits as steps that own copies of the affected cells, and replays them in either
 * direction. The two pushUndo overloads take the cells before or as the edit is made, one for
 * single-cell edits, which may merge into the last step, and one for attribute changes over a
 * range. Undo and Redo both go through step, which pops a step from one stack, works out the
 * selection, applies the step to the list and pushes it on the other stack. Recording a new edit
 * empties the redo stack.
 */
#include "aids/text_undo.h"

#include <utility>

namespace {

bool IsAttributeKind(TEditType et)
{
    // A range test, so the attribute kinds must stay contiguous in the enum, from etChangeFont to
    // etChangeVert.
    return et >= etChangeFont && et <= etChangeVert;
}

// Runs of like edits merge: typing forward, erasing backward, or deleting and restyling at one
// place.
bool Merges(TEditType old, TEditType et, int32_t lastEnd, int32_t curIdx)
{
    if (old != et) return false;
    // Typing at 3, 4, 5 merges, each index one past the last; a jump of the cursor starts a new
    // step.
    if (old == etAdd || old == etAddFromIme) return lastEnd + 1 == curIdx;
    if (old == etBackSpace) return lastEnd - 1 == curIdx;
    // Forward deletion stays at one index because the following cells slide down into it.
    if (old >= etDelete && old <= etChangeVert) return curIdx == lastEnd;
    return false;
}

// Inserts a copy of every item of s at start, start + 1, ...
void InsertCopies(const TTextUndoDataList& s, TFontList& list, int32_t start)
{
    // The step keeps its own cells, since it moves to the other stack and may be replayed later.
    for (int32_t k = 0; k < s.Count(); ++k)
        if (const TEditTextData* c = s.Items(k)) list.Insert(start + k, TEditTextData::Clone(*c));
}

void DeleteCells(TFontList& list, int32_t at, int32_t n)
{
    // The index stays put because each deletion shifts the rest down; the loop stops early if the
    // list ends first.
    for (int32_t k = 0; k < n && at < list.Count(); ++k) list.Delete(at);
}

}  // namespace

TEditTextData* TTextUndoDataList::Items(int32_t idx) const
{
    // The pointer is borrowed: the step still owns the cell.
    return idx >= 0 && idx < Count() ? items_[size_t(idx)].get() : nullptr;
}

std::unique_ptr<TEditTextData> TTextUndoDataList::removeData(int32_t idx)
{
    if (idx < 0 || idx >= Count()) return nullptr;
    std::unique_ptr<TEditTextData> c = std::move(items_[size_t(idx)]);
    items_.erase(items_.begin() + idx);
    return c;
}

bool TTextUndoDataList::exchange(int32_t idx, std::unique_ptr<TEditTextData>& cell)
{
    if (idx < 0 || idx >= Count()) return false;
    std::swap(items_[size_t(idx)], cell);
    return true;
}

// IME typing is folded into etAdd here, so selection and apply have one kind of insertion to
// handle.
void TTextUndoDataList::setEditType(TEditType value)
{
    if (value == etAdd || value == etAddFromIme)
        editType = etAdd;
    else if (value >= etBackSpace && value <= etChangeVert)
        editType = value;
    else
        editType = etNone;
}

void TTextUndoMngr::pushStep(StepPtr step)
{
    // A step dropped at the cap takes its cell copies with it.
    if (getUndoCount() >= kMaxSteps) undo_.erase(undo_.begin(), undo_.begin() + (getUndoCount() - kMaxSteps + 1));
    undo_.push_back(std::move(step));
}

bool TTextUndoMngr::pushUndo(const TEditTextData& data, int32_t curIdx, TEditType et, TTextUndoType ut)
{
    redo_.clear();
    if (et > etChangeVert) return false;
    std::unique_ptr<TEditTextData> copy = TEditTextData::Clone(data);
    if (!copy) return false;
    // The raw kind is compared, not the step's folded one, so IME input and plain typing do not
    // merge with each other.
    if (!undo_.empty() && Merges(oldEditType_, et, undo_.back()->endIndex, curIdx)) {
        undo_.back()->Add(std::move(copy));
        undo_.back()->endIndex = curIdx;
    } else {
        auto s = std::make_unique<TTextUndoDataList>();
        s->Add(std::move(copy));
        s->setEditType(et);
        s->undoType = ut;
        s->startIndex = s->endIndex = curIdx;
        pushStep(std::move(s));
    }
    oldEditType_ = et;
    return true;
}

bool TTextUndoMngr::pushUndo(const TFontList& textList, int32_t sIdx, int32_t eIdx, TEditType et, TTextUndoType ut)
{
    (void)ut;  // attribute steps never pair with a selection
    const int32_t n = textList.Count();
    if (sIdx < 0 || sIdx >= n || eIdx < 0 || eIdx >= n) return false;
    // Repeating the same kind of change on the same range keeps the first step's copies, so a
    // single undo returns to the state before the first change.
    const bool repeat = !undo_.empty() && oldEditType_ == et && undo_.back()->startIndex == sIdx &&
                        undo_.back()->endIndex == eIdx;
    if (!IsAttributeKind(et)) return false;
    // A new edit makes the undone ones unreachable, as typing does.
    redo_.clear();
    if (!repeat && eIdx >= sIdx) {
        auto s = std::make_unique<TTextUndoDataList>();
        for (int32_t i = sIdx; i <= eIdx; ++i) {
            const TEditTextData* c = textList.Items(i);
            std::unique_ptr<TEditTextData> copy = c ? TEditTextData::Clone(*c) : nullptr;
            // The step is still local here, so a failed copy discards it and leaves the undo stack
            // as it was.
            if (!copy) return false;
            s->Add(std::move(copy));
        }
        s->startIndex = sIdx;
        s->endIndex = eIdx;
        s->setEditType(et);
        s->align = textList.FAlign;
        s->vert = textList.FVert;
        s->undoType = utNormal;
        pushStep(std::move(s));
    }
    oldEditType_ = et;
    return true;
}

void TTextUndoMngr::selection(const TTextUndoDataList& s, bool redo, int32_t& sIdx, int32_t& eIdx)
{
    if (!redo) {
        if (s.editType == etAdd) {
            sIdx = eIdx = -1;
        } else if (s.editType == etDelete) {
            sIdx = s.startIndex;
            // Uses the cell count because merged deletions leave endIndex equal to startIndex:
            // three cells deleted at 4 select 4 to 6 again.
            eIdx = s.startIndex + s.Count() - 1;
        } else {
            sIdx = s.startIndex;
            eIdx = s.endIndex;
        }
        return;
    }
    if (s.editType == etBackSpace || s.editType == etDelete) {
        sIdx = eIdx = -1;
    } else {
        sIdx = s.startIndex;
        eIdx = s.endIndex;
    }
}

void TTextUndoMngr::apply(TTextUndoDataList& s, TFontList& list, bool redo, int32_t& curIdx)
{
    switch (s.editType) {
    case etAdd:
        if (redo) {
            InsertCopies(s, list, s.startIndex);
            curIdx = s.endIndex + 1;
        } else {
            // For cells typed at 3 to 5 this removes three cells at 3 and puts the cursor at 3;
            // redo puts it at 6.
            DeleteCells(list, s.startIndex, s.endIndex - s.startIndex + 1);
            curIdx = s.startIndex;
        }
        return;
    case etBackSpace:
        if (redo) {
            // Backspacing moves left, so endIndex is the lower bound: erasing 5, 4, 3 gives start
            // 5 and end 3, with item 0 holding the cell from 5. Undo therefore inserts item 2 at 3
            // first and ends with the cursor at 6.
            DeleteCells(list, s.endIndex, s.startIndex - s.endIndex + 1);
            curIdx = s.endIndex;
        } else {
            // The step holds the erased cells from right to left.
            for (int32_t i = s.endIndex; i <= s.startIndex; ++i)
                if (const TEditTextData* c = s.Items(s.startIndex - i)) list.Insert(i, TEditTextData::Clone(*c));
            curIdx = s.startIndex + 1;
        }
        return;
    case etDelete:
        if (redo) {
            DeleteCells(list, s.startIndex, s.Count());
            curIdx = s.startIndex;
        } else {
            InsertCopies(s, list, s.startIndex);
            curIdx = s.startIndex + s.Count();
        }
        return;
    default:
        break;
    }
    if (!IsAttributeKind(s.editType)) return;
    // The list takes the step's cells and the step keeps those they replace, ready for the other
    // direction.
    for (int32_t i = s.startIndex; i <= s.endIndex; ++i) {
        const int32_t k = i - s.startIndex;
        if (!list.Items(i) || !s.Items(k)) continue;
        std::unique_ptr<TEditTextData> cell;
        // Takes the step's cell out and leaves null in its slot, which the second exchange fills
        // with the cell the list gave up.
        s.exchange(k, cell);
        std::unique_ptr<TEditTextData> replaced = list.replaceData(i, std::move(cell));
        s.exchange(k, replaced);
    }
    // Swapping, like the cell exchange above, makes the same code serve undo and redo.
    std::swap(list.FAlign, s.align);
    std::swap(list.FVert, s.vert);
    curIdx = s.endIndex + 1;
}

bool TTextUndoMngr::step(bool redo, TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx)
{
    std::vector<StepPtr>& from = redo ? redo_ : undo_;
    std::vector<StepPtr>& to = redo ? undo_ : redo_;
    // With nothing to replay the call still succeeds, leaving the cursor and selection as the
    // caller passed them.
    if (from.empty()) return true;
    curIdx = 0;
    StepPtr s = std::move(from.back());
    from.pop_back();
    selection(*s, redo, sIdx, eIdx);
    apply(*s, textList, redo, curIdx);
    const bool paired = s->undoType == utAddWithSelect;
    to.push_back(std::move(s));
    // Two adjacent utAddWithSelect steps replay as one, as when a deletion is followed by an
    // insertion. Undo removes the inserted cells, then restores the deleted ones, and the second
    // call to selection overwrites the first, so the restored cells end up selected. Moving them
    // one at a time reverses their order on the other stack, so redo meets the deletion first
    // again.
    if (paired && !from.empty() && from.back()->undoType == utAddWithSelect &&
        (from.back()->editType == etAdd || from.back()->editType == etDelete)) {
        StepPtr t = std::move(from.back());
        from.pop_back();
        selection(*t, redo, sIdx, eIdx);
        apply(*t, textList, redo, curIdx);
        to.push_back(std::move(t));
    }
    return true;
}

bool TTextUndoMngr::Undo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx)
{
    return step(false, textList, curIdx, sIdx, eIdx);
}

bool TTextUndoMngr::Redo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx)
{
    return step(true, textList, curIdx, sIdx, eIdx);
}
