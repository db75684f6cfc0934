#include "playback/render_mode_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "events/event_mngr.h"
#include "platform/atomic_output.h"
#include "image/tmtc.h"
#include "playback/player.h"
#include "playback/wpe_player.h"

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

// The file version its event header announces, or -1.
int AnnouncedVersion(const std::string& path) {
  auto f = TryCreateFileStream(path, fmOpenRead | fmShareDenyNone);
  uint8_t header[40];
  if (!f || ReadEventChunkHeader(*f, header) != kEvFileOk) return -1;
  return header[16] | (header[17] << 8);
}

// Opens a regular file for reading into fd; otherwise the cause, and fd stays -1.
std::string OpenRegularFile(const std::string& path, int& fd,
                            platform::NotAFileWording words = platform::NotARegularFileText) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return words(st.st_mode);
  // Without waiting, should a pipe have taken the file's place since the look.
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return std::strerror(errno);
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : words(st.st_mode);
  }
  fd = opened;
  return std::string();
}

// Why the file could not be opened, in the words of the system; a pipe or a device is named as
// such, never opened to find out.
std::string OpenFailureWords(const std::string& path, platform::NotAFileWording words = platform::NotARegularFileText) {
  int fd = -1;
  std::string cause = OpenRegularFile(path, fd, words);
  if (fd >= 0) {
    ::close(fd);
    cause = std::strerror(EIO);
  }
  return cause;
}

std::string OpenFailure(const std::string& path) { return "cannot open " + path + ": " + OpenFailureWords(path); }

}  // namespace

CRecordingFile::CRecordingFile(const std::string& path) {
  const std::string cause = OpenRegularFile(path, fd);
  if (fd < 0) {
    why = "cannot open " + path + ": " + cause;
    return;
  }
  // The descriptor's entry in the process's file table opens this very file again; without one
  // (no /proc), the name does.
  reader = "/proc/self/fd/" + std::to_string(fd);
  if (::access(reader.c_str(), R_OK) != 0) reader = path;
}

CRecordingFile::~CRecordingFile() {
  if (fd >= 0) ::close(fd);
}

namespace {

// Why a recording did not load or start, in the line's words and in the box's.
struct SFailureCause {
  const char* line;
  const char* box;
};

// A cause the event-file reader's code names alone; nullptr for the codes that need a look at the
// file.
const SFailureCause* LoadFailureCause(int err) {
  static const SFailureCause kEnds{"damaged event file: it ends too early", "イベントファイルが壊れています: 途中で終わっています"};
  static const SFailureCause kHeader{"damaged event file: a chunk header is wrong",
                                     "イベントファイルが壊れています: チャンクのヘッダが正しくありません"};
  static const SFailureCause kNothing{"the event file holds no events", "イベントファイルにイベントがありません"};
  static const SFailureCause kMemory{"not enough memory to load the event file",
                                     "イベントファイルを読み込むためのメモリが足りません"};
  static const SFailureCause kShort{
      "damaged event file: the recording is shorter than announced or a packet runs past its end",
      "イベントファイルが壊れています: 記録が記載より短いか、パケットが終端を越えています"};
  static const SFailureCause kBlock{"damaged event file: a data block is larger than the recording's blocks",
                                    "イベントファイルが壊れています: データブロックが記録のブロックより大きすぎます"};
  static const SFailureCause kAppend{"damaged event file: a data block does not unpack to its stated size",
                                     "イベントファイルが壊れています: データブロックが記載の大きさに展開されません"};
  static const SFailureCause kSegment{"damaged event file: a data block finds no room in the recording",
                                      "イベントファイルが壊れています: データブロックを収める場所が記録にありません"};
  static const SFailureCause kManager{"the document cannot take a recording", "このドキュメントは記録を受け付けられません"};
  static const SFailureCause kRead{"damaged event file: it could not be read to its end",
                                   "イベントファイルが壊れています: 最後まで読み込めませんでした"};
  switch (err) {
    case kEvFileFlags:
    case kEvFileWrongSize: return &kHeader;
    case kEvFileNothing: return &kNothing;
    case kEvFileNoMemory: return &kMemory;
    case kEvFileStreamShort: return &kShort;
    case kEvFileBlockSize: return &kBlock;
    case kEvFileAppend: return &kAppend;
    case kEvFileSegmentShort: return &kSegment;
    case kEvFileNoManager: return &kManager;
    case kEvFileException: return &kRead;
    case kEvFileShortRead: return &kEnds;
    default: return nullptr;
  }
}

const SFailureCause kNotAnEventFile{"not an event file", "イベントファイルではありません"};

// The line names the file first; the box says the cause and then the file, as its other boxes do.
std::string FailureText(const std::string& path, const std::string& line, const std::string& box, eFailureWords words) {
  if (words == eFailureWords::fwLine) return path + ": " + line;
  return FormatText(LoadResString(rsPathMessageFmt), box.c_str(), path.c_str());
}

std::string FailureText(const std::string& path, const SFailureCause& cause, eFailureWords words) {
  return FailureText(path, cause.line, cause.box, words);
}

}  // namespace

