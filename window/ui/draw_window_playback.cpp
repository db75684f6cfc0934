// The event part of a document window: opening an event file (or an older stream) for playback,
// the paced step, the refresh after each step and each stroke sample, pause, single step and
// stop, the end of a viewer run, the report, and the recording state of the document.
#include "window/ui/draw_window_playback.h"

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <filesystem>

#include "aids/select_mng.h"
#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/warning.h"
#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/ttc.h"
#include "platform/clock.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"
#include "palette/play_display.h"

namespace fs = std::filesystem;

namespace {

// A viewer run has no one to answer a warning: it gives up the playback instead, through this.
class CViewerWarnings {
public:
    static void install(TWindowPlayback* owner, std::function<void()> giveUp)
    {
        current() = owner;
        SetPlaybackStop([giveUp = std::move(giveUp)](int) { giveUp(); });
    }
    static void remove(const TWindowPlayback* owner)
    {
        if (current() != owner) return;
        current() = nullptr;
        SetPlaybackStop(nullptr);
    }

private:
    static const TWindowPlayback*& current()
    {
        static const TWindowPlayback* owner = nullptr;
        return owner;
    }
};

std::string TitleOf(const std::string& path) { return fs::path(path).stem().string(); }

// Adds the time of its scope to a counter.
class CTimedScope {
public:
    explicit CTimedScope(uint64_t& into) : m_into(into), m_t0(std::chrono::steady_clock::now()) {}
    ~CTimedScope()
    {
        m_into += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_t0).count());
    }
    CTimedScope(const CTimedScope&) = delete;
    CTimedScope& operator=(const CTimedScope&) = delete;

private:
    uint64_t& m_into;
    std::chrono::steady_clock::time_point m_t0;
};

}  // namespace

TWindowPlayback::TWindowPlayback(TDrawWindow& window) : m_w(window) {}

TWindowPlayback::~TWindowPlayback()
{
    CViewerWarnings::remove(this);
    // The window is going: nothing is shown any more while the document lets go of the player.
    if (m_target) m_target->setStrokeView(nullptr);
    if (m_w.m_eventPlaying) {
        m_w.m_eventPlaying = false;
        m_w.m_shell.setPlayMode(false, m_kind, false);
    }
    m_kes.reset();
    m_wpe.reset();
}

// ---- opening ----

bool TWindowPlayback::openKES(const std::string& path)
{
    TPaper& paper = *m_w.paper;
    IDrawWindowShell& shell = m_w.m_shell;
    const SRenderOptions* render = shell.renderOptions();
    m_path = path;
    m_kind = evtKES;
    // From here on the document changes on this thread only: the merge thread leaves it alone.
    m_w.m_eventPlaying = true;
    m_w.FMergeThread->threadUpdateEvent().wait(kMergeWaitLimitMs);
    auto refuse = [&](eEvStartStat r, const std::string& line) {
        m_w.m_eventPlaying = false;
        m_kes.reset();
        m_target.reset();
        if (render) {
            shell.renderQuit(path, r == ersErrProtected ? kRenderProtected : kRenderBad, {line});
        } else {
            m_w.m_dispatch.installPlaybackProcs();
            // Which file, and why, as render mode tells it but in the box's words: "file error"
            // alone names neither.
            ShowWarningMessage(std::string(GetStartStatText(r)) + "\r" + line);
        }
        return false;
    };
    // A damaged stream can raise a warning while it is checked and another for the start: the
    // person sees them as one.
    CWarningGather oneBox;
    // Viewer mode tells a refusal on stderr as render mode does; the window tells it in a box.
    const eFailureWords words = render ? eFailureWords::fwLine : eFailureWords::fwBox;
    CEventMngr* mngr = paper.__getEventMngr();
    if (mngr == nullptr) return refuse(ersErrOther, EventFileLoadFailure(path, kEvFileNoManager, words));
    {
        std::lock_guard lk(m_w.m_docMutex);
        const int err = LoadEventFile(path, mngr);
        if (err != kEvFileOk)
            return refuse(err == kEvFileVersionNewer ? ersErrVersion : ersErrFile,
                          EventFileLoadFailure(path, err, words));
        m_target = CreatePaperPlayTarget(paper);
        if (!m_target) return refuse(ersErrOther, EventFileLoadFailure(path, kEvFileNoManager, words));
        // The recording paints with its own stroke and brush: the palette's stroke lets go.
        paper.setActiveStroke(nullptr);
        m_kes = std::make_unique<CEventPlayback>(paper, *m_target, static_cast<IEventPlaybackHost&>(*this));
        m_startTime = platform::TimeGetTime();
        const eEvStartStat r = m_kes->start(m_startTime, render != nullptr, render != nullptr && render->viewer);
        if (r != ersOK) return refuse(r, EventStartFailure(path, r, words));
        paper.setLockedMode(mngr->fileProtected);
        paper.setFilename(TitleOf(path));
        // Strokes of the newest engine play at the newest level, as render mode plays them.
        if (mngr->fileVersion >= 32) paper.startPaintModeKV5();
    }
    m_target->setStrokeView(static_cast<IPlayStrokeView*>(this));
    if (render) CViewerWarnings::install(this, [this] { m_warningCode = kWarningPlaybackResult; });
    fitView();
    announcePlayMode();
    shell.updateEnable(true);
    return true;
}

