/*
 * Turns keys, mouse drags, input-method strings, pasted text and attribute changes into edits of a
 * list of text cells. A key passes two stages: keyDown sets bits in FEditType, and keyPress brings
 * the character and has applyPendingEdit carry them out. Attribute changes find their cells with
 * changeRange and pass through restyle. Both paths hand the old or new cells to FUndoMngr, render
 * what changed, then call updateCaret and updateDisplay in that order. FState holds the caret
 * index, positions and metrics that these methods share with the geometry code. The caret index
 * lies between cells, so it runs from 0 to Count().
 */
#include "aids/text_editor.h"

#include <algorithm>

#include "aids/text_fonts.h"
#include "aids/text_glyph.h"

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
constexpr char16_t kTab = 9;
constexpr char16_t kBackSpaceChar = 8;

constexpr uint16_t kVkBack = 8, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40,
                   kVkDelete = 46;

bool Has(TEditTypeSet s, TEditType t) { return (s & EditTypeBit(t)) != 0; }

// Gives nullptr for a missing cell, missing font data or a missing font, so callers need one test
// for the three cases.
const TFont* FontOf(const TEditTextData* c)
{
    return c && c->FFontData && c->FFontData->FFont ? c->FFontData->FFont.get() : nullptr;
}

// Whether a selected item of s..e has no font or one that `same` refuses: only then does a change
// of the font's attribute become an edit.
template <class Same>
bool SelectedFontDiffers(const TFontList& list, int32_t s, int32_t e, Same same)
{
    // Unselected cells in s..e, such as a line end that changeRange added, are passed over. Both
    // ends must be valid indexes, because Items(i) is dereferenced.
    for (int32_t i = s; i <= e; ++i)
        if (const TFont* f = FontOf(list.Items(i)); list.Items(i)->FIsSelect && (!f || !same(*f))) return true;
    return false;
}

// The right and bottom edges are outside: a box from 0 to 10 holds (9, 9) but not (10, 10).
bool InBox(const sPos& p, const sRect& r) { return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1; }

}  // namespace

// Tells keyDown which keys arm an insertion; the character itself arrives later through keyPress.
// The codes for End, Home, the arrows and Delete are outside these ranges, so they reach their own
// branches in keyDown.
bool IsTextInputKey(uint16_t key)
{
    // The numeric keypad's decimal key (110) types its character as the other keypad keys do.
    return key == 13 || key == 32 || (key >= 48 && key <= 57) || (key >= 65 && key <= 90) ||
           (key >= 96 && key <= 107) || (key >= 109 && key <= 111) || (key >= 186 && key <= 226) || key == 229;
}

// With a list, the editor works on a deep copy, keeps a second one for cancel, and takes its
// current attributes from the cell at dstPos. Without one it starts from an empty list that has
// just the mask flag set.
TFontTextEditor::TFontTextEditor(ITextFontService& fonts, const sPos& dstPos, const sBox& box, const TFontList* list,
                                 bool targetMask, bool makeTextLayer)
    : FFonts(fonts), FIsMakeTextLayer(makeTextLayer)
{
    // Starts as opaque black; changeColor later replaces R, G and B and leaves the alpha alone.
    FFontColor.all = 0xFF000000u;
    FState.dstPos = dstPos;
    FState.caretPos = dstPos;
    // When both sizes are 0 the render box keeps its default, and mouseHold then limits a drag by
    // the display rectangle instead.
    if (box.w != 0 || box.h != 0) FRenderBox = box;
    FTextList = std::make_unique<TFontList>();
    if (list != nullptr) {
        FTextList->copyAll(list);
        FTextListOrg = std::make_unique<TFontList>();
        FTextListOrg->copyAll(list);
        refreshCurrentFont();
        geometry().caretFromPoint(dstPos);
        const int32_t n = FTextList->Count();
        if (n > 0) {
            // The caret may stand behind the last cell, so the index is held inside the list: with
            // 5 cells and the caret at 5, cell 4 supplies the attributes.
            const TEditTextData* c = FTextList->Items(std::clamp(FState.curIdx, 0, n - 1));
            if (const TFont* f = FontOf(c)) {
                FFaceName = f->name;
                FCharSet = f->charset;
                FFontSize = f->size;
                FIsItalic = (f->style & kFontStyleItalic) != 0;
                FIsBold = (f->style & kFontStyleBold) != 0;
                FIsUnderLine = (f->style & kFontStyleUnderline) != 0;
                FIsStrikeLine = (f->style & kFontStyleStrikeOut) != 0;
            }
            FKerning = c->FStyleData.kerning;
            FLeading = c->FStyleData.leading;
            FFontColor = c->FStyleData.color;
        }
        RefreshTextFonts(FTextList.get(), FFonts);
    } else {
        FTextList->FMask = targetMask;
    }
    // Needed a second time when a list was given: face, size and style may have changed since the
    // first call, and the metrics in FState must match them.
    refreshCurrentFont();
    updateDisplay();
}

// Rewrites the list pointer and the selection flag at each call, so the geometry code works from
// the present list and selection state.
STextEditState& TFontTextEditor::geo()
{
    FState.list = FTextList.get();
    FState.selectRange = (FCaretType & ctSelectRange) != 0;
    return FState;
}

void TFontTextEditor::setUndoMask(const TChannel& ch)
{
    // An empty channel is ignored and leaves an earlier mask in place; otherwise the editor owns
    // its own copy.
    if (ch.Width() < 1 || ch.Height() < 1) return;
    FUndoMask = std::make_unique<TChannel>(ch);
}

void TFontTextEditor::cancel()
{
    // Brings back the cells, alignment and flags copied at construction. A text begun without a
    // list has no such copy and stays as it is.
    if (FTextListOrg) FTextList->copyAll(FTextListOrg.get());
}

// ---- current attributes ----

TFont TFontTextEditor::currentFont() const
{
    TFont f;
    // An empty face name stands for the default face of the current character set. Fields not set
    // here, such as height and pixelsPerInch, keep the defaults of TFont.
    f.name = FFaceName.empty() ? FFonts.DefaultFace(FCharSet) : FFaceName;
    f.charset = FCharSet;
    f.size = FFontSize;
    f.style = uint8_t((FIsItalic ? kFontStyleItalic : 0) | (FIsBold ? kFontStyleBold : 0) |
                      (FIsUnderLine ? kFontStyleUnderline : 0) | (FIsStrikeLine ? kFontStyleStrikeOut : 0));
    f.color = FFontColor.all;
    return f;
}

