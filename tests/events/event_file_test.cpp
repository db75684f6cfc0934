/*
 * Checks how a recorded event stream is written to a file and read back in two forms: KEVP, a
 * header followed by compressed KBEV blocks, and KEVS, a header followed by the plain stream. The
 * fixture records a short session in m; PacketFile and StreamFile turn a manager into bytes, and
 * Read feeds bytes, often patched at fixed offsets, into another manager. A refused strict read
 * has to leave its target with no events. The last tests use a stream that runs out of room and
 * real files on disk.
 */
#include "events/event_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "event_fixture.h"
#include "tests/process_locale.h"

namespace {

// A small real recording.
void Record(CEventMngr& m, FakeDocument& doc, int strokes) {
  (void)doc;
  // A failing ASSERT returns from Record alone. SetUp would go on, but gtest then skips the test
  // body because a fatal failure has been noted.
  ASSERT_TRUE(m.startRecording(16, 16));
  ASSERT_TRUE(m.pushEventCreatePaperEx(32, 24, 32, 24, 72, false, false));
  ASSERT_TRUE(m.pushEventBegin());
  for (int s = 0; s < strokes; ++s) {
    ASSERT_TRUE(m.pushEventStrokeBegin(0, 0, 1));
    // With the sample given at the begin, a stroke has 21 samples, which the recorder splits into
    // a packet of 16 and a closing one of 5.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(m.pushEventStrokeAdd(float(i), float(s), 0.5f));
    ASSERT_TRUE(m.pushEventStrokeEnd());
  }
}

// The fixed offsets patched by the tests count from the KEVP tag, so they hold only without the
// thumbnail, which moves everything back by 108 bytes: tag, size and 100 bytes of payload.
std::vector<uint8_t> PacketFile(const CEventMngr& m, bool thumbnail = false) {
  TMemoryStream s;
  if (thumbnail) {
    // A thumbnail chunk of payload size 100 in front.
    std::vector<uint8_t> t;
    EvWriter w(t);
    w.u32(kEvTagKTNL);
    w.u32(100);
    w.zeros(100);
    s.Write(t.data(), static_cast<int64_t>(t.size()));
  }
  EXPECT_EQ(WriteEventPacketChunk(s, m, {32, 24}, -1, nullptr, 0), kEvFileOk);
  return MemBytes(s);
}

std::vector<uint8_t> StreamFile(const CEventMngr& m) {
  TMemoryStream s;
  EXPECT_EQ(WriteEventStreamChunk(s, m, {32, 24}), kEvFileOk);
  return MemBytes(s);
}

int Read(const std::vector<uint8_t>& file, CEventMngr& into, bool strict) {
  auto s = MemOf(file);
  return ReadEventChunks(*s, into, nullptr, strict);
}

// Members are destroyed in reverse order, so doc has to stay declared before m, which is built
// with its address. The manager loaded has no document, as reading a file needs none.
class EventFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Record(m, doc, 3);
    ASSERT_TRUE(loaded.start(8, 8));
  }
  FakeDocument doc;
  CEventMngr m{&doc};
  CEventMngr loaded{nullptr};
};

TEST_F(EventFile, ChunkLayouts) {
  const auto kevs = StreamFile(m);
  const uint32_t len = m.getTopEventPos();
  EvReader r(kevs.data(), kevs.size());
  EXPECT_EQ(r.u32(), kEvTagKEVS);
  // The size field leaves out the tag and itself, so it counts the other 32 bytes of the 40-byte
  // header plus the stream padded to a multiple of 4: 13 bytes would count as 16. The true length
  // stands in the header's length field.
  EXPECT_EQ(r.u32(), ((len + 3) & ~3u) + 32);
  EXPECT_EQ(r.i32(), 32);
  EXPECT_EQ(r.i32(), 24);
  EXPECT_EQ(r.u16(), 57);
  EXPECT_EQ(r.u16(), 0);
  EXPECT_EQ(r.u16(), 5);
  EXPECT_EQ(r.u16(), 500);
  EXPECT_EQ(r.u32(), m.getEventCnt());
  EXPECT_EQ(r.u32(), len);
  EXPECT_EQ(kevs.size(), 40 + ((len + 3) & ~3u));

  const auto kevp = PacketFile(m);
  EvReader p(kevp.data(), kevp.size());
  EXPECT_EQ(p.u32(), kEvTagKEVP);
  // The 56-byte header less tag and size. The blocks are not counted here; each carries its own
  // size.
  EXPECT_EQ(p.u32(), 48u);
  // Passes bytes 8 to 39, which leaves the reader at offset 40, the block count that other tests
  // patch.
  p.skip(32);
  EXPECT_EQ(p.u32(), 1u);        // block count
  EXPECT_EQ(p.u32(), 65536u);    // segment size
  p.skip(8);
  EXPECT_EQ(p.u32(), kEvTagKBEV);
  const uint32_t size = p.u32();
  EXPECT_EQ(p.u32(), 0u);        // stream offset
  EXPECT_EQ(p.u32(), len);       // raw length
  const uint32_t clen = p.u32();
  // 20 is the 28-byte block header less its tag and size; the compressed bytes are padded to 4,
  // while clen gives their unpadded length.
  EXPECT_EQ(size, ((clen + 3) & ~3u) + 20);
  EXPECT_EQ(kevp.size(), 56 + 28 + ((clen + 3) & ~3u));
}

