// A small prepared document for the menu tests (three layers, a selection), the dialogs answered
// by the test, and a state of the document that two documents are compared by.
#pragma once

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/ttc.h"
#include "platform/virtual_keys.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace doc_menus {

// Builds equal documents for a test and boils a document down to a value that can be compared.
// PreparedWindow writes the layers, the selection and the merged picture under the document lock,
// then lets the window settle with the lock released. State copies the document into an SDocState
// under the same lock; operator== decides whether two are equal, and Describe words the difference
// for the failure message. StreamBytes and UndoSteps give what was recorded, which State leaves
// out.
inline constexpr int32_t kW = 64, kH = 48;
// The top byte is zero, so a colour masked with 0xFFFFFF can be compared with it directly.
inline constexpr uint32_t kDraw = 0x00C04020u;
// Covers x 10..39 and y 8..29. That takes in much of layer 1's red box (x 6..35, y 5..24) and
// empty pixels beside it, but not the green corner at x 6..9.
inline constexpr sBox kSelection{10, 8, 30, 22};

// Answers the document dialogs as the test set them; an unset answer is a cancel.
struct ScriptedDialogs : IDocumentDialogs {
    std::optional<TImageSizeValue> size;
    std::optional<TResolutionValue> reso;
    std::optional<TJpegSaveOption> jpeg;
    std::optional<TNewLayerValue> newLayer;
    std::function<void(TLayerOptionValue&)> props;
    std::function<void(TMaskOptionValue&)> maskProps;
    std::optional<float> angle;
    std::optional<int32_t> amount;
    // Counted before the answer is looked at, so a cancel counts too.
    int asked = 0;

    bool ShowImageSizeDialog(TImageSizeValue& v, int32_t) override { return give(size, v); }
    bool ShowResolutionDialog(TResolutionValue& v, int32_t) override { return give(reso, v); }
    bool ShowJpegOptionDialog(TJpegSaveOption& o) override { return give(jpeg, o); }
    bool ShowNewLayerDialog(TNewLayerValue& v) override { return give(newLayer, v); }
    bool ShowLayerOptionDialog(TLayerOptionValue& v, const CBlockVMTC*, const sSize&) override
    {
        ++asked;
        if (!props) return false;
        // The callback edits the values the dialog was opened with, so fields it leaves alone come
        // back unchanged and a test can alter one property at a time.
        props(v);
        return true;
    }
    bool ShowMaskOptionDialog(TMaskOptionValue& v, const CBlockVCH*, const sSize&) override
    {
        ++asked;
        if (!maskProps) return false;
        maskProps(v);
        return true;
    }
    bool ShowRotationDialog(float& d) override { return give(angle, d); }
    bool ShowSelectExpandDialog(int32_t& a) override { return give(amount, a); }
    bool ShowSelectContractDialog(int32_t& a) override { return give(amount, a); }

private:
    // On a cancel, out keeps the caller's values. The answer is copied, not used up, so a dialog
    // shown again gets the same answer until the test resets it.
    template <class T>
    bool give(const std::optional<T>& answer, T& out)
    {
        ++asked;
        if (!answer) return false;
        out = *answer;
        return true;
    }
};

// Writes straight into the layer's image and records no event. The box is half-open (x up to b.x +
// b.w - 1) and is not clipped here, so callers pass boxes that lie inside the layer.
inline void FillBox(CLayerData& ld, const sBox& b, uint32_t color)
{
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) ld.Image()->setPixel(x, y, color);
    // The mipmaps and the preview are derived from the pixels, so they are refreshed once after
    // the whole box is written.
    ld.updateMipmapCaches();
    ld.updatePreview();
}

