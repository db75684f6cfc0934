// Render and viewer mode without a display: the recording plays into a document with no window,
// as fast as it can, merging on the calling thread, through the same player step the window drives
// on its timer. Every failure ends the run with its outcome code and marker file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "events/event_file.h"
#include "events/event_start_stat.h"
#include "playback/play_target.h"
#include "playback/render_mode.h"

class CEventMngr;
class TPaper;
class TMTC;

// The document a run plays into.
class IRenderDocument : public IEventPlayTarget {
 public:
  virtual CEventMngr& playEventMngr() = 0;
  // The composed picture, brought up to date.
  virtual const TMTC* composedImage() = 0;
  virtual int32_t PaperDPI() const = 0;
  virtual bool isVisCanvasColor() const = 0;
  virtual uint32_t CanvasColor() const = 0;
  // What an event-file export needs of the document.
  virtual IEventFileDocument& fileDocument() = 0;
  // Opens the newest paint level to the strokes that follow, as a window does when it opens an
  // event file of version 32 or later.
  virtual void startPaintModeKV5() = 0;
  // The document itself, for older event files, which play through their own interpreter;
  // nullptr where there is none.
  virtual TPaper* olderPlaybackPaper() { return nullptr; }
};

struct SRenderReport {
  int code = kRenderBad;
  uint32_t steps = 0;          // events played
  std::string protectedCopy;   // the file written, empty when none
  // One line per failure, naming the file and the cause ("cannot open …: No such file or
  // directory", "…: not an event file"); empty when everything went well.
  std::vector<std::string> messages;
};

// Writes the picture and the count file the options ask for beside base; a line per output that
// could not be written goes to report. False when any of them is missing.
bool WriteRenderOutputs(const TMTC* composed, int32_t dpi, bool canvasShown, uint32_t canvasColor,
                        const std::array<uint32_t, kEventCodeCount>& counts, const SRenderOptions& options,
                        const std::string& base, SRenderReport& report);

// A recording opened for reading, only when it is a regular file: a pipe would hold the run until
// someone wrote into it, and a device never ends. Nothing else is opened, so a device feels
// nothing; the descriptor is checked as well, for a file exchanged between the look and the open.
class CRecordingFile {
 public:
  explicit CRecordingFile(const std::string& path);
  ~CRecordingFile();
  CRecordingFile(const CRecordingFile&) = delete;
  CRecordingFile& operator=(const CRecordingFile&) = delete;

  bool isOpen() const { return fd >= 0; }
  // The line naming the file and the cause when it was not opened.
  const std::string& refusal() const { return why; }
  // The name by which a reader opens the very file that was checked.
  const std::string& readPath() const { return reader; }

 private:
  int fd = -1;
  std::string why, reader;
};

// Whose words a failure is told in: the line on stderr, or a warning box in the program's language.
enum class eFailureWords { fwLine, fwBox };

// Why a recording did not load (err: the event-file reader's code) or did not start, naming the
// file: render mode's line, or the lines under a box's lead.
std::string EventFileLoadFailure(const std::string& path, int err, eFailureWords words = eFailureWords::fwLine);
std::string EventStartFailure(const std::string& path, eEvStartStat start, eFailureWords words = eFailureWords::fwLine);

// "1 event", "2 events": a count of played events in the run's lines.
std::string EventCountText(uint32_t n);

// Plays path into doc and writes what options ask for; the outcome code (8..11) is returned and
// reported (marker file, wait, socket).
SRenderReport RunRenderMode(IRenderDocument& doc, const SRenderOptions& options, const std::string& path);
