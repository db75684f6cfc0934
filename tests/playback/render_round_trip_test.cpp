// A session painted live through the document and recorded, saved as an event file and rendered
// unattended, gives the live document's picture pixel for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>
#include <fstream>
#include <iterator>

#include "brush/stroke.h"
#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/playback/recorded_packets.h"
#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Pixels of the rendered PNG whose colour differs from the live picture; -1 when the PNG cannot
// be read or has another size.
int DifferingPixels(const std::string& pngPath, const TMTC& live) {
  sablewick::DecodedImage png;
  if (sablewick::DecodePNG(pngPath, png) != 0 || png.width != live.Width() || png.height != live.Height()) return -1;
  int differ = 0;
  for (int32_t y = 0; y < png.height; ++y)
    for (int32_t x = 0; x < png.width; ++x)
      if ((png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu) != (live.pixelAt(x, y)->all & 0xFFFFFFu)) ++differ;
  return differ;
}

TEST(RenderRoundTrip, RecordedSessionRendersToTheLiveMergedImage) {
  const std::string dir = (fs::temp_directory_path() / ("kestrova_rt_" + std::to_string(getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/a");
  fs::create_directories(dir + "/b");

  TPaper* paper = nullptr;
  std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
  ASSERT_TRUE(live);
  TStroke stroke(5);
  ASSERT_TRUE(BeginSampleDocument(*paper, stroke, "session", 97, 65));
  const SSampleStroke strokes[] = {
      {0x00C03020, 9.0f, 5, 20, 90, 25, 8},
      {0x002090E0, 4.0f, 10, 50, 85, 10, -6},
      {0x00000000, 14.0f, 48, 2, 50, 63, 5},
      {0x0040C040, 2.5f, 3, 60, 94, 40, 12},
  };
  ASSERT_TRUE(PaintSampleStroke(*paper, stroke, strokes[0], 30));
  ASSERT_TRUE(PaintSampleStroke(*paper, stroke, strokes[1], 25));
  ASSERT_TRUE(PaintSampleStroke(*paper, stroke, strokes[2], 20));
  // Undo the last stroke, redo it, undo it again: the recording keeps only what stays.
  TFlowImage& flow = paper->getActiveFlow();
  sRect rect{};
  udUpdateType type{};
  ASSERT_TRUE(paper->eventLayerUndo(flow, paper->ActiveLayer(), rect, type));
  ASSERT_TRUE(paper->eventLayerRedo(flow, paper->ActiveLayer(), rect, type));
  ASSERT_TRUE(paper->eventLayerUndo(flow, paper->ActiveLayer(), rect, type));
  ASSERT_TRUE(PaintSampleStroke(*paper, stroke, strokes[3], 40));
  paper->UpdateVRAM(true, true);
  const TMTC& merged = *paper->GetVRAM();

  const std::string path = dir + "/session.ke5";
  ASSERT_TRUE(ExportEventFile(path, live->fileDocument(), true, 0, -1, true));

  for (const char* out : {"/a", "/b"}) {
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir + out;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    ASSERT_TRUE(doc);
    ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone) << out;
  }
  EXPECT_EQ(DifferingPixels(dir + "/a/session.png", merged), 0);
  // Not a blank picture: the strokes are there.
  EXPECT_NE(merged.pixelAt(48, 30)->all & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(ReadAll(dir + "/a/session.png"), ReadAll(dir + "/b/session.png"));
  fs::remove_all(dir);
}

// A document opened from its file records on behind the events it holds: a stroke painted after
// opening is saved with them, and the saved stream renders to the picture painted live.
TEST(RenderRoundTrip, StrokeAfterOpeningADocumentRendersWithTheLoadedOnes) {
  const std::string dir = (fs::temp_directory_path() / ("kestrova_rtk_" + std::to_string(getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/out");
  const uint32_t all = kKviLayers | kKviMasks | kKviThumbnail | kKviEvents;

  TPaper* first = nullptr;
  std::unique_ptr<IRenderDocument> firstDoc = CreatePaperRenderDocument(&first);
  ASSERT_TRUE(firstDoc);
  TStroke stroke(5);
  ASSERT_TRUE(BeginSampleDocument(*first, stroke, "opened", 80, 50));
  ASSERT_TRUE(PaintSampleStroke(*first, stroke, {0x00C03020, 9.0f, 5, 20, 75, 25, 8}, 30));
  ASSERT_TRUE(PaintSampleStroke(*first, stroke, {0x002090E0, 4.0f, 10, 45, 70, 10, -6}, 25));
  ASSERT_EQ(SavePaperFile(dir + "/a.kvi", *first, all), 0);

  TPaper* opened = nullptr;
  std::unique_ptr<IRenderDocument> openedDoc = CreatePaperRenderDocument(&opened);
  ASSERT_TRUE(openedDoc);
  ASSERT_EQ(LoadPaperFile(dir + "/a.kvi", *opened), 0);
  ASSERT_TRUE(opened->__getEventMngr()->isRecording());
  TStroke later(5);
  opened->setActiveStroke(&later);
  ASSERT_TRUE(opened->startPaintModeKV5() && opened->switchPaintLevel(PAINT_LEVEL_kV5));
  ASSERT_TRUE(PaintSampleStroke(*opened, later, {0x0040C040, 6.0f, 40, 2, 42, 48, 5}, 20));
  opened->UpdateVRAM(true, true);
  const TMTC& live = *opened->GetVRAM();
  ASSERT_EQ(SavePaperFile(dir + "/b.kvi", *opened, all), 0);

  // The stream the second file holds, exported as an event file and rendered unattended.
  TPaper* reread = nullptr;
  std::unique_ptr<IRenderDocument> rereadDoc = CreatePaperRenderDocument(&reread);
  ASSERT_TRUE(rereadDoc);
  ASSERT_EQ(LoadPaperFile(dir + "/b.kvi", *reread), 0);
  ASSERT_TRUE(ExportEventFile(dir + "/b.ke5", rereadDoc->fileDocument(), true, 0, -1, true));
  SRenderOptions o;
  o.render = true;
  o.png = true;
  o.outDir = dir + "/out";
  std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
  ASSERT_TRUE(doc);
  ASSERT_EQ(RunRenderMode(*doc, o, dir + "/b.ke5").code, kRenderDone);
  EXPECT_EQ(DifferingPixels(dir + "/out/b.png", live), 0);
  // The strokes of before and after the opening are both there.
  EXPECT_NE(live.pixelAt(40, 22)->all & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_NE(live.pixelAt(41, 40)->all & 0xFFFFFFu, 0xFFFFFFu);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Recordings whose brush values would stall or overrun the engine end with an outcome in time.
TEST(RenderRoundTrip, HostileBrushValuesEndWithAnOutcome) {
  const std::string dir = (fs::temp_directory_path() / ("kestrova_rth_" + std::to_string(getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* what;
    uint8_t code;
    uint32_t offset;  // within the payload
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"zero spacing", 71, 8, {0, 0}},
      {"huge radius", 66, 0, {0xFF, 0xFF}},
      {"zero radius", 66, 0, {0, 0}},
      {"unknown falloff map", 64, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"unknown render mode", 68, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"smoothing 255", 71, 14, {0xFF, 0xFF}},
      {"not a number opacity", 16, 4, {0, 0, 0xC0, 0x7F}},
  };
  for (const Case& c : cases) {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    ASSERT_TRUE(live);
    TStroke stroke(5);
    ASSERT_TRUE(BeginSampleDocument(*paper, stroke, "hostile", 64, 48));
    ASSERT_TRUE(PaintSampleStroke(*paper, stroke, {0x00404040, 6.0f, 2, 20, 60, 30, 5}, 20));
    CEventMngr& m = *paper->__getEventMngr();
    const std::vector<uint32_t> at = RecordedPacketsAt(m, 0, c.code);
    ASSERT_FALSE(at.empty()) << c.what;
    for (uint32_t p : at) m.writeAt(p + 2 + c.offset, c.bytes.data(), uint32_t(c.bytes.size()));
    const std::string path = dir + "/hostile.ke5";
    fs::remove(path);
    ASSERT_TRUE(ExportEventFile(path, live->fileDocument(), false, 0, -1, true));
    SRenderOptions o;
    o.render = true;
    o.viewer = true;
    o.png = true;
    o.outDir = dir;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    const auto t0 = std::chrono::steady_clock::now();
    const int code = RunRenderMode(*doc, o, path).code;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(code == kRenderDone || code == kRenderBad) << c.what << " " << code;
    EXPECT_LT(seconds, 5.0) << c.what;
  }
  fs::remove_all(dir);
}

}  // namespace
