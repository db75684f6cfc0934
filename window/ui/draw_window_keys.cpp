// The keyboard-only commands of the shortcut table that a document window serves itself.
#include "window/ui/draw_window.h"

bool TDrawWindow::shortcutCommand(uint16_t command)
{
    switch (command) {
        case kCmdCanvasZoomIn:
        case kCmdCanvasZoomOut:
            // About the middle of the view, as the zoom keys always do; nothing while minimised.
            if (isMinimized()) return false;
            doZoom(command == kCmdCanvasZoomIn);
            return true;
        default:
            return false;
    }
}
