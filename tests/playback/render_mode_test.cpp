#include "playback/render_mode.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "base/worker_pool.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "image/tmtc.h"
#include "playback/play_paper.h"
#include "playback/player.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"
#include "play_fixture.h"
#include "tests/platform/output_faults.h"
#include "platform/sablewick_image.h"
#include "image/utils_string.h"
#include "base/warning.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class RenderMode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("kestrova_render_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/out");
    ResetMarkerCounter();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Records a small session into an event file; protect sets the protect bit first.
  std::string MakeRecording(const std::string& name, bool protect = false, int strokes = 2, int32_t dpi = 96) {
    FakeDocument src;
    src.stroke.drawColor = 0x00FF0000;
    CEventMngr m{&src};
    EXPECT_TRUE(m.startRecording(64, 64));
    EXPECT_TRUE(m.pushEventCreatePaperEx(16, 12, 16, 12, dpi, false, false));
    EXPECT_TRUE(m.pushEventBegin());
    for (int s = 0; s < strokes; ++s) {
      EXPECT_TRUE(m.pushEventStrokeBegin(1, float(s + 1), 1));
      for (int i = 2; i < 10; ++i) EXPECT_TRUE(m.pushEventStrokeAdd(float(i), float(s + 1), 0.5f));
      EXPECT_TRUE(m.pushEventStrokeEnd());
    }
    struct Doc : IEventFileDocument {
      CEventMngr* mm = nullptr;
      CEventMngr* eventMngr() override { return mm; }
      sSize paperSize() const override { return {16, 12}; }
      void disposeRedo() override {}
      int writeThumbnailChunk(TStream&, bool) override { return 1; }
    } d;
    d.mm = &m;
    if (protect) {
      FakePlayDoc dummy;
      CEventPlayer p(m, dummy);
      bool q = false;
      EXPECT_TRUE(p.setEventProtect(true, q));
    }
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(ExportEventFile(path, d, false, 0, -1, true));
    return path;
  }

  SRenderOptions Options() const {
    SRenderOptions o;
    o.render = true;
    o.png = o.bmp = o.jpeg = o.txt = true;
    o.outDir = dir + "/out";
    return o;
  }

  std::string dir;
};

