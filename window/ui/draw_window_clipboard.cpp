// The clipboard commands of a document window: copy the merged picture, copy a layer (whole or
// its selected part, with its attributes), cut, paste as a new layer or into the active layer,
// crop to the selection, and a new document from the clipboard. Copies read the document and
// never change it: the merged images and the working image stay as they are. While a text is
// edited on the canvas, cut, copy and paste move its characters as plain text, which other
// programs read and write too.
#include "window/ui/draw_window.h"

#include <algorithm>

#include "aids/text_data.h"
#include "aids/text_editor.h"
#include "document/chunk_io.h"
#include "document/clipboard_exchange.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "image/block_vmtc.h"
#include "image/ttc.h"
#include "image/utils_cursor.h"
#include "window/ui/draw_canvas.h"

namespace {

// A layer's stored pixels as a flat image, for a copy; nullptr when memory runs short.
std::unique_ptr<TMTC> LayerPixels(const CLayerData& ld)
{
    const CBlockVMTC* img = ld.Image();
    if (!img || img->Width() <= 0 || img->Height() <= 0) return nullptr;
    auto flat = std::make_unique<TMTC>(img->Width(), img->Height());
    if (flat->Width() != img->Width() || flat->Height() != img->Height()) return nullptr;
    img->CopyToEx(*flat, {0, 0}, SizeToBox(*img->PSZ()));
    return flat;
}

// The editor ends a line with a carriage return and a line feed, text on the clipboard with a line
// feed alone: a copy hands other programs their own line ends, and the editor's own copy pasted
// back reads as the characters it copied (their styles with them).
std::u16string ClipboardLines(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')) out.push_back(s[i]);
    return out;
}

std::u16string EditorLines(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r')) out.push_back(u'\r');
        out.push_back(s[i]);
    }
    return out;
}

void SetAlphaInBox(TMTC& img, const sBox& box)
{
    sBox b = box;
    if (!img.clipping(&b)) return;
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        sBGRA* p = img.pixelAt(b.x, y);
        for (int32_t x = 0; x < b.w; ++x) p[x].A = 255;
    }
}

}  // namespace

bool TDrawWindow::isMaskEnable(int32_t midx) const
{
    if (!paper || !paper->isMaskEnable()) return false;
    const CMaskData* m = midx < 0 ? paper->__getMaskMngr()->getActiveMask() : paper->getMaskData(midx);
    return m != nullptr && m->hasMask();
}

