#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "event_fixture.h"
#include "events/event_code.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "base/warning.h"

namespace {

// A manager whose memory runs out after a number of segments, or whose next segment throws.
class BudgetMngr : public CEventMngr {
 public:
  using CEventMngr::CEventMngr;
  size_t budget = 1000;
  bool throwNext = false;
  bool addSegment() override {
    if (throwNext) throw std::runtime_error("injected");
    if (segmentCount() >= budget) return false;
    return CEventMngr::addSegment();
  }
};

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.stroke.drawColor = 0x00112233;
    doc.stroke.opaque = 1.0f;
    doc.paper.canvasColor = 0x00FFFFFF;
    ASSERT_TRUE(m.startRecording(42, 42));
  }
  bool Stroke(int samples) {
    if (!m.pushEventStrokeBegin(1, 2, 0.5f)) return false;
    for (int i = 1; i < samples; ++i)
      if (!m.pushEventStrokeAdd(float(i), float(i) * 2, 0.5f)) return false;
    return m.pushEventStrokeEnd();
  }
  bool SimpleEvent(uint8_t code = 16) { return m.pushEventGlobalCmd(code); }
  PacketList Last(uint32_t from) { return ListPackets(m, from, m.getTopEventPos()); }

  FakeDocument doc;
  BudgetMngr m{&doc};
};

TEST_F(Recorder, ScriptedSessionPacketsAndEventFiles) {
  ASSERT_TRUE(m.pushEventCreatePaperEx(640, 480, 640, 480, 350, false, false));
  ASSERT_TRUE(m.pushEventBegin());
  doc.stroke.drawColor = 0x00FF0000;  // colour change
  doc.pen5.param.radius = 1200;       // brush change
  ASSERT_TRUE(Stroke(17));
  ASSERT_TRUE(Stroke(16));
  const uint32_t beforeThird = m.getTopEventPos();
  ASSERT_TRUE(Stroke(40));
  const auto full = StreamBytes(m, m.getTopEventPos());

  const PacketList want = {
      {0, 0}, {2, 8},
      {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 8}, {0, 12}, {1, 17}, {2, 254},
      {0, 8}, {0, 16}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68}, {0, 69}, {0, 70}, {0, 71},
      {80, 0}, {17, 16}, {18, 1},
      {0, 8}, {80, 0}, {18, 16},
      {0, 8}, {80, 0}, {17, 16}, {17, 16}, {18, 8},
  };
  EXPECT_EQ(ListPackets(m), want);
  EXPECT_EQ(m.getEventCnt(), 5u);

  ASSERT_TRUE(m.undoEvent());
  EXPECT_EQ(m.getTopEventPos(), beforeThird);
  EXPECT_EQ(m.getEventCnt(), 4u);
  ASSERT_TRUE(m.redoEvent());
  EXPECT_EQ(m.getEventCnt(), 5u);
  EXPECT_EQ(StreamBytes(m, m.getTopEventPos()), full);

  // Packet form through an event file: the blocks inflate to the stream with its end mark.
  struct Doc : IEventFileDocument {
    CEventMngr* mm;
    int thumbs = 0;
    CEventMngr* eventMngr() override { return mm; }
    sSize paperSize() const override { return {640, 480}; }
    void disposeRedo() override { mm->clearRedo(); }
    int writeThumbnailChunk(TStream&, bool) override { ++thumbs; return 1; }
  } d;
  d.mm = &m;
  const std::string path = ::testing::TempDir() + "/session.ke5";
  ASSERT_TRUE(ExportEventFile(path, d, true, 0, -1, true));
  EXPECT_EQ(d.thumbs, 1);
  EXPECT_EQ(m.getStatus(), esRecording);
  EXPECT_EQ(StreamBytes(m, m.getTopEventPos()), full);  // end mark taken out again

  CEventMngr loaded(nullptr);
  ASSERT_TRUE(loaded.start(8, 8));
  ASSERT_EQ(LoadEventFile(path, &loaded), kEvFileOk);
  auto withFin = full;
  withFin.push_back(2);
  withFin.push_back(255);
  EXPECT_EQ(StreamBytes(loaded, loaded.getTopEventPos()), withFin);
  EXPECT_EQ(loaded.getEventCnt(), 6u);
  EXPECT_TRUE(loaded.fileLoaded);
  EXPECT_EQ(loaded.fileVersion, 57);

  // Stream form in memory reads back identically.
  TMemoryStream mem;
  ASSERT_EQ(WriteEventStreamChunk(mem, m, {640, 480}), kEvFileOk);
  mem.SetPosition(0);
  CEventMngr again(nullptr);
  ASSERT_TRUE(again.start(8, 8));
  ASSERT_EQ(LoadEventsFromStream(mem, again, nullptr), kEvFileOk);
  EXPECT_EQ(StreamBytes(again, again.getTopEventPos()), full);
  EXPECT_EQ(again.getEventCnt(), 5u);
}