// Must run after a change of face, character set, size, italic, bold or direction. A lookup that
// fails leaves the previous metrics standing, because each result is stored on success alone.
void TFontTextEditor::refreshCurrentFont()
{
    const TFont f = currentFont();
    const bool vert = FTextList && FTextList->FVert;
    TEXTMETRICW tm{};
    if (FFonts.GetOutlineMetrics(f, tm)) FState.curFontMetrics = tm;
    TEXTMETRICW sp{};
    if (GetCharTextMetrics(FFonts, f, u' ', vert, sp)) FState.curSpaceMetrics = sp;
}

// Builds a cell from the attributes that are current now, so an attribute changed with no
// selection shows up in the next character typed.
std::unique_ptr<TEditTextData> TFontTextEditor::newCell(char16_t ch) const
{
    SStyleData style;
    style.kerning = FKerning;
    style.leading = FLeading;
    style.color = FFontColor;
    style.border = false;
    style.outline = false;
    style.antialias = true;
    return NewTextCell(FFonts, currentFont(), style, ch, FTextList && FTextList->FVert);
}

void TFontTextEditor::render(int32_t first, int32_t last)
{
    // Callers may pass an empty range: changeVert on an empty list asks for 0..-1, which ends
    // here. A last index beyond the list is cut back on the next line.
    if (!FTextList || first < 0 || last < first || first >= FTextList->Count()) return;
    last = std::min(last, FTextList->Count() - 1);
    MakeGlyphImages(FTextList.get(), first, last, FTextList->FMask, &FFonts);
}

void TFontTextEditor::updateCaret() { geometry().updateCaretPos(FState.curIdx); }

void TFontTextEditor::updateDisplay() { geometry().updateDisplayRect(); }

// An index outside the list gives false, since Items returns nullptr there. Callers rely on this
// when they probe idx + 1 or e + 1 without a bounds check.
bool TFontTextEditor::isCR(int32_t i) const
{
    const TEditTextData* c = FTextList ? FTextList->Items(i) : nullptr;
    return c && c->FCharacter == kCR;
}

bool TFontTextEditor::isLF(int32_t i) const
{
    const TEditTextData* c = FTextList ? FTextList->Items(i) : nullptr;
    return c && c->FCharacter == kLF;
}

// ---- keys ----

bool TFontTextEditor::keyboardAccelarator(uint16_t key, bool shift, bool ctrl, bool alt)
{
    const TTextShiftState s = TTextShiftState((shift ? tssShift : 0) | (ctrl ? tssCtrl : 0) | (alt ? tssAlt : 0));
    return keyDown(key, s);
}

bool TFontTextEditor::keyDown(uint16_t key, TTextShiftState shift)
{
    // The insertion armed by the previous key is dropped first; otherwise a key that types nothing
    // would leave it pending. The later branches set it again where it applies.
    FEditType &= TEditTypeSet(~EditTypeBit(etAdd));
    FCaretType |= ctKeyDown;
    if (key == kVkBack) {
        // Backspace is just armed here. The cell goes when keyPress receives character 8, which it
        // lets through while this bit is set.
        FEditType |= EditTypeBit(etBackSpace);
        return true;
    }
    if (IsTextInputKey(key)) {
        FEditType |= EditTypeBit(etAdd);
        return true;
    }
    // Codes 35 to 40 are End, Home, Left, Up, Right and Down, which follow one another without a
    // gap.
    if (key >= kVkEnd && key <= kVkDown) {
        moveCaretByKey(key, shift);
        return true;
    }
    if (key == kVkDelete) {
        // Delete sends no character afterwards, so the edit is applied at once instead of waiting
        // for keyPress.
        FEditType |= EditTypeBit(etDelete);
        SSelectRange r;
        applyPendingEdit(r);
        updateCaret();
        updateDisplay();
        return true;
    }
    return false;
}

bool TFontTextEditor::keyPress(char16_t key)
{
    // A control character (Ctrl with a letter delivers one) is never typed into the text; only
    // the backspace that its key set up still erases.
    const bool control = (key < 32 && key != kCR) || key == 127;
    if (control && !(key == kBackSpaceChar && Has(FEditType, etBackSpace))) return true;
    FInputChar = key;
    // The index is saved before the edit, because inserting moves the caret past the new cell.
    const int32_t at = FState.curIdx;
    const bool adding = Has(FEditType, etAdd);
    SSelectRange range;
    applyPendingEdit(range);
    if (adding) {
        // A character that replaced a selection stands at the selection's start, not at the old
        // caret. With cells 2..4 selected and the caret at 5, the new cell is 2.
        const int32_t i = range.length > 0 ? range.startIdx : at;
        render(i, i);
    }
    updateCaret();
    updateDisplay();
    return true;
}

bool TFontTextEditor::keyUp(uint16_t)
{
    FCaretType &= uint8_t(~ctKeyDown);
    return true;
}

// Carries out one armed edit, with Backspace first, then Delete, then insertion. The bits for
// Backspace and Delete are cleared here, but etAdd stays set until the next keyDown, which lets
// pasteText send many characters after setting it once. The range reports the cells of a deleted
// selection.
void TFontTextEditor::applyPendingEdit(SSelectRange& range)
{
    range = SSelectRange{};
    if ((Has(FEditType, etAdd) && FInputChar == 0) || !FTextList) return;
    // Must be chosen before deleteSelection, which drops the selection flag and already stamps its
    // undo records with this type. The cells removed and the character replacing them thus carry
    // the same type.
    FUndoType = (canShowSelRange() && Has(FEditType, etAdd)) ? utAddWithSelect : utNormal;
    const bool deleted = deleteSelection(range);
    if (Has(FEditType, etBackSpace)) {
        // When a selection was removed, that was the whole edit; the neighbour of the caret stays.
        if (!deleted) backSpaceAt(FState.curIdx);
        FEditType &= TEditTypeSet(~EditTypeBit(etBackSpace));
    } else if (Has(FEditType, etDelete)) {
        if (!deleted) deleteAt(FState.curIdx);
        FEditType &= TEditTypeSet(~EditTypeBit(etDelete));
    } else if (Has(FEditType, etAdd)) {
        if (deleted) FState.curIdx = range.startIdx;
        if (FState.curIdx >= 0 && FState.curIdx <= FTextList->Count()) insertCharAt(FState.curIdx, FInputChar);
    }
}

