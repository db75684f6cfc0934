// The end of an unattended playback: the picture in the formats the command line asked for, the
// count of played events by kind, the protected copy of the recording, the outcome marker file and
// the outcome code handed to whoever started the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "events/event_code.h"
#include "platform/atomic_output.h"

class TMTC;
struct TCommandLineState;

// Outcome codes of a render or viewer run; the process exit status is the code.
enum : int {
  kRenderDone = 8,         // played to the end, outputs written (render mode: protected copy too)
  kRenderCopyFailed = 9,   // played to the end, but the protected copy could not be saved
  kRenderBad = 10,         // the recording could not be opened or played, or a warning ended it
  kRenderProtected = 11,   // a protected recording, which render mode refuses
};

struct SRenderOptions {
  bool render = false;
  bool viewer = false;
  bool bmp = false, jpeg = false, png = false, txt = false;
  int32_t jpegQuality = 75;
  std::string outDir;        // empty: the folder of the played file
  int32_t waitSeconds = 0;   // viewer mode only
  std::string reportSocket;  // local socket that receives the outcome code as text; empty: none
};

SRenderOptions RenderOptionsFrom(const TCommandLineState& state, const std::string& reportSocket);

// The output folder (outDir, else the played file's folder) joined with the played file's title.
std::string RenderOutputBase(const SRenderOptions& options, const std::string& eventPath);

// One UTF-16LE line "%s\t%d\r\n" per kind whose count is not 0, in kind order, no byte-order mark.
// False with errno holding the cause when the file could not be written.
bool WriteEventCountFile(const std::string& path, const std::array<uint32_t, kEventCodeCount>& counts);

// The cause of a failed system call in the system's words (strerror of err; EIO for none).
std::string SystemCause(int err);

// The line of an output that could not be written: "cannot write <what>: <cause>" with the cause in
// the system's words, or what the name is when it was refused for being no regular file.
std::string CannotWriteLine(const std::string& what, int err);

// Writes base + ".bmp", ".jpg", ".png" as asked. The PNG keeps the composed pixels when the canvas
// colour is shown, else they are first flattened onto the canvas colour. Returns a line per asked
// output that could not be written (the others are still written); empty when all were.
std::vector<std::string> WriteRenderImages(const TMTC& composed, int32_t dpi, bool canvasShown, uint32_t canvasColor,
                                           const SRenderOptions& options, const std::string& base);

// base + suffix + ext; where that is longer than nameMax bytes, the title of base (the part after
// its last '/') is cut at a whole UTF-8 character so that the name fits, suffix and ext kept whole.
std::string FittedFileName(const std::string& base, const std::string& suffix, const std::string& ext, size_t nameMax);

// The names the protected copy may take, in order: base + ext, base + " (2)" + ext, " (3)", ...,
// each fitted to the longest name the folder takes, never the played file's (not even when that no
// longer exists). The copy takes the first that names nothing, file or link, when it is placed.
platform::NextName ProtectedCopyNames(const std::string& base, const std::string& ext, const std::string& played);

// Whether two names lead to the same file (or to the same place when one does not exist yet).
bool SameFile(const std::string& a, const std::string& b);

// The outputs the options ask for beside base ("base.png", ...), in the order they are written.
std::vector<std::string> RequestedOutputs(const SRenderOptions& options, const std::string& base);

// An empty marker file (".bad", ".prt") beside the outputs; only the first one of the process is
// written. False when none was written by this call.
bool writeMarkerFile(const SRenderOptions& options, const std::string& eventPath, const std::string& ext);
void ResetMarkerCounter();

// Blocks for the given seconds (nothing for 0 or less).
void BusyWait(int32_t seconds);

// Connects to the local socket and sends the code as decimal text; false when nobody listens.
bool NotifyReportSocket(const std::string& name, int code);

// The last act of a run: the marker of codes 10 and 11, the viewer's wait, the report. Returns code.
int renderQuit(const SRenderOptions& options, const std::string& eventPath, int code);