bool TDrawWindow::copyVramToClipboard()
{
    if (!paper) return false;
    CWaitCursorScope wait;
    waitMergeLevel0();
    TClipboardCopy copy;
    bool ok = false;
    try {
        std::lock_guard lk(m_docMutex);
        const TTC* merged = paper->GetVRAM();
        if (!merged) return false;
        const sBox all = SizeToBox(paper->PaperSize());
        if (isMaskEnable(-1)) {
            // The picture is a copy: merged level 0 keeps its alpha for the view and the saves.
            TMTC img(*merged);
            const CMaskData* mask = paper->__getMaskMngr()->getActiveMask();
            sRect r;
            sBox inside{0, 0, 0, 0};
            if (mask->getMaskEnbRect(r)) {
                inside = RectToBox(r);
                if (!BoxClipToSize(inside, paper->PaperSize())) inside = {0, 0, 0, 0};
            }
            if (inside.w > 0 && inside.h > 0) {
                copy.putClipBox(inside);
                SetAlphaInBox(img, inside);
            } else {
                SetAlphaInBox(img, all);
            }
            mask->effectTo(img);
            ok = copy.putImage(img, all, true);
        } else if (!paper->isVisCanvasColor()) {
            // The hidden canvas comes back in its colour, as the saved pictures have it.
            TMTC flat(*merged);
            flat.convert32to24(paper->CanvasColor());
            ok = copy.putImage(flat, all, false);
        } else {
            ok = copy.putImage(*merged, all, false);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ok && copy.commit();
}

bool TDrawWindow::copyLayerToClipboard(int32_t idx)
{
    if (!paper) return false;
    if (isMaskEnable(-1)) return copyLayerToClipboardWithMask(idx, -1);
    CWaitCursorScope wait;
    TClipboardCopy copy;
    try {
        std::lock_guard lk(m_docMutex);
        const CLayerData* ld = paper->getLayerData(idx < 0 ? paper->ActiveLayer() : idx);
        if (!ld || !ld->Image()) return false;
        const std::unique_ptr<TMTC> px = LayerPixels(*ld);
        if (!px || !copy.putLayerAttr(*ld) || !copy.putImage(*px, SizeToBox(*px->PSZ()), true)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return copy.commit();
}

bool TDrawWindow::copyLayerToClipboardWithMask(int32_t idx, int32_t midx)
{
    if (!paper) return false;
    const int32_t li = idx < 0 ? paper->ActiveLayer() : idx;
    const int32_t mi = midx < 0 ? paper->getActiveMaskIndex() : midx;
    if (!isMaskEnable(mi)) return false;
    CWaitCursorScope wait;
    TClipboardCopy copy;
    try {
        std::lock_guard lk(m_docMutex);
        const CLayerData* ld = paper->getLayerData(li);
        const CMaskData* mask = paper->getMaskData(mi);
        if (!ld || !ld->Image() || !mask) return false;
        const std::unique_ptr<CLayerData> masked = paper->CreateMaskedLayerCopy(*ld, *mask);
        if (!masked || !copy.putLayerAttr(*ld)) return false;
        sRect mr, lr;
        ld->getLayerRect(lr);
        if (mask->getMaskEnbRect(mr)) {
            const sRect both{std::max(mr.x0, lr.x0), std::max(mr.y0, lr.y0), std::min(mr.x1, lr.x1),
                             std::min(mr.y1, lr.y1)};
            if (both.x1 > both.x0 && both.y1 > both.y0) copy.putClipBox(RectToBox(both));
        }
        const std::unique_ptr<TMTC> px = LayerPixels(*masked);
        if (!px || !copy.putImage(*px, SizeToBox(*px->PSZ()), true)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return copy.commit();
}

bool TDrawWindow::copyLayerToClipboardWithMask(TPaper& p, int32_t idx, int32_t midx)
{
    return &p == paper.get() && copyLayerToClipboardWithMask(idx, midx);
}

bool TDrawWindow::doCutLayer()
{
    if (!canEditDocument(false) || !isMaskEnable(-1)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventEditCutLayer(f, active, -1, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doPasteNew()
{
    if (!canEditDocument(false)) return false;
    const std::unique_ptr<TMTC> img = GetClipboardImage();
    if (!img) return false;
    SOlyHeader hdr;
    std::string title;
    const bool attrs = GetLayerAttrFromClipboard(hdr, title);
    if (!runEvent([&](TPaper& p, TFlowImage& f) {
            return p.eventPasteNewLayer(f, *img, attrs ? &hdr : nullptr, attrs ? &title : nullptr, true);
        }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::pasteStd()
{
    if (!canEditDocument(false)) return false;
    const std::unique_ptr<TMTC> img = GetClipboardImage();
    if (!img) {
        ShowWarningMessage(LoadResString(rsNoBitmapOnClipboard));
        return false;
    }
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerPaste(f, active, *img, nullptr, nullptr, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doCrop()
{
    if (!canEditDocument(false) || !paper->hasActiveMaskImage() || isInKeyOnly()) return false;
    sRect r;
    const CMaskData* mask = paper->__getMaskMngr()->getActiveMask();
    if (!mask || !mask->getMaskEnbRect(r)) return false;
    sBox box = RectToBox(r);
    if (!BoxClipToSize(box, paper->PaperSize())) return false;
    const int32_t active = paper->ActiveLayer();
    CWaitCursorScope wait;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventEditCrop(f, active, box, true, 1); })) return false;
    MoveToCenter();
    canvasChangedFinish();
    initScrollPos();
    return true;
}

bool TDrawWindow::attachClipboard(const TMTC& tc)
{
    // The layer attributes and the copied area decide the canvas: a layer copied with a selection
    // becomes a document of the selection's size.
    SOlyHeader hdr;
    std::string title;
    const bool attrs = GetLayerAttrFromClipboard(hdr, title);
    if (!attrs) {
        hdr = SOlyHeader();
        hdr.flags = kOlyVisible;
        hdr.mode = LM_STD;
        hdr.trans = 255;
        hdr.imgSize = *tc.PSZ();
        hdr.viewSize = *tc.PSZ();
        hdr.bgCol = GetLayerModeBgColor(LM_STD);
    }
    sBox box;
    bool useHeader = attrs;
    if (GetClipBoxFromClipboard(box)) {
        box.x += hdr.viewPos.x;
        box.y += hdr.viewPos.y;
        if (BoxClipToSize(box, *tc.PSZ())) {
            hdr.viewPos = {box.x, box.y};
            hdr.viewSize = {std::clamp(box.w, 1, kMaxPaperEdge), std::clamp(box.h, 1, kMaxPaperEdge)};
        }
        useHeader = true;
    }
    return attachFile(std::string(), tc, 0, useHeader ? &hdr : nullptr, attrs ? &title : nullptr);
}

// ---- the text edited on the canvas ----

bool TDrawWindow::hasTextSelection() const
{
    const TFontTextEditor* e = textEditor();
    return e != nullptr && e->getSelectCount() > 0;
}

bool TDrawWindow::copyTextToClipboard()
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    CWaitCursorScope wait;
    const std::u16string text = e->copyText();
    // Nothing selected leaves what another program put there.
    if (text.empty()) return true;
    return SetClipboardText(Utf16ToUtf8(ClipboardLines(text)));
}

void TDrawWindow::doCutText()
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    copyTextToClipboard();
    e->cutText();
    redrawText();
    m_caretShown = true;
    m_canvas->update();
}

void TDrawWindow::doPasteText()
{
    TFontTextEditor* e = textEditor();
    if (!e) return;
    const std::string text = GetClipboardText();
    if (text.empty()) return;
    e->pasteText(EditorLines(Utf8ToUtf16(text)));
    redrawText();
    if (FDlgFont && FDlgFont->isVisible() && e->textList()->Count() > 0) {
        SFontWinInfo info;
        if (e->getFontWinInfo(info)) FDlgFont->setFonwWinInfo(info);
    }
    m_caretShown = true;
    m_canvas->update();
}

bool TDrawWindow::textSelectAll()
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    e->selectAll();
    m_canvas->update();
    return true;
}

bool TDrawWindow::textSelectClear()
{
    TFontTextEditor* e = textEditor();
    if (!e) return false;
    e->selectClear();
    m_canvas->update();
    return true;
}