// Removes the selected cells as one run, counted from the first selected one, and leaves the caret
// where they began. Returns false when nothing was selected.
bool TFontTextEditor::deleteSelection(SSelectRange& range)
{
    if (!canShowSelRange() || !FTextList) return false;
    int32_t s = -1, n = 0;
    for (int32_t i = 0; i < FTextList->Count(); ++i)
        if (FTextList->Items(i)->FIsSelect) {
            if (s < 0) s = i;
            ++n;
        }
    FCaretType &= uint8_t(~ctSelectRange);
    if (s < 0) return false;
    // The index stays at s because each deletion moves the next cell down to it. With s = 2 and n
    // = 3, position 2 is recorded and deleted three times and the range becomes {2, 4, 3}.
    for (int32_t k = 0; k < n && s < FTextList->Count(); ++k) {
        // The record must be made before Delete, which destroys the cell it is read from.
        FUndoMngr.pushUndo(*FTextList->Items(s), s, etDelete, FUndoType);
        FTextList->Delete(s);
    }
    FState.curIdx = s;
    selectClear();
    range = {s, s + n - 1, n};
    return true;
}

// Erases the cell before idx and moves the caret back; at the start of the text nothing happens.
void TFontTextEditor::backSpaceAt(int32_t idx)
{
    if (idx <= 0 || idx > FTextList->Count()) return;
    FUndoMngr.pushUndo(*FTextList->Items(idx - 1), idx - 1, etBackSpace, FUndoType);
    FTextList->Delete(idx - 1);
    --idx;
    // A line break is two cells, so after its LF the CR goes too. For a, CR, LF with the caret at
    // 3, cells 2 and 1 are erased and the caret ends at 1.
    if (idx - 1 >= 0 && isCR(idx - 1)) {
        FUndoMngr.pushUndo(*FTextList->Items(idx - 1), idx - 1, etBackSpace, FUndoType);
        FTextList->Delete(idx - 1);
        --idx;
    }
    FState.curIdx = idx;
}

// Erases the cell behind the caret, which keeps its index. Nothing is recorded while the input
// method is active, since endIME records the finished composition itself.
void TFontTextEditor::deleteAt(int32_t idx)
{
    if (idx < 0 || idx >= FTextList->Count()) return;
    if (!imeActive()) FUndoMngr.pushUndo(*FTextList->Items(idx), idx, etDelete, FUndoType);
    FTextList->Delete(idx);
    // After the CR is deleted its LF has moved to the same index, so the pair leaves together.
    if (isLF(idx)) {
        if (!imeActive()) FUndoMngr.pushUndo(*FTextList->Items(idx), idx, etDelete, FUndoType);
        FTextList->Delete(idx);
    }
}

// Inserts a cell with the current attributes and moves the caret behind it. The line end that
// follows is restyled to match, which may add an LF cell, so the list can grow by more than one.
void TFontTextEditor::insertCharAt(int32_t idx, char16_t ch)
{
    const bool record = !imeActive();
    auto insert = [&](int32_t at, std::unique_ptr<TEditTextData> c) {
        // The cell is owned through a pointer, so its address stays valid after ownership moves
        // into the list.
        TEditTextData* raw = c.get();
        FTextList->Insert(at, std::move(c));
        if (record) FUndoMngr.pushUndo(*raw, at, etAdd, FUndoType);
    };
    std::unique_ptr<TEditTextData> cell = newCell(ch);
    // Enter becomes two cells. At index 3 the CR takes 3, the LF takes 4 and the caret goes to 5.
    if (ch == kCR) {
        auto lf = TEditTextData::Clone(*cell);
        lf->FCharacter = kLF;
        insert(idx, std::move(cell));
        insert(idx + 1, std::move(lf));
        FState.curIdx = idx + 2;
        return;
    }
    insert(idx, std::move(cell));
    // This reference survives the later insertion of an LF, because growing the list moves the
    // owning pointers and not the cells.
    const TEditTextData& added = *FTextList->Items(idx);
    // The end of the line takes the attributes of the last character typed before it: they set
    // the height of an empty line below and the line's leading.
    auto takeAttrs = [&](TEditTextData& c) {
        if (!c.FFontData) c.FFontData = std::make_unique<TFontData>();
        if (added.FFontData) c.FFontData->copy(*added.FFontData);
        c.FStyleData = added.FStyleData;
        if (const TFont* f = FontOf(&c)) {
            const bool vert = FTextList->FVert;
            // The copied metrics belong to the typed character, so they are measured again for the
            // CR or LF itself.
            GetCharTextMetrics(FFonts, *f, c.FCharacter, vert, c.FFontData->FTextInfo);
            GetCharGlyphMetrics(FFonts, *f, c.FCharacter, c.FFontData->FGlyphInfo, vert);
        }
    };
    if (isCR(idx + 1)) {
        takeAttrs(*FTextList->Items(idx + 1));
        if (isLF(idx + 2)) {
            takeAttrs(*FTextList->Items(idx + 2));
        } else {
            // A CR without an LF gets one here, so that the line end is a full pair. Image, mask
            // and outline are emptied because the clone stands for a line end, not for the typed
            // glyph.
            auto lf = TEditTextData::Clone(added);
            lf->FCharacter = kLF;
            lf->FImage.reset();
            lf->FMask.reset();
            lf->outLine.clear();
            insert(idx + 2, std::move(lf));
            takeAttrs(*FTextList->Items(idx + 2));
        }
    }
    FState.curIdx = idx + 1;
}

// ---- caret moves ----

void TFontTextEditor::prevChar()
{
    const int32_t n = FTextList->Count();
    if (FState.curIdx < 1 || FState.curIdx > n) return;
    --FState.curIdx;
    // CR and LF are passed in one step. With a, CR, LF and the caret at 3, index 2 is the LF, so
    // the caret goes on to 1.
    if (isLF(FState.curIdx)) --FState.curIdx;
}

