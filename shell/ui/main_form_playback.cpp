// The main window's side of event playback: recordings opened into playing windows, the timers
// that step the active window, the playback entries of the menus, the progress passed to the
// palette, the report, and the end of a viewer run.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/ui/modal_record.h"
#include "platform/clock.h"
#include "playback/render_mode.h"
#include "shell/command_table.h"
#include "shell/ui/event_report_dialog.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/main_form.h"
#include "palette/play_display.h"

namespace fs = std::filesystem;

namespace {

// The speeds of the playback menu, in milliseconds between steps.
constexpr int32_t kEventWaits[] = {0, 1, 4, 8, 16, 32};
// Below this pause the timer is too slow for the pace: the step also runs whenever nothing else
// is waiting, as fast as the window can show it.
constexpr int32_t kEventTimerMs = 10;
// The progress shown in the palette follows at most once a second.
constexpr uint32_t kCaptionIntervalMs = 1000;

// Whether a speed entry holds the current setting: each holds the range up to its own wait.
bool WaitEntryChecked(int32_t id, int32_t wait)
{
    switch (id - cmdEventWait0) {
        case 0: return wait <= 0;
        case 1: return wait == 1;
        case 2: return wait >= 2 && wait <= 4;
        case 3: return wait >= 5 && wait <= 8;
        case 4: return wait >= 9 && wait <= 16;
        default: return wait > 16;
    }
}

}  // namespace

bool TMainForm::IsEventCommand(int32_t id)
{
    return id == cmdEventOpen || id == cmdEventRecStop || (id >= cmdEventPause && id <= cmdEventWait5) ||
           id == cmdEventStop;
}

bool TMainForm::updateEventAction(QAction* a, int32_t id)
{
    TDrawWindow* w = AC();
    const bool playing = w != nullptr && w->isEventPlaying();
    switch (id) {
        case cmdEventOpen: return canAcceptFileCmd() && canModalAction(id);
        case cmdEventRecStop: return w && w->isEventRecording() && w->canChangeView() && canModalAction(id);
        case cmdEventPause: {
            const bool on = playing && w->supportEventPlayPause();
            a->setCheckable(true);
            a->setChecked(on && w->isEventPlayPaused());
            return on;
        }
        case cmdEventStep: return playing && w->supportEventPlayPause();
        case cmdEventStop: return playing;
        default:
            a->setCheckable(true);
            a->setChecked(WaitEntryChecked(id, AppProfile().eventWait));
            return true;
    }
}

void TMainForm::executeEventCommand(int32_t id)
{
    TDrawWindow* w = AC();
    switch (id) {
        case cmdEventOpen: openEventFileDialog(); break;
        case cmdEventRecStop:
            if (w) w->eventStopRecording(true);
            break;
        case cmdEventPause:
            if (w) w->pauseEventPlay(!w->isEventPlayPaused());
            break;
        case cmdEventStep:
            if (w && !m_inEventStep) {
                m_eventStepping = m_inEventStep = true;
                w->stepEventPlay();
                m_eventStepping = m_inEventStep = false;
            }
            break;
        case cmdEventStop:
            if (w && w->isEventPlaying()) w->requestEventStop();
            break;
        default:
            AppProfile().eventWait = kEventWaits[id - cmdEventWait0];
            break;
    }
    updateEventTimers();
}

// ---- opening ----

TDrawWindow* TMainForm::openEventFile(const std::string& path, bool pause)
{
    TDrawWindow* w = CreateMDIChild(path);
    if (!w) return nullptr;
    // The window reports its own failure (or ends a viewer run).
    if (!w->openKES(path)) {
        delete w;
        return nullptr;
    }
    if (pause) w->pauseEventPlay(true);
    m_eventCapTime = 0;
    paletteAttach(w);
    updateEventTimers();
    return w;
}

TDrawWindow* TMainForm::openEventWPE(const std::string& path)
{
    TDrawWindow* w = CreateMDIChild(path);
    if (!w) return nullptr;
    if (!w->openWPE(path)) {
        delete w;
        ShowWarningMessage("イベントファイルとして開くことができません");
        return nullptr;
    }
    m_eventCapTime = 0;
    paletteAttach(w);
    updateEventTimers();
    return w;
}

void TMainForm::openEventFileDialog()
{
    if (!canAcceptOpenFile()) return;
    CAppProfile& p = AppProfile();
    std::string& folder = (p.FileIODir & 2) ? p.eventPath : p.loadPath;
    std::string path;
    bool paused = false;
    bool chosen;
    if (m_eventDialog) {
        chosen = m_eventDialog(path, paused, false);
    } else {
        std::string f = folder;
        int index = p.eventLoadExtIdx;
        chosen = ExecuteEventOpenDialog(this, path, paused, std::string(), &f, &index);
        p.eventLoadExtIdx = index;
    }
    if (!chosen) return;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        ShowWarningMessage(NotAFileMessage(path));
        return;
    }
    folder = fs::path(path).parent_path().string();
    const frmtType kind = GetFormatTypeByExt(path);
    TDrawWindow* w = nullptr;
    if (kind == frmtWPE) {
        w = openEventWPE(path);
    } else if (kind >= frmtKES && kind <= frmtKE5) {
        w = openEventFile(path, paused);
    } else {
        ShowWarningMessage("イベントファイルとして開くことができません");
        return;
    }
    if (w) insertRecentFile(path);
    updateActions();
}

