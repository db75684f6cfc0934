// The keyboard-only commands of the shortcut table that a document window serves itself.
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "window/ui/draw_window.h"

bool TDrawWindow::shortcutCommand(uint16_t command)
{
    switch (command) {
        case kCmdCanvasZoomIn:
        case kCmdCanvasZoomOut:
            // About the middle of the view, the window fitted to the new size as the zoom keys
            // always do; nothing while minimised.
            if (isMinimized()) return false;
            doZoom(command == kCmdCanvasZoomIn, true);
            return true;
        case kCmdFillCanvasColour:
            // The selection filled with the background colour, unless a transform is open.
            if (!paper || paper->FreeTransformer() != nullptr) return false;
            return doSelectFill(paper->ActiveLayer(), stroke().BgCol(), true, true);
        case kCmdNewLayerQuiet:
            createLayer(LM_STD);
            return true;
        default:
            return false;
    }
}

bool TDrawWindow::selectVisibleLayer(bool up)
{
    if (!paper || !canAcceptEditCmd(true, false, true)) return false;
    int32_t found = -1;
    {
        std::lock_guard lk(m_docMutex);
        const int32_t n = paper->getLayerCount();
        // The next layer up (or down) the stack that is shown; none past the ends.
        for (int32_t i = paper->ActiveLayer() + (up ? 1 : -1); i >= 0 && i < n; i += up ? 1 : -1) {
            const CLayerData* l = paper->getLayerData(i);
            if (l && l->Visible()) {
                found = i;
                break;
            }
        }
        if (found < 0 || !paper->EventLayerActive(&paper->getActiveFlow(), found)) return false;
    }
    UpdateView();
    // The layer list highlights the layer made active.
    m_shell.layersChanged();
    return true;
}
