// The paced playback a document window drives: pace, single steps, stop, failures and the end
// with its report, played into a real document from a session recorded through a real one.
#include "playback/event_playback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/profile.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/ttc.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

TEST(EventReport, TimeStateNameAndStepTexts) {
  const struct {
    uint32_t ms;
    const char* text;
  } times[] = {
      {3723004, "1 時間 2 分 3 秒 004"}, {5004, "5 秒 004"}, {60000, "1 分 0 秒 000"},
      {3600000, "1 時間 0 秒 000"},      {0, "0 秒 000"},    {999, "0 秒 999"},
  };
  for (const auto& t : times) EXPECT_EQ(ReportTimeText(t.ms), t.text) << t.ms;
  const SSplitTime s = SplitMilliseconds(3723004);
  EXPECT_EQ(s.hours, 1u);
  EXPECT_EQ(s.minutes, 2u);
  EXPECT_EQ(s.seconds, 3u);
  EXPECT_EQ(s.milliseconds, 4u);
  EXPECT_STREQ(ReportStateText(rrEnd), "イベントの再生が終了しました");
  EXPECT_STREQ(ReportStateText(rrStop), "イベントの再生を中断しました");
  EXPECT_STREQ(ReportStateText(rrError), "エラーによりイベントの再生を中止しました");
  EXPECT_EQ(ReportFileNameText("walk", true), "walk : 追記可");
  EXPECT_EQ(ReportFileNameText("walk", false), "walk : 追記不可");
  EXPECT_EQ(ReportStepText(12), "12 ステップ");
}

TEST(EventReport, IndexSlotsAndSizes) {
  // Five events fill every other slot.
  for (uint32_t pos = 0; pos < 5; ++pos) EXPECT_EQ(IndexImageSlot(pos, 5), int(2 * pos + 1)) << pos;
  EXPECT_EQ(IndexImageSlot(0, 20), -1);  // before the first tenth
  EXPECT_EQ(IndexImageSlot(1, 20), 0);
  EXPECT_EQ(IndexImageSlot(40, 20), 9);  // never past the last slot
  EXPECT_EQ(IndexImageSlot(0, 0), -1);   // a stream without events makes no image
  EXPECT_EQ(IndexImageSlot(4000000000u, 4000000000u), 9);

  EXPECT_EQ(IndexImageSize({4000, 3000}), (sSize{96, 72}));
  EXPECT_EQ(IndexImageSize({300, 400}), (sSize{72, 96}));
  EXPECT_EQ(IndexImageSize({1, 5000}), (sSize{1, 96}));
  EXPECT_EQ(IndexImageSize({5000, 1}), (sSize{96, 1}));
  EXPECT_EQ(IndexImageSize({0, 10}), (sSize{0, 0}));
}

// The index image is the whole composed picture reduced once with the high-quality reduction,
// flattened onto the canvas colour where the canvas is hidden: fine stripes of varying alpha
// average differently when a reduced level is reduced again.
TEST(EventReport, IndexImagesReduceTheFullPicture) {
  for (const bool canvasShown : {true, false}) {
    SCOPED_TRACE(canvasShown ? "canvas shown" : "canvas hidden");
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper && paper->eventEditCreate("stripes", paper->getActiveFlow(), 403, 301, 72, !canvasShown, true));
    CLayerData& ld = *paper->getLayerData(0);
    for (int32_t y = 0; y < 301; ++y)
      for (int32_t x = 0; x < 403; ++x) {
        const uint32_t a = (x + y) % 3 == 0 ? 0u : uint32_t(40 + (x * 7 + y * 3) % 200);
        ld.Image()->setPixel(x, y, a << 24 | uint32_t(x * 5 % 256) << 16 | uint32_t(y * 9 % 256) << 8 | 0x40u);
      }
    ld.updateMipmapCaches();
    paper->changePaperColor(0x00336699);
    paper->makeMergedImage();
    const std::unique_ptr<TMTC> index = MakeIndexImage(*paper);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->Width(), 96);
    ASSERT_EQ(index->Height(), 71);
    TMTC expected(96, 71);
    paper->GetVRAM()->FilterSmallenHQ(expected);
    if (!canvasShown) expected.convert32to24(0x00336699);
    for (int32_t y = 0; y < 71; ++y)
      for (int32_t x = 0; x < 96; ++x) ASSERT_EQ(index->pixelAt(x, y)->all, expected.pixelAt(x, y)->all) << x << "," << y;
  }
}