TEST_F(EventFile, BlocksFollowSegments) {
  // Raw bytes suffice for the block writer; the counts are what matter.
  for (uint32_t total : {65536u, 65537u}) {
    // 65536 bytes fill one segment exactly and must not bring an empty second block; one byte more
    // gives a second block with a raw length of 1.
    CEventMngr big(nullptr);
    ASSERT_TRUE(big.start(4, 4));
    std::vector<uint8_t> bytes(total, 0x11);
    ASSERT_EQ(big.writeDataEx(bytes.data(), total), total);
    // Written bytes do not belong to a closed event by themselves; this sets the end of the stream
    // and the event count that the writer goes by.
    big.setupPlayPos(total, 1);
    TMemoryStream s;
    ASSERT_EQ(WriteEventDataBlocks(s, big, nullptr), kEvFileOk);
    const auto blocks = MemBytes(s);
    EvReader r(blocks.data(), blocks.size());
    std::vector<uint32_t> raws;
    while (r.ok() && r.remain() >= 28) {
      EXPECT_EQ(r.u32(), kEvTagKBEV);
      const uint32_t size = r.u32();
      r.u32();
      raws.push_back(r.u32());
      r.skip(size - 8);  // the rest of the 28-byte header and the padded body
    }
    const std::vector<uint32_t> want = total == 65536u ? std::vector<uint32_t>{65536} : std::vector<uint32_t>{65536, 1};
    EXPECT_EQ(raws, want);
  }
  CEventMngr empty(nullptr);
  ASSERT_TRUE(empty.start(4, 4));
  TMemoryStream s;
  EXPECT_EQ(WriteEventPacketChunk(s, empty, {1, 1}, -1, nullptr, 0), kEvFileNothing);
}

TEST_F(EventFile, ThumbnailIsSkippedAndVersionsChecked) {
  auto file = PacketFile(m, true);
  ASSERT_EQ(Read(file, loaded, true), kEvFileOk);
  EXPECT_EQ(StreamBytes(loaded, loaded.getTopEventPos()), StreamBytes(m, m.getTopEventPos()));

  auto v58 = PacketFile(m);
  // The version is the 16-bit value at offset 16. Strict reading refuses 58, while
  // LoadEventsFromStream takes the file and reports the version it found.
  EvWriter(v58).patchU16(16, 58);
  EXPECT_EQ(Read(v58, loaded, true), kEvFileVersionNewer);
  auto s = MemOf(v58);
  EXPECT_EQ(LoadEventsFromStream(*s, loaded, nullptr), kEvFileOk);
  EXPECT_EQ(loaded.fileVersion, 58);

  // The document writer gives the export version only when it is one this build knows.
  TMemoryStream w;
  // 99 is not a known version, so 57 is written in its place; the last argument, 3, goes to offset
  // 18.
  ASSERT_EQ(WriteEventPacketChunk(w, m, {1, 1}, 99, nullptr, 3), kEvFileOk);
  EXPECT_EQ(MemBytes(w)[16], 57);
  EXPECT_EQ(MemBytes(w)[18], 3);
}

