/*
 * Turns a run of pointer samples into the begin, add and end calls of one stroke on the host. The
 * first sample doPaint accepts opens the stroke, later ones are added or dropped by rules that
 * depend on the paint level, and chkStrokeEnd closes it. The open flag and the sample count link
 * these steps, and the level is asked of the host again at each one.
 */
#include "window/stroke_feed.h"

#include <cmath>

bool TStrokeFeed::strokeBegin(float x, float y, float p)
{
    cntStroking_ = 0;
    nowStroking_ = true;
    const ePaintLevel level = host_.paintLevel();
    if (level == PAINT_LEVEL_kV1) return true;
    return host_.strokeBegin(level, x, y, p);
}

// The count rises at kV1 too, where the host gets no call, so the length limit in doPaint holds at
// every level.
void TStrokeFeed::strokeAdd(float x, float y, float p)
{
    const ePaintLevel level = host_.paintLevel();
    if (level != PAINT_LEVEL_kV1) host_.strokeAdd(level, x, y, p);
    ++cntStroking_;
}

// At kV1 this succeeds with an empty box; the stroke counts as closed even when the host reports
// failure.
bool TStrokeFeed::strokeEnd(sBox& box)
{
    box = {0, 0, 0, 0};
    const ePaintLevel level = host_.paintLevel();
    const bool ok = level == PAINT_LEVEL_kV1 || host_.strokeEnd(level, box);
    nowStroking_ = false;
    return ok;
}

// Returns 1 for a sample that falls within an open stroke, even if it is dropped as too close, and
// -1 when it is refused, begins the stroke or ends it at the limit.
int TStrokeFeed::doPaint(float x, float y, float prs, bool figure, bool tb, bool convert)
{
    if (!figure && (host_.isEventPlaying() || host_.modifierHeld())) return -1;
    const sFPos input{x, y};
    const bool snap = host_.canSnap();
    // Once snapping is under way the pressure stays as it was, ready for the delayed beginning of
    // the stroke.
    if (snap && !nowStroking_ && !host_.isSnapping()) FSnapBeginPressure = prs;
    if (convert && !host_.correctPosition(x, y, tb)) return -1;
    host_.setCursorPos({int32_t(std::trunc(x)), int32_t(std::trunc(y))});
    const uint32_t now = host_.now();
    if (!nowStroking_) {
        if (snap && convert && !figure) {
            // A snapped stroke begins at its start held on the guide, with that sample's pressure.
            const sFPos b = host_.snapBeginPos();
            strokeBegin(b.x, b.y, FSnapBeginPressure);
        } else {
            // The first sample only begins the stroke, with no pressure of its own.
            strokeBegin(x, y, 0.0f);
        }
        host_.setLastStrokeTime(now);
        FLastStrokeAddTime = now;
        FLastStrokePos = input;
        return -1;
    }
    // The position has already been through any correction asked for, so the call passes convert
    // as false.
    if (getStrokingCount() > kMaxStrokeSamples) {
        // The stroke ends here as a released button would end it, tail sample, modified mark and
        // merge included; the next sample begins a new one.
        chkStrokeEnd(x, y, figure, false, true, false);
        return -1;
    }
    const ePaintLevel level = host_.paintLevel();
    switch (level) {
        case PAINT_LEVEL_kV1:
        case PAINT_LEVEL_kV2:
        case PAINT_LEVEL_kV4: {
            const float zoom = host_.zoom();
            // At kV4 a zoom of 8 gives 0.5 and any zoom up to 2 gives 1. The other two levels use
            // 2, except at exactly a half or a quarter.
            float minDist = 2.0f;
            if (level == PAINT_LEVEL_kV4)
                minDist = zoom > 2.0f ? 4.0f / zoom : 1.0f;
            else if (zoom == 0.25f)
                minDist = 4.0f;
            else if (zoom == 0.5f)
                minDist = 3.0f;
            const sFPos last = host_.lastSamplePoint(level);
            const float dx = x - last.x, dy = y - last.y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // The first two added samples pass however close they lie.
            if (cntStroking_ >= 2 && dist <= minDist) return 1;
            strokeAdd(x, y, prs);
            host_.eraseGhost();
            host_.showLastUpdate(level, false);
            return 1;
        }
        case PAINT_LEVEL_kV5: {
            // The unsigned difference stays right when the clock wraps. A sample is dropped only
            // if it is both early and within one unit of the last accepted input, so a resting
            // pointer still adds samples at intervals.
            const bool soon = now - FLastStrokeAddTime < kMinSampleIntervalMs;
            const bool still = std::fabs(input.x - FLastStrokePos.x) <= 1.0f && std::fabs(input.y - FLastStrokePos.y) <= 1.0f;
            if (soon && still) return 1;
            strokeAdd(x, y, prs);
            FLastStrokeAddTime = now;
            FLastStrokePos = input;
            host_.eraseGhost();
            host_.showLastUpdate(level, false);
            host_.redrawGhost();
            return 1;
        }
        default:
            return 1;
    }
}

void TStrokeFeed::chkStrokeEnd(float x, float y, bool figure, bool tb, bool add, bool convert)
{
    if (!figure && host_.isEventPlaying()) return;
    if (convert && !host_.correctPosition(x, y, tb)) {
        host_.setSnapEnd();
        return;
    }
    const float tx = std::trunc(x), ty = std::trunc(y);
    host_.setCursorPos({int32_t(tx), int32_t(ty)});
    if (!nowStroking_) return;
    if (add) {
        // The tail goes in without the distance test, at whole coordinates and zero pressure.
        strokeAdd(tx, ty, 0.0f);
        host_.eraseGhost();
        host_.showLastUpdate(host_.paintLevel(), true);
    }
    sBox box{0, 0, 0, 0};
    strokeEnd(box);
    host_.strokeFinished(box);
    host_.setLastStrokeTime(host_.now());
    host_.setSnapEnd();
}
