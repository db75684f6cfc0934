// Entry point. Render mode plays one event file without a display, viewer mode plays it in a
// window at the pace of the event-wait setting; both end with exit status 0 on success and the
// outcome code otherwise. Without them the main window opens with the files given.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/render_document.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"
#include "base/ascii_text.h"
#include "base/command_line.h"
#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/warning.h"
#include "events/event_file.h"
#include "controls/appearance.h"
#include "controls/ui/etched_group_box_style.h"
#include "platform/instance.h"
#include "platform/scanner.h"
#include "platform/window_system.h"
#include "shell/ui/main_form.h"
#include "shell/ui/message_boxes_ui.h"

#include <QApplication>

namespace {

// "-w" names the local socket that receives the outcome code (the parser keeps only numbers).
std::string ReportSocketArg(const std::vector<std::string>& args) {
  std::string name;
  for (const std::string& arg : args) {
    std::string sw;
    if (!IsSwitch(arg, sw) || sw.empty() || AsciiLower(sw[0]) != 'w') continue;
    name = sw.substr(1);
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
  }
  return name;
}

// "-o folder" and "-w name" with the value as the next argument, as a shell user writes them, become
// "-o:folder" and "-w:name". A value may begin with '/' (an absolute path), never with '-'.
std::vector<std::string> JoinSwitchValues(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  for (size_t i = 0; i < in.size(); ++i) {
    std::string sw;
    const bool bare = IsSwitch(in[i], sw) && sw.size() == 1 &&
                      (AsciiLower(sw[0]) == 'o' ||
                       AsciiLower(sw[0]) == 'w');
    if (bare && i + 1 < in.size() && !in[i + 1].empty() && in[i + 1][0] != '-') {
      out.push_back(in[i] + ":" + in[i + 1]);
      ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// The start waits for someone who has not answered for a while: whoever started it is told, once,
// whom it waits for and how to stop waiting.
void SayStartWaits(const std::string& whom) {
  std::fprintf(stderr, "kestrova: waiting for %s to answer; Ctrl+C ends the wait\n", whom.c_str());
}

// Whether the X display answers, asked once a start: the choice of the platform asks again, and a
// display that keeps the start waiting is named once.
bool XAnswers(const char* display) {
  static std::map<std::string, bool> known;
  const std::string name = display != nullptr ? display : "";
  if (const auto at = known.find(name); at != known.end()) return at->second;
  const bool answers =
      platform::XDisplayAnswers(display, [&name] { SayStartWaits("the X display " + name); });
  known.emplace(name, answers);
  return answers;
}

// The arguments the toolkit's application object is made with: the program's, with "-platform xcb"
// when the program asks for X (platform/window_system.h). Ends with the null pointer.
std::vector<char*> ToolkitArguments(int argc, char** argv) {
  static char platformSwitch[] = "-platform";
  static char x11[] = "xcb";
  std::vector<char*> out(argv, argv + argc);
  if (platform::ChooseWindowSystem(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), XAnswers) == x11)
    out.insert(out.begin() + 1, {platformSwitch, x11});
  out.push_back(nullptr);
  return out;
}

// Why the windows cannot open for want of a display, in the one line the start says instead of
// the toolkit's abort; empty when a display may be there.
std::string NoDisplayLine() {
  // A compositor that started the program may hand it its connection (WAYLAND_SOCKET) instead.
  const auto waylandAnswers = [](const char* waylandDisplay) {
    const std::string name = waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
    return std::getenv("WAYLAND_SOCKET") != nullptr ||
           platform::WaylandDisplayAnswers(waylandDisplay, std::getenv("XDG_RUNTIME_DIR"),
                                           [&name] { SayStartWaits("the Wayland display " + name); });
  };
  const std::string why = platform::MissingDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                                   std::getenv("WAYLAND_DISPLAY"), XAnswers, waylandAnswers);
  return why.empty() ? why : "no display found (" + why + "); -render plays a recording without one";
}

// The painting program: the profile is loaded, the main window opens the files of the command
// line, and the profile is saved again once the window has closed.
int RunPaintingWindow(int argc, char** argv, const TCommandLineState& cl) {
  if (const std::string line = NoDisplayLine(); !line.empty()) {
    std::fprintf(stderr, "kestrova: %s\n", line.c_str());
    return 1;
  }
  UseJapaneseDatesWhenUnset();
  std::vector<char*> toolkitArgv = ToolkitArguments(argc, argv);
  int toolkitArgc = int(toolkitArgv.size()) - 1;
  QApplication app(toolkitArgc, toolkitArgv.data());
  InstallToolkitTranslations();
  InstallEtchedGroupBoxes();
  // One running program per user: a second start hands its files to the first and ends. The
  // lock stays held until this program ends.
  platform::TInstanceLock instanceLock;
  std::vector<std::string> files;
  for (const std::string& f : cl.Files)
    if (!f.empty()) files.push_back(std::filesystem::absolute(f).string());
  // What a running program did not take (it quit meanwhile) is left in files for this one. A
  // program that does not answer is waited for as long as it lives; whoever started this one is
  // told, once, for whom it waits and how to stop waiting.
  const auto waiting = [](int64_t pid) {
    SayStartWaits("the running program (process " + std::to_string(pid) + ")");
  };
  const int single = platform::StartSingleInstance(instanceLock, false, files, waiting);
  if (single == 1) return 0;
  // Without the lock a later start cannot find this program and runs beside it: whoever started
  // this one is told why.
  if (single == -1)
    std::fprintf(stderr, "kestrova: %s; a later start runs beside this program\n", instanceLock.refusal().c_str());
  // Listening begins before the window is made: a start from now on waits for this program's
  // answer instead of running beside it, and what it hands over is taken once the window serves.
  platform::TInstanceServer instanceServer(platform::eInstanceKind::ordinary);
  instanceServer.listen();
  // No window owns a box yet: what the settings' load warns of (a file the user may not read, one
  // that is no file) waits for the main window's first showing, as the sets' warnings do, instead
  // of going to a terminal that someone started from the desktop never sees.
  SetWarningBox([](std::string_view text) { postMsgWarningOut(text); });
  LoadAppProfile(AppProfile());
  SetWarningBox(nullptr);
  SetSysColor32();
  int rc = 0;
  {
    TMainForm form;
    InstallMessageBoxes(&form);
    form.serveHandOvers(&instanceServer);
    form.setCommandLineFiles(files);
    if (AppProfile().mainWinMax)
      form.showMaximized();
    else
      form.show();
    rc = app.exec();
  }
  SaveAppProfile(AppProfile());
  // The lock goes before the socket: a start that this program left unanswered as it quit finds
  // the lock free when its connection ends, and runs as the program with its files.
  instanceLock.release();
  return rc;
}

// Viewer mode: the recording plays in a main window with one document window, paced as the
// person's settings pace it; its end is render mode's (outputs, marker, wait, report), after
// which the window closes. The person's settings are read, never written.
int RunViewerWindow(int argc, char** argv, const SRenderOptions& options, const std::string& file)
{
  // What cannot be played is refused before any window is made.
  auto quit = [&](int code, const std::string& line) {
    std::fprintf(stderr, "kestrova: %s\n", line.c_str());
    return renderQuit(options, file, code);
  };
  if (file.empty()) return quit(kRenderBad, "no event file given");
  for (const std::string& out : RequestedOutputs(options, RenderOutputBase(options, file)))
    if (SameFile(out, file)) return quit(kRenderCopyFailed, "cannot write " + out + ": it is the played file");
  if (const CRecordingFile recording(file); !recording.isOpen()) return quit(kRenderBad, recording.refusal());
  if (const std::string line = NoDisplayLine(); !line.empty()) return quit(kRenderBad, line);
  UseJapaneseDatesWhenUnset();
  std::vector<char*> toolkitArgv = ToolkitArguments(argc, argv);
  int toolkitArgc = int(toolkitArgv.size()) - 1;
  QApplication app(toolkitArgc, toolkitArgv.data());
  InstallToolkitTranslations();
  LoadAppProfile(AppProfile());
  SetSysColor32();
  // Nobody is asked anything: a warning gives up the playback with outcome 10.
  SetWarningMode(eWarningMode::wmViewer);
  int code = kRenderBad;
  {
    TMainForm form(true);
    form.setRenderOptions(options);
    if (AppProfile().mainWinMax)
      form.showMaximized();
    else
      form.show();
    if (!form.openFile(file) && form.renderOutcome() < 0) {
      std::error_code ec;
      const bool exists = std::filesystem::is_regular_file(file, ec);
      form.renderQuit(file, kRenderBad,
                      {exists ? file + ": cannot be played" : EventFileLoadFailure(file, kEvFileNotFound)});
    }
    if (form.renderOutcome() < 0) app.exec();
    code = form.renderOutcome() < 0 ? kRenderBad : form.renderOutcome();
  }
  return code == kRenderDone ? 0 : code;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG and takes the normal error path.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args = JoinSwitchValues(std::vector<std::string>(argv + 1, argv + argc));
  TCommandLineState& cl = CommandLine();
  // Unknown switches are reported on stderr while parsing; nothing here waits for a reader.
  ParseCommandLineArgs(args, cl);
  if (cl.Help) {
    std::fputs(CommandLineHelpText(), stdout);
    return 0;
  }
  if (!cl.RenderMode) {
    // What the scanner needs is settled as the program loads, so a lack of it is told now rather
    // than at the first scan.
    const std::string scan = platform::ScannerStartProblem();
    if (!scan.empty()) std::fprintf(stderr, "kestrova: %s\n", scan.c_str());
    return RunPaintingWindow(argc, argv, cl);
  }
  const SRenderOptions options = RenderOptionsFrom(cl, ReportSocketArg(args));
  const std::string file = cl.Files.empty() ? std::string() : cl.Files.front();
  if (!options.outDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
  }
  if (options.viewer) return RunViewerWindow(argc, argv, options, file);
  std::unique_ptr<IRenderDocument> doc = CreateRenderDocument();
  if (!doc) {
    std::fprintf(stderr, "kestrova: no document can be made for playback\n");
    return renderQuit(options, file, kRenderBad);
  }
  const SRenderReport report = RunRenderMode(*doc, options, file);
  // Each failure is one line naming the file and the cause.
  for (const std::string& m : report.messages) std::fprintf(stderr, "kestrova: %s\n", m.c_str());
  if (report.code != kRenderDone && report.messages.empty())
    std::fprintf(stderr, "kestrova: %s: playback failed (outcome %d)\n", file.c_str(), report.code);
  if (report.steps > 0) std::printf("%s: %s played\n", file.c_str(), EventCountText(report.steps).c_str());
  // Success is 0 for the shell; every other outcome is its code (the report socket gets 8 too).
  return report.code == kRenderDone ? 0 : report.code;
}