void TFontTextEditor::nextChar()
{
    const int32_t n = FTextList->Count();
    if (FState.curIdx < 0 || FState.curIdx > n) return;
    if (FState.curIdx < n) ++FState.curIdx;
    // The mirror of prevChar: from 1, before the CR, index 2 is the LF and the caret goes on to 3.
    if (isLF(FState.curIdx)) ++FState.curIdx;
}

// Moves the caret point by one line and lets the geometry find the nearest index there, so the
// column is kept by position and not by character count.
void TFontTextEditor::caretLineUp()
{
    const int32_t n = FTextList->Count();
    const int32_t idx = FState.curIdx;
    if (idx < 1 || idx > n) return;
    const bool vert = FTextList->FVert;
    TTextEditorGeometry g = geometry();
    int32_t H = 0, d = 0, s = 0;
    if (!g.lineMetricsAt(H, d, vert, idx, s)) return;
    // s is where the caret's line begins. On the first line there is nothing above, so the caret
    // goes to the start of the text.
    if (s <= 0) {
        FState.curIdx = 0;
        updateCaret();
        return;
    }
    // Cell s - 1 is the LF that closes the previous line; its leading is the gap between the two
    // lines.
    const TEditTextData* lf = FTextList->Items(s - 1);
    const int32_t L = lf ? lf->FStyleData.leading : 0;
    sPos p = FState.caretPos;
    if (vert) {
        // The previous column's largest internal leading, its LF included.
        int32_t I = 0;
        for (int32_t i = s - 1; i >= 0; --i) {
            // The scan begins on the previous line's own LF, which must not stop it; the next LF
            // further back belongs to an earlier line and does.
            if (i < s - 1 && isLF(i)) break;
            const TEditTextData* c = FTextList->Items(i);
            if (c && c->FFontData) I = std::max(I, c->FFontData->FTextInfo.tmInternalLeading);
        }
        // Columns of vertical text run from right to left, so the previous one lies at a larger x.
        p.x += L + H + I;
    } else {
        p.y -= L + H + 1;
    }
    g.caretFromPoint(p);
}

void TFontTextEditor::caretLineDown()
{
    const int32_t n = FTextList->Count();
    const int32_t idx = FState.curIdx;
    if (idx < 0 || idx >= n) return;
    const bool vert = FTextList->FVert;
    TTextEditorGeometry g = geometry();
    int32_t N = 0;
    // Without a line below, the caret goes to the CR of its own line or to the end of the text.
    if (!g.nextLineHeight(N, idx, vert)) {
        // No line below: the end of this one.
        int32_t i = idx;
        while (i < n && !isCR(i)) ++i;
        FState.curIdx = i;
        updateCaret();
        return;
    }
    // The leading of the caret's own line separates it from the next; for the move up, the
    // previous line's leading is used.
    const int32_t L = FTextList->Items(idx)->FStyleData.leading;
    sPos p = FState.caretPos;
    if (vert)
        p.x -= L + N;
    else
        p.y += L + N;
    g.caretFromPoint(p);
}

void TFontTextEditor::moveCaretByKey(uint16_t key, TTextShiftState shift)
{
    if (FState.curIdx < 0 || !FTextList) return;
    const bool withShift = (shift & tssShift) != 0;
    // The anchor is set when no selection exists yet, so further moves with Shift extend or shrink
    // the selection from the same place.
    if (withShift && !canShowSelRange()) FSelectStartIdx = FState.curIdx;
    const int32_t n = FTextList->Count();
    const bool vert = FTextList->FVert;
    switch (key) {
        case kVkEnd: {
            // A caret behind the last cell is drawn back to n - 1 for the scan. An empty list
            // gives -1, which the assignment below turns into n, that is 0.
            int32_t i = std::min(FState.curIdx, n - 1);
            while (i >= 0 && i < n && !isCR(i)) ++i;
            FState.curIdx = i < 0 ? n : i;
            updateCaret();
            break;
        }
        case kVkHome: {
            int32_t s = 0;
            // Walks back to the nearest LF and stops just behind it; with none found, the line
            // starts at 0.
            for (int32_t i = std::min(FState.curIdx, n - 1); i >= 0; --i)
                if (isLF(i)) {
                    s = i + 1;
                    break;
                }
            FState.curIdx = s;
            updateCaret();
            break;
        }
        case kVkLeft:
            // In vertical text Left leads to the following column and Right to the previous one,
            // while Up and Down step by character.
            if (vert) caretLineDown();
            else {
                prevChar();
                updateCaret();
            }
            break;
        case kVkUp:
            if (vert) {
                prevChar();
                updateCaret();
            } else {
                caretLineUp();
            }
            break;
        case kVkRight:
            if (vert) caretLineUp();
            else {
                nextChar();
                updateCaret();
            }
            break;
        case kVkDown:
            if (vert) {
                nextChar();
                updateCaret();
            } else {
                caretLineDown();
            }
            break;
        default: break;
    }
    if (withShift) {
        // Both indexes lie between cells, so the last selected cell is one less than the larger.
        // Anchor 2 and caret 5 select cells 2..4, and so do anchor 5 and caret 2. Equal indexes
        // give b < a, which clears the selection.
        const int32_t a = std::min(FSelectStartIdx, FState.curIdx), b = std::max(FSelectStartIdx, FState.curIdx) - 1;
        if (b >= a) {
            selectRangeCells(a, b);
        } else {
            selectClear();
        }
    } else if (canShowSelRange()) {
        selectClear();
    }
}

// ---- mouse ----

void TFontTextEditor::mouseDown(TTextShiftState, const sPos& pos)
{
    // A press outside the displayed text leaves caret and selection untouched.
    if (!InBox(pos, FState.displayRect)) return;
    if (canShowSelRange()) selectClear();
    geometry().caretFromPoint(pos);
    // The fixed end of a drag; mouseHold selects between it and the moving caret.
    FDownCurIdx = FState.curIdx;
}