// Each damaged file returns its code, and the manager holds nothing playable afterwards.
TEST_F(EventFile, DamagedFiles) {
  const auto kevp = PacketFile(m);
  const auto kevs = StreamFile(m);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case { const char* what; bool packetForm; Edit edit; int code; };
  const size_t kb = 56;  // first KBEV header
  // Several values are chosen to get past one check and meet the next. A raw length of 70000 is
  // larger than a segment, but 65536 fits one and fails only against what the block really holds.
  // Cutting 6 bytes removes more than padding, which is 3 at most. The corrupted bytes at kb + 30
  // and kb + 40 lie behind the 28-byte block header, in the compressed data.
  const Case cases[] = {
      {"wrong tag", true, [](auto& f) { f[0] = 'X'; }, kEvFileWrongTag},
      {"version 58", true, [](auto& f) { EvWriter(f).patchU16(16, 58); }, kEvFileVersionNewer},
      {"kevp size", true, [](auto& f) { EvWriter(f).patchU32(4, 44); }, kEvFileWrongSize},
      {"segment size", true, [](auto& f) { EvWriter(f).patchU32(44, 32768); }, kEvFileBlockSize},
      {"no blocks", true, [](auto& f) { EvWriter(f).patchU32(40, 0); }, kEvFileNothing},
      {"short chunk", true, [](auto& f) { f.erase(f.begin() + 50, f.end()); }, kEvFileShortRead},
      {"truncated block", true, [](auto& f) { f.erase(f.end() - 6, f.end()); }, kEvFileShortRead},
      {"block tag", true, [=](auto& f) { f[kb] = 'X'; }, kEvFileWrongTag},
      {"block size below header", true, [=](auto& f) { EvWriter(f).patchU32(kb + 4, 10); }, kEvFileWrongSize},
      {"raw beyond segment", true, [=](auto& f) { EvWriter(f).patchU32(kb + 12, 70000); }, kEvFileBlockSize},
      {"raw beyond stream", true, [=](auto& f) { EvWriter(f).patchU32(kb + 12, 65536); }, kEvFileAppend},
      {"compressed beyond block", true, [=](auto& f) { EvWriter(f).patchU32(kb + 16, 100000); }, kEvFileWrongSize},
      {"corrupt block", true, [=](auto& f) { f[kb + 30] ^= 0x55; f[kb + 40] ^= 0x55; }, kEvFileAppend},
      {"stream flags", false, [](auto& f) { EvWriter(f).patchU16(18, 1); }, kEvFileFlags},
      {"stream size", false, [](auto& f) { EvWriter(f).patchU32(4, 20); }, kEvFileWrongSize},
      {"stream longer than file", false, [](auto& f) { f.erase(f.end() - 8, f.end()); }, kEvFileStreamShort},
      {"stream version 58", false, [](auto& f) { EvWriter(f).patchU16(16, 58); }, kEvFileVersionNewer},
      {"thumbnail too small", false,
       [](auto& f) {
         std::vector<uint8_t> t;
         EvWriter w(t);
         w.u32(kEvTagKTNL);
         w.u32(8);
         w.zeros(8);
         f.insert(f.begin(), t.begin(), t.end());
       },
       kEvFileWrongSize},
      {"thumbnail past end", false,
       [](auto& f) {
         std::vector<uint8_t> t;
         EvWriter w(t);
         w.u32(kEvTagKTNL);
         // The announced size is far larger than the bytes that follow, so the reader has to
         // compare it with what the file holds.
         w.u32(0x7FFFFFFF);
         w.zeros(32);
         f.insert(f.begin(), t.begin(), t.end());
       },
       kEvFileShortRead},
  };
  for (const auto& c : cases) {
    auto f = c.packetForm ? kevp : kevs;
    c.edit(f);
    // A new manager for each case, so that the empty state checked below cannot come from an
    // earlier read.
    CEventMngr fresh(nullptr);
    ASSERT_TRUE(fresh.start(8, 8));
    EXPECT_EQ(Read(f, fresh, true), c.code) << c.what;
    EXPECT_EQ(fresh.getTopEventPos(), 0u) << c.what;
    EXPECT_EQ(fresh.getEventCnt(), 0u) << c.what;
    EXPECT_FALSE(fresh.fileLoaded) << c.what;
  }
}