TEST_F(RenderMode, PlaysToTheEndAndWritesEveryOutputAndAProtectedCopy) {
  const std::string path = MakeRecording("walk.ke5");
  FakePlayDoc doc;
  const SRenderReport r = RunRenderMode(doc, Options(), path);
  EXPECT_EQ(r.code, kRenderDone);
  const std::string base = dir + "/out/walk";
  for (const char* ext : {".png", ".bmp", ".jpg", ".txt", ".ke5"}) EXPECT_TRUE(fs::exists(base + ext)) << ext;
  EXPECT_FALSE(fs::exists(base + ".bad"));
  EXPECT_EQ(r.protectedCopy, base + ".ke5");

  sablewick::DecodedImage png;
  ASSERT_EQ(sablewick::DecodePNG(base + ".png", png), 0);
  ASSERT_EQ(png.width, 16);
  ASSERT_EQ(png.height, 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(png.pixels[size_t(y) * 16 + x] & 0xFFFFFFu, doc.image.pixelAt(x, y)->all & 0xFFFFFFu) << x << "," << y;

  // The count file: UTF-16LE lines, kinds in order, only those that occurred.
  std::string expected;
  for (const char c : std::string(EventCodeKeys[ecLayer_Draw_Stroke]) + "\t2\r\n") expected += c, expected += '\0';
  const std::string txt = ReadAll(base + ".txt");
  EXPECT_NE(txt.find(expected), std::string::npos);
  std::string creation;  // played by the start of playback, before the counted steps
  for (const char c : std::string(EventCodeKeys[ecImage_Create_New])) creation += c, creation += '\0';
  EXPECT_EQ(txt.find(creation), std::string::npos);
  EXPECT_EQ(txt.size() % 2, 0u);

  // The copy is protected: render mode refuses it, and it plays in the viewer.
  FakePlayDoc again;
  ResetMarkerCounter();
  EXPECT_EQ(RunRenderMode(again, Options(), r.protectedCopy).code, kRenderProtected);
  EXPECT_TRUE(fs::exists(base + ".prt"));
  SRenderOptions viewer = Options();
  viewer.viewer = true;
  viewer.outDir = dir + "/viewer";
  fs::create_directories(viewer.outDir);
  FakePlayDoc seen;
  EXPECT_EQ(RunRenderMode(seen, viewer, r.protectedCopy).code, kRenderDone);
  EXPECT_FALSE(fs::exists(viewer.outDir + "/walk.ke5"));  // the viewer saves no copy
}

TEST_F(RenderMode, RenderingTwiceGivesIdenticalFiles) {
  const std::string path = MakeRecording("twice.ke5");
  SRenderOptions o = Options();
  o.outDir = dir + "/a";
  fs::create_directories(o.outDir);
  FakePlayDoc d1;
  ASSERT_EQ(RunRenderMode(d1, o, path).code, kRenderDone);
  SRenderOptions o2 = o;
  o2.outDir = dir + "/b";
  fs::create_directories(o2.outDir);
  FakePlayDoc d2;
  ASSERT_EQ(RunRenderMode(d2, o2, path).code, kRenderDone);
  for (const char* ext : {".png", ".bmp", ".jpg", ".txt"})
    EXPECT_EQ(ReadAll(o.outDir + "/twice" + ext), ReadAll(o2.outDir + "/twice" + ext)) << ext;
}

TEST_F(RenderMode, TheProtectedCopyNeverReplacesThePlayedFileOrAnyOtherFile) {
  const std::string path = MakeRecording("same.ke5");
  const std::string original = ReadAll(path);
  std::ofstream(dir + "/same (2).ke5") << "someone else's";
  SRenderOptions o = Options();
  o.outDir.clear();  // beside the input
  FakePlayDoc doc;
  const SRenderReport r = RunRenderMode(doc, o, path);
  EXPECT_EQ(r.code, kRenderDone);
  EXPECT_EQ(r.protectedCopy, dir + "/same (3).ke5");
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(ReadAll(dir + "/same (2).ke5"), "someone else's");
  // The played file's name is never offered, not even when it names nothing any more.
  fs::remove(path);
  platform::NextName names = ProtectedCopyNames(dir + "/same", ".ke5", path);
  EXPECT_EQ(names(), dir + "/same (2).ke5");
  EXPECT_EQ(names(), dir + "/same (3).ke5");
  EXPECT_EQ(ProtectedCopyNames(dir + "/fresh", ".ke5", path)(), dir + "/fresh.ke5");
  // Beside a played file of the longest name, each free name is cut to fit, its number kept.
  const std::string title(NAME_MAX - 4, 'l');
  platform::NextName longNames = ProtectedCopyNames(dir + "/" + title, ".ke5", dir + "/" + title + ".ke5");
  EXPECT_EQ(longNames(), dir + "/" + title.substr(0, NAME_MAX - 8) + " (2).ke5");
  for (int n = 3; n < 10; ++n) longNames();
  EXPECT_EQ(longNames(), dir + "/" + title.substr(0, NAME_MAX - 9) + " (10).ke5");
}

// A name longer than its folder takes loses the end of its title, never part of a character,
// its number or its extension.
TEST(ProtectedCopyName, IsCutToTheLongestNameTheFolderTakes) {
  const struct {
    std::string base, suffix, ext;
    size_t nameMax;
    std::string fitted;
  } cases[] = {
      {"d/abc", " (2)", ".ke5", 11, "d/abc (2).ke5"},
      {"d/abcdef", " (2)", ".ke5", 12, "d/abcd (2).ke5"},
      {"abc", " (2)", ".ke5", 9, "a (2).ke5"},
      {"d/a\xC3\xA9", "", ".x", 4, "d/a.x"},
      {"d/ab\xE3\x81\x82", "", ".x", 5, "d/ab.x"},
      {"d/a\xF0\x9F\x98\x80", "", ".x", 6, "d/a.x"},
      {"d/\x80\x80\x80\x80\x80", "", ".x", 5, "d/\x80\x80\x80.x"},
      {"d/abc", " (2)", ".ke5", 7, "d/abc (2).ke5"},  // no title makes it fit
  };
  for (const auto& c : cases) EXPECT_EQ(FittedFileName(c.base, c.suffix, c.ext, c.nameMax), c.fitted) << c.base;
}

// A document whose thumbnail, written first into the protected copy, gives another run the time to
// take the copy's name: that run's file stays, and the copy takes the next name.
class CNameTakenWhileWriting : public FakePlayDoc {
 public:
  explicit CNameTakenWhileWriting(std::string name) : name(std::move(name)) {}
  int writeThumbnailChunk(TStream& s, bool newer) override {
    std::ofstream(name) << "the other run's copy";
    return FakePlayDoc::writeThumbnailChunk(s, newer);
  }

 private:
  std::string name;
};

// Two runs of recordings named alike into one folder: a name that the other run takes while the
// protected copy is written passes to the next one, and neither copy is lost.
TEST_F(RenderMode, TheProtectedCopyTakesTheNextNameWhenAnotherRunTookItsOwn) {
  const std::string path = MakeRecording("walk.ke5");
  CNameTakenWhileWriting doc(dir + "/out/walk.ke5");
  const SRenderReport r = RunRenderMode(doc, Options(), path);
  EXPECT_EQ(r.code, kRenderDone);
  EXPECT_EQ(r.protectedCopy, dir + "/out/walk (2).ke5");
  EXPECT_EQ(ReadAll(dir + "/out/walk.ke5"), "the other run's copy");
  FakePlayDoc again;
  EXPECT_EQ(RunRenderMode(again, Options(), r.protectedCopy).code, kRenderProtected);
  EXPECT_TRUE(HiddenFiles(dir + "/out").empty());
}

// The user's hidden files beside the outputs keep their bytes, also those named as another
// program's temporary files of an output.
TEST_F(RenderMode, TheUsersHiddenFilesBesideTheOutputsStay) {
  const std::string path = MakeRecording("walk.ke5");
  const std::vector<std::string> users = {".walk.png.backup", ".walk.ke5.orig01", ".walk.bmp.AbC123",
                                          ".walk.txt.zzzzzz", ".walk.jpg.000000"};
  for (const std::string& name : users) std::ofstream(dir + "/out/" + name) << "the user's";
  FakePlayDoc doc;
  ASSERT_EQ(RunRenderMode(doc, Options(), path).code, kRenderDone);
  for (const std::string& name : users) EXPECT_EQ(ReadAll(dir + "/out/" + name), "the user's") << name;
  EXPECT_EQ(HiddenFiles(dir + "/out").size(), users.size());
}

TEST_F(RenderMode, FailuresEndWithTheirCodeAndOnlyTheFirstMarker) {
  const std::string good = MakeRecording("good.ke5");
  std::string damaged = ReadAll(good);
  damaged.resize(damaged.size() - 9);
  std::ofstream(dir + "/damaged.ke5", std::ios::binary) << damaged;
  std::string newer = ReadAll(good);
  // The version byte of the packet header chunk ("KEVP"): far beyond what this program writes.
  const size_t kevp = newer.find("KEVP");
  ASSERT_NE(kevp, std::string::npos);
  newer[kevp + 16] = char(200);
  std::ofstream(dir + "/newer.ke5", std::ios::binary) << newer;
  const std::string protectedFile = MakeRecording("locked.ke5", true);

  // A data block ("KBEV") that claims more than a block holds, and one whose packed bytes are damaged.
  std::string bigBlock = ReadAll(good), badPack = ReadAll(good);
  const size_t kbev = bigBlock.find("KBEV");
  ASSERT_NE(kbev, std::string::npos);
  bigBlock[kbev + 15] = char(0x7F);
  std::ofstream(dir + "/bigblock.ke5", std::ios::binary) << bigBlock;
  badPack[kbev + 28 + 4] ^= char(0x5A);
  std::ofstream(dir + "/badpack.ke5", std::ios::binary) << badPack;

  std::ofstream(dir + "/text.ke5") << "just some text, long enough to fill an event file's header\n";
  struct Case {
    std::string path;
    int code;
    const char* marker;
    std::string message;  // the one line that names the file and the cause
  };
  const Case cases[] = {
      {dir + "/damaged.ke5", kRenderBad, ".bad", dir + "/damaged.ke5: damaged event file"},
      {dir + "/missing.ke5", kRenderBad, ".bad", "cannot open " + dir + "/missing.ke5: No such file or directory"},
      {dir + "/newer.ke5", kRenderBad, ".bad", dir + "/newer.ke5: version 200 is newer than this program"},
      {dir + "/text.ke5", kRenderBad, ".bad", dir + "/text.ke5: not an event file"},
      {dir + "/bigblock.ke5", kRenderBad, ".bad",
       dir + "/bigblock.ke5: damaged event file: a data block is larger than the recording's blocks"},
      {dir + "/badpack.ke5", kRenderBad, ".bad",
       dir + "/badpack.ke5: damaged event file: a data block does not unpack to its stated size"},
      {dir, kRenderBad, ".bad", "cannot open " + dir + ": Is a directory"},
      {"/dev/null", kRenderBad, ".bad", "cannot open /dev/null: not a regular file (a device)"},
      {"", kRenderBad, nullptr, "no event file given"},
      {protectedFile, kRenderProtected, ".prt", protectedFile + ": the recording is protected"},
  };
  for (const Case& c : cases) {
    ResetMarkerCounter();
    FakePlayDoc doc;
    const SRenderReport r = RunRenderMode(doc, Options(), c.path);
    EXPECT_EQ(r.code, c.code) << c.path;
    ASSERT_EQ(r.messages.size(), 1u) << c.path;
    EXPECT_EQ(r.messages[0].rfind(c.message, 0), 0u) << r.messages[0];
    if (c.marker) {
      EXPECT_TRUE(fs::exists(dir + "/out/" + ExtractFileTitle(c.path) + c.marker)) << c.path;
    }
  }
  // A second failure in the same process leaves no second marker.
  FakePlayDoc doc;
  EXPECT_EQ(RunRenderMode(doc, Options(), dir + "/missing2.ke5").code, kRenderBad);
  EXPECT_FALSE(fs::exists(dir + "/out/missing2.bad"));
}

TEST_F(RenderMode, PngIsFlattenedOntoTheCanvasColourWhenTheCanvasIsHidden) {
  TMTC img(2, 1);
  img.pixelAt(0, 0)->all = 0x00000000;  // transparent
  img.pixelAt(1, 0)->all = 0xFF102030;
  SRenderOptions o;
  o.png = true;
  ASSERT_TRUE(WriteRenderImages(img, 72, false, 0x00FFFFFF, o, dir + "/flat").empty());
  sablewick::DecodedImage png;
  ASSERT_EQ(sablewick::DecodePNG(dir + "/flat.png", png), 0);
  EXPECT_EQ(png.pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(png.pixels[1] & 0xFFFFFFu, 0x102030u);
}

TEST_F(RenderMode, JpegTakesTheQualityOfTheCommandLine) {
  TMTC img(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) img.pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t((x ^ y) * 4);
  SRenderOptions o;
  o.jpeg = true;
  o.jpegQuality = 20;
  ASSERT_TRUE(WriteRenderImages(img, 0, true, 0, o, dir + "/q20").empty());
  o.jpegQuality = 95;
  ASSERT_TRUE(WriteRenderImages(img, 0, true, 0, o, dir + "/q95").empty());
  EXPECT_LT(fs::file_size(dir + "/q20.jpg"), fs::file_size(dir + "/q95.jpg"));
}

TEST_F(RenderMode, OutcomeIsSentToTheReportSocketAsText) {
  const std::string name = dir + "/report.sock";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", name.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 1), 0);
  SRenderOptions o;
  o.reportSocket = name;
  EXPECT_EQ(renderQuit(o, dir + "/x.ke5", kRenderDone), kRenderDone);
  const int client = accept(server, nullptr, nullptr);
  ASSERT_GE(client, 0);
  char buf[8] = {};
  EXPECT_EQ(read(client, buf, sizeof buf - 1), 1);
  EXPECT_STREQ(buf, "8");
  close(client);
  close(server);
  // Nobody listening: the run still ends.
  o.reportSocket = dir + "/nobody.sock";
  EXPECT_FALSE(NotifyReportSocket(o.reportSocket, 10));
}

// The files of a folder by name with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() || e.is_symlink()) out[e.path().filename().string()] = ReadAll(e.path().string());
  return out;
}

// An input named like one of the outputs in its own folder is never written over: the run is
// refused with outcome 9 and a message, and nothing is written, markers included.
TEST_F(RenderMode, AnOutputNamedLikeTheInputIsRefused) {
  for (const char* ext : {".png", ".txt", ".bmp", ".jpg"}) {
    const std::string path = MakeRecording(std::string("rec") + ext);
    const auto before = FolderFiles(dir);
    SRenderOptions o = Options();
    o.outDir.clear();
    FakePlayDoc doc;
    const SRenderReport r = RunRenderMode(doc, o, path);
    EXPECT_EQ(r.code, kRenderCopyFailed) << ext;
    ASSERT_EQ(r.messages.size(), 1u) << ext;
    EXPECT_NE(r.messages[0].find("it is the played file"), std::string::npos) << r.messages[0];
    EXPECT_EQ(FolderFiles(dir), before) << ext;
    fs::remove(path);
  }
  // A failing or protected input named like its marker keeps its bytes.
  std::string damaged = ReadAll(MakeRecording("tmp.ke5"));
  damaged.resize(damaged.size() / 2);
  std::ofstream(dir + "/broken.bad", std::ios::binary) << damaged;
  const std::string locked = MakeRecording("locked.prt", true);
  const std::string lockedBytes = ReadAll(locked);
  for (const auto& [path, code] : {std::pair{dir + "/broken.bad", kRenderBad}, std::pair{locked, kRenderProtected}}) {
    ResetMarkerCounter();
    SRenderOptions o = Options();
    o.outDir.clear();
    FakePlayDoc doc;
    EXPECT_EQ(RunRenderMode(doc, o, path).code, code) << path;
  }
  EXPECT_EQ(ReadAll(dir + "/broken.bad"), damaged);
  EXPECT_EQ(ReadAll(locked), lockedBytes);
}

// Links in the output folder are never followed: every output takes the link's place, and the
// protected copy takes a name of its own; the files the links point to are untouched.
TEST_F(RenderMode, OutputsNeverFollowALink) {
  const std::string path = MakeRecording("walk.ke5");
  fs::create_directories(dir + "/elsewhere");
  for (const char* ext : {".png", ".bmp", ".jpg", ".txt", ".ke5"}) {
    const std::string target = dir + "/elsewhere/victim" + ext;
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, dir + "/out/walk" + ext);
  }
  fs::create_symlink(dir + "/elsewhere/nothing", dir + "/out/walk (2).ke5");  // dangling
  FakePlayDoc doc;
  const SRenderReport r = RunRenderMode(doc, Options(), path);
  EXPECT_EQ(r.code, kRenderDone);
  for (const char* ext : {".png", ".bmp", ".jpg", ".txt", ".ke5"})
    EXPECT_EQ(ReadAll(dir + "/elsewhere/victim" + ext), "keep me") << ext;
  for (const char* ext : {".png", ".bmp", ".jpg", ".txt"}) {
    EXPECT_FALSE(fs::is_symlink(dir + "/out/walk" + ext)) << ext;
    EXPECT_TRUE(fs::is_regular_file(dir + "/out/walk" + ext)) << ext;
  }
  EXPECT_EQ(r.protectedCopy, dir + "/out/walk (3).ke5");
  EXPECT_FALSE(fs::exists(dir + "/elsewhere/nothing"));
}

