// The in-canvas text editor: the working copy of one text being typed on the canvas, with its
// caret, its selection, the pending edit a key sets up for the character that follows it, the
// input-method composition shown inside the text, the attributes new characters take and the
// editor's own undo history. The document window feeds it keys (virtual-key codes), characters,
// mouse positions in document pixels and the input method's composition; it draws the caret, the
// selection and the clause marks from the geometry answers and writes the working text into the
// layer after every change. Headless: fonts come through ITextFontService.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aids/text_data.h"
#include "aids/text_editor_geometry.h"
#include "aids/text_undo.h"
#include "image/channel.h"
#include "image/geometry.h"

class ITextFontService;

// Modifier keys and the double click handed to the editor.
enum TTextShiftFlag : uint8_t { tssShift = 1, tssAlt = 2, tssCtrl = 4 };
using TTextShiftState = uint8_t;

struct SSelectRange {
    int32_t startIdx = -1;
    int32_t endIdx = -1;
    int32_t length = 0;
    bool operator==(const SSelectRange&) const = default;
};

// What the font window shows of the text being edited.
struct SFontWinInfo {
    std::u16string faceName;
    uint8_t charSet = 1;
    int32_t pointNum = 0;
    int32_t kerning = 0;
    int32_t leading = 0;
    sBGRA color{};
    bool italic = false;
    bool bold = false;
    TTextAlignType align = taLeft;
    bool vert = false;
};

enum TCaretType : uint8_t { ctKeyDown = 1, ctSelectRange = 2 };

// Input-method clause attributes: 1 and 3 mark the clause being converted.
inline constexpr uint8_t kImeAttrInput = 0;
inline constexpr uint8_t kImeAttrTargetConverted = 1;
inline constexpr uint8_t kImeAttrConverted = 2;
inline constexpr uint8_t kImeAttrTargetNotConverted = 3;

class TFontTextEditor {
public:
    // A new text at dstPos (list nullptr; targetMask: the text becomes a selection), or the text
    // of a layer (a deep copy of list, with the caret at the point dstPos).
    TFontTextEditor(ITextFontService& fonts, const sPos& dstPos, const sBox& box, const TFontList* list,
                    bool targetMask, bool makeTextLayer);
    TFontTextEditor(const TFontTextEditor&) = delete;
    TFontTextEditor& operator=(const TFontTextEditor&) = delete;

    // ---- state ----
    const TFontList* textList() const { return FTextList.get(); }
    TFontList* textList() { return FTextList.get(); }
    const TFontList* textListOrg() const { return FTextListOrg.get(); }
    const sPos& dstpos() const { return FState.dstPos; }
    const sBox& renderBox() const { return FRenderBox; }
    const sRect& displayRect() const { return FState.displayRect; }
    bool isMakeTextLayer() const { return FIsMakeTextLayer; }
    int32_t curIdx() const { return FState.curIdx; }
    const sPos& caretPos() const { return FState.caretPos; }
    bool isImeComposing() const { return FState.imeStartIdx >= 0; }
    int32_t imeStartIdx() const { return FState.imeStartIdx; }
    int32_t imeEndIdx() const { return FImeEndIdx; }
    const TChannel* undoMask() const { return FUndoMask.get(); }
    void setUndoMask(const TChannel& ch);
    // The text as it was before editing comes back.
    void cancel();

    // ---- keys ----
    bool keyboardAccelarator(uint16_t key, bool shift, bool ctrl, bool alt);
    bool keyDown(uint16_t key, TTextShiftState shift);
    bool keyPress(char16_t key);
    bool keyUp(uint16_t key);
    bool isKeyPressing() const { return (FCaretType & ctKeyDown) != 0; }
    void addInputAble() { FEditType |= EditTypeBit(etAdd); }

    // ---- mouse (document pixels) ----
    void mouseDown(TTextShiftState shift, const sPos& pos);
    bool mouseHold(TTextShiftState shift, const sPos& pos);
    void textMove(const sPos& ofs);
    void mouseUp() {}
    void mouseDblClick() { selectAll(); }

    // ---- input method ----
    void startIME();
    void inputIME(const std::u16string& str);
    // attr: one byte per composition character; clause: the clause start offsets with the
    // composition length last. Both are checked against the composition before they are kept.
    void editImeProperty(const std::vector<uint8_t>& attr, const std::vector<uint32_t>& clause,
                         const std::u16string& resultStr);
    void endIME(int32_t len);
    void endIME();
    void getImeClauseLine(std::vector<SImeClause>& clauses);
    bool getImeCandidatePos(sPos& pos);
    bool getImeCompositionRect(sRect& rect) { return geometry().getImeCompositionRect(rect); }
    const std::vector<uint8_t>& imeCharAttr() const { return FState.imeCharAttr; }
    const std::vector<uint32_t>& imeClause() const { return FState.imeClause; }

