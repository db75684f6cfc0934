/*
 * Drives CEventPlayer from start to end of an event stream. Streams are recorded through a
 * CEventMngr or put together byte by byte, loaded into the manager of a FakePlayDoc, opened with
 * startPlaying() and stepped with playEventSingle(); the tests then compare results, counters, log
 * and pixels of that document. Loading has to come before startPlaying(), which plays the document
 * creation itself, so the first step begins behind it. Player and document share one manager, so
 * reading the stream back or recording on shows what playback left there.
 */
#include "playback/player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "play_fixture.h"
#include "base/warning.h"

namespace {

// A recorded session: a document, strokes of the given number of samples, a new layer, the end.
void RecordSession(CEventMngr& m, FakeDocument& src, int strokes, int points) {
  src.stroke.drawColor = 0x00123456;
  // A failing ASSERT leaves just this helper, which must return void for it; the calling test runs
  // on.
  ASSERT_TRUE(m.startRecording(64, 64));
  ASSERT_TRUE(m.pushEventCreatePaperEx(32, 24, 32, 24, 72, false, false));
  ASSERT_TRUE(m.pushEventBegin());
  for (int s = 0; s < strokes; ++s) {
    ASSERT_TRUE(m.pushEventStrokeBegin(0, float(s), 1));
    // The stroke begin carries the first sample, so the loop starts at 1 and the stroke has points
    // samples in all. x wraps at the paper width, so sample 39 lies at 7, and each stroke has its
    // own row.
    for (int i = 1; i < points; ++i) ASSERT_TRUE(m.pushEventStrokeAdd(float(i % 32), float(s), 0.5f));
    ASSERT_TRUE(m.pushEventStrokeEnd());
  }
  ASSERT_TRUE(m.pushEventLayerCreate(1, 32, 24, 0, 200, 1));
  ASSERT_TRUE(m.pushEventFin());
}

std::vector<uint8_t> Bytes(const CEventMngr& m) { return StreamBytes(m, m.getTopEventPos()); }

// Puts the bytes into a playback manager as a loaded stream of cnt events.
void Load(CEventMngr& into, const std::vector<uint8_t>& bytes, uint32_t cnt) {
  ASSERT_TRUE(into.restart());
  ASSERT_TRUE(into.reserve(uint32_t(bytes.size())));
  for (uint32_t at = 0; at < bytes.size(); at += into.getUnitLen()) {
    // Writes at most one unit at a time, each from a unit boundary, and the last one takes what is
    // left: with a unit of 1000, 2500 bytes go as 1000, 1000 and 500.
    const uint32_t n = std::min<uint32_t>(into.getUnitLen(), uint32_t(bytes.size()) - at);
    ASSERT_EQ(into.writeAt(at, bytes.data() + at, n), n);
  }
  into.setupPlayPos(uint32_t(bytes.size()), cnt);
}

// Members are built in the order they are declared: rec takes the address of src, and player takes
// doc and its manager, so each must stand below what it uses.
struct Session {
  FakeDocument src;
  CEventMngr rec{&src};
  FakePlayDoc doc;
  CEventPlayer player{doc.mngr, doc};

