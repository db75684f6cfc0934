// Setting text into a document as the text tool does: cells typed in a font (a CR typed as its
// CR, LF pair), rendered, and committed through the editor the document keeps, as a new text
// layer or an edit of one.
#pragma once

#include <memory>
#include <string>

#include "aids/text_glyph.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_text.h"

// An editor that only holds its text, origin and box.
class CTestTextEditor : public ICustomTextEditor {
public:
    CTestTextEditor(const TFontList& text, sPos pos, sBox box) : pos_(pos), box_(box) { list_.copyAll(&text); }
    sPos dstPos() const override { return pos_; }
    sBox renderBox() const override { return box_; }
    const TFontList* textList() const override { return &list_; }
    void setUndoMask(const CMaskData&) override { ++undoMasks; }
    TFontList& list() { return list_; }
    int undoMasks = 0;

private:
    TFontList list_;
    sPos pos_;
    sBox box_;
};

struct STextSpec {
    const char16_t* face = u"DejaVu Sans";
    uint8_t charset = 1;
    int32_t points = 12;
    uint32_t color = 0xFF000000;
    int32_t kerning = 0;
    int32_t leading = 0;
    bool vert = false;
    bool mask = false;
};

inline std::unique_ptr<TFontList> TypeText(ITextFontService& fonts, const std::u16string& s, const STextSpec& k)
{
    auto list = std::make_unique<TFontList>();
    list->FVert = k.vert;
    list->FMask = k.mask;
    TFont f;
    f.name = k.face;
    f.charset = k.charset;
    f.size = k.points;
    SStyleData st;
    st.color.all = k.color;
    st.kerning = k.kerning;
    st.leading = k.leading;
    for (char16_t ch : s) {
        list->Add(NewTextCell(fonts, f, st, ch, k.vert));
        if (ch == 13) list->Add(NewTextCell(fonts, f, st, 10, k.vert));
    }
    MakeGlyphImages(list.get(), 0, list->Count() - 1, k.mask, &fonts);
    return list;
}

// The box the laid-out cells cover when the pen starts at pos.
inline sBox TextBounds(const TFontList& list, sPos pos)
{
    TMTC scratch(1, 1);
    sRect r{pos.x, pos.y, 0, 0};
    DrawTextImage(&list, pos, r, scratch);
    return RectToBox(r);
}

// Commits text at pos as the window's text tool does; a new text layer goes above the active
// one. The layer's index, -1 when the document refused.
inline int32_t CommitText(TPaper& paper, const TFontList& text, sPos pos, bool newLayer, sBox box = {0, 0, 0, 0})
{
    if (box.w == 0 && box.h == 0) box = TextBounds(text, pos);
    if (newLayer) {
        const int32_t n = paper.CreateLayer(paper.ActiveLayer() + 1, LM_STD, 255, true);
        if (n < 0 || !paper.EventLayerActive(&paper.getActiveFlow(), n)) return -1;
    }
    auto editor = std::make_unique<CTestTextEditor>(text, pos, box);
    CTestTextEditor* e = editor.get();
    if (!paper.createCustomTextEditor(std::move(editor), box, text.FMask)) return -1;
    const int32_t idx = paper.ActiveLayer();
    bool ok = paper.eventDrawText(idx, &e->list(), pos, box, true, newLayer, false);
    if (ok && !text.FMask) ok = paper.copyToTextLayer();
    paper.destroyCustomTextEditor(true);
    if (!ok) return -1;
    paper.UpdateVRAM(true, true);
    return idx;
}