TEST_F(Recorder, UndoRedoCutAndRestoreExactly) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  const uint32_t e1 = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent());
  const uint32_t e2 = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent(17));
  const uint32_t e3 = m.getTopEventPos();
  EXPECT_EQ(m.getUndoCnt(), 3u);  // the first event took over the ring's empty top entry
  EXPECT_EQ(m.getRedoCnt(), 0u);

  ASSERT_TRUE(m.undoEvent());
  EXPECT_EQ(m.getEventCnt(), 2u);
  EXPECT_EQ(m.getTopEventPos(), e2);
  EXPECT_EQ(m.getCurLength(), e2);
  EXPECT_EQ(m.getRedoCnt(), 1u);
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(m.undoEvent());
  EXPECT_EQ(m.getEventCnt(), 0u);
  EXPECT_FALSE(m.undoEvent());
  EXPECT_EQ(m.getRedoCnt(), 3u);
  ASSERT_TRUE(m.redoEvent());
  EXPECT_EQ(m.getTopEventPos(), e1);
  ASSERT_TRUE(m.redoEvent());
  ASSERT_TRUE(m.redoEvent());
  EXPECT_EQ(m.getTopEventPos(), e3);
  EXPECT_FALSE(m.redoEvent());

  // A new event after an undo discards the redo side for good.
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(SimpleEvent(18));
  EXPECT_EQ(m.getRedoCnt(), 0u);
  EXPECT_FALSE(m.redoEvent());
  EXPECT_EQ(m.getEventCnt(), 3u);
  SEventHdr h;
  ASSERT_TRUE(m.getLastEventHdr(h));
  EXPECT_EQ(h.group, 2);
  EXPECT_EQ(h.code, 18);  // the status packets in front are skipped
  // Undo past every event, then record: the first new event must not revive the old redo side.
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(m.pushEventCreatePaper(20, 20, 20, 20));
  EXPECT_EQ(m.getEventCnt(), 1u);
  EXPECT_EQ(m.getUndoCnt(), 1u);
  EXPECT_FALSE(m.redoEvent());
  EXPECT_FALSE(ListPackets(m).empty());
}

TEST_F(Recorder, StatusRecordsOnlyWhenChanged) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  ASSERT_TRUE(Stroke(2));
  uint32_t from = m.getTopEventPos();
  ASSERT_TRUE(Stroke(2));
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {80, 0}, {18, 2}}));

  from = m.getTopEventPos();
  doc.stroke.opaque = 0.5f;
  doc.paper.bgPatternVisible = true;
  ASSERT_TRUE(Stroke(1));
  EXPECT_EQ(Last(from), (PacketList{{0, 3}, {0, 8}, {0, 16}, {80, 0}, {18, 1}}));

  // Undoing the stroke that wrote the pen attributes makes the next stroke state them again.
  ASSERT_TRUE(m.undoEvent());
  from = m.getTopEventPos();
  ASSERT_TRUE(Stroke(1));
  EXPECT_EQ(Last(from), (PacketList{{0, 3}, {0, 8}, {0, 16}, {80, 0}, {18, 1}}));

  // Screen tone off: a changed pattern writes nothing; on: its definition once, then its id.
  doc.hasTone = true;
  doc.tone.serial = 77;
  doc.tone.width = doc.tone.height = 4;
  doc.tone.pixels.assign(16, 9);
  doc.tone.name = u"dots";
  from = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent());
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {2, 16}}));
  doc.stroke.useTone = true;
  from = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent());
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {0, 12}, {0, 36}, {2, 16}}));
  from = m.getTopEventPos();
  doc.tone.zoom = 50;
  ASSERT_TRUE(SimpleEvent());
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {0, 37}, {2, 16}}));
  // Undo the two tone events: the serial is forgotten and the definition is written again.
  ASSERT_TRUE(m.undoEvent());
  ASSERT_TRUE(m.undoEvent());
  EXPECT_FALSE(m.mapToneObj.find(77));
  from = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent());
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {0, 12}, {0, 36}, {2, 16}}));
}