// What a writer may leave different without harming the stream is read: a block's noted offset, a
// block count that does not match the length (the blocks themselves decide), padding beyond 3.
TEST_F(EventFile, ReaderTakesWhatTheBlocksAndLengthsHold) {
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case { const char* what; bool packetForm; Edit edit; };
  const size_t kb = 56;
  // The short recording fits one block whose offset is 0, so an offset of 4 and a count of 3 both
  // contradict the file. The streams must still come out equal.
  const Case cases[] = {
      {"block offset", true, [=](auto& f) { EvWriter(f).patchU32(kb + 8, 4); }},
      {"block count 3 for one block", true, [](auto& f) { EvWriter(f).patchU32(40, 3); }},
      {"padding of 8", false,
       [](auto& f) {
         // The chunk size grows by the same 8 bytes that are appended, so size and file agree,
         // while the stream length in the header stays as it was and keeps the zeros out of the
         // stream.
         EvWriter(f).patchU32(4, EvReader(f.data() + 4, 4).u32() + 8);
         f.insert(f.end(), 8, 0);
       }},
  };
  for (const auto& c : cases) {
    auto f = c.packetForm ? PacketFile(m) : StreamFile(m);
    c.edit(f);
    CEventMngr fresh(nullptr);
    ASSERT_TRUE(fresh.start(8, 8));
    EXPECT_EQ(Read(f, fresh, true), kEvFileOk) << c.what;
    EXPECT_EQ(StreamBytes(fresh, fresh.getTopEventPos()), StreamBytes(m, m.getTopEventPos())) << c.what;
  }
}

TEST_F(EventFile, PacketOverrunningTheEndIsRefused) {
  // A stream whose last packet announces more bytes than the stream holds.
  CEventMngr bad(nullptr);
  ASSERT_TRUE(bad.start(8, 8));
  // The first packet, (2, 1), takes six bytes. The second, (1, 17), announces 40 bytes in its
  // length field, but only three follow.
  const uint8_t bytes[] = {2, 1, 0, 0, 0, 0, 1, 17, 40, 0, 0, 0, 1, 2, 3};
  ASSERT_EQ(bad.writeDataEx(bytes, sizeof bytes), sizeof bytes);
  bad.setupPlayPos(sizeof bytes, 2);
  // Both writers store the stream as it is, so the refusal comes from the reader, in either form.
  for (const auto& f : {PacketFile(bad), StreamFile(bad)}) {
    CEventMngr fresh(nullptr);
    ASSERT_TRUE(fresh.start(8, 8));
    EXPECT_EQ(Read(f, fresh, true), kEvFileStreamShort);
    EXPECT_EQ(fresh.getTopEventPos(), 0u);
  }
}

TEST_F(EventFile, FuzzTruncationsAndFlips) {
  for (const auto& file : {PacketFile(m, true), StreamFile(m)}) {
    // Every proper prefix has to be refused, from the empty file to one that lacks just the last
    // byte.
    for (size_t cut = 0; cut < file.size(); ++cut) {
      std::vector<uint8_t> f(file.begin(), file.begin() + static_cast<long>(cut));
      CEventMngr fresh(nullptr);
      ASSERT_TRUE(fresh.start(8, 8));
      EXPECT_NE(Read(f, fresh, true), kEvFileOk) << cut;
      EXPECT_EQ(fresh.getTopEventPos(), 0u);
    }
    for (size_t i = 0; i < file.size(); ++i) {
      // Flips the lowest bit, the highest bit, then all bits of each byte in turn.
      for (uint8_t x : {0x01, 0x80, 0xFF}) {
        auto f = file;
        f[i] ^= x;
        CEventMngr fresh(nullptr);
        ASSERT_TRUE(fresh.start(8, 8));
        // A flip may go unnoticed, for example in the paper size, so success is allowed but the
        // packets must then add up. A flip in the version can give a number above 57, which
        // non-strict reading may accept; its packets are not walked here.
        if (Read(f, fresh, false) == kEvFileOk && fresh.fileVersion <= 57) {
          // Whatever was accepted is a clean packet sequence.
          EXPECT_TRUE(fresh.walkPackets(0, fresh.getTopEventPos())) << i;
        } else if (!fresh.fileLoaded) {
          EXPECT_EQ(fresh.getTopEventPos(), 0u) << i;
        }
      }
    }
  }
}

// Positions and pressures of a stroke are fractions.
TEST_F(EventFile, TheSameFileUnderEveryLocale) {
  CEventMngr fine{&doc};
  ASSERT_TRUE(fine.startRecording(16, 16));
  ASSERT_TRUE(fine.pushEventCreatePaperEx(32, 24, 32, 24, 350, false, false));
  ASSERT_TRUE(fine.pushEventBegin());
  ASSERT_TRUE(fine.pushEventStrokeBegin(0.25f, 1.5f, 0.375f));
  // Steps of 1.1 and 0.1 give values with a fractional part, and the pressure runs from 0 to 0.9
  // and starts over after ten samples.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(fine.pushEventStrokeAdd(float(i) * 1.1f, 2.75f, 0.1f * float(i % 10)));
  ASSERT_TRUE(fine.pushEventStrokeEnd());
  ExpectTheSameFileUnderEveryLocale([&] { return PacketFile(fine); },
                                    [](const std::vector<uint8_t>& bytes) {
                                      // EXPECT is needed here, since ASSERT returns without a
                                      // value and this lambda returns bytes. Writing the file
                                      // again from what was read makes a changed number show up in
                                      // them.
                                      CEventMngr back{nullptr};
                                      EXPECT_TRUE(back.start(8, 8));
                                      EXPECT_EQ(Read(bytes, back, true), kEvFileOk);
                                      return PacketFile(back);
                                    });
}