// The selection becomes exactly box (not recorded).
inline bool SetSelection(TPaper& p, const sBox& box)
{
    const sSize size = p.PaperSize();
    TChannel sel(size.x, size.y);
    sel.PixelFill(0);
    sel.fillBox(box.x, box.y, box.w, box.h, 255);
    CMaskDataPtr old;
    // With no active mask (a negative index) mask 0 is replaced. The former mask lands in old and
    // is dropped on return, so this step cannot be undone.
    if (!p.__getMaskMngr()->replaceMask(p.getActiveMaskIndex() < 0 ? 0 : p.getActiveMaskIndex(), sel, size, {0, 0}, old,
                                        matNew))
        return false;
    p.setMaskEnable(true);
    return true;
}

// A new document of kW x kH: 0 white, 1 a red box with soft alpha and a green corner (active),
// 2 a blue box multiplied at half opacity; the selection kSelection. Nothing of it is recorded
// but the document's creation, so that two of them record the same from here on.
inline TDrawWindow* PreparedWindow(GuiSession& s)
{
    TDrawWindow* w = s.newDocument(kW, kH);
    if (!w) return nullptr;
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        TFlowImage& f = p.getActiveFlow();
        // The last argument is false in each set-up call and true in the commands under test: it
        // decides whether the event is recorded.
        if (!p.eventLayerAdd(f, 1, kW, kH, LM_STD, 255, true, false) ||
            !p.eventLayerAdd(f, 2, kW, kH, LM_MUL, 128, true, false))
            return nullptr;
        FillBox(*p.getLayerData(1), {6, 5, 30, 20}, 0xC0E02010u);
        // Must follow the red fill, as it overwrites the box's top left 4 x 4 pixels. The corner
        // makes flips and turns tell apart.
        FillBox(*p.getLayerData(1), {6, 5, 4, 4}, 0xFF20C040u);
        // Overlaps layer 1's box at x 25..35, y 15..24, so multiplying shows in the merged
        // picture.
        FillBox(*p.getLayerData(2), {25, 15, 30, 25}, 0xFF3050F0u);
        if (!SetSelection(p, kSelection)) return nullptr;
        // Layer 1 has a neighbour below and one above, so merging down, clipping and moving in the
        // stack all have something to work with.
        p.EventLayerActive(&f, 1);
        p.makeMergedImage();
    }
    GuiSession::settle(w);
    return w;
}

inline std::vector<uint8_t> StreamBytes(const TPaper& p)
{
    const CEventMngr& m = *p.__getEventMngr();
    std::vector<uint8_t> out(m.getCurLength());
    if (!out.empty()) m.readAt(0, out.data(), uint32_t(out.size()));
    return out;
}

// -1 means there is no undo manager, which differs from a manager holding 0 steps.
inline int32_t UndoSteps(const TPaper& p) { return p.getUndoMngr() ? p.getUndoMngr()->getUndoCnt() : -1; }

// The defaulted comparison takes in a new field by itself; State has to fill it, and Describe has
// to name it by hand.
struct SLayerState {
    int32_t type = 0, mode = 0, trans = 0, level = 0;
    bool visible = false, locked = false, clipped = false;
    std::string caption;
    sPos viewPos{0, 0};
    sSize size{0, 0};
    std::vector<uint32_t> pixels;
    bool operator==(const SLayerState&) const = default;
};

struct SDocState {
    sSize paper{0, 0};
    int32_t dpi = 0, active = 0, activeMask = 0;
    uint32_t canvas = 0;
    bool maskEnabled = false, visCanvas = false;
    std::vector<SLayerState> layers;
    std::vector<std::vector<uint8_t>> masks;
    std::vector<sPos> maskPos;
    std::vector<uint32_t> merged;
    bool operator==(const SDocState&) const = default;
};