TEST_F(Recorder, StrokePacketsBySampleCount) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  struct Case { int samples; PacketList tail; };
  const Case cases[] = {
      {1, {{18, 1}}},
      {16, {{18, 16}}},
      {17, {{17, 16}, {18, 1}}},
      {33, {{17, 16}, {17, 16}, {18, 1}}},
  };
  for (const auto& c : cases) {
    const uint32_t from = m.getTopEventPos();
    ASSERT_TRUE(Stroke(c.samples));
    PacketList got = Last(from);
    ASSERT_GE(got.size(), c.tail.size());
    got.erase(got.begin(), got.end() - static_cast<long>(c.tail.size()));
    EXPECT_EQ(got, c.tail) << c.samples;
    EXPECT_FALSE(m.isStroking());
  }
  // Shape strokes and the other engine generations use their own begin groups.
  doc.level = PAINT_LEVEL_kV4;
  uint32_t from = m.getTopEventPos();
  ASSERT_TRUE(m.pushEventStrokeBegin(0, 0, 1, true));
  ASSERT_TRUE(m.pushEventStrokeEnd());
  EXPECT_EQ(Last(from).at(Last(from).size() - 2), (std::pair<int, int>{49, 0}));
  // A begin while a stroke is open first ends that stroke.
  from = m.getTopEventPos();
  ASSERT_TRUE(m.pushEventStrokeBegin(0, 0, 1));
  ASSERT_TRUE(m.pushEventStrokeBegin(0, 0, 1));
  ASSERT_TRUE(m.pushEventStrokeEnd());
  EXPECT_EQ(m.getEventCnt(), 8u);
  EXPECT_TRUE(m.walkPackets(from, m.getTopEventPos()));
  doc.level = PAINT_LEVEL_kV1;
  EXPECT_FALSE(m.pushEventStrokeBegin(0, 0, 1));
  EXPECT_FALSE(m.pushEventStrokeAdd(0, 0, 1));
}

TEST_F(Recorder, NotRecordingIsASilentSuccess) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  ASSERT_TRUE(m.pushEventFin());
  EXPECT_EQ(m.getStatus(), esEnd);
  const uint32_t len = m.getCurLength();
  doc.reads = 0;
  EXPECT_TRUE(SimpleEvent());
  EXPECT_TRUE(Stroke(5));
  EXPECT_TRUE(m.writeBasicStatus());
  EXPECT_TRUE(m.writeAllStatus());
  EXPECT_TRUE(m.pushEventLayerMode(0, 3));
  EXPECT_EQ(doc.reads, 0);
  EXPECT_EQ(m.getCurLength(), len);
  ASSERT_TRUE(m.removeEventFin());
  EXPECT_EQ(m.getStatus(), esRecording);
  EXPECT_FALSE(m.removeEventFin());
  EXPECT_EQ(m.getCurLength(), len - 2);
}

TEST_F(Recorder, RefusedCodesWriteNothing) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  const uint32_t len = m.getCurLength();
  const uint8_t opts[4] = {};
  EXPECT_FALSE(m.pushEventLayerCmd(0, 1, 6));
  EXPECT_FALSE(m.pushEventLayerCmdEx(0, 1, 0, 0, 4));
  EXPECT_FALSE(m.pushEventSelectCmd(0, 0, 7));
  EXPECT_FALSE(m.pushEventFillCmd(0, sPos{1, 1}, opts, 2));
  EXPECT_FALSE(m.pushEventFilter(0, 0, nullptr, 0, 2));
  EXPECT_FALSE(m.pushEventFreeTransformEx(0, 0, 56, {}, opts));
  EXPECT_FALSE(m.pushEventRuler({}, 8, 0, 0));
  EXPECT_FALSE(m.pushEventLayerMode(99, 3));  // no such layer
  EXPECT_EQ(m.getCurLength(), len);
}

