// Stroke feeding of a document window: every input sample of a brush stroke passes doPaint, which
// filters it (modifier keys, time and distance, the sample limit), converts its position and calls
// the document's stroke entry points of the active paint level; chkStrokeEnd ends the stroke when
// the pen lifts or the button is released. Headless: the window supplies the clock, the key state,
// the position conversion and the document through IStrokeFeedHost.
#pragma once

#include <cstdint>

#include "base/modedef.h"
#include "image/geometry.h"

// A stroke that has passed this many samples ends at the next one.
inline constexpr uint32_t kMaxStrokeSamples = 60000;
// The newest engine skips a sample that comes sooner than this after the last one without moving
// more than one pixel.
inline constexpr uint32_t kMinSampleIntervalMs = 25;

class IStrokeFeedHost {
public:
    virtual ~IStrokeFeedHost() = default;
    virtual uint32_t now() const = 0;  // milliseconds
    // Shift, Space, Ctrl or Alt is held.
    virtual bool modifierHeld() const = 0;
    virtual bool isEventPlaying() const = 0;
    virtual ePaintLevel paintLevel() const = 0;
    // View scale / 36000.
    virtual float zoom() const = 0;
    // View (or, with tablet, screen) position to paper position; false refuses the position.
    virtual bool correctPosition(float& x, float& y, bool tablet) = 0;
    // The document's recorder is inside a stroke, and its sample count.
    virtual bool recorderStroking() const = 0;
    virtual uint32_t recorderStrokeCount() const = 0;
    // The document's entry points of a paint level (the stroke's draw layer is set on begin).
    virtual bool strokeBegin(ePaintLevel level, float x, float y, float p) = 0;
    virtual bool strokeAdd(ePaintLevel level, float x, float y, float p) = 0;
    virtual bool strokeEnd(ePaintLevel level, sBox& box) = 0;
    // The last point of the older engines' distance filter.
    virtual sFPos lastSamplePoint(ePaintLevel level) const = 0;
    // Redraw and show the part of the view the last sample touched; tail: the pressure-0 sample
    // that ends the stroke (the newest engine reports its box in the document's update rectangle).
    virtual void showLastUpdate(ePaintLevel level, bool tail) = 0;
    virtual void eraseGhost() {}
    virtual void redrawGhost() {}
    virtual void setCursorPos(sPos paper) { (void)paper; }
    virtual void setLastStrokeTime(uint32_t t) { (void)t; }
    // The stroke ended: mark the document modified and merge the box.
    virtual void strokeFinished(const sBox& box) = 0;
    virtual void setSnapEnd() {}
    // Snapping to the grid or a ruler is possible, a snap guide is fixed, and where the snapped
    // stroke starts (paper coordinates).
    virtual bool canSnap() const { return false; }
    virtual bool isSnapping() const { return false; }
    virtual sFPos snapBeginPos() const { return {0, 0}; }
};

class TStrokeFeed {
public:
    explicit TStrokeFeed(IStrokeFeedHost& host) : host_(host) {}

    // figure: the stroke draws a figure outline (modifier keys do not refuse it). tb: a tablet
    // sample in screen coordinates; convert: the position is a view position to correct.
    // -1 refused, begun or ended at the limit; 1 otherwise.
    int doPaint(float x, float y, float prs, bool figure, bool tb, bool convert);
    void chkStrokeEnd(float x, float y, bool figure, bool tb, bool add, bool convert);

    bool nowStroking() const { return nowStroking_; }
    bool isStrokingNow() const { return nowStroking_ || host_.recorderStroking(); }
    uint32_t getStrokingCount() const { return host_.recorderStroking() ? host_.recorderStrokeCount() : cntStroking_; }

private:
    bool strokeBegin(float x, float y, float p);
    void strokeAdd(float x, float y, float p);
    bool strokeEnd(sBox& box);

    IStrokeFeedHost& host_;
    bool nowStroking_ = false;
    uint32_t cntStroking_ = 0;
    uint32_t FLastStrokeAddTime = 0;
    sFPos FLastStrokePos{0, 0};
    // The pressure of the first sample of a snapped stroke, which begins where the guide holds it.
    float FSnapBeginPressure = 0.0f;
};