bool TWindowPlayback::openWPE(const std::string& path)
{
    TPaper& paper = *m_w.paper;
    IDrawWindowShell& shell = m_w.m_shell;
    const SRenderOptions* render = shell.renderOptions();
    m_path = path;
    m_kind = evtWPE;
    m_w.m_eventPlaying = true;
    m_w.FMergeThread->threadUpdateEvent().wait(kMergeWaitLimitMs);
    bool refused = false;
    bool opened = false;
    {
        std::lock_guard lk(m_w.m_docMutex);
        paper.setActiveStroke(nullptr);
        m_wpeStroke = std::make_unique<TStroke>(0);
        m_wpe = std::make_unique<CWpePlayback>(paper, *m_wpeStroke, static_cast<IWpeView*>(this));
        opened = m_wpe->open(path, render != nullptr, render != nullptr && render->viewer, refused);
    }
    if (!opened) {
        m_w.m_eventPlaying = false;
        m_wpe.reset();
        if (render) shell.renderQuit(path, refused ? kRenderProtected : kRenderBad, {path + ": not an older event file, or a damaged one"});
        return false;
    }
    m_startTime = platform::TimeGetTime();
    if (render) CViewerWarnings::install(this, [this] { m_warningCode = kWarningPlaybackResult; });
    fitView();
    announcePlayMode();
    shell.updateEnable(true);
    return true;
}

void TWindowPlayback::fitView()
{
    // Smooth zoom off while playing when the person asked for it: every sample shows sooner.
    if (AppProfile().PlayAntiOff) m_w.m_bSmoothZoom = false;
    m_w.afterLoadFile();
    m_w.updateCaption(false);
}

// ---- steps ----

int TWindowPlayback::step(uint32_t now)
{
    if (!m_w.m_eventPlaying) return epsWait;
    if (m_kind == evtWPE) {
        stepWPE(now, AppProfile().eventWait);
        return epsContinue;
    }
    if (!m_kes) return epsWait;
    if (m_warningCode != 0) m_kes->abort();
    // Without a pause a stroke plays whole within one step and nobody sees it half-laid: its dabs
    // may be laid in batches as render mode lays them.
    m_w.paper->setStrokesUnwatched(AppProfile().eventWait <= 0);
    const eEvPlayStat r = m_kes->step(now);
    flushBoxes();
    return r;
}

bool TWindowPlayback::stepEvent(uint32_t now)
{
    if (!m_w.m_eventPlaying) return false;
    if (m_kind == evtWPE) {
        // An older stream cannot pause: a step plays its next instruction at once, unpaced.
        if (!m_wpe) return false;
        stepWPE(now, 0);
        return true;
    }
    if (!m_kes) return false;
    if (m_warningCode != 0) m_kes->abort();
    const eEvPlayStat r = m_kes->stepEvent(now);
    flushBoxes();
    if (m_kes->playing())
        if (IPlayDisplay* d = m_w.m_shell.playDisplay()) d->setPlayPaused(true);
    return r == epsContinue || r == epsEnd;
}

void TWindowPlayback::setPause(bool on)
{
    if (!canPause()) return;
    m_kes->setPause(on);
    if (IPlayDisplay* d = m_w.m_shell.playDisplay()) d->setPlayPaused(on);
}

void TWindowPlayback::requestStop()
{
    if (!m_w.m_eventPlaying) return;
    if (m_kes) m_kes->requestStop();
    m_stopRequested = true;
}