TEST_F(EventFile, SaveCutsPartialChunkAndLoadRestoresPosition) {
  // A document file that runs out of room after a number of bytes.
  struct Failing : TStream {
    TMemoryStream inner;
    int64_t budget = 0;
    int64_t Read(void* d, int64_t n) override { return inner.Read(d, n); }
    int64_t Write(const void* s, int64_t n) override {
      // Writes what still fits and returns that smaller count, as a full disk would, so the caller
      // has to compare it with n.
      const int64_t k = std::min(n, budget);
      budget -= k;
      return inner.Write(s, k);
    }
    int64_t Seek(int64_t o, TSeekOrigin from) override { return inner.Seek(o, from); }
    bool SetSize(int64_t s) override { return inner.SetSize(s); }
    int64_t Size() override { return inner.Size(); }
  } out;
  const uint8_t head[5] = {1, 2, 3, 4, 5};
  // The head takes 5 bytes and leaves 65, enough for a chunk header of 40 or 56 bytes but not for
  // the events behind it, so saving stops inside the chunk.
  out.budget = 70;
  out.Write(head, 5);
  EXPECT_EQ(SaveEventsToStream(out, m, {32, 24}, nullptr), kEvFileShortWrite);
  // The partial chunk is cut off and the position set back, so whatever is written next follows
  // the head directly.
  EXPECT_EQ(out.Size(), 5);
  EXPECT_EQ(out.Position(), 5);

  auto in = MemOf(std::vector<uint8_t>(10, 0));
  // Starting at 3 tells a restored position from a plain rewind to 0.
  in->SetPosition(3);
  EXPECT_NE(LoadEventsFromStream(*in, loaded, nullptr), kEvFileOk);
  EXPECT_EQ(in->Position(), 3);
}

TEST_F(EventFile, FileEntriesAndThumbnail) {
  const std::string dir = ::testing::TempDir();
  EXPECT_EQ(LoadEventFile(dir + "/nope.ke5", &loaded), kEvFileNotFound);
  const std::string path = dir + "/thumb.ke5";
  {
    // The inner scope closes the stream, so all bytes are in the file before it is opened for
    // reading.
    std::ofstream f(path, std::ios::binary);
    const auto bytes = PacketFile(m, true);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(LoadEventFile(path, nullptr), kEvFileNoManager);
  sSize paper{};
  int calls = 0;
  // The callback returns 0 only if its stream stands at the start. The paper size has to come from
  // the event chunk, as the thumbnail's payload is all zeros.
  EXPECT_EQ(ReadEventFileThumbnail(path, [&](TStream& s) { ++calls; return s.Position() == 0 ? 0 : 9; }, &paper),
            kEvFileOk);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(paper, (sSize{32, 24}));
  EXPECT_EQ(LoadEventFile(path, &loaded), kEvFileOk);

  // Export needs a recording manager; a failed export leaves the recording as it was.
  struct Doc : IEventFileDocument {
    // Unset until d.mm is assigned, which has to happen before an export.
    CEventMngr* mm;
    CEventMngr* eventMngr() override { return mm; }
    sSize paperSize() const override { return {32, 24}; }
    void disposeRedo() override {}
    int writeThumbnailChunk(TStream&, bool) override { return 0; }
  } d;
  d.mm = &loaded;
  // This manager was filled from a file and is not recording.
  EXPECT_FALSE(ExportEventFile(dir + "/x.ke5", d, false, 0, -1, true));
  d.mm = &m;
  const auto before = StreamBytes(m, m.getTopEventPos());
  // The directory does not exist, so the file cannot be created. Export puts an end mark into the
  // stream for the file; after a failure too, the bytes must match and the status must be
  // esRecording again.
  EXPECT_FALSE(ExportEventFile(dir + "/no/such/dir/x.ke5", d, false, 0, -1, true));
  EXPECT_EQ(StreamBytes(m, m.getTopEventPos()), before);
  EXPECT_EQ(m.getStatus(), esRecording);
}

}  // namespace