  void record(int strokes, int points) {
    RecordSession(rec, src, strokes, points);
    Load(doc.mngr, Bytes(rec), rec.getEventCnt());
  }
  // Plays to the end; the number of steps, or -1 on an error or a run that does not end.
  int playAll() {
    // The bound turns a player that never reaches its end into a -1, not a hung test. The step
    // that returns epsEnd is counted too.
    for (int steps = 1; steps < 100000; ++steps) {
      const eEvPlayStat r = player.playEventSingle();
      if (r == epsEnd) return steps;
      if (r != epsContinue) return -1;
    }
    return -1;
  }
};

TEST(EventPlayer, PlaysARecordedSessionAndCountsEachEventOnceWhenItCloses) {
  for (bool wait : {false, true}) {
    // A new session for each mode, so that counters and log start from nothing.
    Session s;
    s.record(3, 40);
    ASSERT_EQ(s.player.startPlaying(), ersOK);
    EXPECT_EQ(s.doc.paper, (sSize{32, 24}));
    EXPECT_EQ(s.doc.dpi, 72);
    s.player.setPlayWait(wait);
    ASSERT_GT(s.playAll(), 0) << wait;
    EXPECT_EQ(s.doc.samples, 3 * 40);
    EXPECT_EQ(s.doc.strokes, 3);
    EXPECT_EQ(s.doc.layers.size(), 2u);
    // Row 1 belongs to the second stroke, whose samples 5 and 37 both fall on x = 5. The colour is
    // the one RecordSession() set, with full alpha from the fixture.
    EXPECT_EQ(s.doc.image.pixelAt(5, 1)->all, 0xFF123456u);
    EXPECT_EQ(s.player.eventCounts()[ecLayer_Draw_Stroke], 3u) << "paced: " << wait;
    EXPECT_EQ(s.player.eventCounts()[ecLayer_Create_New], 1u);
    EXPECT_EQ(s.player.eventCounts()[ecImage_Create_New], 0u) << "the creation is played by the start, not a step";
    EXPECT_EQ(s.doc.mngr.getStatus(), esEnd);
    EXPECT_EQ(s.player.playedEvents(), s.rec.getEventCnt());
    EXPECT_FLOAT_EQ(s.player.getPlayProgress(), 100.0f);
  }
}

TEST(EventPlayer, PlayWaitPlaysOneSamplePerStepAndWithoutItOneStrokePerStep) {
  Session s;
  s.record(1, 40);
  ASSERT_EQ(s.player.startPlaying(), ersOK);
  ASSERT_EQ(s.player.playEventSingle(), epsContinue);  // event begin (status and (2, 254))
  s.player.setPlayWait(true);
  int steps = 0;
  // Runs until the stroke end is logged. The log is not empty here, because the creation played by
  // startPlaying() has already written to it.
  while (s.doc.strokes == 0 || s.doc.log.back() != "stroke") {
    const int before = s.doc.samples;
    ASSERT_EQ(s.player.playEventSingle(), epsContinue);
    ASSERT_EQ(s.doc.samples, before + 1);
    ASSERT_LT(++steps, 100);
  }
  // 40 samples take 40 steps, so the step with the last sample also plays the stroke end.
  EXPECT_EQ(steps, 40);

  Session t;
  t.record(1, 40);
  ASSERT_EQ(t.player.startPlaying(), ersOK);
  ASSERT_EQ(t.player.playEventSingle(), epsContinue);
  // The first step played the event begin; this one plays all 40 samples and the stroke end.
  ASSERT_EQ(t.player.playEventSingle(), epsContinue);
  EXPECT_EQ(t.doc.samples, 40);
  EXPECT_EQ(t.doc.log.back(), "stroke");
}

TEST(EventPlayer, RecordingContinuesBehindThePlayedEvents) {
  Session s;
  s.record(2, 5);
  // The fixture builds its manager with a null owner; one is set here before the manager goes back
  // to recording.
  s.doc.mngr.setOwner(&s.src);
  ASSERT_EQ(s.player.startPlaying(), ersOK);
  ASSERT_GT(s.playAll(), 0);
  const uint32_t events = s.doc.mngr.getEventCnt();
  ASSERT_TRUE(s.player.startRecordingContinue(false));
  EXPECT_TRUE(s.doc.mngr.isRecording());
  EXPECT_EQ(s.doc.mngr.getEventCnt(), events - 1);  // the end mark is given back
  SEventHdr last;
  ASSERT_TRUE(s.doc.mngr.getLastEventHdr(last));
  EXPECT_EQ(last.group, 4);  // the layer creation
  // Further edits are recorded and can be undone.
  ASSERT_TRUE(s.doc.mngr.pushEventLayerCreate(2, 32, 24, 0, 255, 1));
  // One event was given back and one added, so the count is again what it was after playback.
  EXPECT_EQ(s.doc.mngr.getEventCnt(), events);
  EXPECT_TRUE(s.doc.mngr.undoEvent());

  // Stopped half-way: the stream is cut at the play position.
  Session h;
  h.record(4, 5);
  ASSERT_EQ(h.player.startPlaying(), ersOK);
  // Unpaced, the three steps are the event begin and two of the four strokes, so two strokes are
  // still unplayed at the cut.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(h.player.playEventSingle(), epsContinue);
  const uint32_t played = h.player.playedEvents();
  ASSERT_TRUE(h.player.startRecordingContinue(false));
  EXPECT_TRUE(h.doc.mngr.isRecording());
  EXPECT_EQ(h.doc.mngr.getEventCnt(), played);
}

TEST(EventPlayer, ProtectBitIsSetInEveryFlagsRecordAndNothingElseChanges) {
  Session s;
  s.record(3, 3);
  const std::vector<uint8_t> before = Bytes(s.doc.mngr);
  // query goes in and out. Passed as true, it asks for the state and returns it without changing
  // the stream; passed as false, it makes the call write the first argument.
  bool query = true;
  ASSERT_TRUE(s.player.setEventProtect(false, query));
  EXPECT_FALSE(query);
  query = false;
  ASSERT_TRUE(s.player.setEventProtect(true, query));
  const std::vector<uint8_t> after = Bytes(s.doc.mngr);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    ++changed;
    EXPECT_EQ(after[i], before[i] | 0x80) << i;  // the high byte of a flags word
    // The record begins three bytes before the changed one: group 0, code 12, then the low and the
    // high byte of the flags.
    EXPECT_EQ(after[i - 3], 0);
    EXPECT_EQ(after[i - 2], 12);
  }
  EXPECT_GE(changed, 1);
  query = true;
  ASSERT_TRUE(s.player.setEventProtect(false, query));
  EXPECT_TRUE(query);
  query = false;
  ASSERT_TRUE(s.player.setEventProtect(false, query));
  // Clearing the bit must give back the stream byte for byte, not just the same state.
  EXPECT_EQ(Bytes(s.doc.mngr), before);