bool TMainForm::executeEventSaveDialog(std::string& path, bool& protect, const std::string& proposed,
                                       const std::string& folder)
{
    if (m_eventDialog) return m_eventDialog(path, protect, true);
    if (m_fileDialog) return m_fileDialog(path, eFileDialogKind::ofEventW, proposed, folder);
    std::string f = folder;
    return ExecuteEventSaveDialog(this, path, protect, proposed, &f, nullptr);
}

void TMainForm::setPlayMode(bool on, eEventType kind, bool protect)
{
    // The palette plays while the window it follows plays: a window behind the active one that
    // stops playing (closed, say) leaves the palette's mode to the active one.
    const TDrawWindow* active = AC();
    if (active != nullptr && active->isEventPlaying() != on) return;
    // Each activation of a window that does not play tells the palette so; it hears only a change.
    if (!on && !m_playModeTools.isPlay()) return;
    m_playModeTools.SetPlayMode(on);
    IDrawWindowShell::setPlayMode(on, kind, protect);
}

void TMainForm::playModeFollows(TDrawWindow* w)
{
    if (w && w->isEventPlaying())
        w->announcePlayMode();
    else
        setPlayMode(false, evtKES, false);
}

// ---- stepping ----

void TMainForm::buildEventTimers()
{
    // Both run only while the active window plays: an idle program sleeps.
    m_eventTimer = new QTimer(this);
    m_eventTimer->setInterval(kEventTimerMs);
    QObject::connect(m_eventTimer, &QTimer::timeout, this, [this] { playEventStep(); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(0);
    QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { playEventStep(); });
}

void TMainForm::updateEventTimers()
{
    if (m_idleTimer == nullptr) return;
    if (m_inEventStep) {
        // A step runs, and may hold a modal loop (the report at the end, a question): the timers
        // wait for it to return instead of ticking into it, where they could only find it busy.
        m_eventTimer->stop();
        m_idleTimer->stop();
        return;
    }
    const TDrawWindow* w = AC();
    const bool playing = w != nullptr && w->isEventPlaying();
    const bool fast = playing && !w->isEventPlayPaused() && AppProfile().eventWait < kEventTimerMs;
    if (playing && !m_eventTimer->isActive()) m_eventTimer->start();
    if (!playing && m_eventTimer->isActive()) m_eventTimer->stop();
    if (fast && !m_idleTimer->isActive()) m_idleTimer->start();
    if (!fast && m_idleTimer->isActive()) m_idleTimer->stop();
}

void TMainForm::playEventStep()
{
    if (m_inEventStep) {
        updateEventTimers();
        return;
    }
    QPointer<TDrawWindow> w = AC();
    if (!w || !w->isEventPlaying()) {
        updateEventTimers();
        return;
    }
    m_inEventStep = true;
    w->playEventStep();
    m_inEventStep = false;
    // The window may have ended its playback (and a viewer run the program) in the step.
    if (w && !w->isEventPlaying()) updateActions();
    updateEventTimers();
}

bool TMainForm::updateEventPlayCaption(TDrawWindow* w, uint32_t now, uint32_t position, uint32_t count,
                                       bool force)
{
    // A single step is watched event by event: its progress shows at once.
    force = force || m_eventStepping;
    if (!force && now - m_eventCapTime <= kCaptionIntervalMs) return false;
    // An open menu is not redrawn under the person's pointer.
    if (QApplication::activePopupWidget() == nullptr)
        if (IPlayDisplay* d = playDisplay()) d->setPlayProgress(position, count, w->eventPlayStartTime());
    m_eventCapTime = now;
    return true;
}

// ---- the end ----

bool TMainForm::showEventReport(const TEventReportParam& report)
{
    if (m_renderMode) return false;
    // The report waits for nobody: under another modal dialog or box it is not shown at all.
    if (m_reportDialog) {
        if (ModalShowRefused()) return true;
        m_reportDialog(report);
        return true;
    }
    return ShowEventReport(report, this);
}

void TMainForm::setRenderOptions(const SRenderOptions& options)
{
    m_renderOptions = std::make_unique<SRenderOptions>(options);
}

const SRenderOptions* TMainForm::renderOptions() const { return m_renderOptions.get(); }

void TMainForm::renderQuit(const std::string& eventPath, int code, const std::vector<std::string>& messages)
{
    if (!m_renderOptions || m_renderOutcome >= 0) return;
    for (const std::string& m : messages) std::fprintf(stderr, "kestrova: %s\n", m.c_str());
    m_renderOutcome = ::renderQuit(*m_renderOptions, eventPath, code);
    // The window closes once the step that ended the run has returned.
    QTimer::singleShot(0, this, [this] { close(); });
}