// A file-size limit hit half-way through the outputs leaves no partial file: each output is there
// whole, as an unlimited run writes it, or not at all, and the input keeps its bytes.
TEST_F(RenderMode, AWriteCutShortLeavesNoPartialFile) {
  const std::string path = MakeRecording("walk.ke5", false, 40);
  const std::string input = ReadAll(path);
  SRenderOptions whole = Options();
  whole.outDir = dir + "/whole";
  fs::create_directories(whole.outDir);
  FakePlayDoc ref;
  ASSERT_EQ(RunRenderMode(ref, whole, path).code, kRenderDone);
  const auto complete = FolderFiles(whole.outDir);
  // The limits fall between the outputs' sizes (about 100 for the picture and the counts, 600 to
  // 750 for the bitmap and the JPEG, 1000 for the copy), so each run loses a different set.
  ASSERT_GT(complete.at("walk.ke5").size(), 1000u);
  for (rlim_t limit : {rlim_t{0}, rlim_t{120}, rlim_t{700}, rlim_t{1000}}) {
    const std::string out = dir + "/cut" + std::to_string(limit);
    fs::create_directories(out);
    SRenderOptions o = Options();
    o.outDir = out;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Beyond the limit a write fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{limit, limit};
      setrlimit(RLIMIT_FSIZE, &lim);
      FakePlayDoc doc;
      _exit(RunRenderMode(doc, o, path).code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRenderCopyFailed) << limit;
    for (const auto& [name, bytes] : FolderFiles(out)) {
      ASSERT_TRUE(complete.count(name)) << limit << ": " << name << " is no output";
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ke5") continue;  // a copy of its own
      EXPECT_EQ(bytes, complete.at(name)) << limit << ": " << name << " is cut short";
    }
    EXPECT_EQ(ReadAll(path), input);
  }
}

