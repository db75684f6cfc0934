#include "playback/event_playback.h"

#include "base/profile.h"
#include "base/warning.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "playback/play_target.h"

namespace {

// Steps can call back into the window (a question, the report), whose timer keeps ticking: a tick
// that arrives inside a step is turned away.
class CInsideStep {
 public:
  explicit CInsideStep(bool& flag) : m_flag(flag) { m_flag = true; }
  ~CInsideStep() { m_flag = false; }
  CInsideStep(const CInsideStep&) = delete;
  CInsideStep& operator=(const CInsideStep&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

CEventPlayback::CEventPlayback(TPaper& paper, IEventPlayTarget& target, IEventPlaybackHost& host)
    : m_paper(paper), m_target(target), m_host(host) {}

CEventPlayback::~CEventPlayback() {
  // A window closed half-way: the stroke under way ends in the document before the stroke goes.
  if (m_player) m_player->endStrokeInDocument();
}

eEvStartStat CEventPlayback::start(uint32_t now, bool renderMode, bool viewerMode) {
  CEventMngr* mngr = m_paper.__getEventMngr();
  if (mngr == nullptr) return ersErrOther;
  m_player = std::make_unique<CEventPlayer>(*mngr, m_target);
  m_player->setRenderMode(renderMode, viewerMode);
  const eEvStartStat r = m_player->startPlaying();
  if (r != ersOK) {
    m_player.reset();
    return r;
  }
  m_playing = true;
  m_then = m_startTime = now;
  return ersOK;
}

bool CEventPlayback::checkWait(uint32_t time) {
  const int32_t wait = AppProfile().eventWait;
  if (wait <= 0) return false;
  // Clock values wrap after 49 days: the distance decides, not the order of the numbers.
  if (int32_t(time - (m_then + uint32_t(wait))) >= 0) {
    m_then = time;
    return false;
  }
  return true;
}

bool CEventPlayback::paused() const { return m_player && m_player->isPlayPaused(); }

void CEventPlayback::setPause(bool on) {
  if (m_player) m_player->setPlayPause(on);
}

float CEventPlayback::progress() const { return m_player ? m_player->getPlayProgress() : 100.0f; }

bool CEventPlayback::isProtected() const {
  const CEventMngr* mngr = m_paper.__getEventMngr();
  return mngr != nullptr && mngr->fileProtected;
}

eEvPlayStat CEventPlayback::step(uint32_t now) {
  if (!m_playing || m_inside) return epsWait;
  CInsideStep inside(m_inside);
  if (checkWait(now)) return epsWait;
  return playOnce(now);
}

eEvPlayStat CEventPlayback::stepEvent(uint32_t now) {
  if (!m_playing || m_inside) return epsWait;
  CInsideStep inside(m_inside);
  setPause(false);
  const uint32_t before = m_player->playedEvents();
  eEvPlayStat r;
  do {
    r = playOnce(now);
  } while (r == epsContinue && m_playing && m_player->playedEvents() == before);
  if (m_playing) setPause(true);
  return r;
}

eEvPlayStat CEventPlayback::playOnce(uint32_t now) {
  // With a pause between steps a stroke plays one sample per step, so that it is seen growing.
  m_player->setPlayWait(AppProfile().eventWait > 0);
  m_player->playUpdt = 0;
  eEvPlayStat r = m_player->playEventSingle();
  if (r == epsWait && !m_stopRequested && !m_abort) return epsWait;
  if (r != epsWait) afterStep(r, now);
  if (m_abort) {
    r = epsError;
  } else if (r == epsError) {
    // A failed step is not tried again: the same packet would fail at every tick.
  } else if (m_stopRequested) {
    m_stopRequested = false;
    if (m_host.confirmStop()) {
      // The stroke under way is finished first, so that the document holds whole events only.
      m_player->playUpdt = 0;
      const eEvPlayStat s = m_player->playStrokeToEnd();
      afterStep(s, now);
      if (s == epsContinue) {
        finish(rrStop, now);
        return epsEnd;
      }
      r = s == epsEnd ? epsEnd : epsError;
    }
  }
  if (r == epsEnd) finish(rrEnd, now);
  else if (r == epsError) finish(rrError, now);
  return r;
}

void CEventPlayback::afterStep(eEvPlayStat r, uint32_t now) {
  CEventPlayer& p = *m_player;
  for (TEventCode kind : p.closedKinds()) m_host.eventClosed(kind);
  m_host.showStep(p.playUpdt);
  const CEventMngr& mngr = *m_paper.__getEventMngr();
  if (r == epsContinue) {
    m_host.showProgress(now, p.playedEvents(), mngr.getEventCnt());
    const int slot = IndexImageSlot(p.playedEvents(), mngr.getEventCnt());
    if (slot >= 0 && !m_index.has(slot)) m_index.take(slot, m_paper);
  }
  TStroke& stroke = p.playStroke();
  if (stroke.Changed()) {
    m_host.showPlayStroke(stroke);
    stroke.SetChanged(false);
  }
  if (p.playUpdt & (updtPenShpWin | updtPenMtdWin)) m_host.showPaintParam();
  if (stroke.DrawColor() != m_thenColor) {
    m_thenColor = stroke.DrawColor();
    const SEvPenColor& c = mngr.pen5Color;
    m_host.showPlayColor(m_thenColor, c.bgCol);
  }
}

void CEventPlayback::finish(TReportReason reason, uint32_t now) {
  CEventMngr& mngr = *m_paper.__getEventMngr();
  CEventPlayer& p = *m_player;
  TEventReportParam report;
  report.Reason = reason;
  report.FileName = m_paper.Filename();
  report.Time = now - m_startTime;
  report.Step = p.playedEvents();
  const std::array<uint32_t, kEventCodeCount> counts = p.eventCounts();
  if (reason == rrError) {
    // The document keeps what was played; a stroke cut off ends where it is. The stream stops at
    // an event it could not play, so recording cannot go on behind it.
    p.endStrokeInDocument();
    mngr.stopRecording();
  } else if (mngr.fileProtected) {
    mngr.stopRecording();
  } else if (p.startRecordingContinue(false)) {
    report.Continue = true;
  } else {
    ShowWarningMessage("イベント追記モードに移行できませんでした\r以降のイベントは記録されません...");
    mngr.stopRecording();
  }
  // The player's stroke and tones go; the document keeps no pointer to them.
  m_player.reset();
  m_playing = false;
  m_stopRequested = false;
  m_paper.startPaintModeKV5();
  if (report.Continue) m_paper.eventBeginRecording();
  m_paper.updatePreviewAll();
  report.Image = m_index.images();
  m_host.playbackFinished(report, counts);
}