std::string EventFileLoadFailure(const std::string& path, int err, eFailureWords words) {
  constexpr uintmax_t kHeaderBytes = 40;
  std::error_code ec;
  switch (err) {
    case kEvFileNotFound:
    case kEvFileCannotOpen:
      if (words == eFailureWords::fwLine) return OpenFailure(path);
      return FormatText(LoadResString(rsPathMessageFmt), OpenFailureWords(path, NotAFileWords).c_str(), path.c_str());
    case kEvFileVersionNewer: {
      const int version = AnnouncedVersion(path);
      return FailureText(path, "version " + std::to_string(version) + " is newer than this program",
                         "バージョン " + std::to_string(version) + " はこのプログラムより新しい形式です", words);
    }
    case kEvFileWrongTag: return FailureText(path, kNotAnEventFile, words);
    case kEvFileShortRead:
      if (std::filesystem::file_size(path, ec) < kHeaderBytes && !ec) return FailureText(path, kNotAnEventFile, words);
      break;
    default: break;
  }
  if (const SFailureCause* cause = LoadFailureCause(err)) return FailureText(path, *cause, words);
  return FailureText(path, "damaged event file (error " + std::to_string(err) + ")",
                     "イベントファイルが壊れています (err=" + std::to_string(err) + ")", words);
}

std::string EventCountText(uint32_t n) { return std::to_string(n) + (n == 1 ? " event" : " events"); }

std::string EventStartFailure(const std::string& path, eEvStartStat start, eFailureWords words) {
  switch (start) {
    case ersErrProtected:
      return FailureText(path, "the recording is protected; render mode does not play it",
                         "記録が保護されています", words);
    case ersErrQuery:
      return FailureText(path, "damaged recording: a packet of unknown kind or length",
                         "記録が壊れています: 種類か長さの分からないパケットがあります", words);
    default:
      return FailureText(path, "the recording does not begin with a new document",
                         "記録が新規ドキュメントの作成から始まっていません", words);
  }
}

bool WriteRenderOutputs(const TMTC* composed, int32_t dpi, bool canvasShown, uint32_t canvasColor,
                        const std::array<uint32_t, kEventCodeCount>& counts, const SRenderOptions& options,
                        const std::string& base, SRenderReport& report) {
  const size_t before = report.messages.size();
  if (options.bmp || options.jpeg || options.png) {
    if (composed) {
      for (std::string& line : WriteRenderImages(*composed, dpi, canvasShown, canvasColor, options, base))
        report.messages.push_back(std::move(line));
    } else {
      report.messages.push_back("cannot write the picture beside " + base + ": there is no picture");
    }
  }
  if (options.txt && !WriteEventCountFile(base + ".txt", counts))
    report.messages.push_back(CannotWriteLine(base + ".txt", errno));
  return report.messages.size() == before;
}