float TWindowPlayback::progress() const
{
    if (m_kind == evtWPE) return m_wpe ? m_wpe->packet().Progress() : 100.0f;
    return m_kes ? m_kes->progress() : 100.0f;
}

bool TWindowPlayback::isProtected() const
{
    if (m_kind == evtWPE) return m_wpe != nullptr && m_wpe->isProtected();
    return m_kes != nullptr && m_kes->isProtected();
}

void TWindowPlayback::announcePlayMode()
{
    if (!m_w.m_eventPlaying) return;
    m_w.m_shell.setPlayMode(true, m_kind, isProtected());
    // No grabber control over a window that plays.
    m_w.placeGrabber();
    IPlayDisplay* d = m_w.m_shell.playDisplay();
    if (d == nullptr) return;
    // The palette may come from another window, playing or not: it shows this one's pause and
    // progress. A recording opened paused shows no time played until its first step.
    d->setPlayPaused(paused());
    if (m_progressShown) d->setPlayProgress(m_shownPlayed, m_shownCount, m_startTime);
}

// ---- what a step shows ----

void TWindowPlayback::showPaperBox(const sBox& box, bool ants)
{
    if (box.w <= 0 || box.h <= 0 || m_w.m_canvas == nullptr) return;
    m_w.refreshLevel();
    sBox vb = m_w.m_view.PaperBox2ViewBox(box, 0);
    BoxInset(vb, -1);
    m_w.UpdatePaperView(&vb, ants);
    m_w.m_canvas->update(vb.x, vb.y, vb.w, vb.h);
}

void TWindowPlayback::strokeSampleShown(const sBox& box) { queueBox(box); }

void TWindowPlayback::strokeEndShown(const sBox& box) { queueBox(box); }

void TWindowPlayback::queueBox(const sBox& box)
{
    if (box.w <= 0 || box.h <= 0) return;
    const int64_t area = int64_t(box.w) * int64_t(box.h);
    // The samples of a stroke follow one another: a box joins the one before while their union
    // covers little more than the boxes joined into it, so that a long stroke across the paper
    // is shown as a chain of boxes along it, not as the rectangle it spans.
    if (!m_boxes.empty()) {
        auto& [last, covered] = m_boxes.back();
        sBox joined = last;
        BoxUnion(joined, box);
        if (int64_t(joined.w) * int64_t(joined.h) * 4 <= (covered + area) * 5) {
            last = joined;
            covered += area;
            return;
        }
    }
    m_boxes.push_back({box, area});
}

void TWindowPlayback::flushBoxes()
{
    if (m_boxes.empty()) return;
    CTimedScope timed(m_refreshNs);
    std::vector<std::pair<sBox, int64_t>> boxes;
    boxes.swap(m_boxes);
    for (const auto& [b, covered] : boxes) {
        (void)covered;
        {
            std::lock_guard lk(m_w.m_docMutex);
            m_w.paper->UpdateMergedImages(&b);
        }
        showPaperBox(b, false);
    }
}

void TWindowPlayback::refreshBox(const sBox& box)
{
    CTimedScope timed(m_refreshNs);
    // A record that turned or resized the paper may leave it smaller than the view's in one
    // direction: the view follows the new size whole.
    const sSize paper = m_w.paperSize();
    const bool resized = paper.x != m_w.m_view.FPaperSize.x || paper.y != m_w.m_view.FPaperSize.y;
    if (resized || (box.w >= m_w.m_view.FPaperSize.x && box.h >= m_w.m_view.FPaperSize.y)) {
        showStep(updtRefresh | updtSize | updtAnts);
        return;
    }
    showPaperBox(box, true);
}