uint32_t Le32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b.at(at + size_t(i)));
  return v;
}

uint32_t Be32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(b.at(at + size_t(i)));
  return v;
}

// A recording may ask for any resolution. The document takes one it can hold, 0 to 65535 dots per
// inch, and every output states it as its format allows: the bitmap's pixels per metre, the PNG's
// pHYs (none for 0), the JPEG's JFIF density. The program's own document plays it as the stand-in
// does.
TEST_F(RenderMode, AnyRecordedResolutionGivesOutputsThatStateAValidOne) {
  const struct {
    int32_t recorded;
    uint32_t bmpPpm, pngPpm;  // pixels per metre, truncated and rounded
    uint16_t jpegDensity;
  } cases[] = {
      {603979848, 2580118, 2580118, 65535}, {-1900000000, 0, 0, 1},          {INT32_MIN, 0, 0, 1},
      {INT32_MAX, 2580118, 2580118, 65535}, {65535, 2580118, 2580118, 65535}, {72, 2834, 2835, 72},
  };
  for (const auto& c : cases)
    for (const bool paper : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.recorded << (paper ? ", the document" : ", the stand-in"));
      const std::string path = MakeRecording("dpi.ke5", false, 1, c.recorded);
      FakePlayDoc fake;
      const std::unique_ptr<IRenderDocument> document = paper ? CreatePaperRenderDocument() : nullptr;
      IRenderDocument& doc = paper ? *document : fake;
      SRenderOptions o = Options();
      o.viewer = true;
      ASSERT_EQ(RunRenderMode(doc, o, path).code, kRenderDone);
      const std::string base = o.outDir + "/dpi";
      const std::string bmp = ReadAll(base + ".bmp"), png = ReadAll(base + ".png"), jpg = ReadAll(base + ".jpg");
      EXPECT_EQ(Le32At(bmp, 38), c.bmpPpm);
      EXPECT_EQ(Le32At(bmp, 42), c.bmpPpm);
      const size_t phys = png.find("pHYs");
      if (c.pngPpm == 0) {
        EXPECT_EQ(phys, std::string::npos);
      } else {
        ASSERT_NE(phys, std::string::npos);
        EXPECT_EQ(Be32At(png, phys + 4), c.pngPpm);
        EXPECT_EQ(Be32At(png, phys + 8), c.pngPpm);
      }
      const size_t jfif = jpg.find(std::string("JFIF\0", 5));
      ASSERT_NE(jfif, std::string::npos);
      EXPECT_EQ(uint8_t(jpg.at(jfif + 8)) << 8 | uint8_t(jpg.at(jfif + 9)), c.jpegDensity);
      fs::remove_all(o.outDir);
      fs::create_directories(o.outDir);
    }
}

