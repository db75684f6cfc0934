// The playback side of a document window: the event file (or older stream) it plays, the paced
// step the main window's timer calls, what the window shows after each step and each stroke
// sample, and the end: the render outputs of viewer mode, the report and the document handed
// back to the person, recording on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "events/event_code.h"
#include "playback/event_playback.h"
#include "playback/play_paper.h"
#include "playback/wpe_player.h"

class TDrawWindow;
class TMTC;

class TWindowPlayback final : private IEventPlaybackHost, private IPlayStrokeView, private IWpeView {
public:
    explicit TWindowPlayback(TDrawWindow& window);
    ~TWindowPlayback() override;
    TWindowPlayback(const TWindowPlayback&) = delete;
    TWindowPlayback& operator=(const TWindowPlayback&) = delete;

    bool openKES(const std::string& path);
    bool openWPE(const std::string& path);
    // The main window's tick; epsWait when nothing played.
    int step(uint32_t now);
    bool stepEvent(uint32_t now);
    eEventType kind() const { return m_kind; }
    bool canPause() const { return m_kind == evtKES && m_kes != nullptr && m_kes->playing(); }
    bool paused() const { return m_kes != nullptr && m_kes->paused(); }
    void setPause(bool on);
    void requestStop();
    float progress() const;
    uint32_t startTime() const { return m_startTime; }
    bool isProtected() const;
    // The shell hears what plays, whether it is paused too: at the start, and again for a palette
    // made after the playback began.
    void announcePlayMode();
    const std::string& eventPath() const { return m_path; }
    // The outline of the older format's selection slot over the composed view box.
    void drawOverlay(TMTC& image, const sBox& box) const;
    // Seconds spent showing the steps and the stroke samples so far (the window's share of a
    // playback's time).
    double refreshSeconds() const { return double(m_refreshNs) * 1e-9; }

private:
    // ---- IEventPlaybackHost ----
    void showStep(uint16_t updt) override;
    void eventClosed(TEventCode kind) override;
    void showProgress(uint32_t now, uint32_t played, uint32_t count) override;
    void showPlayStroke(const TStroke& stroke) override;
    void showPaintParam() override;
    void showPlayColor(uint32_t draw, uint32_t back) override;
    bool confirmStop() override;
    void playbackFinished(const TEventReportParam& report, const std::array<uint32_t, kEventCodeCount>& counts) override;
    // ---- IPlayStrokeView ----
    void strokeSampleShown(const sBox& box) override;
    void strokeEndShown(const sBox& box) override;
    // ---- IWpeView ----
    void refreshBox(const sBox& box) override;

    // Shows the document's box (paper coordinates) as it is now.
    void showPaperBox(const sBox& box, bool ants);
    // Stroke samples are shown once the step has played them: the screen cannot show a sample
    // before the step returns, and a tile the samples touch many times is composed once.
    void queueBox(const sBox& box);
    void flushBoxes();
    // The view made ready for the document the first event created.
    void fitView();
    // The played document whole in the view and the panes, before the box that ends a playback.
    void showPlayedDocument();
    // The window is the person's again: previews, panes, palette, merge thread.
    void handBack();
    // Viewer mode: the outputs the command line asked for, then the end of the run. False when
    // no run ends here.
    bool renderEventEnd(const std::array<uint32_t, kEventCodeCount>& counts, bool failed);
    // The progress to the palette (shown at once when force), kept for its next announcement.
    void reportProgress(uint32_t now, uint32_t played, uint32_t count, bool force = false);
    // One instruction of the older stream, paced by wait (milliseconds, 0 for none).
    void stepWPE(uint32_t now, int32_t wait);
    void finishWPE(bool stopped);

    TDrawWindow& m_w;
    uint64_t m_refreshNs = 0;
    eEventType m_kind = evtKES;
    std::string m_path;
    uint32_t m_startTime = 0;
    bool m_stopRequested = false;
    // The last progress reported; none before the first step (a recording opened paused).
    bool m_progressShown = false;
    uint32_t m_shownPlayed = 0, m_shownCount = 0;
    // A warning of viewer mode gives up the playback at the next step.
    int m_warningCode = 0;
    // Boxes waiting to be shown, each with the area of the boxes joined into it.
    std::vector<std::pair<sBox, int64_t>> m_boxes;
    std::unique_ptr<CPaperPlayTarget> m_target;
    std::unique_ptr<CEventPlayback> m_kes;
    std::unique_ptr<TStroke> m_wpeStroke;
    std::unique_ptr<CWpePlayback> m_wpe;
};