// A host that answers the stop question as told and keeps what it was shown.
struct Host : IEventPlaybackHost {
  bool confirm = true;
  int steps = 0, questions = 0, finished = 0;
  std::vector<TEventCode> kinds;
  TEventReportParam report;
  std::array<uint32_t, kEventCodeCount> counts{};
  void showStep(uint16_t) override { ++steps; }
  void eventClosed(TEventCode k) override { kinds.push_back(k); }
  bool confirmStop() override {
    ++questions;
    return confirm;
  }
  void playbackFinished(const TEventReportParam& r, const std::array<uint32_t, kEventCodeCount>& c) override {
    ++finished;
    report = r;
    counts = c;
  }
};

class EventPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("kestrova_evplay_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/out");
    AppProfile().eventWait = 0;
  }
  void TearDown() override {
    AppProfile().eventWait = 0;
    fs::remove_all(dir);
  }

  // Three strokes of 20 samples and a new layer between them, recorded through a real document.
  std::string Record(const std::string& name) {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    EXPECT_TRUE(doc);
    TStroke stroke(5);
    EXPECT_TRUE(BeginSampleDocument(*paper, stroke, name, 60, 40));
    EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x00C03020, 6.0f, 5, 10, 55, 12, 4}, 20));
    EXPECT_TRUE(paper->eventLayerAdd(paper->getActiveFlow(), 1, 60, 40, LM_STD, 255, true, true));
    EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x002090E0, 4.0f, 8, 30, 50, 20, -3}, 20));
    EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x00208020, 8.0f, 30, 2, 32, 38, 5}, 20));
    const std::string path = dir + "/" + name + ".ke5";
    EXPECT_TRUE(ExportEventFile(path, doc->fileDocument(), false, 0, -1, true));
    return path;
  }

  // A document of its own with the file loaded, ready to play.
  struct Player {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    std::unique_ptr<CPaperPlayTarget> target;
    Host host;
    std::unique_ptr<CEventPlayback> playback;
    uint32_t now = 1000;

    explicit Player(const std::string& path) {
      target = CreatePaperPlayTarget(*paper);
      EXPECT_EQ(LoadEventFile(path, paper->__getEventMngr()), 0);
      playback = std::make_unique<CEventPlayback>(*paper, *target, host);
      EXPECT_EQ(playback->start(now, false, false), ersOK);
      // The played document is named after the file, as the window names it.
      paper->setFilename(fs::path(path).stem().string());
    }
    // Steps until the playback ends; the number of steps that played.
    int playAll(int limit = 100000) {
      int n = 0;
      while (playback->playing() && n < limit) {
        now += 40;
        if (playback->step(now) != epsWait) ++n;
      }
      return n;
    }
    std::vector<uint32_t> pixels() {
      paper->UpdateVRAM(true, true);
      const TTC& m = *paper->GetVRAM();
      std::vector<uint32_t> px;
      for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) px.push_back(m.pixelAt(x, y)->all);
      return px;
    }
  };

  // The recording's stream with the last point of its last stroke made no number: the stroke
  // plays until that sample and fails there.
  static void DamageLastSample(CEventMngr& m) {
    uint32_t pos = 0, last = 0;
    const uint32_t end = m.getCurLength();
    while (pos + 2 <= end) {
      uint8_t h[2];
      m.readAt(pos, h, 2);
      const SEventHdr hdr{h[0], h[1]};
      if (hdr.group == 18) last = pos;
      const int64_t len = (hdr.group == 0 && hdr.code == 12) ? 2 : m.getPacketLength(hdr, pos + 2);
      ASSERT_GE(len, 0);
      pos += 2 + uint32_t(len);
    }
    ASSERT_GT(last, 0u);
    uint8_t h[2];
    m.readAt(last, h, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint8_t b[4];
    std::memcpy(b, &nan, 4);
    // The packet's last sample: x of sample count - 1.
    ASSERT_EQ(m.writeAt(last + 2 + uint32_t(h[1] - 1) * 12, b, 4), 4u);
  }

  std::string dir;
};