// A render killed while it writes the bitmap leaves nothing where fresh files start unnamed, and
// elsewhere that output's fresh file, which the next render into the folder removes even when it
// writes no bitmap; it leaves no fresh file of its own.
TEST_F(RenderMode, ARenderKilledWhileWritingLeavesNothingOnceTheNextOneRan) {
  const std::string path = MakeRecording("walk.ke5", false, 40);
  const SRenderOptions o = Options();
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed fresh files" : "named fresh files");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::AllowUnnamedFreshFiles(unnamed);
      // The first write beyond 120 bytes, the bitmap's, ends the process as a file-size limit does
      // by default; no core is dumped.
      signal(SIGXFSZ, SIG_DFL);
      prctl(PR_SET_DUMPABLE, 0);
      const rlimit lim{120, 120};
      setrlimit(RLIMIT_FSIZE, &lim);
      FakePlayDoc doc;
      _exit(RunRenderMode(doc, o, path).code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    ASSERT_EQ(HiddenFiles(o.outDir).size(), unnamed ? 0u : 1u);
    SRenderOptions pngOnly = o;
    pngOnly.bmp = pngOnly.jpeg = pngOnly.txt = false;
    FakePlayDoc doc;
    EXPECT_EQ(RunRenderMode(doc, pngOnly, path).code, kRenderDone);
    EXPECT_TRUE(HiddenFiles(o.outDir).empty());
    EXPECT_FALSE(fs::exists(o.outDir + "/walk.bmp"));
    EXPECT_TRUE(fs::exists(o.outDir + "/walk.png"));
    fs::remove_all(o.outDir);
    fs::create_directories(o.outDir);
  }
}

