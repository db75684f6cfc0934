// The tools of the palette's play mode: while a document window plays a recording only the
// grabber or the zoom makes sense, so the palette takes one of them (the one used in the last
// playback) and, when playback ends, gives the pen end in use back the tool it had.
#pragma once

#include <array>

#include "brush/tool_model.h"

class TToolSelection;

class TPlayModeTools {
public:
    explicit TPlayModeTools(TToolSelection& selection) : m_selection(selection) {}

    bool isPlay() const { return m_play; }
    // Nothing when the mode does not change.
    void SetPlayMode(bool play);

private:
    TToolSelection& m_selection;
    bool m_play = false;
    // The tool kind of normal mode and of play mode, each kept while the other mode runs.
    std::array<TToolKind, 2> m_lastPlayTool{tkPencil, tkGrabber};
};