void TWindowPlayback::showStep(uint16_t updt)
{
    TPaper& paper = *m_w.paper;
    if (m_w.m_canvas == nullptr) return;
    CTimedScope timed(m_refreshNs);
    uint8_t panes = 0;
    if (updt & updtLayerWin) panes |= IDrawWindowShell::paneLayers;
    if (updt & updtSelectWin) panes |= IDrawWindowShell::paneMasks;
    if (updt & updtRulerWin) panes |= IDrawWindowShell::paneRulers;
    if (updt & updtRefresh) {
        const sRect r = paper.LastUpdateRect();
        // The merge of a step that changed the layers, masks or rulers refreshes their panes.
        m_w.StartMergeThread(r, panes != 0);
        if (updt & updtSize) {
            // A new paper size: the view follows it whole, and the navigator lays it out anew.
            m_w.applyViewChange(false, false);
            m_w.UpdatePaperView(nullptr, (updt & updtAnts) != 0);
            m_w.m_canvas->update();
            m_w.m_shell.refreshPanes(&m_w, IDrawWindowShell::panePaperSize);
        } else {
            showPaperBox(RectToBox(r), (updt & updtAnts) != 0);
        }
    } else {
        if (updt & updtAnts) {
            m_w.updateAnts(nullptr);
            m_w.m_canvas->update();
        }
        if (panes != 0) m_w.m_shell.refreshPanes(&m_w, panes);
    }
    if (updt & updtPreview) m_w.m_shell.refreshPanes(&m_w, IDrawWindowShell::paneNavigator);
    if (updt & updtRulerImage) {
        m_w.rulers().viewChanged();
        m_w.m_canvas->update();
    }
    if (updt & updtCaption) m_w.updateCaption(false);
}

void TWindowPlayback::eventClosed(TEventCode kind)
{
    if (AppProfile().EventCapacity <= 0) return;
    if (IPlayDisplay* d = m_w.m_shell.playDisplay()) d->appendEventKind(kind);
}

void TWindowPlayback::showProgress(uint32_t now, uint32_t played, uint32_t count)
{
    reportProgress(now, played, count);
}

void TWindowPlayback::reportProgress(uint32_t now, uint32_t played, uint32_t count, bool force)
{
    m_progressShown = true;
    m_shownPlayed = played;
    m_shownCount = count;
    m_w.m_shell.updateEventPlayCaption(&m_w, now, played, count, force);
}

void TWindowPlayback::showPlayStroke(const TStroke& stroke)
{
    IPlayDisplay* d = m_w.m_shell.playDisplay();
    if (d != nullptr && m_w.paper->getActPaintLevel() < PAINT_LEVEL_kV4) d->setPlayStroke(stroke);
}

void TWindowPlayback::showPaintParam()
{
    IPlayDisplay* d = m_w.m_shell.playDisplay();
    if (d == nullptr || !m_target || !m_kes || !m_kes->player()) return;
    TPaintParam param(pmPencil5);
    if (!m_target->GetPaintParam(param)) return;
    const TStroke& s = m_kes->player()->playStroke();
    d->setPlayPaintParam(param, s.isGradationON(), s.isScreenToneON());
}

void TWindowPlayback::showPlayColor(uint32_t draw, uint32_t back)
{
    if (IPlayDisplay* d = m_w.m_shell.playDisplay()) d->setPlayColor(draw, back);
}

bool TWindowPlayback::confirmStop()
{
    flushBoxes();
    return ConfirmMessage("イベント再生の途中ですが、再生を終了しますか?", eConfirmButtons::cbYesNo) == mrYes;
}

// ---- the end ----

bool TWindowPlayback::renderEventEnd(const std::array<uint32_t, kEventCodeCount>& counts, bool failed)
{
    const SRenderOptions* o = m_w.m_shell.renderOptions();
    if (o == nullptr) return false;
    std::vector<std::string> messages;
    int code = kRenderBad;
    if (failed) {
        messages.push_back(m_path + (m_warningCode != 0 ? ": playback stopped by a warning: " + LastWarningText()
                                                         : std::string(": damaged recording: playback failed")));
    } else {
        TPaper& paper = *m_w.paper;
        SRenderReport report;
        bool written;
        {
            std::lock_guard lk(m_w.m_docMutex);
            paper.makeMergedImage();
            written = WriteRenderOutputs(paper.GetVRAM(), paper.PaperDPI(), paper.isVisCanvasColor(), paper.CanvasColor(),
                                         counts, *o, RenderOutputBase(*o, m_path), report);
        }
        messages = std::move(report.messages);
        code = written ? kRenderDone : kRenderCopyFailed;
    }
    CViewerWarnings::remove(this);
    m_w.m_shell.renderQuit(m_path, code, messages);
    return true;
}

void TWindowPlayback::playbackFinished(const TEventReportParam& report, const std::array<uint32_t, kEventCodeCount>& counts)
{
    m_w.restoreSmoothZoom();
    m_boxes.clear();
    if (renderEventEnd(counts, report.Reason == rrError)) {
        // The run ends with the main window; the document stays as it was played.
        m_w.m_eventPlaying = false;
        return;
    }
    // The picture is whole, and the progress where playback ended, before the person reads the
    // report over them.
    reportProgress(platform::TimeGetTime(), report.Step, m_w.paper->__getEventMngr()->getEventCnt(), true);
    showPlayedDocument();
    m_w.m_shell.showEventReport(report);
    handBack();
}