// An asked-for output that could not be written makes the outcome 9, with a line naming the file
// and the cause in the system's words, also where no protected copy is written (viewer mode), and
// for the protected copy itself.
TEST_F(RenderMode, AnOutputNotWrittenIsOutcomeNineWithItsFileAndCause) {
  const std::string path = MakeRecording("walk.ke5");
  SRenderOptions o = Options();
  const std::string out = o.outDir + "/walk";
  struct Case {
    const char* what;
    bool limit, viewer;
    std::vector<std::string> lines;
  } cases[] = {
      // The bitmap and the JPEG are larger than the limit, the PNG and the counts are not.
      {"a file-size limit", true, true,
       {"cannot write " + out + ".bmp: File too large", "cannot write " + out + ".jpg: File too large"}},
      {"a read-only folder", false, true,
       {"cannot write " + out + ".bmp: Permission denied", "cannot write " + out + ".jpg: Permission denied",
        "cannot write " + out + ".png: Permission denied", "cannot write " + out + ".txt: Permission denied"}},
      {"a read-only folder, with the copy", false, false,
       {"cannot write " + out + ".bmp: Permission denied", "cannot write " + out + ".jpg: Permission denied",
        "cannot write " + out + ".png: Permission denied", "cannot write " + out + ".txt: Permission denied",
        "cannot write the protected copy " + out + ".ke5: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.viewer = c.viewer;
    FakePlayDoc doc;
    SRenderReport r;
    {
      std::unique_ptr<CFileSizeLimit> limit = c.limit ? std::make_unique<CFileSizeLimit>(300) : nullptr;
      std::unique_ptr<CReadOnlyFolder> locked = c.limit ? nullptr : std::make_unique<CReadOnlyFolder>(o.outDir);
      r = RunRenderMode(doc, o, path);
    }
    EXPECT_EQ(r.code, kRenderCopyFailed);
    EXPECT_EQ(r.messages, c.lines);
    EXPECT_TRUE(HiddenFiles(o.outDir).empty());
    fs::remove_all(o.outDir);
    fs::create_directories(o.outDir);
  }
}

// A session painted through the real document on a canvas whose PNG spans several row groups of
// the writer, saved as an event file.
std::string PaintedSession(const std::string& dir) {
  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
  TStroke stroke(5);
  EXPECT_TRUE(BeginSampleDocument(*paper, stroke, "session", 900, 800));
  EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x00C03020, 30.0f, 20, 40, 880, 760, 60}, 40));
  EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x002090E0, 12.0f, 850, 30, 40, 700, -90}, 40));
  const std::string path = dir + "/session.ke5";
  EXPECT_TRUE(ExportEventFile(path, live->fileDocument(), true, 0, -1, true));
  return path;
}