TEST_F(Recorder, EveryOperationWritesWalkablePackets) {
  ASSERT_TRUE(m.pushEventCreatePaperEx(64, 48, 64, 48, 72, true, true));
  ASSERT_TRUE(m.pushEventBegin());
  const sFPos corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const uint8_t o3[3] = {1, 2, 3}, o4[4] = {1, 2, 3, 4};
  const uint32_t px[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t ch[6] = {9, 8, 7, 6, 5, 4};
  const uint32_t words[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t floor[63] = {};
  CEventMngr::SEvRulerRef ruler{1, 2, 200, 1, u"rule"};
  CEventMngr::SEvTexture tex{3, 2, px, u"t.png"};
  SEvFilterComplex fc;
  InitEvFilterComplex(fc, 0, 0, 4, 2);
  const uint8_t fcData[8] = {};
  SEvTextChar tc;
  tc.outline.resize(3);
  doc.stroke.useGradation = true;
  const bool results[] = {
      m.pushEventPaperColor(0xFF00FF), m.pushEventResize(10, 20, 4, 1),
      m.pushEventResolutionOld(1, 2, 0), m.pushEventResolutionHQ(1, 2, 3), m.pushEventResolutionHQ2(1, 2, 3),
      m.pushEventGlobalCmd(4), m.pushEventGlobalData2(10, 1, 2, 3, 4), m.pushEventGlobalVis(2, 1, 24),
      m.pushEventCrop(0, {1, 2, 3, 4}), m.pushEventCropEx(0, {1, 2, 3, 4}, 2),
      m.pushEventLayerCreate(1, 64, 48, 0, 255, 1),
      m.pushEventLayerCreateEx(2, 64, 48, 0, 255, 1, 0xFFFFFF, u"レイヤー"),
      m.pushEventLayerCmd(0, 1, 4), m.pushEventLayerCmdEx(0, 1, 5, 6, 38),
      m.pushEventLayerMode(0, 3), m.pushEventLayerTrans(0, 128), m.pushEventLayerVisible(0, false),
      m.pushEventLayerMaskProtected(0, true), m.pushEventLayerClipping(0, true),
      m.pushEventLayerDither(0, true, 4, 0xDEADBEEF), m.pushEventLayerMove(0, 1, 2),
      m.pushEventLayerMoveEx(0, 1, 2, 3, 4), m.pushEventLayerMoveEx2(0, true, 3, 4),
      m.pushEventLayerSelectMove(0, 1, {2, 3}), m.pushEventLayerSelectMoveEx(0, 1, {2, 3}, 5),
      m.pushEventLayerLink(64, 1, 2), m.pushEventLayerLinkMove(0, {1, 1}),
      m.pushEventLayerLinkSelectMove(0, 1, {1, 1}), m.pushEventLayersVisible(true, {true, false, true}),
      m.pushEventLayerClippingGroupData(86, 1, 0, 2, 0), m.pushEventLayerName(1, u""),
      m.pushEventSelectName(1, u"mask"), m.pushEventLayerFreeTransform(corners, 57, true),
      m.pushEventSelectFreeTransform(corners, false),
      m.pushEventFreeTransformEx(0, 1, 80, {{1, 2}, {3, 4}}, o4),
      m.pushEventLayerDrawText(3, 64, 48, {1, 2}, {0, 0, 5, 5}, {tc, tc}, 0, true, true, false),
      m.pushEventLayerMoveText(3, 1, 1), m.pushEventLayerRasterizeText(3),
      m.pushEventLayersetCreate(1, 0, u"set"), m.pushEventLayersetInsert(1, 2),
      m.pushEventLayersetDuplicate(1, true), m.pushEventLayersetDelete(1), m.pushEventLayersetMerge(1, 2),
      m.pushEventImage(0, 3, 2, px, std::vector<uint8_t>(72, 1), u"pasted", 4),
      m.pushEventImage(0, 3, 2, px, {}, u"", 3),
      m.pushEventAlpha(0, 0, 1, o3, 5, 64, 48, {0, 0}, {1, 1, 4, 3}, ch),
      m.pushEventAlphaEx(0, 0, 3, 1, 2, 3, {64, 48}, {1, 1}, {2, 2}, {0, 0, 2, 3}, ch),
      m.pushEventAlphaFont(0, 0, 16, LOGFONTW{}, 1, 2, u"字", o3, 0, 64, 48, {0, 0}, {0, 0, 3, 2}, ch),
      m.pushEventAlphaColorRange(0, 0, std::vector<uint8_t>(28, 1), o3, 0, 64, 48, {0, 0, 0, 0}, nullptr),
      m.pushEventFillCmd(0, sPos{5, 5}, o4, 7), m.pushEventFillCmd(0, 0xFF, {0, 0}, {5, 5}, 2),
      m.pushEventFillPoly(0, {{0, 0}, {1, 1}, {2, 0}}), m.pushEventSelectCmd(0, 0, 20),
      m.pushEventSelectCmdData2(0, 0, 1, 2, 25), m.pushEventSelectDrawCmd(0, 0, 1, {0, 0}, {2, 2}, 19),
      m.pushEventSelectPoly(0, 0, 1, {{0, 0}, {1, 1}}), m.pushEventRulerCreate(ruler, {0, 0, 10, 10}),
      m.pushEventRuler(ruler, 1, 0, 0), m.pushEventRuler(ruler, 3, 0, 2), m.pushEventRuler(ruler, 5, 0, 0),
      m.pushEventRuler(ruler, 6, 300, 0), m.pushEventRuler(ruler, 7, 0, 0),
      m.pushEventRuler(ruler, 19, 0, 0, std::vector<uint8_t>(36, 1)),
      m.pushEventRulerPers(ruler, 18, std::vector<uint8_t>(8, 0)),
      m.pushEventRulerParallel(ruler, 33, std::vector<uint8_t>(6, 0)),
      m.pushEventRulerRadiant(ruler, 36, std::vector<uint8_t>(10, 0)),
      m.pushEventFilter(0, 0, words, 0, 64), m.pushEventFilter(0, 0, words, 2, 86),
      m.pushEventFilter(0, 0, words, 4, 96), m.pushEventFilter(0, 0, words, 6, 72),
      m.pushEventFilterComplex(51, fc, fcData), m.pushEventFilterFloor(0, 0, 72, 96, floor, &tex, nullptr),
  };
  int i = 0;
  for (bool r : results) EXPECT_TRUE(r) << "operation " << i++;
  EXPECT_TRUE(m.walkPackets(0, m.getTopEventPos()));
  EXPECT_EQ(m.getCurLength(), m.getTopEventPos());
  EXPECT_EQ(m.getEventCnt(), 2u + sizeof results / sizeof results[0]);
}

TEST_F(Recorder, FailedWritesRollBackPacketAndCache) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  ASSERT_TRUE(Stroke(3));
  const SEvPenAttr cachedAttr = m.penAttr;
  // No memory for another segment: fill the current one to its last bytes first.
  m.budget = m.segmentCount();
  const uint32_t room = m.getLimitLen() - m.getCurLength();
  std::vector<uint8_t> pad(room - 8, 0);
  ASSERT_EQ(m.writeDataEx(pad.data(), static_cast<uint32_t>(pad.size())), pad.size());
  m.setupPlayPos(m.getCurLength(), m.getEventCnt());  // keep it as if it were a closed event
  const uint32_t end = m.getCurLength();
  doc.stroke.drawColor = 0x123456;
  doc.stroke.opaque = 0.25f;
  EXPECT_FALSE(Stroke(40));
  // The target record fitted and stays in the open event; the pen record did not fit.
  EXPECT_EQ(m.getTopEventPos(), end);
  EXPECT_EQ(m.getCurLength(), end + 6);
  EXPECT_FALSE(m.isStroking());
  // The pen-attribute record never reached the stream, so its cached copy is the old one and
  // still valid: the old record is what the stream holds.
  EXPECT_EQ(EncodeRecord(m.penAttr), EncodeRecord(cachedAttr));
  EXPECT_TRUE(m.enbStat().has(enbPenAttr));

  // A tone definition that does not fit leaves its serial unmapped.
  doc.hasTone = true;
  doc.stroke.useTone = true;
  doc.tone.serial = 5;
  doc.tone.width = doc.tone.height = 64;
  doc.tone.pixels.resize(64 * 64);
  for (size_t k = 0; k < doc.tone.pixels.size(); ++k) doc.tone.pixels[k] = static_cast<uint8_t>(k * 7919 >> 3);
  EXPECT_FALSE(SimpleEvent());
  EXPECT_FALSE(m.mapToneObj.find(5));
  m.budget = 1000;
  ASSERT_TRUE(SimpleEvent());
  EXPECT_TRUE(m.mapToneObj.find(5));
}

TEST_F(Recorder, ExceptionStopsRecordingCleanly) {
  int warnings = 0;
  SetWarningBox([&](std::string_view) { ++warnings; });
  BudgetMngr s(&doc, 1024, 256);
  ASSERT_TRUE(s.startRecording(8, 8));
  ASSERT_TRUE(s.pushEventCreatePaper(10, 10, 10, 10));
  ASSERT_TRUE(s.pushEventGlobalCmd(16));
  const uint32_t kept = s.getTopEventPos();
  s.throwNext = true;
  bool ok = s.pushEventStrokeBegin(0, 0, 1);
  for (int i = 0; i < 100 && ok; ++i) ok = s.pushEventStrokeAdd(1, 1, 1);
  ok = ok && s.pushEventStrokeEnd();
  EXPECT_FALSE(ok);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(s.getStatus(), esNothing);
  EXPECT_FALSE(s.isStroking());
  EXPECT_EQ(s.getCurLength(), kept);
  EXPECT_EQ(s.getTopEventPos(), kept);
  EXPECT_TRUE(s.walkPackets(0, s.getTopEventPos()));
  EXPECT_TRUE(s.pushEventGlobalCmd(17));  // a silent no-op from now on
  EXPECT_EQ(s.getTopEventPos(), kept);
  SetWarningBox(nullptr);
}

}  // namespace

