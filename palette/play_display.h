// What the tool palette shows of a playing document window: its play mode, the progress, the
// kinds of the events played, the brush and colours of the strokes being played, and whether the
// playback is paused. The palette implements it; a window reaches it through its shell.
#pragma once

#include <cstdint>

#include "base/modedef.h"
#include "events/event_code.h"

class TPaintParam;
class TStroke;

class IPlayDisplay {
public:
    virtual ~IPlayDisplay() = default;
    // Entering play mode tells what plays: an event file that can pause and step, or an older
    // stream that cannot; protect: the recording is protected.
    virtual void setPlayMode(bool on, eEventType kind, bool protect) = 0;
    virtual void setPlayPaused(bool paused) = 0;
    virtual void setPlayProgress(uint32_t position, uint32_t count, uint32_t startTime) = 0;
    virtual void appendEventKind(TEventCode kind) = 0;
    // The play stroke of the older paint levels, or the brush of levels 4 and 5.
    virtual void setPlayStroke(const TStroke& stroke) = 0;
    virtual void setPlayPaintParam(const TPaintParam& param, bool useGradation, bool useTone) = 0;
    virtual void setPlayColor(uint32_t foreground, uint32_t background) = 0;
};