  // Render mode refuses a protected recording; the viewer plays it.
  query = false;
  ASSERT_TRUE(s.player.setEventProtect(true, query));
  s.player.setRenderMode(true, false);
  EXPECT_EQ(s.player.startPlaying(), ersErrProtected);
  s.player.setRenderMode(true, true);
  EXPECT_EQ(s.player.startPlaying(), ersOK);
  EXPECT_TRUE(s.doc.mngr.fileProtected);
}

TEST(EventPlayer, StartRefusesStreamsThatAreNotWholeOrDoNotBeginWithADocument) {
  // Empties the log first, so that the text read below comes from this test.
  ResetWarningLog();
  Session s;
  s.record(1, 3);
  std::vector<uint8_t> bytes = Bytes(s.rec);

  // An unknown packet after the first event: the walk names its position and the one before.
  std::vector<uint8_t> unknown = bytes;
  const size_t cut = unknown.size() - 2;  // the end mark (2, 255)
  // Only the group byte is replaced, so the packet now reads (0x63, 0xff) and the stream keeps its
  // length.
  unknown[cut] = 0x63;
  Load(s.doc.mngr, unknown, s.rec.getEventCnt());
  s.player.setRenderMode(true, true);  // no second box after the walk's own
  EXPECT_EQ(s.player.startPlaying(), ersErrQuery);
  EXPECT_NE(LastWarningText().find("unknown packet at 0x"), std::string::npos);
  char where[32];
  // The reported position lies behind the two header bytes: a packet that starts at 0x100 is named
  // as 0x102.
  std::snprintf(where, sizeof where, "0x%zx(0x63,0xff)", cut + 2);
  EXPECT_NE(LastWarningText().find(where), std::string::npos) << LastWarningText();

  // A stream whose first event is a layer, not a document.
  FakeDocument src;
  CEventMngr m{&src};
  ASSERT_TRUE(m.startRecording(8, 8));
  ASSERT_TRUE(m.pushEventLayerCreate(1, 32, 24, 0, 255, 1));
  FakePlayDoc doc;
  CEventPlayer p(doc.mngr, doc);
  Load(doc.mngr, Bytes(m), m.getEventCnt());
  // The walk accepts this stream, since its packets are whole; the refusal comes from the first
  // event, hence another code than above.
  EXPECT_EQ(p.startPlaying(), ersErrOther);

  // An empty stream cannot even be walked.
  FakePlayDoc empty;
  CEventPlayer e(empty.mngr, empty);
  EXPECT_EQ(e.startPlaying(), ersErrQuery);
  EXPECT_FLOAT_EQ(e.getPlayProgress(), 0.0f);
}

