// A recording document with a small, varied layer stack (a clipping group, a set with a linked
// layer, a layer larger than the paper, a text layer, a group of the older model, a selection),
// and a snapshot of everything layer commands change, so that a test compares the document with
// itself before and after a command, its undo and its redo.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/channel.h"

namespace layer_cmd {

inline constexpr int32_t kW = 40, kH = 30;

struct SLayerSnap {
    int32_t uid = 0, type = 0, mode = 0, trans = 0, level = 0, link = 0, dither = 0, pair = -1;
    bool visible = false, locked = false, clipped = false, expand = false, ditherOn = false;
    std::string caption;
    sPos viewPos{0, 0}, textDst{0, 0};
    sSize viewSize{0, 0}, size{0, 0};
    sBox textBox{0, 0, 0, 0};
    std::vector<uint32_t> pixels;
    bool operator==(const SLayerSnap&) const = default;
};

struct SDocSnap {
    std::vector<SLayerSnap> layers;
    std::vector<sPos> maskViewPos;
    bool operator==(const SDocSnap&) const = default;
};

inline SDocSnap Snapshot(const TPaper& p)
{
    SDocSnap s;
    const CLayerMngr& m = *p.__getLayerMngr();
    for (int32_t i = 0; i < m.getLayerCount(); ++i) {
        const CLayerData& ld = *m.getLayer(i);
        SLayerSnap l;
        l.uid = ld.getUniqueID();
        l.type = ld.LayerType();
        l.mode = ld.Mode();
        l.trans = ld.Trans();
        l.level = ld.getGroupLevel();
        l.link = ld.getLinkIndex();
        l.dither = ld.dither;
        l.ditherOn = ld.ditherEnable;
        l.visible = ld.Visible();
        l.locked = ld.MaskProtected();
        l.clipped = ld.isClipped();
        l.expand = ld.IsExpand();
        l.caption = ld.Caption();
        l.viewPos = ld.viewPos;
        l.viewSize = ld.viewSize;
        l.textDst = ld.textDstPos();
        l.textBox = ld.textBox();
        if (ld.LayerSetPair()) l.pair = ld.LayerSetPair()->getIndex();
        if (const CBlockVMTC* img = ld.Image()) {
            l.size = *img->PSZ();
            for (int32_t y = 0; y < img->Height(); ++y)
                for (int32_t x = 0; x < img->Width(); ++x) l.pixels.push_back(img->getColor(x, y));
        }
        s.layers.push_back(std::move(l));
    }
    const CMaskMngr& mm = *p.__getMaskMngr();
    for (int32_t i = 0; i < mm.getMaskCount(); ++i) s.maskViewPos.push_back(mm.getMask(i)->viewPos);
    return s;
}

// Where two snapshots first differ, for failure messages.
inline std::string Diff(const SDocSnap& a, const SDocSnap& b)
{
    std::ostringstream o;
    if (a.layers.size() != b.layers.size()) o << "layer count " << a.layers.size() << " vs " << b.layers.size();
    for (size_t i = 0; i < std::min(a.layers.size(), b.layers.size()); ++i) {
        const SLayerSnap &x = a.layers[i], &y = b.layers[i];
        if (x == y) continue;
        o << " layer " << i << " (" << x.caption << "/" << y.caption << ")";
        if (x.uid != y.uid) o << " uid";
        if (x.pixels != y.pixels) o << " pixels";
        if (x.viewPos.x != y.viewPos.x || x.viewPos.y != y.viewPos.y) o << " viewPos";
        if (x.size.x != y.size.x || x.size.y != y.size.y) o << " size";
        if (x.visible != y.visible) o << " visible";
        if (x.pair != y.pair) o << " pair";
        if (x.level != y.level) o << " level";
        if (x.clipped != y.clipped) o << " clipped";
        break;
    }
    if (a.maskViewPos != b.maskViewPos) o << " mask position";
    return o.str();
}

inline std::vector<uint8_t> StreamBytes(const TPaper& p)
{
    const CEventMngr& m = *p.__getEventMngr();
    std::vector<uint8_t> out(m.getCurLength());
    if (!out.empty()) m.readAt(0, out.data(), uint32_t(out.size()));
    return out;
}

inline void FillBox(CLayerData& ld, const sBox& b, uint32_t color)
{
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) ld.Image()->setPixel(x, y, color);
    ld.updateMipmapCaches();
    ld.updatePreview();
}

