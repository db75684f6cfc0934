/*
 * Writes what a playback run leaves on disk and hands its outcome code on. RenderOptionsFrom
 * condenses the command line into SRenderOptions, and RenderOutputBase derives from it the path
 * stem that pictures, count file and markers extend with their endings. The picture writers turn a
 * failure into a text line built from errno, while the count file leaves errno for its caller to
 * read at once. renderQuit belongs at the very end, after the outputs, because it settles the
 * marker, waits and then sends the code. The marker counter is the one state that outlives a call.
 */
#include "playback/render_mode.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "image/tmtc.h"
#include "image/utils_string.h"
#include "platform/atomic_output.h"
#include "platform/clock.h"
#include "platform/sablewick_image.h"
#include "base/command_line.h"
#include "base/worker_pool.h"

namespace fs = std::filesystem;

namespace {

// Counts calls to writeMarkerFile, not markers written, across the whole process.
std::atomic<int> gMarkerCount{0};

// Appends the UTF-8 text as UTF-16LE code units.
void AppendUtf16LE(std::string& out, const std::string& text) {
  // Low byte first by arithmetic, so the output does not depend on the byte order of the machine.
  auto unit = [&](uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t len;
    // The lead byte gives the length and the top bits. E3 81 82 starts with 3, becomes 0xC1, then
    // 0x3042, and is written as 42 30.
    if (c < 0x80) cp = c, len = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
    else cp = c & 0x07, len = 4;
    // A character cut off by the end of the text is dropped; reading on would run past the string.
    if (i + len > text.size()) break;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which gives D83D
      // and DE00.
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
}

// The composed pixels as top-down rows without gaps, for the encoders.
std::vector<uint32_t> PackedRows(const TMTC& image) {
  const int32_t w = image.Width(), h = image.Height();
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  // Copied row by row, so only the pixels within one row need to lie side by side in the image.
  for (int32_t y = 0; y < h; ++y) std::memcpy(px.data() + size_t(y) * w, image.pixelAt(0, y), size_t(w) * 4);
  return px;
}

// The rows of an image as the PNG writer reads them, straight from the image.
class CImageRows final : public sablewick::IEncodeSource {
 public:
  explicit CImageRows(const TMTC& image) : image(image) {}
  const uint32_t* row(int32_t y) const override { return &image.pixelAt(0, y)->all; }

 private:
  // Only a reference: the image must outlive this object and stay unchanged while the encoder
  // reads.
  const TMTC& image;
};

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare file name has an empty parent; "." keeps the result usable as a folder.
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

SRenderOptions RenderOptionsFrom(const TCommandLineState& s, const std::string& reportSocket) {
  SRenderOptions o;
  o.render = s.RenderMode;
  o.viewer = s.ViewerMode;
  // The format settings are numbers here: zero and negative values both leave a format off.
  o.bmp = s.RenderOutBmp > 0;
  o.jpeg = s.RenderOutJpeg > 0;
  o.png = s.RenderOutPng > 0;
  o.txt = s.RenderOutTxt > 0;
  o.jpegQuality = s.RenderJpegQuality;
  o.outDir = s.RenderOutputPath;
  o.waitSeconds = s.RenderWaitSeconds;
  o.reportSocket = reportSocket;
  return o;
}

std::string RenderOutputBase(const SRenderOptions& options, const std::string& eventPath) {
  const std::string folder = options.outDir.empty() ? FolderOf(eventPath) : options.outDir;
  return JoinPath(folder, ExtractFileTitle(eventPath));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  // The comparison above needs existing files. Here the existing part of each path is resolved and
  // the rest normalised, so "x/../a.png" matches "a.png" before either is written.
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

std::vector<std::string> RequestedOutputs(const SRenderOptions& options, const std::string& base) {
  std::vector<std::string> out;
  // RunRenderMode checks these names against the played file before anything is written, so the
  // endings must match those the writers use.
  if (options.bmp) out.push_back(base + ".bmp");
  if (options.jpeg) out.push_back(base + ".jpg");
  if (options.png) out.push_back(base + ".png");
  if (options.txt) out.push_back(base + ".txt");
  return out;
}

bool WriteEventCountFile(const std::string& path, const std::array<uint32_t, kEventCodeCount>& counts) {
  std::string bytes;
  for (int k = 0; k < kEventCodeCount; ++k) {
    if (counts[k] == 0) continue;
    char num[16];
    std::snprintf(num, sizeof num, "%d", static_cast<int>(counts[k]));
    AppendUtf16LE(bytes, std::string(EventCodeKeys[k]) + "\t" + num + "\r\n");
  }
  // The text is complete before any file is touched. With every count at 0 it is empty, and an
  // empty file is still written.
  return platform::WriteAtomically(path, [&](const std::string& fresh) {
    std::ofstream f(fresh, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; the state is tested afterwards
    // for that reason.
    f.close();
    return !f.fail();
  });
}

// With err 0, strerror would describe a success, so a failure without a cause is told as an I/O
// error.
std::string SystemCause(int err) { return std::strerror(err != 0 ? err : EIO); }

std::string CannotWriteLine(const std::string& what, int err) {
  return "cannot write " + what + ": " + (err != 0 ? platform::FileFailureCause(what, err) : SystemCause(err));
}

std::vector<std::string> WriteRenderImages(const TMTC& composed, int32_t dpi, bool canvasShown, uint32_t canvasColor,
                                           const SRenderOptions& options, const std::string& base) {
  std::vector<std::string> failed;
  // Each writer leaves the cause of its failure in errno.
  auto written = [&](const std::string& name, bool ok) {
    if (!ok) failed.push_back(CannotWriteLine(name, errno));
  };
  const int32_t w = composed.Width(), h = composed.Height();
  if (w <= 0 || h <= 0) {
    const std::pair<bool, const char*> asked[] = {{options.bmp, ".bmp"}, {options.jpeg, ".jpg"}, {options.png, ".png"}};
    for (const auto& [on, ext] : asked)
      if (on) failed.push_back("cannot write " + base + ext + ": the picture is empty");
    return failed;
  }
  if (options.bmp) written(base + ".bmp", composed.saveBitmap(base + ".bmp", dpi));
  if (options.jpeg) {
    const std::vector<uint32_t> px = PackedRows(composed);
    sablewick::JpegOptions jo;
    jo.quality = std::clamp(options.jpegQuality, 0, 100);
    jo.dpi = dpi;
    // The encoders return 0 for success, whereas saveBitmap returns true.
    written(base + ".jpg", sablewick::EncodeJPEG(base + ".jpg", px.data(), w, h, w, jo) == 0);
  }
  if (options.png) {
    std::unique_ptr<TMTC> flat;
    if (!canvasShown) {
      // The composed picture is const and belongs to the caller, so flattening works on a copy.
      flat = std::make_unique<TMTC>(composed);
      // A copy with another width is taken as one that got no memory. Returning here skips no
      // other format, as PNG comes last.
      if (flat->Width() != w) {
        failed.push_back(CannotWriteLine(base + ".png", ENOMEM));
        return failed;
      }
      flat->convert32to24(canvasColor);
    }
    const CImageRows rows(flat ? *flat : composed);
    sablewick::PngOptions po;
    po.dpi = dpi;
    // The writer's work is cut by the picture alone, so the pool changes its speed, not its bytes.
    po.runTasks = &worker_pool::RunTasks;
    written(base + ".png", sablewick::EncodePNG(base + ".png", rows, w, h, po) == 0);
  }
  return failed;
}

std::string FittedFileName(const std::string& base, const std::string& suffix, const std::string& ext, size_t nameMax) {
  const size_t slash = base.rfind('/');
  const size_t titleAt = slash == std::string::npos ? 0 : slash + 1;
  const size_t title = base.size() - titleAt;
  // Also returned uncut when suffix and ext alone exceed the limit, which keeps the unsigned
  // subtraction below from wrapping.
  if (title + suffix.size() + ext.size() <= nameMax || suffix.size() + ext.size() > nameMax) return base + suffix + ext;
  const size_t room = nameMax - suffix.size() - ext.size();
  // A UTF-8 character is at most 4 bytes: the cut steps back over at most 3 continuation bytes to
  // the one that leads them; a title that is no UTF-8 there is cut at the byte.
  auto continuation = [&](size_t at) { return (static_cast<unsigned char>(base[titleAt + at]) & 0xC0) == 0x80; };
  // The title is longer than room here, so the byte at cut exists. With three-byte characters and
  // room 10, byte 10 is a continuation, and the cut moves back to 9, keeping three whole
  // characters.
  size_t cut = room;
  while (cut > 0 && room - cut < 3 && continuation(cut)) --cut;
  if (continuation(cut)) cut = room;
  return base.substr(0, titleAt + cut) + suffix + ext;
}

platform::NextName ProtectedCopyNames(const std::string& base, const std::string& ext, const std::string& played) {
  constexpr int kLastNumber = 99999;
  const std::string playedName = fs::path(played).filename().string();
  // The longest name the folder takes, in bytes.
  const long folderMax = ::pathconf(FolderOf(base).c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for an error or for no fixed limit; NAME_MAX stands in for both.
  const size_t nameMax = folderMax > 0 ? size_t(folderMax) : size_t(NAME_MAX);
  // The counter lives in the returned function: each call goes on from the last number, while a
  // newly made one starts at the plain name again.
  return [=, n = 0]() mutable {
    while (n < kLastNumber) {
      ++n;
      const std::string name = FittedFileName(base, n == 1 ? std::string() : " (" + std::to_string(n) + ")", ext, nameMax);
      // The played file may not exist any more under its name, yet it must never be the target.
      if (fs::path(name).filename() != playedName) return name;
      // The same file name in another folder is allowed, so the full paths decide; on a match the
      // loop moves to the next number.
      std::error_code ec, playedEc;
      const fs::path where = fs::weakly_canonical(name, ec), playedWhere = fs::weakly_canonical(played, playedEc);
      if (ec || playedEc || where != playedWhere) return name;
    }
    // An empty name tells the caller that the numbers have run out.
    return std::string();
  };
}

bool writeMarkerFile(const SRenderOptions& options, const std::string& eventPath, const std::string& ext) {
  // The turn is used up before the checks below, so a first call that writes nothing still blocks
  // later ones until ResetMarkerCounter.
  if (gMarkerCount.fetch_add(1) != 0) return false;
  const std::string name = RenderOutputBase(options, eventPath) + ext;
  // A recording named like its marker keeps its bytes: no marker then.
  if (SameFile(name, eventPath)) return false;
  return platform::WriteAtomically(name, [](const std::string&) { return true; });
}

void ResetMarkerCounter() { gMarkerCount = 0; }

void BusyWait(int32_t seconds) {
  if (seconds <= 0) return;
  const uint32_t start = platform::TimeGetTime();
  // Unsigned subtraction survives a wrap of the millisecond clock: from 0xFFFFFF00 to 0x100 gives
  // 512 elapsed.
  const uint32_t span = static_cast<uint32_t>(seconds) * 1000u;
  while (platform::TimeGetTime() - start < span) usleep(10000);
}

bool NotifyReportSocket(const std::string& name, int code) {
  if (name.empty()) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A name beginning with '@' is an abstract socket, anything else a path.
  const bool abstract = name[0] == '@';
  // Refusing a name of exactly the array's size leaves room for the zero that ends a path.
  if (name.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, name.data(), name.size());
  if (abstract) addr.sun_path[0] = '\0';
  // Every byte of an abstract name counts, so its length has no closing zero, while a path
  // includes it: "@run" adds 4 to the offset, "/tmp/r" adds 7.
  const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
  if (ok) {
    const std::string text = std::to_string(code);
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. A partial send counts as failure.
    ok = send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  close(fd);
  return ok;
}

int renderQuit(const SRenderOptions& options, const std::string& eventPath, int code) {
  // The marker is dealt with before the report, so a listener that receives the code can look for
  // it straight away.
  if (code == kRenderBad) writeMarkerFile(options, eventPath, ".bad");
  else if (code == kRenderProtected) writeMarkerFile(options, eventPath, ".prt");
  if (options.viewer) BusyWait(options.waitSeconds);
  // A failed report is ignored and the code stays as it was; negative codes are not sent.
  if (code >= 0) NotifyReportSocket(options.reportSocket, code);
  return code;
}