namespace {

TEST_F(Recorder, PayloadBytesOfNamesAndLayerForms) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  doc.layer.blendMode = 2;
  doc.layer.opacity = 200;
  doc.layer.visible = true;
  doc.layer.clipped = true;
  struct Case {
    std::function<bool()> op;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {[&] { return m.pushEventLayerName(3, u""); }, {3, 0, 2, 0, 0, 0}},
      {[&] { return m.pushEventSelectName(1, u"A"); }, {1, 0, 4, 0, 'A', 0, 0, 0}},
      {[&] { return m.pushEventLayerTrans(1, 77); }, {1, 0, 2, 77, 5, 0}},
      {[&] { return m.pushEventLayerVisible(1, false); }, {1, 0, 2, 200, 4, 0}},
      {[&] { return m.pushEventLayerClipping(1, false); }, {1, 0, 2, 200, 1, 0}},
      {[&] { return m.pushEventResize(300, 200, 4, 2); }, {4, 2, 0x2C, 1, 0, 0, 200, 0, 0, 0}},
      {[&] { return m.pushEventCreatePaperEx(1, 2, 3, 4, 5, true, false); },
       {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const uint32_t from = m.getTopEventPos();
    ASSERT_TRUE(c.op());
    // The event's last packet is the command's; its payload ends the event.
    const uint32_t n = static_cast<uint32_t>(c.payload.size());
    std::vector<uint8_t> got(n);
    ASSERT_EQ(m.readData(m.getTopEventPos() - n, got.data(), n), n);
    EXPECT_EQ(got, c.payload);
    EXPECT_GT(m.getTopEventPos() - from, n);
  }
}

TEST_F(Recorder, RingResizeKeepsNewestUndoSteps) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(SimpleEvent());
  ASSERT_TRUE(m.changeBufSize(4, 4));
  EXPECT_EQ(m.getUndoCnt(), 4u);
  int undone = 0;
  while (m.undoEvent()) ++undone;
  EXPECT_EQ(undone, 3);  // one entry is taken by the current end when undo starts
  EXPECT_EQ(m.getEventCnt(), 7u);
}

}  // namespace

