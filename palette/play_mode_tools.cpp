#include "palette/play_mode_tools.h"

#include "palette/tool_selection.h"

void TPlayModeTools::SetPlayMode(bool play)
{
    if (play == m_play) return;
    m_play = play;
    // The kind left behind is that of the pen end in use: the eraser end keeps the eraser.
    m_lastPlayTool[play ? 0 : 1] = m_selection.currentKind();
    TToolKind kind = m_lastPlayTool[play ? 1 : 0];
    if (play && kind != tkGrabber && kind != tkZoom) kind = tkGrabber;
    m_selection.setToolMode(m_selection.rememberedTool(kind));
}
