// A document window as the palette's lists see it, over a real recording document: the commands
// run straight on the document with undo and recording on, as the window runs them, and the
// window-side refreshes are only counted.
#pragma once

#include <memory>
#include <vector>

#include "brush/stroke.h"
#include "controls/pane_window.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_code.h"
#include "events/event_mngr.h"

// Stands in for a document window by passing pane calls to a real document it owns, so a test can
// check the layers and event history a command leaves behind. Commands go straight to the paper
// and hand back its result. Refresh notices and dialog requests only raise counters, which start
// at 0 and are never reset here, so a test compares them before and after. View queries answer
// with fixed values, apart from the centre, which can be set.
struct TFakePaneWindow : IPaneWindow {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{5};
    // Read only by paneCanEdit. Setting it to false turns away callers that ask first, while a
    // command called directly still reaches the paper.
    bool accept = true;
    int layersChanged = 0, viewChanged = 0, selectionChanged = 0, infos = 0, maskInfos = 0, rulerOptions = 0;
    sPos center{0, 0};

    explicit TFakePaneWindow(int32_t w = 64, int32_t h = 48)
    {
        paper->setActiveStroke(&stroke);
        // Width and height are passed twice, so with the defaults both pairs are 64 by 48.
        paper->eventEditCreate("fake", flow(), w, h, w, h, 72, false, false);
    }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    CLayerMngr& layers() { return *paper->__getLayerMngr(); }
    CEventMngr& events() { return *paper->__getEventMngr(); }
    uint32_t eventCount() { return events().getUndoCnt(); }
    TEventCode lastEvent()
    {
        // The header starts zeroed and is decoded only when the event manager reports success;
        // otherwise the answer is ecNop.
        SEventHdr h{};
        return events().getLastEventHdr(h) ? GetEventCode(h.group, h.code) : ecNop;
    }
    bool undo()
    {
        // The rectangle and update type are dropped after the call, so an undo moves none of the
        // refresh counters.
        sRect r;
        udUpdateType t;
        return paper->eventLayerUndo(flow(), paper->ActiveLayer(), r, t);
    }

    TPaper* paneDocument() const override { return paper.get(); }
    bool paneCanEdit(bool, bool, bool) const override { return accept; }
    bool paneInKeyOnly() const override { return false; }
    void paneEndKeyOnly() override {}
    bool panePlaying() const override { return false; }
    bool runPaneEvent(const std::function<bool(TPaper&, TFlowImage&)>& event) override
    {
        return event(*paper, flow());
    }
    bool paneSetModified(bool sw) override
    {
        paper->setModified(sw);
        return true;
    }
    void paneLayersChanged() override { ++layersChanged; }
    void paneViewChanged() override { ++viewChanged; }
    void paneSelectionChanged() override { ++selectionChanged; }
    bool paneCreateLayer(TLayerMode lm) override { return paper->eventLayerAdd(flow(), lm, true); }
    bool paneCreateLayerset() override
    {
        // The index is one past the active layer: with layer 2 active, 3 is passed.
        return paper->eventLayersetCreate(paper->ActiveLayer() + 1, LM_STD, paper->getLayersetDefaultCaption(), true);
    }
    bool paneDeleteLayer(int32_t index) override { return paper->doLayerDelete(flow(), index, true); }
    bool paneDuplicateLayer() override { return paper->eventLayerCopy(flow(), paper->ActiveLayer(), true); }
    bool paneLayerInfo() override { return ++infos, true; }
    bool paneLayerVisAll(bool visible) override { return paper->eventLayerVisAll(paper->ActiveLayer(), visible, true); }
    bool paneVisibleOnlyOne(int32_t index) override { return paper->eventLayerVisOnly(index, true); }
    bool panePreviewVisible(int32_t index, bool visible) override
    {
        // The last argument is false here, unlike the other visibility commands, which pass true.
        return paper->EventLayerVisible(index, visible, false);
    }
    bool paneLayersVisible(bool visible, const std::vector<uint8_t>& target, std::vector<uint8_t>& backup) override
    {
        return paper->EventLayersVisible(visible, target, backup, true);
    }
    bool paneActiveIsRaster() const override
    {
        const CLayerData* ld = paper->getActiveLayerData();
        // Without active layer data the answer is false, not a null access.
        return ld && ld->LayerType() == ltRaster;
    }
    bool paneMaskInfo() override { return ++maskInfos, true; }
    bool paneRulerOption() override { return ++rulerOptions, true; }
    bool paneCanChangeView() const override { return true; }
    // Smaller than the default 64 by 48 document, so at zoom 1 the whole of it does not fit in the
    // view.
    sSize paneViewportSize() const override { return {40, 30}; }
    sPos paneViewCenter() const override { return center; }
    float paneZoomLevel() const override { return 1.0f; }
    float paneViewRad() const override { return 0.0f; }
    bool paneViewFlipped() const override { return false; }
    bool paneRotating() const override { return false; }
    // Stored as given, with no clamping to the document, so a test reads back exactly the position
    // the caller asked for.
    void paneSetViewCenter(int32_t x, int32_t y) override { center = {x, y}; }
    void paneChangeZoom(int32_t, bool) override {}
    void paneRotate(bool, float) override {}
    bool panePickUpColor(sPos, uint32_t&) override { return false; }
    sFPos panePointerPos() const override { return {0, 0}; }
};