namespace {

TEST_F(Recorder, NibAndToneDefinitionsTravelOnce) {
  ASSERT_TRUE(m.pushEventCreatePaper(10, 10, 10, 10));
  doc.hasNib = true;
  doc.nib.serial = 31;
  doc.nib.shapeType = 1;
  doc.nib.width = 5;
  doc.nib.height = 3;
  doc.nib.pixels.assign(15, 200);
  uint32_t from = m.getTopEventPos();
  ASSERT_TRUE(Stroke(1));
  PacketList got = Last(from);
  EXPECT_NE(std::find(got.begin(), got.end(), std::pair<int, int>{0, 74}), got.end());
  from = m.getTopEventPos();
  ASSERT_TRUE(Stroke(1));
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {80, 0}, {18, 1}}));
  doc.nib.zoomRate = 50;  // same nib, other zoom: only its identity record
  from = m.getTopEventPos();
  ASSERT_TRUE(Stroke(1));
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {0, 75}, {80, 0}, {18, 1}}));
  // A nib that is not an image has no picture to define: the stroke is recorded as one without a
  // nib, and so are the strokes after it.
  doc.nib.serial = 32;
  doc.nib.shapeType = 0;
  from = m.getTopEventPos();
  EXPECT_TRUE(Stroke(1));
  EXPECT_FALSE(m.mapPenShapeObj.find(32));
  EXPECT_EQ(Last(from), (PacketList{{0, 8}, {80, 0}, {18, 1}}));
  EXPECT_TRUE(Stroke(1));

  // The tone definition: 160-byte record, the name as UTF-16 with its byte count in the record.
  doc.hasNib = false;
  doc.hasTone = true;
  doc.stroke.useTone = true;
  doc.tone.serial = 9;
  doc.tone.objType = 0;
  doc.tone.width = 8;
  doc.tone.height = 2;
  doc.tone.pixels.assign(16, 3);
  doc.tone.name = u"網点";
  from = m.getTopEventPos();
  ASSERT_TRUE(SimpleEvent());
  uint32_t at = 0;
  ASSERT_TRUE(m.mapToneObj.find(9, &at));
  uint8_t rec[162];
  ASSERT_EQ(m.readData(at, rec, sizeof rec), sizeof rec);
  EXPECT_EQ(rec[0], 0);
  EXPECT_EQ(rec[1], 36);
  const uint8_t* p = rec + 2;
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[12], 8);             // bits per pixel
  EXPECT_EQ(p[16], 4);             // name bytes: two UTF-16 units
  EXPECT_EQ(p[36], 8);             // width
  EXPECT_EQ(p[40], 2);             // height
  EXPECT_EQ(p[84] | (p[85] << 8), 0x7DB2);
  EXPECT_EQ(p[86] | (p[87] << 8), 0x70B9);
  EXPECT_EQ(p[148], 16);           // raw length
  EXPECT_EQ(p[156] % 2, 0);        // stored length is even
  EXPECT_GE(p[156], p[152]);
}

}  // namespace

