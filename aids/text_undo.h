// The private undo history of the in-canvas text editor: every typed, deleted or restyled cell
// is kept as a copy, runs of like edits merge into one step, and undo and redo move steps between
// two stacks while swapping cells in and out of the working text. The document records only the
// finished text; this history lives and dies with the editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aids/text_data.h"

enum TEditType : uint8_t {
    etAdd,
    etAddFromIme,
    etBackSpace,
    etDelete,
    etChangeFont,
    etChangeCharset,
    etChangeSize,
    etChangeKerning,
    etChangeLeading,
    etChangeBold,
    etChangeItalic,
    etChangeColor,
    etChangeVert,
    etSetDialogInfo,
    etNone,
};

// A set of edit kinds (the editor's pending edits).
using TEditTypeSet = uint16_t;
constexpr TEditTypeSet EditTypeBit(TEditType t) { return TEditTypeSet(1u << t); }

enum TTextUndoType : uint8_t {
    utNormal,
    utAddWithSelect,  // typing over a selection: its deletion and the insertion undo together
};

// One step: copies of the affected cells in the order recorded, which the step owns.
class TTextUndoDataList {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    TEditTextData* Items(int32_t idx) const;
    void Add(std::unique_ptr<TEditTextData> cell) { items_.push_back(std::move(cell)); }
    // Takes item idx out of the step and hands it over; nullptr outside the step.
    std::unique_ptr<TEditTextData> removeData(int32_t idx);
    // Swaps item idx with cell (both owned); false outside the step.
    bool exchange(int32_t idx, std::unique_ptr<TEditTextData>& cell);
    // etAddFromIme is kept as etAdd; kinds past etChangeVert as etNone.
    void setEditType(TEditType value);

    TEditType editType = etNone;
    TTextUndoType undoType = utNormal;
    int32_t startIndex = 0;
    int32_t endIndex = 0;  // for backspace steps the lowest index, below startIndex
    TTextAlignType align = taLeft;
    bool vert = false;

private:
    std::vector<std::unique_ptr<TEditTextData>> items_;
};

class TTextUndoMngr {
public:
    // Steps beyond this drop the oldest.
    static constexpr int32_t kMaxSteps = 1000;

    // Records a copy of one cell at list index curIdx before it is added (etAdd, etAddFromIme)
    // or removed (etBackSpace, etDelete). False, and nothing recorded, for a kind that keeps no
    // copy.
    bool pushUndo(const TEditTextData& data, int32_t curIdx, TEditType et, TTextUndoType ut);
    // Records cells sIdx..eIdx of textList before an attribute change (et in etChangeFont ..
    // etChangeVert). The same change repeated on the same range keeps the first state.
    bool pushUndo(const TFontList& textList, int32_t sIdx, int32_t eIdx, TEditType et, TTextUndoType ut);
    // Apply the top step to the working text: curIdx receives the caret index, sIdx and eIdx
    // the range to select afterwards (-1 for none). True also when there is nothing to do.
    bool Undo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx);
    bool Redo(TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx);
    // etNone keeps the next edit from merging into the last step.
    void setOldEditType(TEditType et) { oldEditType_ = et; }
    TEditType oldEditType() const { return oldEditType_; }
    int32_t getUndoCount() const { return int32_t(undo_.size()); }
    int32_t getRedoCount() const { return int32_t(redo_.size()); }
    const TTextUndoDataList* topUndo() const { return undo_.empty() ? nullptr : undo_.back().get(); }

private:
    using StepPtr = std::unique_ptr<TTextUndoDataList>;
    void pushStep(StepPtr step);
    // Applies step s in the direction given; the step stays where it is.
    static void apply(TTextUndoDataList& s, TFontList& list, bool redo, int32_t& curIdx);
    static void selection(const TTextUndoDataList& s, bool redo, int32_t& sIdx, int32_t& eIdx);
    bool step(bool redo, TFontList& textList, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx);

    std::vector<StepPtr> undo_;
    std::vector<StepPtr> redo_;
    TEditType oldEditType_ = etNone;
};
