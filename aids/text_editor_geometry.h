// Where things stand in the text being edited on the canvas: the caret, the cell a mouse point
// hits, the height of a line, the rectangle the text covers, the selection and input-method
// clause marks and the place of the candidate window. Every answer comes from a walk over the
// working text from its origin, advancing a pen by the cells' metrics, kerning and leading:
// lines run down with the pen on the baseline in horizontal writing, columns run right to left
// with the pen at the character top in vertical writing.
//
// The editor owns one of these over a plain record of its state; only the caret index, the caret
// point and the display rectangle of the record are ever written.
#pragma once

#include <cstdint>
#include <vector>

#include "aids/text_data.h"
#include "image/geometry.h"

struct STextEditState {
    const TFontList* list = nullptr;  // the working text
    sPos dstPos{0, 0};                // the text origin
    int32_t curIdx = 0;               // the caret stands before this cell
    sPos caretPos{0, 0};
    sRect displayRect{0, 0, 0, 0};
    bool selectRange = false;  // a range of cells is selected
    // The input-method composition: its first cell, one attribute byte per character, and the
    // clause start offsets with the composition length as the last entry.
    int32_t imeStartIdx = -1;
    std::vector<uint8_t> imeCharAttr;
    std::vector<uint32_t> imeClause;
    // The font of the current attributes: its outline text metrics and those of a space in it.
    // They stand in for the cells while the text is empty.
    TEXTMETRICW curFontMetrics;
    TEXTMETRICW curSpaceMetrics;
};

// One clause mark of the composition.
struct SImeClause {
    sRect rect{0, 0, 0, 0};
    sBGRA col{};
};

class TTextEditorGeometry {
public:
    explicit TTextEditorGeometry(STextEditState& state) : s_(state) {}

    // Height of the line after idx's line (of idx's own empty line when it stands on one).
    bool nextLineHeight(int32_t& h, int32_t idx, bool vert) const;
    // Height and largest descent of the line (column) holding idx, and its first index.
    bool lineMetricsAt(int32_t& height, int32_t& descent, bool vert, int32_t idx, int32_t& lineStart) const;

    // Caret index and point from a point in document pixels.
    void caretFromPoint(const sPos& pos);
    // Caret point of caret index idx.
    void updateCaretPos(int32_t idx);
    void updateDisplayRect();
    // The two ends of the caret line.
    void getCaretpos(sPos& sp, sPos& ep) const;
    // One rectangle per line holding selected cells; the count is returned.
    int32_t getSelectRect(std::vector<sRect>& rects) const;
    // One mark per clause of the composition; clauses that do not lie in the text are left out.
    void getImeClauseLine(std::vector<SImeClause>& clauses) const;
    // Pen position of the first character of the target clause; false when there is none.
    bool getImeCandidatePos(sPos& pos) const;
    // The box of the composition's characters and their clause marks from the target clause on
    // (from its start when no clause is targeted): a column's width in vertical writing. False when
    // none lies in the text.
    bool getImeCompositionRect(sRect& rect) const;
    // The target clause (attributes 1 and 3) is marked white, the others dark grey.
    static sBGRA getImeCharAttrCol(uint8_t b);

private:
    struct SPen;
    enum class EWalk { Caret, Display, Line };
    // Walks the cells in order; visit(i, pen) sees each cell before the pen passes it and ends
    // the walk by returning false. The caret walk also ends at an LF whose next line has no
    // height. The pen after the last cell visited is returned.
    template <class Visit>
    SPen walk(EWalk kind, Visit visit) const;

    // The box of cell i, not a line break, that the display walk's pen p stands before.
    sRect cellBox(int32_t i, const SPen& p) const;
    int32_t cellHeight(int32_t i) const;
    int32_t currentHeight(bool vert) const;
    int32_t advance(int32_t i) const;
    bool isCR(int32_t i) const;
    bool isLF(int32_t i) const;
    int32_t count() const;
    const TEditTextData* cell(int32_t i) const;

    STextEditState& s_;
};