TEST_F(EventPlayback, PlaysLikeRenderModeAndCountsEachEventOnceWhateverThePace) {
  const std::string path = Record("pace");
  SRenderOptions o;
  o.render = true;
  o.txt = true;
  o.outDir = dir + "/out";
  TPaper* rendered = nullptr;
  std::unique_ptr<IRenderDocument> rdoc = CreatePaperRenderDocument(&rendered);
  const SRenderReport rr = RunRenderMode(*rdoc, o, path);
  ASSERT_EQ(rr.code, kRenderDone);
  rendered->UpdateVRAM(true, true);
  std::vector<uint32_t> expected;
  for (int32_t y = 0; y < rendered->GetVRAM()->Height(); ++y)
    for (int32_t x = 0; x < rendered->GetVRAM()->Width(); ++x) expected.push_back(rendered->GetVRAM()->pixelAt(x, y)->all);

  std::array<uint32_t, kEventCodeCount> firstCounts{};
  for (int32_t wait : {0, 16}) {
    AppProfile().eventWait = wait;
    Player p(path);
    const int steps = p.playAll();
    ASSERT_EQ(p.host.finished, 1) << wait;
    EXPECT_EQ(p.host.report.Reason, rrEnd);
    EXPECT_TRUE(p.host.report.Continue);
    EXPECT_EQ(p.host.report.Step, rr.steps);
    EXPECT_EQ(p.host.report.FileName, "pace");
    // Paced, the strokes play a sample per step.
    if (wait == 0) EXPECT_LT(steps, 10);
    else EXPECT_GT(steps, 60);
    EXPECT_EQ(p.pixels(), expected) << wait;
    // One closed event, one kind in the list, one count: three strokes, one new layer.
    EXPECT_EQ(p.host.counts[ecLayer_Draw_Stroke], 3u);
    uint32_t listed = 0;
    for (TEventCode k : p.host.kinds) listed += k == ecLayer_Draw_Stroke;
    EXPECT_EQ(listed, 3u);
    if (wait == 0) firstCounts = p.host.counts;
    else EXPECT_EQ(p.host.counts, firstCounts);
    // The played document records on, and its stroke is no longer the player's.
    EXPECT_TRUE(p.paper->__getEventMngr()->isRecording());
    EXPECT_EQ(p.paper->getActiveStroke(), nullptr);
    EXPECT_TRUE(p.paper->EventLayerActive(&p.paper->getActiveFlow(), 0));
    // A finished playback plays nothing more.
    EXPECT_EQ(p.playback->step(p.now + 1000), epsWait);
    // Seven events: the document's creation is played when playback opens, so the thumbnails
    // come from positions 2 to 6 (or 7) after the steps, whatever the pace; the tenth reached at
    // the opening (slot 1) has none.
    ASSERT_EQ(p.paper->__getEventMngr()->getEventCnt(), 7u);
    std::string filled;
    for (const TMTC* img : p.host.report.Image) filled += img != nullptr ? '1' : '0';
    EXPECT_EQ(filled, "0001101101") << wait;
  }
}

TEST_F(EventPlayback, TheWaitSpacesTheStepsAndASingleStepPlaysOneEvent) {
  const std::string path = Record("steps");
  AppProfile().eventWait = 16;
  Player p(path);
  ASSERT_EQ(p.playback->step(p.now + 16), epsContinue);
  EXPECT_EQ(p.playback->step(p.now + 20), epsWait);  // 4 ms after the last step
  EXPECT_EQ(p.playback->step(p.now + 31), epsWait);
  EXPECT_EQ(p.playback->step(p.now + 32), epsContinue);
  p.now += 32;

  // Into the first stroke, half-way: then single steps play whole events, whatever the pace.
  CEventPlayer& player = *p.playback->player();
  while (!p.paper->__getEventMngr()->isStroking()) p.playback->step(p.now += 16);
  for (int i = 0; i < 5; ++i) p.playback->step(p.now += 16);
  p.playback->setPause(true);
  EXPECT_EQ(p.playback->step(p.now += 16), epsWait);
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = player.playedEvents();
    ASSERT_EQ(p.playback->stepEvent(p.now), epsContinue);
    EXPECT_EQ(player.playedEvents(), before + 1) << i;
    EXPECT_TRUE(p.playback->paused());
    EXPECT_FALSE(p.paper->__getEventMngr()->isStroking());
  }
}