TEST_F(RenderMode, ThePngIsTheSameBytesWhateverTheThreadCount) {
  const std::string path = PaintedSession(dir);
  std::string first;
  for (const int threads : {1, 2, 8}) {
    worker_pool::SetThreadCount(threads);
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir + "/t" + std::to_string(threads);
    fs::create_directories(o.outDir);
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    const SRenderReport r = RunRenderMode(*doc, o, path);
    worker_pool::SetThreadCount(0);
    ASSERT_EQ(r.code, kRenderDone) << threads;
    const std::string png = ReadAll(o.outDir + "/session.png");
    if (threads == 1) {
      first = png;
      // The file holds the played picture.
      const TMTC& image = *doc->composedImage();
      sablewick::DecodedImage back;
      ASSERT_EQ(sablewick::DecodePNG(o.outDir + "/session.png", back), 0);
      ASSERT_EQ(back.width, 900);
      ASSERT_EQ(back.height, 800);
      int differ = 0;
      for (int32_t y = 0; y < 800; ++y)
        for (int32_t x = 0; x < 900; ++x)
          differ += (back.pixels[size_t(y) * 900 + x] & 0xFFFFFFu) != (image.pixelAt(x, y)->all & 0xFFFFFFu);
      EXPECT_EQ(differ, 0);
      EXPECT_NE(image.pixelAt(450, 400)->all & 0xFFFFFFu, 0xFFFFFFu);  // a stroke crosses the middle
    }
    EXPECT_TRUE(png == first) << threads << " threads";
  }
}

// Undo in a session cuts its events out of the stream, so a recording holds no undo or redo and
// its playback needs no history: render mode plays with undo off and keeps none.
TEST_F(RenderMode, PlaybackKeepsNoUndoHistory) {
  const std::string path = PaintedSession(dir);
  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
  SRenderOptions o;
  o.render = true;
  o.outDir = dir + "/out";
  ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
  ASSERT_NE(paper->getUndoMngr(), nullptr);
  EXPECT_EQ(paper->getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(paper->getUndoMngr()->getRedoCnt(), 0);
}

}  // namespace