// Returns true when the dragged range differs from the last one, so a caller can tell whether the
// selection changed.
bool TFontTextEditor::mouseHold(TTextShiftState, const sPos& pos)
{
    if (!FTextList || FTextList->Count() == 0) return false;
    // The drag is held inside the text's box: the render box of an existing text, or, for a new
    // text whose render box is still empty, the rectangle its characters cover.
    sPos p = pos;
    sRect r = BoxToRect(FRenderBox);
    if (FRenderBox.w <= 0 || FRenderBox.h <= 0) r = FState.displayRect;
    if (r.x1 > r.x0 && r.y1 > r.y0) {
        p.x = std::clamp(p.x, r.x0, r.x1);
        p.y = std::clamp(p.y, r.y0, r.y1);
    }
    geometry().caretFromPoint(p);
    // With the drag back at its start, say 4 and 4, this gives a = 4, b = 3 and length 0, which
    // clears the selection.
    const int32_t a = std::min(FDownCurIdx, FState.curIdx), b = std::max(FDownCurIdx, FState.curIdx) - 1;
    const SSelectRange range{a, b, b - a + 1};
    if (range == FSelRange) return false;
    FSelRange = range;
    if (range.length > 0)
        selectRangeCells(a, b);
    else
        selectClear();
    return true;
}

// Moves origin, caret and display rectangle by the same offset, so their relative positions hold
// and no new layout is needed.
void TFontTextEditor::textMove(const sPos& ofs)
{
    FState.dstPos.x += ofs.x;
    FState.dstPos.y += ofs.y;
    FState.caretPos.x += ofs.x;
    FState.caretPos.y += ofs.y;
    FState.displayRect.x0 += ofs.x;
    FState.displayRect.x1 += ofs.x;
    FState.displayRect.y0 += ofs.y;
    FState.displayRect.y1 += ofs.y;
}

// ---- input method ----

void TFontTextEditor::startIME()
{
    FEditType |= EditTypeBit(etAddFromIme);
    FUndoType = canShowSelRange() ? utAddWithSelect : utNormal;
    SSelectRange r;
    deleteSelection(r);
    // Read after the deletion, which may have moved the caret. It is where inputIME puts the
    // composition and where the caret returns if the composition is dropped.
    FOldCurIdx = FState.curIdx;
}

void TFontTextEditor::removeComposition()
{
    if (FState.imeStartIdx < 0) return;
    // The count is limited to cells that exist: a composition of 4..9 in a list of 7 cells removes
    // 3. Nothing is recorded for undo.
    const int32_t n = std::clamp(FImeEndIdx - FState.imeStartIdx, 0, std::max(0, FTextList->Count() - FState.imeStartIdx));
    for (int32_t k = 0; k < n; ++k) FTextList->Delete(FState.imeStartIdx);
}

// Takes the whole current composition each time, not an addition to it: the old cells are removed
// and the new string is inserted at the same starting point. An empty string removes the
// composition and puts the caret back.
void TFontTextEditor::inputIME(const std::u16string& str)
{
    if (!FTextList) return;
    removeComposition();
    FOldCurIdx = std::clamp(FOldCurIdx, 0, FTextList->Count());
    if (str.empty()) {
        FState.imeStartIdx = FImeEndIdx = -1;
        FState.curIdx = FOldCurIdx;
        updateCaret();
        updateDisplay();
        return;
    }
    FState.imeStartIdx = FOldCurIdx;
    FState.curIdx = FOldCurIdx;
    const int32_t before = FTextList->Count();
    // insertCharAt moves the caret on, so the characters line up behind one another.
    for (char16_t ch : str) insertCharAt(FState.curIdx, ch);
    // Cells a line end added belong to the composition too, so that they go with it.
    FImeEndIdx = FState.imeStartIdx + (FTextList->Count() - before);
    FState.curIdx = std::min(FImeEndIdx, FTextList->Count());
    // FImeEndIdx lies one past the last composed cell, hence the - 1 for an inclusive range.
    render(FState.imeStartIdx, FImeEndIdx - 1);
    sanitizeIme();
    updateCaret();
    updateDisplay();
}

// Fits the stored raw attributes and clauses to the present composition length. Both inputIME and
// editImeProperty call it, so string and properties may arrive in either order.
void TFontTextEditor::sanitizeIme()
{
    const int32_t len = FState.imeStartIdx >= 0 ? std::max(0, FImeEndIdx - FState.imeStartIdx) : 0;
    // Attributes: one per composition character, missing ones as plain input.
    FState.imeCharAttr = FImeAttrRaw;
    // Surplus attributes are cut off as well as missing ones filled in.
    FState.imeCharAttr.resize(size_t(len), kImeAttrInput);
    // Clauses: rising starts from 0 within the composition, its length last.
    FState.imeClause.clear();
    if (len == 0) return;
    FState.imeClause.push_back(0);
    // Starts that repeat, go backwards or reach the end are skipped: with length 5, raw values 0,
    // 2, 2, 7 give the clauses 0, 2, 5.
    for (uint32_t v : FImeClauseRaw)
        if (v > FState.imeClause.back() && v < uint32_t(len)) FState.imeClause.push_back(v);
    FState.imeClause.push_back(uint32_t(len));
}

void TFontTextEditor::editImeProperty(const std::vector<uint8_t>& attr, const std::vector<uint32_t>& clause,
                                      const std::u16string& resultStr)
{
    if (!resultStr.empty()) {
        // A result string finishes the running composition, and startIME at once opens the next,
        // since more input may come with the same message.
        endIME(int32_t(resultStr.size()));
        startIME();
    }
    // Must follow the block above, because endIME empties the raw attributes and clauses.
    FImeAttrRaw = attr;
    FImeClauseRaw = clause;
    sanitizeIme();
}

// Keeps the composition when len equals its number of cells, and otherwise removes it and restores
// the caret. Kept cells are recorded for undo here, as they were inserted without a record.
void TFontTextEditor::endIME(int32_t len)
{
    const int32_t start = FState.imeStartIdx;
    const int32_t n = start >= 0 ? std::max(0, FImeEndIdx - start) : 0;
    if (start >= 0 && len == n) {
        for (int32_t i = start; i < start + n && i < FTextList->Count(); ++i)
            FUndoMngr.pushUndo(*FTextList->Items(i), i, etAddFromIme, FUndoType);
        FUndoMngr.setOldEditType(etNone);
    } else {
        removeComposition();
        FState.curIdx = std::clamp(FOldCurIdx, 0, FTextList->Count());
    }
    // The overload without a length resets the indexes to -1, so it has to wait until both
    // branches are done with them.
    endIME();
    updateCaret();
    updateDisplay();
}