void TWindowPlayback::showPlayedDocument()
{
    m_w.UpdatePaperView(nullptr, true);
    if (m_w.m_canvas) m_w.m_canvas->update();
    // The box that ends the playback runs its own loop over the panes: they show the played
    // document, not what its last refreshed step left there (a layer's mode, opacity or name
    // played without a refresh of its pane).
    m_w.m_shell.refreshPanes(&m_w, IDrawWindowShell::paneLayers | IDrawWindowShell::paneMasks |
                                       IDrawWindowShell::paneRulers | IDrawWindowShell::paneNavigator);
}

void TWindowPlayback::handBack()
{
    TPaper& paper = *m_w.paper;
    CViewerWarnings::remove(this);
    m_w.m_eventPlaying = false;
    m_stopRequested = false;
    {
        std::lock_guard lk(m_w.m_docMutex);
        // The person's strokes are watched as they are painted.
        paper.setStrokesUnwatched(false);
        // The palette's stroke paints here again, with the active layer's transparency lock.
        TStroke& s = m_w.stroke();
        paper.setActiveStroke(&s);
        if (const CLayerData* ld = paper.getActiveLayerData()) s.switchMaskProtection(ld->MaskProtected(), true);
    }
    m_w.m_shell.setPlayMode(false, m_kind, false);
    if (m_w.m_shell.activeDrawWindow() == &m_w) {
        m_w.activate();
        m_w.placeGrabber();
    }
    // The panes were read while the recording played; the document is the person's now.
    m_w.m_shell.paletteAttach(&m_w);
    m_w.refreshLevel();
    const sSize ps = paper.PaperSize();
    m_w.StartMergeThread(sRect{0, 0, ps.x, ps.y}, true);
    m_w.m_shell.updateEnable(true);
    m_w.updateCaption(false);
}

// ---- the older format ----

void TWindowPlayback::stepWPE(uint32_t now, int32_t wait)
{
    if (!m_wpe) return;
    if (m_warningCode != 0) {
        finishWPE(true);
        return;
    }
    if (m_stopRequested && !m_wpe->packet().IfStroking()) {
        finishWPE(true);
        return;
    }
    const std::array<uint32_t, kEventCodeCount> before = m_wpe->eventCounts();
    const uint32_t count = m_wpe->wpeCount();
    bool goes;
    {
        std::lock_guard lk(m_w.m_docMutex);
        goes = m_wpe->step(now, wait);
    }
    // The layer pane shows the played document's layers as they come and go, not those it had
    // when the stream began.
    if (m_wpe->lastChangedLayers()) m_w.m_shell.refreshPanes(&m_w, IDrawWindowShell::paneLayers);
    if (m_wpe->wpeCount() != count || m_wpe->eventCounts() != before) {
        const std::array<uint32_t, kEventCodeCount>& after = m_wpe->eventCounts();
        if (IPlayDisplay* d = m_w.m_shell.playDisplay())
            for (size_t k = 0; k < after.size(); ++k)
                for (uint32_t n = before[k]; n < after[k]; ++n) d->appendEventKind(TEventCode(k));
        reportProgress(now, m_wpe->wpeCount(), m_wpe->packet().EventNum());
        if (m_wpeStroke->Changed()) {
            if (IPlayDisplay* d = m_w.m_shell.playDisplay()) {
                d->setPlayStroke(*m_wpeStroke);
                d->setPlayColor(m_wpeStroke->DrawColor(), 0x00FFFFFFu);
            }
            m_wpeStroke->SetChanged(false);
        }
    }
    if (!goes) finishWPE(false);
}

void TWindowPlayback::finishWPE(bool stopped)
{
    TPaper& paper = *m_w.paper;
    const bool failed = m_warningCode != 0;
    {
        std::lock_guard lk(m_w.m_docMutex);
        if (stopped) {
            // The stream keeps what was played; the document leaves the oldest paint level.
            m_wpe->packet().CutAtPosition();
            paper.setPaperMode(PM_NORMAL);
            paper.updatePreviewAll();
            paper.changePaintModeKV1toKV2();
        }
    }
    if (renderEventEnd(m_wpe->eventCounts(), failed)) {
        m_w.m_eventPlaying = false;
        return;
    }
    showPlayedDocument();
    ShowInfoMessage(stopped ? "イベントの再生を中断しました" : "イベントの再生が終了しました");
    handBack();
}