// Builds a raw stream: status of a new document, then the given packets.
std::vector<uint8_t> Stream(std::initializer_list<std::vector<uint8_t>> packets) {
  std::vector<uint8_t> out;
  for (const auto& p : packets) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<uint8_t> Create(int32_t w, int32_t h) {
  std::vector<uint8_t> v{2, 8};
  // The writer appends to v, so the two header bytes have to be there first. The whole packet is
  // 30 bytes: header, five 32-bit values, two single bytes and six zeros.
  EvWriter wr(v);
  wr.i32(w), wr.i32(h), wr.i32(w), wr.i32(h), wr.i32(72);
  wr.u8(1), wr.u8(0);
  wr.zeros(6);
  return v;
}
std::vector<uint8_t> Packet(uint8_t g, uint8_t c, std::vector<uint8_t> payload = {}) {
  // payload is a copy, so the header can be put in front of it: group 80, code 0 and four zeros
  // give six bytes.
  payload.insert(payload.begin(), {g, c});
  return payload;
}
std::vector<uint8_t> Points(uint8_t group, int n, float spacing = 1) {
  // The code byte of a point packet is its sample count, so n must fit one byte. Each sample is
  // three floats, 12 bytes, so two samples make a packet of 26. A spacing of 0 puts them all on
  // one point.
  std::vector<uint8_t> v{group, uint8_t(n)};
  EvWriter w(v);
  for (int i = 0; i < n; ++i) w.f32(float(i) * spacing), w.f32(1), w.f32(0.5f);
  return v;
}
std::vector<uint8_t> PenEffect(float space) {
  std::vector<uint8_t> v{0, 18};
  EvWriter w(v);
  w.f32(1), w.f32(1), w.f32(1), w.f32(1), w.f32(space);
  w.u8(0), w.u8(0);
  return v;
}
const std::vector<uint8_t> kEnd{2, 255};

TEST(EventPlayer, HostileRecordingsEndWithAnErrorNeverAHang) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // True when startPlaying() itself must refuse the stream, false when it starts and the fault
    // shows only in a step.
    bool startFails;
  };
  std::vector<uint8_t> overrun = Stream({Create(8, 8), Points(18, 4)});
  // Four samples need 50 bytes with the header; 45 are left.
  overrun.resize(overrun.size() - 5);
  std::vector<uint8_t> truncated = Stream({Create(8, 8), Packet(80, 0, {0, 0, 0, 0}), Points(18, 2), kEnd});
  // Takes off the two bytes of the end mark and the last five of the second sample.
  truncated.resize(truncated.size() - 7);
  std::vector<uint8_t> badCount = Stream({Create(8, 8), Packet(80, 0, {0, 0, 0, 0}), Points(18, 2), kEnd});
  // Behind the creation come the six bytes of the stroke begin, then the group byte of the point
  // packet; the next byte is its count.
  badCount[Create(8, 8).size() + 6 + 1] = 0;  // a point packet of 0 samples
  const Case cases[] = {
      {"packet overrunning the end", overrun, true},
      {"truncated mid stroke", truncated, true},
      {"unknown group", Stream({Create(8, 8), Packet(99, 1), kEnd}), true},
      {"absurd paper size", Stream({Create(100000, 100000), kEnd}), true},
      {"negative paper size", Stream({Create(-5, 8), kEnd}), true},
      {"zero spacing", Stream({Create(8, 8), PenEffect(0), Packet(80, 0, {0, 0, 0, 0}), Points(18, 16, 0), kEnd}), false},
      {"point count 0", badCount, true},
      {"stroke target layer out of range", Stream({Create(8, 8), Packet(80, 0, {9, 0, 0, 0}), Points(18, 1), kEnd}), false},
      {"layer index far beyond the stack",
       Stream({Create(8, 8), Packet(4, 0, {0x40, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 255, 1, 0}), kEnd}), false},
      {"gradient group of 25 slot bytes", Stream({Create(8, 8), Packet(0, 40, {0, 0, 0, 0, 0, 0, 25, 0, 0, 0, 0, 0}), kEnd}), true},
      {"nib object of absurd size",
       Stream({Create(8, 8), Packet(0, 74, [] {
                 std::vector<uint8_t> v;
                 EvWriter w(v);
                 // The two values of 1 << 20 are 1048576 each, and their product, 2^40, does not
                 // fit 32 bits.
                 w.u32(1), w.u16(100), w.zeros(14), w.i32(1 << 20), w.i32(1 << 20), w.u32(0xFFFFFFFF), w.u32(2), w.u32(2);
                 w.u8(0), w.u8(0);
                 return v;
               }()),
               kEnd}),
       false},
      {"nib identity never seen", Stream({Create(8, 8), Packet(0, 75, std::vector<uint8_t>(24, 0)), kEnd}), false},
      {"layer status turning a layer into a set marker",
       Stream({Create(8, 8), Packet(4, 21, {0, 0, 0, 255, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kEnd}), false},
  };
  for (const Case& c : cases) {
    FakePlayDoc doc;
    CEventPlayer p(doc.mngr, doc);
    p.setRenderMode(true, false);
    Load(doc.mngr, c.bytes, 3);
    const eEvStartStat start = p.startPlaying();
    if (c.startFails) {
      EXPECT_NE(start, ersOK) << c.what;
      continue;
    }
    ASSERT_EQ(start, ersOK) << c.what;
    eEvPlayStat r = epsContinue;
    // A player that never stops leaves the loop after 1000 steps with epsContinue, which fails
    // either check below.
    int steps = 0;
    while (r == epsContinue && steps < 1000) r = p.playEventSingle(), ++steps;
    // The case is found by its text, so renaming it in the table would send it to the other
    // branch. It is the one stream that has to play to its end, with all 16 samples delivered
    // although they share one point.
    if (std::strcmp(c.what, "zero spacing") == 0) {
      EXPECT_EQ(r, epsEnd) << c.what;
      EXPECT_EQ(doc.samples, 16);
    } else {
      EXPECT_EQ(r, epsError) << c.what;
    }
  }
}

TEST(EventPlayer, StatusRecordsSetVersionDependentStateAndRefuseBadValues) {
  struct Case {
    uint16_t major, minor, ext;
    uint32_t mix;
    eEvPlayStat result;
  };
  // The pair (4, 900) combines to 1300, more than the 1000 of (5, 500), yet expects the lower mix
  // version, so the choice cannot rest on the combined number alone. The last row differs from the
  // second only in ext, which makes the step fail.
  const Case cases[] = {{5, 400, 0, 0x30003, epsEnd}, {5, 500, 0, 0x40000, epsEnd}, {4, 900, 0, 0x30003, epsEnd},
                        {5, 500, 1, 0x40000, epsError}};
  for (const Case& c : cases) {
    std::vector<uint8_t> app{0, 0};
    EvWriter w(app);
    w.u16(c.major), w.u16(c.minor), w.u16(c.ext), w.u16(0), w.u32(0);
    FakePlayDoc doc;
    CEventPlayer p(doc.mngr, doc);
    p.setRenderMode(true, false);
    Load(doc.mngr, Stream({Create(8, 8), app, kEnd}), 2);
    ASSERT_EQ(p.startPlaying(), ersOK);
    EXPECT_EQ(p.getRecordedVersion(), 200);
    // One step takes both the status record and the end mark behind it, so a good record gives
    // epsEnd at once. The two checks below hold for the refused record as well: its version is
    // stored before the error is returned.
    EXPECT_EQ(p.playEventSingle(), c.result);
    EXPECT_EQ(doc.mixVersion, c.mix);
    EXPECT_EQ(p.getRecordedVersion(), c.major * 100 + c.minor);
  }
}

TEST(EventPlayer, LayerStatusCallsOnlyWhatDiffers) {
  // The two payloads differ in three bytes, 0, 255, 1 against 3, 128, 0, and the log expected
  // below has one call for each.
  const std::vector<uint8_t> same = Packet(4, 16, {0, 0, 0, 255, 1, 0});
  const std::vector<uint8_t> differs = Packet(4, 16, {0, 0, 3, 128, 0, 0});
  FakePlayDoc doc;
  CEventPlayer p(doc.mngr, doc);
  Load(doc.mngr, Stream({Create(8, 8), same, differs, kEnd}), 4);
  ASSERT_EQ(p.startPlaying(), ersOK);
  // Starting has logged the creation, which would hide that the first record calls nothing.
  doc.log.clear();
  ASSERT_EQ(p.playEventSingle(), epsContinue);
  EXPECT_TRUE(doc.log.empty());
  ASSERT_EQ(p.playEventSingle(), epsContinue);
  EXPECT_EQ(doc.log, (std::vector<std::string>{"mode", "opacity", "visible"}));
  EXPECT_EQ(p.playEventSingle(), epsEnd);
}

TEST(EventPlayer, FileVersionGivesItsExtension) {
  // The versions stand on both sides of each change: 47 and 48, 31 and 32, 15 and 16.
  const std::pair<int, const char*> cases[] = {{57, ".ke5"}, {48, ".ke5"}, {47, ".ke4"}, {32, ".ke4"},
                                               {31, ".ke3"}, {16, ".ke3"}, {15, ".kes"}, {0, ".kes"}};
  for (const auto& [version, ext] : cases) EXPECT_STREQ(EventFileExtOfVersion(version), ext) << version;
}

}  // namespace