void TFontTextEditor::endIME()
{
    FState.imeStartIdx = FImeEndIdx = -1;
    FImeAttrRaw.clear();
    FImeClauseRaw.clear();
    FState.imeCharAttr.clear();
    FState.imeClause.clear();
    FEditType &= TEditTypeSet(~EditTypeBit(etAddFromIme));
}

void TFontTextEditor::getImeClauseLine(std::vector<SImeClause>& clauses) { geometry().getImeClauseLine(clauses); }

bool TFontTextEditor::getImeCandidatePos(sPos& pos) { return geometry().getImeCandidatePos(pos); }

// ---- selection and text ----

int32_t TFontTextEditor::getSelectCount() const
{
    int32_t n = 0;
    for (int32_t i = 0; FTextList && i < FTextList->Count(); ++i) n += FTextList->Items(i)->FIsSelect ? 1 : 0;
    return n;
}

void TFontTextEditor::selectAll()
{
    for (int32_t i = 0; i < FTextList->Count(); ++i) FTextList->Items(i)->FIsSelect = true;
    // The selection flag is set for a list with cells; an empty list keeps its old state.
    if (FTextList->Count() > 0) FCaretType |= ctSelectRange;
}

void TFontTextEditor::selectClear()
{
    for (int32_t i = 0; FTextList && i < FTextList->Count(); ++i) FTextList->Items(i)->FIsSelect = false;
    FCaretType &= uint8_t(~ctSelectRange);
}

// Marks cells sIdx..eIdx, both included, after pulling them into the list; a reversed range marks
// none. It leaves ctSelectRange cleared, and selectRangeCells sets it when a cell was marked.
void TFontTextEditor::setSelect(int32_t sIdx, int32_t eIdx)
{
    selectClear();
    const int32_t n = FTextList->Count();
    if (n == 0) return;
    sIdx = std::clamp(sIdx, 0, n - 1);
    eIdx = std::clamp(eIdx, 0, n - 1);
    for (int32_t i = sIdx; i <= eIdx; ++i) FTextList->Items(i)->FIsSelect = true;
}

void TFontTextEditor::selectRangeCells(int32_t s, int32_t e)
{
    setSelect(s, e);
    if (getSelectCount() > 0) FCaretType |= ctSelectRange;
}

std::u16string TFontTextEditor::getText() const
{
    std::u16string s;
    // CR and LF are included here, unlike in TFontList::getText.
    for (int32_t i = 0; i < FTextList->Count(); ++i) s.push_back(FTextList->Items(i)->FCharacter);
    return s;
}

std::u16string TFontTextEditor::getSelectText() const
{
    std::u16string s;
    for (int32_t i = 0; i < FTextList->Count(); ++i)
        if (FTextList->Items(i)->FIsSelect) s.push_back(FTextList->Items(i)->FCharacter);
    return s;
}

// Keeps styled copies of the selected cells and returns their plain characters. pasteText compares
// the two to recognise the editor's own text.
std::u16string TFontTextEditor::copyText()
{
    FCopyText = std::make_unique<TFontList>();
    for (int32_t i = 0; i < FTextList->Count(); ++i)
        if (FTextList->Items(i)->FIsSelect) FCopyText->Add(TEditTextData::Clone(*FTextList->Items(i)));
    return getSelectText();
}

void TFontTextEditor::cutText()
{
    // Removes the selection without filling FCopyText, so copyText has to be called first if the
    // text is to be pasted again.
    FUndoType = utNormal;
    SSelectRange r;
    deleteSelection(r);
    updateCaret();
    updateDisplay();
}

void TFontTextEditor::pasteText(const std::u16string& str)
{
    if (str.empty()) return;
    FEditType |= EditTypeBit(etAdd);
    // When the pasted string matches the kept cells character for character, the cells are
    // inserted with their own styles instead of the current attributes.
    bool own = FCopyText && FCopyText->Count() == int32_t(str.size());
    for (int32_t i = 0; own && i < FCopyText->Count(); ++i) own = FCopyText->Items(i)->FCharacter == str[size_t(i)];
    if (own) {
        FUndoType = canShowSelRange() ? utAddWithSelect : utNormal;
        SSelectRange r;
        if (deleteSelection(r)) FState.curIdx = r.startIdx;
        int32_t at = std::clamp(FState.curIdx, 0, FTextList->Count());
        for (int32_t i = 0; i < FCopyText->Count(); ++i, ++at) {
            auto c = TEditTextData::Clone(*FCopyText->Items(i));
            // The copies were taken from selected cells and would otherwise appear selected after
            // the paste.
            c->FIsSelect = false;
            TEditTextData* raw = c.get();
            FTextList->Insert(at, std::move(c));
            FUndoMngr.pushUndo(*raw, at, etAdd, FUndoType);
        }
        FState.curIdx = at;
        // Gives the caret's line one common leading, that of the first pasted cell. The cell
        // exists because str is not empty and the counts match.
        changeLeading(FCopyText->Items(0)->FStyleData.leading, true);
        updateCaret();
        updateDisplay();
        return;
    }
    for (size_t i = 0; i < str.size(); ++i) {
        char16_t ch = str[i];
        // The CR already produces both cells in insertCharAt, so its LF is skipped; a lone LF is
        // turned into a CR. The four characters a, CR, LF, b thus become three key presses and
        // four cells.
        if (ch == kLF && i > 0 && str[i - 1] == kCR) continue;
        if (ch == kLF) ch = kCR;
        // keyPress drops control characters, so a tab would vanish if it were not made a space.
        if (ch == kTab) ch = u' ';
        keyPress(ch);
    }
}

// ---- attributes ----