void TWindowPlayback::drawOverlay(TMTC& image, const sBox& box) const
{
    (void)box;
    if (m_kind != evtWPE || !m_wpe || !m_w.m_eventPlaying) return;
    const TViewGeometry& v = m_w.m_view;
    // The slot's outline is drawn for a view that is neither turned nor mirrored.
    if (v.FViewDegree != 0.0f || v.FViewFlipHorizontal) return;
    TAnts* ants = m_w.paper->getSelectMng().SelectAnts();
    if (ants == nullptr || ants->count() == 0) return;
    const sFPos o = v.PaperPos2ViewPos({0.0f, 0.0f}, 0);
    ants->SetPosition(int32_t(o.x), int32_t(o.y), 0.0f, v.GetZoomLevel());
    ants->PutRegion(image, uint32_t(m_w.m_antsOffset));
}

// ---- the window's event commands ----

bool TDrawWindow::openKES(const std::string& fname)
{
    if (!paper) return false;
    m_playback = std::make_unique<TWindowPlayback>(*this);
    return m_playback->openKES(fname);
}

bool TDrawWindow::openWPE(const std::string& fname)
{
    if (!paper) return false;
    m_playback = std::make_unique<TWindowPlayback>(*this);
    return m_playback->openWPE(fname);
}

int TDrawWindow::playEventStep()
{
    if (!m_playback || !m_eventPlaying) return epsWait;
    return m_playback->step(now());
}

void TDrawWindow::watchRecordedEvents()
{
    CEventMngr* mngr = paper ? paper->__getEventMngr() : nullptr;
    if (mngr == nullptr) return;
    QPointer<TDrawWindow> self(this);
    mngr->onEventRecorded = [self](uint8_t kind) {
        // Events may be recorded off the interface thread; the log is shown on it.
        QMetaObject::invokeMethod(
            qApp,
            [self, kind] {
                if (!self || AppProfile().EventCapacity <= 0) return;
                if (IPlayDisplay* d = self->m_shell.playDisplay()) d->appendEventKind(TEventCode(kind));
            },
            Qt::QueuedConnection);
    };
}

bool TDrawWindow::stepEventPlay() { return m_playback && m_playback->stepEvent(now()); }

bool TDrawWindow::supportEventPlayPause() const { return m_eventPlaying && m_playback && m_playback->canPause(); }

bool TDrawWindow::isEventPlayPaused() const { return m_eventPlaying && m_playback && m_playback->paused(); }

void TDrawWindow::pauseEventPlay(bool sw)
{
    if (supportEventPlayPause()) m_playback->setPause(sw);
}

void TDrawWindow::requestEventStop()
{
    if (m_playback) m_playback->requestStop();
}

float TDrawWindow::getEventPlayProgress() const { return m_playback ? m_playback->progress() : 0.0f; }

uint32_t TDrawWindow::eventPlayStartTime() const { return m_playback ? m_playback->startTime() : 0; }

double TDrawWindow::eventPlayRefreshSeconds() const { return m_playback ? m_playback->refreshSeconds() : 0.0; }

void TDrawWindow::announcePlayMode()
{
    if (m_playback) m_playback->announcePlayMode();
}

bool TDrawWindow::isEventProtected() const
{
    const CEventMngr* m = paper ? paper->__getEventMngr() : nullptr;
    return m != nullptr && m->fileProtected;
}

bool TDrawWindow::isEventRecording() const
{
    const CEventMngr* m = paper ? paper->__getEventMngr() : nullptr;
    return !m_eventPlaying && m != nullptr && m->isRecording();
}

bool TDrawWindow::eventStopRecording(bool msg)
{
    if (!isEventRecording()) return true;
    if (msg) {
        if (ConfirmMessage("イベント記録を終了します。\r一度終了すると、記録を再開することはできません",
                           eConfirmButtons::cbOKCancel) != mrOK)
            return false;
        if (ConfirmMessage("今までのイベントを保存しますか?", eConfirmButtons::cbYesNo) == mrYes) exportEventDlg(false);
    }
    std::lock_guard lk(m_docMutex);
    return paper->__getEventMngr()->stopRecording();
}