// The document as its layers, masks and merged picture hold it; the merged picture is read as a
// viewer reads it (stale parts composed), so a command that left it unmarked shows. composeAll
// composes the whole picture first, for a document changed without a window's finish.
inline SDocState State(TDrawWindow* w, bool composeAll)
{
    std::lock_guard lk(w->documentLock());
    TPaper& p = *w->document();
    if (composeAll) p.makeMergedImage();
    SDocState s;
    s.paper = p.PaperSize();
    s.dpi = p.PaperDPI();
    s.active = p.ActiveLayer();
    s.activeMask = p.getActiveMaskIndex();
    s.canvas = p.CanvasColor();
    s.maskEnabled = p.isMaskEnable();
    s.visCanvas = p.isVisCanvasColor();
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
        const CLayerData& ld = *p.getLayerData(i);
        SLayerState l;
        l.type = ld.LayerType();
        l.mode = ld.Mode();
        l.trans = ld.Trans();
        l.level = ld.getGroupLevel();
        l.visible = ld.Visible();
        l.locked = ld.MaskProtected();
        l.clipped = ld.isClipped();
        l.caption = ld.Caption();
        l.viewPos = ld.viewPos;
        // A layer without an image keeps size 0 x 0 and an empty pixel list. Otherwise the pixels
        // are stored row by row.
        if (const CBlockVMTC* img = ld.Image()) {
            l.size = *img->PSZ();
            for (int32_t y = 0; y < img->Height(); ++y)
                for (int32_t x = 0; x < img->Width(); ++x) l.pixels.push_back(img->getColor(x, y));
        }
        s.layers.push_back(std::move(l));
    }
    const CMaskMngr& mm = *p.__getMaskMngr();
    for (int32_t i = 0; i < mm.getMaskCount(); ++i) {
        const CMaskData& m = *mm.getMask(i);
        s.maskPos.push_back(m.viewPos);
        std::vector<uint8_t> v;
        // getMaskValue is asked in paper coordinates, so the mask's own position is added: at
        // viewPos x 20, local column 0 is read as 20. A mask without a channel still adds an empty
        // entry, which keeps masks and maskPos in step.
        if (const CBlockVCH* img = m.maskTC())
            for (int32_t y = 0; y < img->Height(); ++y)
                for (int32_t x = 0; x < img->Width(); ++x) v.push_back(uint8_t(m.getMaskValue(x + m.viewPos.x, y + m.viewPos.y)));
        s.masks.push_back(std::move(v));
    }
    const TTC& merged = *p.GetVRAM();
    for (int32_t y = 0; y < merged.Height(); ++y)
        for (int32_t x = 0; x < merged.Width(); ++x) s.merged.push_back(merged.pixelAt(x, y)->all);
    return s;
}

// Wording only; a layer that differs just in type, level, lock or clipping is named by its index
// alone.
inline std::string Describe(const SDocState& a, const SDocState& b)
{
    std::ostringstream o;
    if (a.paper != b.paper) o << " paper " << a.paper.x << "x" << a.paper.y << " vs " << b.paper.x << "x" << b.paper.y;
    if (a.dpi != b.dpi) o << " dpi";
    if (a.active != b.active) o << " active " << a.active << " vs " << b.active;
    if (a.canvas != b.canvas) o << " canvas colour";
    if (a.maskEnabled != b.maskEnabled) o << " mask enabled";
    if (a.layers.size() != b.layers.size()) o << " layers " << a.layers.size() << " vs " << b.layers.size();
    // Only indexes both documents have are compared; a differing count was reported above.
    for (size_t i = 0; i < std::min(a.layers.size(), b.layers.size()); ++i)
        if (!(a.layers[i] == b.layers[i])) {
            const SLayerState &x = a.layers[i], &y = b.layers[i];
            o << " layer " << i;
            if (x.pixels != y.pixels) o << " pixels";
            if (x.mode != y.mode || x.trans != y.trans) o << " mode/opacity";
            if (x.caption != y.caption) o << " caption " << x.caption << "/" << y.caption;
            if (x.visible != y.visible) o << " visible";
            if (x.viewPos != y.viewPos || x.size != y.size) o << " place/size";
        }
    if (a.masks != b.masks || a.maskPos != b.maskPos) o << " masks";
    if (a.merged != b.merged) o << " merged picture";
    return o.str();
}

}  // namespace doc_menus