bool TFontTextEditor::changeRange(int32_t& s, int32_t& e) const
{
    // Both stay -1 when nothing is selected. Otherwise they span the first to the last selected
    // cell plus a line end right behind: cells 0..2 before CR and LF at 3 and 4 give 0..4.
    s = e = -1;
    for (int32_t i = 0; i < FTextList->Count(); ++i)
        if (FTextList->Items(i)->FIsSelect) {
            if (s < 0) s = i;
            e = i;
        }
    if (s < 0) return false;
    // The line end after the selection follows it.
    if (isCR(e + 1)) e = std::min(e + 2, FTextList->Count() - 1);
    return true;
}

// The common path for attribute changes: record the old cells, make sure a font exists, apply the
// change, measure again, render, then update caret and display.
template <class Apply>
void TFontTextEditor::restyle(int32_t s, int32_t e, TEditType kind, Apply apply)
{
    if (s < 0 || e < s) return;
    // Must come before the loop so that the record holds the old attributes. A change of character
    // set makes no record.
    if (kind != etChangeCharset) FUndoMngr.pushUndo(*FTextList, s, e, kind, utNormal);
    const bool vert = FTextList->FVert;
    for (int32_t i = s; i <= e; ++i) {
        TEditTextData& c = *FTextList->Items(i);
        // The callbacks write through FFont without a test, so a cell lacking font data or a font
        // gets the current one first.
        if (!c.FFontData) c.FFontData = std::make_unique<TFontData>(currentFont());
        if (!c.FFontData->FFont) c.FFontData->FFont = std::make_unique<TFont>(currentFont());
        apply(c);
        GetCharTextMetrics(FFonts, *c.FFontData->FFont, c.FCharacter, vert, c.FFontData->FTextInfo);
        GetCharGlyphMetrics(FFonts, *c.FFontData->FFont, c.FCharacter, c.FFontData->FGlyphInfo, vert);
    }
    render(s, e);
    updateCaret();
    updateDisplay();
}

// The name and character set apply to characters typed later in either case; with update set,
// selected cells change as well.
void TFontTextEditor::changeFaceName(const std::u16string& name, uint8_t charset, bool update)
{
    FFaceName = name;
    FCharSet = charset;
    refreshCurrentFont();
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    // Selected cells at the front that already have the name are left out of the edit and its undo
    // record. If none differs, there is no edit.
    int32_t first = -1;
    for (int32_t i = s; i <= e && first < 0; ++i) {
        const TFont* f = FontOf(FTextList->Items(i));
        if (FTextList->Items(i)->FIsSelect && (!f || f->name != name)) first = i;
    }
    if (first < 0) return;
    restyle(first, e, etChangeFont, [&](TEditTextData& c) {
        c.FFontData->FFont->name = name;
        c.FFontData->FFont->charset = charset;
    });
}

void TFontTextEditor::changeCharset(uint8_t charset, bool update)
{
    FCharSet = charset;
    refreshCurrentFont();
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    // Choosing the value that the selection already has causes no restyling; changeFontSize does
    // the same.
    if (SelectedFontDiffers(*FTextList, s, e, [&](const TFont& f) { return f.charset == charset; }))
        restyle(s, e, etChangeCharset, [&](TEditTextData& c) { c.FFontData->FFont->charset = charset; });
}

void TFontTextEditor::changeFontSize(int32_t size, bool update)
{
    FFontSize = size;
    refreshCurrentFont();
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    if (SelectedFontDiffers(*FTextList, s, e, [&](const TFont& f) { return f.size == size; }))
        restyle(s, e, etChangeSize, [&](TEditTextData& c) { c.FFontData->FFont->size = size; });
}

void TFontTextEditor::changeKerning(int32_t kerning, bool update)
{
    FKerning = kerning;
    if (!update || FTextList->Count() == 0) return;
    int32_t s, e;
    bool differs = false;
    if (changeRange(s, e))
        for (int32_t i = s; i <= e; ++i)
            if (FTextList->Items(i)->FIsSelect && FTextList->Items(i)->FStyleData.kerning != kerning) differs = true;
    // Without a selected cell that differs, the cell before the caret is the target: caret 4 gives
    // cell 3, and caret 0 gives cell 0.
    if (!differs) s = e = std::clamp(FState.curIdx - 1, 0, FTextList->Count() - 1);
    restyle(s, e, etChangeKerning, [&](TEditTextData& c) { c.FStyleData.kerning = kerning; });
}

void TFontTextEditor::changeLeading(int32_t leading, bool update)
{
    FLeading = leading;
    const int32_t n = FTextList->Count();
    if (!update || n == 0) return;
    int32_t s, e;
    // Leading belongs to whole lines, so the caret's cell is enough to find the line when nothing
    // is selected.
    if (!changeRange(s, e)) s = e = std::clamp(FState.curIdx, 0, n - 1);
    // Whole lines: from the start of the first line to the LF after the last line's CR.
    int32_t from = 0;
    // With cells a, b, CR, LF, c, d and the caret at 5, the LF at 3 makes the line start at 4. No
    // CR follows, so it ends at 5.
    for (int32_t i = s - 1; i >= 0; --i)
        if (isLF(i)) {
            from = i + 1;
            break;
        }
    int32_t to = n - 1;
    for (int32_t i = e; i < n; ++i)
        if (isCR(i)) {
            to = std::min(i + 1, n - 1);
            break;
        }
    restyle(from, to, etChangeLeading, [&](TEditTextData& c) { c.FStyleData.leading = leading; });
}

void TFontTextEditor::changeItalic(bool isItalic, bool update)
{
    FIsItalic = isItalic;
    refreshCurrentFont();
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    restyle(s, e, etChangeItalic, [&](TEditTextData& c) {
        uint8_t& st = c.FFontData->FFont->style;
        // Changes its own bit alone, so a cell that is also bold stays bold.
        st = uint8_t(isItalic ? (st | kFontStyleItalic) : (st & ~kFontStyleItalic));
    });
}

void TFontTextEditor::changeBold(bool isBold, bool update)
{
    FIsBold = isBold;
    refreshCurrentFont();
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    restyle(s, e, etChangeBold, [&](TEditTextData& c) {
        uint8_t& st = c.FFontData->FFont->style;
        st = uint8_t(isBold ? (st | kFontStyleBold) : (st & ~kFontStyleBold));
    });
}