    // ---- selection, text, clipboard ----
    int32_t getSelectCount() const;
    void selectAll();
    void selectClear();
    void setSelect(int32_t sIdx, int32_t eIdx);
    std::u16string getText() const;
    std::u16string getSelectText() const;
    std::u16string copyText();
    void cutText();
    void pasteText(const std::u16string& str);

    // ---- attributes (the font window) ----
    void changeFaceName(const std::u16string& name, uint8_t charset, bool update);
    void changeCharset(uint8_t charset, bool update);
    void changeFontSize(int32_t size, bool update);
    void changeKerning(int32_t kerning, bool update);
    void changeLeading(int32_t leading, bool update);
    void changeItalic(bool isItalic, bool update);
    void changeBold(bool isBold, bool update);
    void changeUnderline(bool on, bool update);
    void changeStrikeLine(bool on, bool update);
    void changeVert(bool isVert, bool update);
    void changeColor(int32_t r, int32_t g, int32_t b, bool update);
    bool getFontWinInfo(SFontWinInfo& info);
    const std::u16string& faceName() const { return FFaceName; }
    int32_t fontSize() const { return FFontSize; }

    // ---- drawing support ----
    bool canDrawCaret() const { return (FCaretType & ctSelectRange) == 0; }
    bool canShowSelRange() const { return (FCaretType & ctSelectRange) != 0; }
    void getCaretpos(sPos& sp, sPos& ep);
    int32_t getSelectRect(std::vector<sRect>& rects);
    static sBox unionBox(const sBox& box1, const sBox& box2);

    // ---- undo ----
    int32_t getUndoCount() const { return FUndoMngr.getUndoCount(); }
    int32_t getRedoCount() const { return FUndoMngr.getRedoCount(); }
    void undo();
    void redo();

private:
    STextEditState& geo();
    TTextEditorGeometry geometry() { return TTextEditorGeometry(geo()); }
    void refreshCurrentFont();
    TFont currentFont() const;
    std::unique_ptr<TEditTextData> newCell(char16_t ch) const;
    void render(int32_t first, int32_t last);
    void updateCaret();
    void updateDisplay();

    void applyPendingEdit(SSelectRange& range);
    bool deleteSelection(SSelectRange& range);
    void backSpaceAt(int32_t idx);
    void deleteAt(int32_t idx);
    void insertCharAt(int32_t idx, char16_t ch);
    bool isCR(int32_t i) const;
    bool isLF(int32_t i) const;
    void moveCaretByKey(uint16_t key, TTextShiftState shift);
    void prevChar();
    void nextChar();
    void caretLineUp();
    void caretLineDown();
    void selectRangeCells(int32_t s, int32_t e);
    bool imeActive() const { return (FEditType & EditTypeBit(etAddFromIme)) != 0; }
    void removeComposition();
    // The kept clause attributes and starts, made to fit the composition shown.
    void sanitizeIme();
    // Range of an attribute change; false when nothing is selected.
    bool changeRange(int32_t& s, int32_t& e) const;
    template <class Apply>
    void restyle(int32_t s, int32_t e, TEditType kind, Apply apply);

    ITextFontService& FFonts;
    // The origin, caret index and point, display rectangle and composition live in the state the
    // geometry walks.
    STextEditState FState;
    sBox FRenderBox{0, 0, 0, 0};
    std::unique_ptr<TChannel> FUndoMask;
    bool FIsMakeTextLayer;
    int32_t FSelectStartIdx = -1;
    TTextUndoMngr FUndoMngr;
    TTextUndoType FUndoType = utNormal;
    std::unique_ptr<TFontList> FTextList;
    std::unique_ptr<TFontList> FTextListOrg;
    int32_t FOldCurIdx = 0;
    SSelectRange FSelRange;
    char16_t FInputChar = 0;
    TEditTypeSet FEditType = 0;
    std::unique_ptr<TFontList> FCopyText;
    int32_t FImeEndIdx = -1;
    // What the input method last reported, before it is fitted to the composition.
    std::vector<uint8_t> FImeAttrRaw;
    std::vector<uint32_t> FImeClauseRaw;
    int32_t FDownCurIdx = 0;
    uint8_t FCaretType = 0;
    std::u16string FFaceName;
    uint8_t FCharSet = 1;
    int32_t FFontSize = 50;
    int32_t FKerning = 0;
    int32_t FLeading = 0;
    bool FIsItalic = false, FIsBold = false, FIsUnderLine = false, FIsStrikeLine = false;
    sBGRA FFontColor{};
};

// Keys that set up the insertion of the character that follows them.
bool IsTextInputKey(uint16_t key);
