// A main window with its tool palette and one document, and what the canvas tests read of it in
// paper coordinates: the view point of a paper point, a pixel of the merged picture, a value of the
// selection wherever its image lies, and the outline the view shows of it.
#pragma once

#include <cmath>
#include <mutex>
#include <vector>

#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"

inline QPoint V(TDrawWindow* w, float x, float y)
{
    const sFPos v = w->view().PaperPos2ViewPos({x, y}, 0);
    return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
}

inline QPoint V(TDrawWindow* w, sFPos p) { return V(w, p.x, p.y); }

inline int MaskAt(TDrawWindow* w, int x, int y)
{
    const CMaskData* m = w->document()->__getMaskMngr()->getActiveMask();
    return m && m->hasMask() ? std::max(0, int(m->getMaskValue(x, y))) : 0;
}

inline uint32_t PixelAt(TDrawWindow* w, int x, int y)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->GetVRAM()->pixelAt(x, y)->all & 0xFFFFFFu;
}

// The selection outline of the whole view, row by row: 1 on the outline.
inline std::vector<uint8_t> Outline(TDrawWindow* w)
{
    const sSize vp = w->view().FViewportSize;
    std::vector<uint8_t> out;
    for (int y = 0; y < vp.y; ++y)
        for (int x = 0; x < vp.x; ++x) out.push_back(w->ants().at(x, y));
    return out;
}

struct SToolSession {
    GuiSession s;
    TToolForm* p = nullptr;
    TDrawWindow* w = nullptr;
    explicit SToolSession(int32_t width = 200, int32_t height = 150)
    {
        AppProfile().OtherToolCursor = 0;
        AppProfile().UseOldShortCut = false;
        p = s.palette();
        w = s.newDocument(width, height);
    }
    // The colours outlive the session in the settings: the next session starts from the usual ones.
    ~SToolSession()
    {
        if (!p) return;
        p->setForegroundColor(0x000000u);
        p->setBackgroundColor(0xFFFFFFu);
    }
    SToolSession(const SToolSession&) = delete;
    SToolSession& operator=(const SToolSession&) = delete;
};
