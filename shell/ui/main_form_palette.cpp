// The main window's side of the tool palette: it is made at the first showing of the window (the
// warnings queued until a window could own them show then), follows the pen end, and switches
// the paint level the palette's tool asks for.
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "base/message_boxes.h"
#include "palette/ui/option_view.h"
#include "base/profile.h"
#include "palette/ui/frame_opt_event.h"
#include "controls/ui/dock_float_form.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "shell/command_table.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/main_form.h"

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_palette || m_renderMode) return;
    QTimer::singleShot(0, this, [this] {
        createToolForm();
        createPanes();
        // The brush, nib and swatch sets left of the panes' column.
        if (TPresetWindows* sets = m_palette ? m_palette->PresetWindows() : nullptr) {
            const QRect client = paneClientRect();
            int right = client.right() + 1;
            if (TCustomDockView* nav = m_panes ? m_panes->view(pidNavigator) : nullptr)
                if (TDockFloatForm* f = nav->DockFloatForm()) right = f->frameGeometry().left();
            sets->ShowAt(right, client.top());
        }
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
    m_palette->presetFileDialog = [this](std::string& path, ePresetSet set, bool save, const std::string& proposed,
                                         const std::string& folder) {
        static constexpr TOpenFilterType kSave[kPresetSetCount] = {ofPenMethodsW, ofPenShapesW, ofColorPalettesW,
                                                                   ofGradientsW, ofScreenTonesW};
        static constexpr TOpenFilterType kOpen[kPresetSetCount] = {ofPenMethodsR, ofPenShapesR, ofColorPalettesR,
                                                                   ofGradientsR, ofScreenTonesR};
        std::string f = folder;
        return ExecuteFileDialog(this, path, save ? kSave[set] : kOpen[set], proposed, f.empty() ? nullptr : &f);
    };
    m_toolSelection.rebuildKeyTables();
    // The event frame's buttons and menu are the View menu's playback entries.
    TFrameOptEvent::SHooks play;
    play.togglePause = [this] { execute(cmdEventPause); };
    play.step = [this] { execute(cmdEventStep); };
    play.stop = [this] { execute(cmdEventStop); };
    play.setWait = [this](int32_t ms) {
        AppProfile().eventWait = ms;
        updateEventTimers();
    };
    play.wait = [] { return AppProfile().eventWait; };
    play.paused = [this] {
        const TDrawWindow* w = AC();
        return w != nullptr && w->isEventPlayPaused();
    };
    m_palettePlay = std::make_unique<TPalettePlay>(*m_palette, this, std::move(play));
    if (m_playDisplay == nullptr) m_playDisplay = m_palettePlay.get();
    // Left of the frame where the screen has room for it, else over the frame's left edge; the
    // colour pane below the palette.
    m_palette->move(0, 0);
    const int gap = 8;
    const int strip = std::max(m_palette->frameGeometry().width(),
                               m_palette->ColorPaneWindow() ? m_palette->ColorPaneWindow()->frameGeometry().width() : 0);
    const QRect frame = frameGeometry();
    const QRect room = screen() ? screen()->availableGeometry() : frame;
    const QPoint at = frame.left() - room.left() >= strip + gap ? QPoint(frame.left() - strip - gap, frame.top())
                                                               : mapToGlobal(QPoint(gap, 60));
    m_palette->move(at);
    m_palette->show();
    if (QWidget* pane = m_palette->ColorPaneWindow()) {
        pane->move(at + QPoint(0, m_palette->frameGeometry().height() + gap));
        pane->show();
        // The tool's options under the colour pane.
        if (QWidget* options = m_palette->OptionView()) {
            options->move(pane->pos() + QPoint(0, pane->frameGeometry().height() + 8));
            options->show();
        }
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

void TMainForm::setToolColor(uint32_t rgb, bool background)
{
    if (!m_palette) return IDrawWindowShell::setToolColor(rgb, background);
    // The palette's colour pair shows the colour and hands it to the stroke.
    if (background)
        m_palette->setBackgroundColor(rgb);
    else
        m_palette->setForegroundColor(rgb);
}

void TMainForm::setToolRadius(float radius)
{
    IDrawWindowShell::setToolRadius(radius);
    if (!m_palette) return;
    m_palette->NumNibRadius().setValue(radius);
    if (TOptionView* v = m_palette->OptionView()) v->UpdateOptionView(true);
}

void TMainForm::showHint(const std::string& text) { statusBar()->showMessage(QString::fromStdString(text), 3000); }

void TMainForm::setCursorKeyMode(bool on)
{
    if (m_palette && m_palette->OptionView()) m_palette->OptionView()->setCursorKeyMode(on);
}