TEST_F(EventPlayback, AStopCompletesTheStrokeAndTheDocumentRecordsOn) {
  const std::string path = Record("stop");
  AppProfile().eventWait = 8;
  Player p(path);
  // Half-way through the second stroke.
  while (p.playback->player()->eventCounts()[ecLayer_Draw_Stroke] < 1) p.playback->step(p.now += 8);
  while (!p.paper->__getEventMngr()->isStroking()) p.playback->step(p.now += 8);
  for (int i = 0; i < 4; ++i) p.playback->step(p.now += 8);

  // Asked, answered no: playback goes on.
  p.host.confirm = false;
  p.playback->requestStop();
  EXPECT_EQ(p.playback->step(p.now += 8), epsContinue);
  EXPECT_EQ(p.host.questions, 1);
  EXPECT_TRUE(p.playback->playing());

  p.host.confirm = true;
  p.playback->requestStop();
  EXPECT_EQ(p.playback->step(p.now += 8), epsEnd);
  ASSERT_EQ(p.host.finished, 1);
  EXPECT_EQ(p.host.report.Reason, rrStop);
  EXPECT_TRUE(p.host.report.Continue);
  EXPECT_EQ(p.host.counts[ecLayer_Draw_Stroke], 2u);  // the second stroke was completed

  // The stopped document records on: a stroke painted now renders with the played ones.
  TStroke later(5);
  p.paper->setActiveStroke(&later);
  ASSERT_TRUE(p.paper->switchPaintLevel(PAINT_LEVEL_kV5));
  ASSERT_TRUE(PaintSampleStroke(*p.paper, later, {0x000000FF, 5.0f, 10, 38, 50, 38, 0}, 15));
  const std::vector<uint32_t> live = p.pixels();
  std::unique_ptr<IRenderDocument> fileDoc = CreatePaperPlayTarget(*p.paper);
  ASSERT_TRUE(ExportEventFile(dir + "/more.ke5", fileDoc->fileDocument(), false, 0, -1, true));
  SRenderOptions o;
  o.render = o.viewer = true;  // no protected copy
  o.outDir = dir + "/out";
  TPaper* again = nullptr;
  std::unique_ptr<IRenderDocument> rdoc = CreatePaperRenderDocument(&again);
  const SRenderReport rr = RunRenderMode(*rdoc, o, dir + "/more.ke5");
  ASSERT_EQ(rr.code, kRenderDone);
  again->UpdateVRAM(true, true);
  std::vector<uint32_t> rendered;
  for (int32_t y = 0; y < again->GetVRAM()->Height(); ++y)
    for (int32_t x = 0; x < again->GetVRAM()->Width(); ++x) rendered.push_back(again->GetVRAM()->pixelAt(x, y)->all);
  EXPECT_EQ(rendered, live);
  EXPECT_NE(live[size_t(38) * 60 + 30] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(EventPlayback, AFailedStepEndsThePlaybackOnceWithItsReport) {
  const std::string path = Record("fail");
  for (int32_t wait : {0, 16}) {
    AppProfile().eventWait = wait;
    Player p(path);
    DamageLastSample(*p.paper->__getEventMngr());
    p.playAll(5000);
    ASSERT_EQ(p.host.finished, 1) << wait;
    EXPECT_EQ(p.host.report.Reason, rrError);
    EXPECT_FALSE(p.host.report.Continue);
    EXPECT_FALSE(p.playback->playing());
    EXPECT_EQ(p.paper->getActiveStroke(), nullptr);
    // Nothing is tried again.
    EXPECT_EQ(p.playback->step(p.now + 100), epsWait);
    EXPECT_EQ(p.host.finished, 1);
  }
}

TEST_F(EventPlayback, AStopAskedWhileTheLastStrokeFailsIsReported) {
  const std::string path = Record("stopfail");
  AppProfile().eventWait = 8;
  Player p(path);
  DamageLastSample(*p.paper->__getEventMngr());
  while (p.playback->player()->eventCounts()[ecLayer_Draw_Stroke] < 2) p.playback->step(p.now += 8);
  while (!p.paper->__getEventMngr()->isStroking()) p.playback->step(p.now += 8);
  p.playback->step(p.now += 8);
  p.playback->requestStop();
  EXPECT_EQ(p.playback->step(p.now += 8), epsError);
  ASSERT_EQ(p.host.finished, 1);
  EXPECT_EQ(p.host.questions, 1);
  EXPECT_EQ(p.host.report.Reason, rrError);
  EXPECT_FALSE(p.playback->playing());
}

TEST_F(EventPlayback, AWarningGivesUpThePlayback) {
  const std::string path = Record("abort");
  Player p(path);
  p.playback->step(p.now += 8);
  p.playback->abort();
  EXPECT_EQ(p.playback->step(p.now += 8), epsError);
  EXPECT_EQ(p.host.report.Reason, rrError);
  // Paused playback ends the same way.
  Player q(path);
  q.playback->setPause(true);
  q.playback->abort();
  EXPECT_EQ(q.playback->step(q.now += 8), epsError);
  EXPECT_EQ(q.host.finished, 1);
}

}  // namespace
