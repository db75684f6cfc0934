// A document window as the palette's lists and panes see it. The window lives above the controls
// and the palette in the stack of folders, so it implements this interface and the lists and panes
// keep a plain pointer to it while they are attached. Every change goes through the window's own
// recorded, undoable commands or through runPaneEvent, which runs a document command the way the
// window runs its own (merge pass held off, document locked, memory shortage reported).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/modedef.h"
#include "image/geometry.h"

class TPaper;
class TFlowImage;

class IPaneWindow {
public:
    virtual ~IPaneWindow() = default;

    // ---- the document and the guards ----
    virtual TPaper* paneDocument() const = 0;
    // False during rendering or viewing, while stroking, in a key-only state or a modal loop, and
    // during playback unless allowed (playOK) or paused (needPause).
    virtual bool paneCanEdit(bool netOK, bool playOK, bool needPause) const = 0;
    virtual bool paneInKeyOnly() const = 0;
    // Ends the current tool's handler (the window leaves its key-only state).
    virtual void paneEndKeyOnly() = 0;
    virtual bool panePlaying() const = 0;
    // A stroke is being drawn in the window.
    virtual bool paneStroking() const { return false; }
    virtual bool runPaneEvent(const std::function<bool(TPaper&, TFlowImage&)>& event) = 0;
    // Reads the document under its lock without holding off the merge pass (the navigator and the
    // loupe read merged levels that way).
    virtual void paneReadDocument(const std::function<void(TPaper&)>& read)
    {
        if (TPaper* p = paneDocument()) read(*p);
    }
    virtual bool paneSetModified(bool sw) = 0;
    // After a command changed the layers: marked modified, view rendered, merge of the document's
    // last update started, the window repainted and the panes refreshed.
    virtual void paneLayersChanged() = 0;
    // After the view alone changed (a visibility preview): rendered and merged, not modified.
    virtual void paneViewChanged() = 0;
    // After the selection changed: modified, marching ants rebuilt.
    virtual void paneSelectionChanged() = 0;

    // ---- layer commands ----
    virtual bool paneCreateLayer(TLayerMode lm) = 0;
    virtual bool paneCreateLayerset() = 0;
    virtual bool paneDeleteLayer(int32_t index) = 0;
    virtual bool paneDuplicateLayer() = 0;
    virtual bool paneLayerInfo() = 0;
    virtual bool paneLayerVisAll(bool visible) = 0;
    // Only layer index visible (one recorded change).
    virtual bool paneVisibleOnlyOne(int32_t index) = 0;
    // Layer index shown or hidden for the eye drag's preview: neither recorded nor undoable.
    virtual bool panePreviewVisible(int32_t index, bool visible) = 0;
    // The eye drag's end: every layer marked in target gets visible, one recorded change and one
    // undo step back to backup.
    virtual bool paneLayersVisible(bool visible, const std::vector<uint8_t>& target, std::vector<uint8_t>& backup) = 0;
    virtual bool paneActiveIsRaster() const = 0;

    // ---- masks and rulers ----
    virtual bool paneMaskInfo() = 0;
    virtual bool paneRulerOption() { return false; }
    virtual void paneMakeRulerImage() {}
    // Snapping to rulers is on (snapping on, to rulers); the switch turns it on, or off when it was.
    virtual bool paneSnapRuler() const { return false; }
    virtual void paneChangeSnapRuler() {}

    // ---- the view ----
    virtual bool paneCanChangeView() const = 0;
    virtual sSize paneViewportSize() const = 0;
    virtual sPos paneViewCenter() const = 0;
    // 1.0 at 100 %.
    virtual float paneZoomLevel() const = 0;
    // The window's own angle (radians); the palette shows it negated.
    virtual float paneViewRad() const = 0;
    virtual bool paneViewFlipped() const = 0;
    // A rotation is being dragged on the canvas.
    virtual bool paneRotating() const = 0;
    // Scrolls so that paper point (x, y) lies under the view's centre.
    virtual void paneSetViewCenter(int32_t x, int32_t y) = 0;
    virtual void paneChangeZoom(int32_t scale, bool alt) = 0;
    virtual void paneRotate(bool update, float degree) = 0;
    // The zoom table's entry above (below) scale, in units of 1/360 %; scale itself past the end.
    virtual int32_t paneZoomTableStep(int32_t scale, bool up) const
    {
        (void)up;
        return scale;
    }
    // An interactive zoom or rotation (a label drag) between these: the window draws quickly until
    // the end, then renders the view properly.
    virtual void paneBeginZoom() {}
    virtual void paneEndZoom() {}
    virtual void paneBeginRotate() {}
    virtual void paneEndRotate() {}
    // The colour (0xRRGGBB) of the merged picture under view point view; false outside the paper.
    virtual bool panePickUpColor(sPos view, uint32_t& rgb) = 0;
    // The paper position of the pointer.
    virtual sFPos panePointerPos() const = 0;
    // The paper position the window last took the pointer at (it moved over the window).
    virtual sFPos panePaperCursorPos() const { return panePointerPos(); }
    // Takes the pointer where it is now, as a move over the window would: its view position, or
    // false when it is not over the window.
    virtual bool paneFollowPointer(sPos& view)
    {
        (void)view;
        return false;
    }
};
