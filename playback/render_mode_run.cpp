#include "playback/render_mode_run.h"

#include "events/event_mngr.h"
#include "playback/player.h"
#include "image/tmtc.h"
#include "base/warning.h"

namespace {

// A warning during the run stops it with this code; the previous stop handler and mode come back
// when the run ends.
class CRenderWarningScope {
 public:
  CRenderWarningScope(bool viewer, int& stopCode) : oldMode(GetWarningMode()) {
    SetWarningMode(viewer ? eWarningMode::wmViewer : eWarningMode::wmRender);
    SetPlaybackStop([&stopCode](int code) { stopCode = code; });
  }
  ~CRenderWarningScope() {
    SetPlaybackStop(nullptr);
    SetWarningMode(oldMode);
  }

 private:
  eWarningMode oldMode;
};

}  // namespace

SRenderReport RunRenderMode(IRenderDocument& doc, const SRenderOptions& options, const std::string& path) {
  SRenderReport report;
  int stopCode = 0;
  CRenderWarningScope warnings(options.viewer, stopCode);
  auto quit = [&](int code) {
    report.code = renderQuit(options, path, code);
    return report;
  };

  CEventMngr& mngr = doc.playEventMngr();
  if (path.empty()) return quit(kRenderBad);
  const int loadErr = LoadEventFile(path, &mngr);
  if (loadErr != kEvFileOk) return quit(kRenderBad);

  CEventPlayer player(mngr, doc);
  player.setRenderMode(true, options.viewer);
  const eEvStartStat start = player.startPlaying();
  if (start == ersErrProtected) return quit(kRenderProtected);
  if (start != ersOK || stopCode != 0) return quit(kRenderBad);
  // Without it the strokes of the newest engine would play at the document's older level, where
  // the pencil's coverage pass is never coloured.
  if (mngr.fileVersion >= 32) doc.startPaintModeKV5();

  // Render mode plays as fast as it can: pacing is for someone watching.
  player.setPlayWait(false);
  eEvPlayStat r;
  do {
    r = player.playEventSingle();
  } while (r == epsContinue && stopCode == 0);
  report.steps = player.playedEvents();
  if (r != epsEnd || stopCode != 0) return quit(kRenderBad);

  // The played document records on; a protected recording is dropped instead.
  bool canContinue = false;
  if (mngr.fileProtected) mngr.stopRecording();
  else canContinue = player.startRecordingContinue(false);

  const std::string base = RenderOutputBase(options, path);
  if (options.bmp || options.jpeg || options.png) {
    const TMTC* image = doc.composedImage();
    if (image) WriteRenderImages(*image, doc.PaperDPI(), doc.isVisCanvasColor(), doc.CanvasColor(), options, base);
  }
  if (options.txt) WriteEventCountFile(base + ".txt", player.eventCounts());

  bool saved = true;
  if (!options.viewer) {
    saved = false;
    std::string ext;
    const int version = player.getPlayFileVersion(ext);
    if (canContinue) {
      const std::string name = ProtectedCopyName(base, ext, path);
      bool query = false;
      if (player.setEventProtect(true, query)) {
        saved = ExportEventFile(name, doc.fileDocument(), true, mngr.fileExtFlags, version, true);
        if (saved) report.protectedCopy = name;
        query = false;
        player.setEventProtect(false, query);
      }
    }
  }
  if (stopCode != 0) return quit(kRenderBad);
  return quit(saved ? kRenderDone : kRenderCopyFailed);
}