SRenderReport RunRenderMode(IRenderDocument& doc, const SRenderOptions& options, const std::string& path) {
  SRenderReport report;
  int stopCode = 0;
  CRenderWarningScope warnings(options.viewer, stopCode);
  auto quit = [&](int code, std::string message = {}) {
    if (!message.empty()) report.messages.push_back(std::move(message));
    report.code = renderQuit(options, path, code);
    return report;
  };
  auto warned = [&] { return path + ": playback stopped by a warning: " + LastWarningText(); };

  if (path.empty()) return quit(kRenderBad, "no event file given");
  // An output never takes the place of the file it comes from.
  const std::string base = RenderOutputBase(options, path);
  for (const std::string& out : RequestedOutputs(options, base))
    if (SameFile(out, path)) return quit(kRenderCopyFailed, "cannot write " + out + ": it is the played file");

  const CRecordingFile recording(path);
  if (!recording.isOpen()) return quit(kRenderBad, recording.refusal());

  // Older event files play through their own interpreter.
  if (IsWpeEventPath(path)) {
    TPaper* paper = doc.olderPlaybackPaper();
    if (!paper) return quit(kRenderBad, path + ": older event files cannot be played into this document");
    return quit(RunRenderModeWPE(*paper, path, recording.readPath(), options, base, stopCode, report));
  }

  CEventMngr& mngr = doc.playEventMngr();
  const int loadErr = LoadEventFile(recording.readPath(), &mngr);
  if (loadErr != kEvFileOk) return quit(kRenderBad, EventFileLoadFailure(path, loadErr));

  CEventPlayer player(mngr, doc);
  player.setRenderMode(true, options.viewer);
  const eEvStartStat start = player.startPlaying();
  if (start == ersErrProtected) return quit(kRenderProtected, EventStartFailure(path, start));
  if (stopCode != 0) return quit(kRenderBad, warned());
  if (start != ersOK) return quit(kRenderBad, EventStartFailure(path, start));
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
  if (stopCode != 0) return quit(kRenderBad, warned());
  if (r != epsEnd)
    return quit(kRenderBad, path + ": damaged recording: playback failed after " + EventCountText(report.steps));

  // The played document records on; a protected recording is dropped instead.
  bool canContinue = false;
  if (mngr.fileProtected) mngr.stopRecording();
  else canContinue = player.startRecordingContinue(false);

  // An output that cannot be written is reported and the others are still written; any of them
  // missing makes the outcome 9.
  const bool outputsWritten = WriteRenderOutputs(doc.composedImage(), doc.PaperDPI(), doc.isVisCanvasColor(),
                                                 doc.CanvasColor(), player.eventCounts(), options, base, report);

  bool saved = true;
  if (!options.viewer) {
    saved = false;
    std::string ext;
    const int version = player.getPlayFileVersion(ext);
    // Named by the first name it may take until a write says which one it took.
    std::string name = ProtectedCopyNames(base, ext, path)();
    // Why no copy was written; the system's words only where the write itself failed.
    std::string failure = "the played recording could not go on recording";
    if (canContinue) {
      bool query = false;
      failure = "the recording could not be marked protected";
      if (player.setEventProtect(true, query)) {
        errno = 0;
        // Another run writing into the same folder may take a name meanwhile: the copy then takes
        // the next one, never the other's place.
        saved = ExportEventFile({ProtectedCopyNames(base, ext, path), name}, doc.fileDocument(), true, mngr.fileExtFlags, version, true);
        failure = SystemCause(errno);
        if (saved) report.protectedCopy = name;
        query = false;
        player.setEventProtect(false, query);
      }
    }
    if (!saved) report.messages.push_back("cannot write the protected copy " + name + ": " + failure);
  }
  if (stopCode != 0) return quit(kRenderBad, warned());
  return quit(saved && outputsWritten ? kRenderDone : kRenderCopyFailed);
}