namespace {

// Each closed event is told once with its kind, the kind its last packet names as playback
// counts it; status records name none, and an event that failed to close is never told.
TEST_F(Recorder, EachClosedEventIsToldItsKindOnce) {
  std::vector<uint8_t> told;
  m.onEventRecorded = [&](uint8_t kind) { told.push_back(kind); };
  ASSERT_TRUE(m.pushEventCreatePaperEx(64, 48, 64, 48, 350, false, false));
  ASSERT_TRUE(m.pushEventBegin());
  ASSERT_TRUE(Stroke(5));
  ASSERT_TRUE(SimpleEvent());
  const std::vector<uint8_t> want = {GetEventCode(2, 8), GetEventCode(2, 254), ecLayer_Draw_Stroke,
                                     GetEventCode(2, 16)};
  EXPECT_EQ(told, want);
  EXPECT_EQ(m.getEventCnt(), 4u);

  // A stroke whose packets do not fit is cut away untold; the next event is told as itself.
  told.clear();
  m.budget = m.segmentCount();
  const uint32_t room = m.getLimitLen() - m.getCurLength();
  std::vector<uint8_t> pad(room - 8, 0);
  ASSERT_EQ(m.writeDataEx(pad.data(), static_cast<uint32_t>(pad.size())), pad.size());
  m.setupPlayPos(m.getCurLength(), m.getEventCnt());
  EXPECT_FALSE(Stroke(40));
  m.budget = 1000;
  ASSERT_TRUE(SimpleEvent(17));
  EXPECT_EQ(told, std::vector<uint8_t>{GetEventCode(2, 17)});
}

}  // namespace