// One step of the document's undo or redo, as the edit menu takes it.
inline bool UndoStep(TPaper& paper)
{
    sRect r;
    udUpdateType t;
    return paper.eventLayerUndo(paper.FlowImage(), paper.ActiveLayer(), r, t);
}
inline bool RedoStep(TPaper& paper)
{
    sRect r;
    udUpdateType t;
    return paper.eventLayerRedo(paper.FlowImage(), paper.ActiveLayer(), r, t);
}

struct Doc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{5};

    TFlowImage& flow() { return paper->getActiveFlow(); }
    CLayerMngr& layers() { return *paper->__getLayerMngr(); }
    CLayerData& at(int32_t i) { return *layers().getLayer(i); }

    bool create(int32_t w = kW, int32_t h = kH)
    {
        if (!paper) return false;
        paper->setActiveStroke(&stroke);
        return paper->eventEditCreate("layers", flow(), w, h, w, h, 72, false, false);
    }

    // 0 bottom (opaque white), 1 red, 2 blue clipped to 1, 3 / 5 a set holding 4 (green, linked
    // with 1), 6 a layer of 50 x 40 reaching 5 px beyond the paper's top left, 7 a text layer, 8 a
    // group base of the older model with its member 9; a selection in mask 0; 1 is active.
    bool build()
    {
        if (!create()) return false;
        TPaper& p = *paper;
        auto add = [&](int32_t idx, int32_t w, int32_t h, uint32_t color, const sBox& box) {
            if (!p.eventLayerAdd(flow(), idx, w, h, LM_STD, 255, true, false)) return false;
            FillBox(at(idx), box, color);
            return true;
        };
        if (!add(1, kW, kH, 0xFFE02010u, {5, 4, 12, 10}) || !add(2, kW, kH, 0xC01020E0u, {10, 8, 12, 12})) return false;
        if (!p.eventLayerClipping(2, false)) return false;
        if (!p.eventLayersetCreate(3, LM_STD, "set", false)) return false;
        if (!add(4, kW, kH, 0xFF20C040u, {20, 2, 9, 20})) return false;
        if (!add(6, 50, 40, 0x80606060u, {0, 0, 50, 6})) return false;
        at(6).viewPos = {5, 5};
        FillBox(at(6), {30, 20, 15, 15}, 0xFF0000FFu);
        if (layers().insertLayer(7, kW, kH, LM_STD, ltText, false, 255, true) != 7) return false;
        at(7).setTextBox({-3, 6, 12, 8});
        at(7).setTextDstPos({-3, 6});
        if (!add(8, kW, kH, 0xFFFFD000u, {0, 20, 40, 6}) || !add(9, kW, kH, 0xFF8000FFu, {2, 18, 20, 4})) return false;
        at(9).setGroupLevel(1);
        layers().initGroupAry(true);
        layers().linkLayer(1, 4);
        TChannel sel(kW, kH);
        sel.PixelFill(0);
        sel.fillBox(6, 6, 10, 8, 255);
        CMaskDataPtr old;
        if (!p.__getMaskMngr()->replaceMask(0, sel, {kW, kH}, {0, 0}, old, matNew)) return false;
        return p.EventLayerActive(&flow(), 1);
    }

    bool undo() { return UndoStep(*paper); }
    bool redo() { return RedoStep(*paper); }
};

}  // namespace layer_cmd
