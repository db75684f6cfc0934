// The main window's side of the tool palette: it is made at the first showing of the window (the
// warnings queued until a window could own them show then), follows the pen end, and switches
// the paint level the palette's tool asks for.
#include <QShowEvent>
#include <QTimer>

#include "base/message_boxes.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/main_form.h"

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_palette || m_renderMode) return;
    QTimer::singleShot(0, this, [this] {
        createToolForm();
        FlushDeferredWarnings();
    });
}

TToolForm* TMainForm::createToolForm()
{
    if (m_palette) return m_palette;
    TToolForm::SHooks hooks;
    hooks.switchPaintLevel = [this](ePaintLevel level) { switchPaintLevel(level); };
    hooks.dispatchPaintParam = [this] {
        TDrawWindow* w = AC();
        if (!w || !w->document() || w->isEventPlaying() || w->isStrokingNow()) return;
        std::lock_guard lk(w->documentLock());
        m_tool.DispatchPaintParam(*w->document());
    };
    m_palette = new TToolForm(this, m_tool, m_toolSelection, std::move(hooks));
    m_toolSelection.rebuildKeyTables();
    // Beside the frame's left edge, the colour pane below it.
    const QPoint at = mapToGlobal(QPoint(8, 60));
    m_palette->move(at);
    m_palette->show();
    if (QWidget* pane = m_palette->ColorPaneWindow()) {
        pane->move(at + QPoint(m_palette->frameGeometry().width() + 8, 0));
        pane->show();
    }
    return m_palette;
}

bool TMainForm::switchPaintLevel(ePaintLevel level)
{
    TDrawWindow* w = AC();
    if (w && (w->isStrokingNow() || w->isEventPlaying())) return false;
    m_paintLevel = level;
    if (w && w->document()) {
        std::lock_guard lk(w->documentLock());
        w->document()->switchPaintLevel(level);
    }
    return true;
}

void TMainForm::penEnd(bool eraser)
{
    const TStylusSwitch s = eraser ? ssTail : ssNib;
    if (m_palette)
        m_palette->setStylusSwitch(s);
    else
        m_toolSelection.setStylus(s);
}
