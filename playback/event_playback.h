// Playback of an event file in a document window, one paced step per tick of the window's timer:
// the step of the one player render mode also drives, the pace of the event-wait setting, what the
// window must show after each step, pause, a single step, stop, and the end with its report, after
// which the played document records on. Headless: the window is reached through the host.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "events/event_code.h"
#include "events/event_start_stat.h"
#include "playback/event_report.h"
#include "playback/player.h"

class IEventPlayTarget;
class TPaper;
class TStroke;

// What the window around the playing document does for the playback.
class IEventPlaybackHost {
 public:
  virtual ~IEventPlaybackHost() = default;
  // After every step that played something: the refresh requests of the step (eEvPlayUpdt bits).
  virtual void showStep(uint16_t updt) = 0;
  // An event closed; the palette's event list shows its kind.
  virtual void eventClosed(TEventCode kind) { (void)kind; }
  // After a step that goes on: events played of the stream's count, at now.
  virtual void showProgress(uint32_t now, uint32_t played, uint32_t count) { (void)now, (void)played, (void)count; }
  // The play stroke changed (colour, size, switches) or the brush records did.
  virtual void showPlayStroke(const TStroke& stroke) { (void)stroke; }
  virtual void showPaintParam() {}
  virtual void showPlayColor(uint32_t draw, uint32_t back) { (void)draw, (void)back; }
  // "Stop the playback half-way?" answered with yes.
  virtual bool confirmStop() = 0;
  // Playback is over and the document records on (or not, as the report says); counts are the
  // events played by kind. The host writes what render or viewer mode asked for, shows the report
  // and gives the window back to the person.
  virtual void playbackFinished(const TEventReportParam& report,
                                const std::array<uint32_t, kEventCodeCount>& counts) = 0;
};

class CEventPlayback {
 public:
  CEventPlayback(TPaper& paper, IEventPlayTarget& target, IEventPlaybackHost& host);
  ~CEventPlayback();
  CEventPlayback(const CEventPlayback&) = delete;
  CEventPlayback& operator=(const CEventPlayback&) = delete;

  // Starts playing the stream loaded into the document's event manager; now is the clock at the
  // start (the report's time counts from it). ersOK leaves the document playing.
  eEvStartStat start(uint32_t now, bool renderMode, bool viewerMode);

  // One step at time now, unless a step is running already, the pause between steps has not
  // passed, or playback is paused; then epsWait and nothing is played. epsEnd and epsError end
  // the playback (the host has its report by then).
  eEvPlayStat step(uint32_t now);
  // Exactly one event, whatever the pace, and then paused: the step command.
  eEvPlayStat stepEvent(uint32_t now);
  // True while the pause between steps (the event-wait setting) has not passed at time.
  bool checkWait(uint32_t time);

  // The person asks to stop; the next step asks them to confirm, completes a stroke under way and
  // ends the playback.
  void requestStop() { m_stopRequested = true; }
  bool stopRequested() const { return m_stopRequested; }
  // Playback is given up as failed at the next step (a warning in viewer mode).
  void abort() { m_abort = true; }

  bool playing() const { return m_playing; }
  bool paused() const;
  void setPause(bool on);
  // Percent of the stream's events played.
  float progress() const;
  bool isProtected() const;
  uint32_t startTime() const { return m_startTime; }
  const CIndexImages& indexImages() const { return m_index; }
  // The player while playing (nullptr afterwards).
  CEventPlayer* player() const { return m_player.get(); }

 private:
  eEvPlayStat playOnce(uint32_t now);
  void afterStep(eEvPlayStat r, uint32_t now);
  void finish(TReportReason reason, uint32_t now);

  TPaper& m_paper;
  IEventPlayTarget& m_target;
  IEventPlaybackHost& m_host;
  std::unique_ptr<CEventPlayer> m_player;
  CIndexImages m_index;
  bool m_playing = false;
  bool m_inside = false;
  bool m_stopRequested = false;
  bool m_abort = false;
  uint32_t m_then = 0;
  uint32_t m_startTime = 0;
  uint32_t m_thenColor = 0xFFFFFFFFu;
};