void TFontTextEditor::changeUnderline(bool on, bool update)
{
    FIsUnderLine = on;
    (void)update;
}

void TFontTextEditor::changeStrikeLine(bool on, bool update)
{
    FIsStrikeLine = on;
    (void)update;
}

void TFontTextEditor::changeColor(int32_t r, int32_t g, int32_t b, bool update)
{
    // Clamping comes before the narrowing: 300 becomes 255, where a plain cast to a byte would
    // give 44.
    FFontColor.R = uint8_t(std::clamp(r, 0, 255));
    FFontColor.G = uint8_t(std::clamp(g, 0, 255));
    FFontColor.B = uint8_t(std::clamp(b, 0, 255));
    int32_t s, e;
    if (!update || !changeRange(s, e)) return;
    restyle(s, e, etChangeColor, [&](TEditTextData& c) {
        // The three channels are set one by one, which leaves the cell's alpha as it was.
        c.FStyleData.color.R = FFontColor.R;
        c.FStyleData.color.G = FFontColor.G;
        c.FStyleData.color.B = FFontColor.B;
    });
}

void TFontTextEditor::changeVert(bool isVert, bool update)
{
    if (!update || isVert == FTextList->FVert) return;
    const int32_t n = FTextList->Count();
    // Direction belongs to the whole list, so the record covers each cell whatever is selected. It
    // is made while FVert still has the old value.
    if (n > 0) FUndoMngr.pushUndo(*FTextList, 0, n - 1, etChangeVert, utNormal);
    // Must be set before refreshCurrentFont, which reads it for the metrics of the space.
    FTextList->FVert = isVert;
    refreshCurrentFont();
    for (int32_t i = 0; i < n; ++i) {
        TEditTextData& c = *FTextList->Items(i);
        if (const TFont* f = FontOf(&c)) {
            GetCharTextMetrics(FFonts, *f, c.FCharacter, isVert, c.FFontData->FTextInfo);
            GetCharGlyphMetrics(FFonts, *f, c.FCharacter, c.FFontData->FGlyphInfo, isVert);
        }
    }
    render(0, n - 1);
    updateCaret();
    updateDisplay();
}

// Reports the attributes to show for the selection, or for the cell before the caret, and returns
// false for an empty text. It also changes the editor: italic and bold for the next typed
// character follow the result.
bool TFontTextEditor::getFontWinInfo(SFontWinInfo& info)
{
    const int32_t n = FTextList ? FTextList->Count() : 0;
    if (n == 0) return false;
    const TEditTextData* c = nullptr;
    bool italic = true, bold = true;
    if (canShowSelRange()) {
        bool mixedItalic = false, mixedBold = false;
        for (int32_t i = 0; i < n; ++i) {
            const TEditTextData* x = FTextList->Items(i);
            if (!x->FIsSelect) continue;
            // The first selected cell is the reference for the others and also supplies face,
            // size, kerning, leading and colour.
            if (!c) {
                c = x;
                continue;
            }
            const TFont* a = FontOf(c);
            const TFont* b = FontOf(x);
            const uint8_t sa = a ? a->style : 0, sb = b ? b->style : 0;
            // The exclusive or leaves the bits that differ: styles 2 and 3 give 1, so italic
            // counts as mixed and is reported as off, while bold stays on.
            mixedItalic |= ((sa ^ sb) & kFontStyleItalic) != 0;
            mixedBold |= ((sa ^ sb) & kFontStyleBold) != 0;
        }
        italic = !mixedItalic;
        bold = !mixedBold;
    }
    // With no selection this is the character before the caret; at the start of the text it is
    // cell 0.
    if (!c) c = FTextList->Items(std::clamp(FState.curIdx - 1, 0, n - 1));
    const TFont* f = FontOf(c);
    info.faceName = f ? f->name : std::u16string();
    info.charSet = f ? f->charset : 1;
    info.pointNum = f ? f->size : 0;
    info.kerning = c->FStyleData.kerning;
    info.leading = c->FStyleData.leading;
    info.color = c->FStyleData.color;
    info.italic = italic && f && (f->style & kFontStyleItalic) != 0;
    info.bold = bold && f && (f->style & kFontStyleBold) != 0;
    info.align = FTextList->FAlign;
    info.vert = FTextList->FVert;
    FIsBold = info.bold;
    FIsItalic = info.italic;
    return true;
}

// ---- drawing support ----

void TFontTextEditor::getCaretpos(sPos& sp, sPos& ep) { geometry().getCaretpos(sp, ep); }

int32_t TFontTextEditor::getSelectRect(std::vector<sRect>& rects)
{
    if (!canShowSelRange()) {
        rects.clear();
        return 0;
    }
    return geometry().getSelectRect(rects);
}

sBox TFontTextEditor::unionBox(const sBox& box1, const sBox& box2)
{
    sRect a = BoxToRect(box1), b = BoxToRect(box2);
    // Takes the outermost edges: spans of 0 to 10 and 5 to 15 give 0 to 15, and a gap between the
    // boxes is covered too.
    return RectToBox({std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)});
}

// ---- undo ----

void TFontTextEditor::undo()
{
    if (FUndoMngr.getUndoCount() == 0) return;
    int32_t cur = 0, s = -1, e = -1;
    FUndoMngr.Undo(*FTextList, cur, s, e);
    // The list may now be shorter or longer, so the returned caret index is held within
    // 0..Count().
    FState.curIdx = std::clamp(cur, 0, FTextList->Count());
    updateCaret();
    updateDisplay();
    // The selection is set last, on the restored list; s and e still at -1 mean there is no range
    // to show.
    if (s >= 0 && e >= s)
        selectRangeCells(s, e);
    else
        selectClear();
}

void TFontTextEditor::redo()
{
    if (FUndoMngr.getRedoCount() == 0) return;
    int32_t cur = 0, s = -1, e = -1;
    FUndoMngr.Redo(*FTextList, cur, s, e);
    FState.curIdx = std::clamp(cur, 0, FTextList->Count());
    // The cells brought back are rendered before the caret and display rectangle are updated.
    if (s >= 0 && e >= s) render(s, e);
    updateCaret();
    updateDisplay();
    if (s >= 0 && e >= s)
        selectRangeCells(s, e);
    else
        selectClear();
}
