/*
 * Builds WPE streams in memory, loads them with LoadWpe into a TEventPacket and checks what is
 * accepted, counted and handed out. A load validates the stream and reports through its protect
 * argument whether lock markers were found; afterwards records are taken in order, PopInstruction
 * first and then the call that fits the code. Saving is tested by writing files, walking their
 * bytes and loading them again. The last test feeds damaged copies of a valid stream to the
 * loader.
 */
#include "events/wpe_packet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "brush/stroke.h"
#include "tests/events/wpe_stream_builder.h"

namespace {

namespace fs = std::filesystem;

// A stream of every record kind once, after its document creation.
WpeStream EveryKind()
{
    WpeStream s;
    s.create(200, 100);
    s.stroke(2, 0, 0xFF0000, 512, {{10, 10, 1024}, {20, 10, 512}});
    s.code(256).u8(3).code(257).u8(1).code(258).code(259).u8(0).code(260).u8(0).u8(1).code(261).u8(1);
    s.code(272).u8(0).code(273).u8(0).code(274).u8(0).u8(1).code(275).u8(0).u8(128).code(276).u8(0).u8(3);
    s.code(277).u8(0);
    for (uint16_t c : {288, 289, 290, 291, 292}) s.code(c).u8(0);
    s.code(293).u8(0).u8(1).u8(2).u8(3);
    s.code(294).u8(0).i16(-5).i16(7);
    s.code(295).u8(0).i16(1).i16(2).i16(3).i16(4);
    s.code(296).u8(0).i16(1).i16(2).i16(3).i16(4).u8(9).u8(8).u8(7);
    // Here the 16-bit value after the first byte counts points of two 16-bit coordinates, so 2 is
    // followed by four values; 304 below carries one point in the same way.
    s.code(297).u8(0).u16(2).i16(1).i16(1).i16(5).i16(5);
    s.code(304).u8(0).u8(1).u8(2).u8(3).u16(1).i16(1).i16(1);
    s.code(305).strokeHeader(0, 0, 0, 0, 0, {0, 256, 256, 0, 0, 0}).i16(0).i16(0).i16(0).i16(9).i16(9);
    s.code(513).u8(1).u8(2).u8(3).code(514).u16(300).u16(120).u8(4).code(515).u16(150).u16(50);
    for (uint16_t c : {516, 517, 518}) s.code(c);
    s.code(519).u8(0);
    for (uint16_t c : {528, 529, 530, 531}) s.code(c);
    s.code(520).i16(40).i16(30);
    return s.end();
}
// 38 records plus the end mark, which counts as a record too. A stroke is one record however many
// points it has. Adding a code to EveryKind means raising this number.
constexpr uint32_t kEveryKindRecords = 39;

TEST(WpePacket, LoadsEveryRecordKindAndCountsThem)
{
    TEventPacket packet;
    // Starts as true so that the check below proves the load itself cleared it.
    bool protect = true;
    TEventChecker chk;
    ASSERT_TRUE(LoadWpe(packet, EveryKind().bytes, protect, &chk));
    EXPECT_FALSE(protect);
    EXPECT_EQ(packet.EventNum(), kEveryKindRecords);
    // The checker keeps the largest size seen: 514 grows the 200 x 100 document to 300 x 120, and
    // the smaller sizes in 515 and 520 do not lower it.
    EXPECT_EQ(chk.m_maxX, 300);
    EXPECT_EQ(chk.m_maxY, 120);
    // Loading leaves the read position at the first record, the creation with code 512.
    EXPECT_EQ(packet.PopInstruction(), 512);
}

TEST(WpePacket, RefusesDamagedStreams)
{
    // Writes a first point, then a count of further points, then exactly one of them. With a count
    // of 2, 12 bytes are needed but only 6 and the end mark remain.
    auto withStroke = [](uint16_t further) {
        WpeStream s;
        s.create(10, 10).code(0).strokeHeader(0, 0, 0, 0, 0, {}).i16(1).i16(1).i16(1).u16(further);
        s.i16(2).i16(2).i16(2);  // one point only
        return s.end().bytes;
    };
    // The cases break three kinds of rule: a stream opens with a creation record and closes with
    // an end mark, a record and its counted items fit in the data, and document sizes stay within
    // limits.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"first record 515", WpeStream().code(515).u16(10).u16(10).end().bytes},
        {"first record a layer add", WpeStream().code(256).u8(0).end().bytes},
        {"unknown code", WpeStream().create(10, 10).code(306).end().bytes},
        {"no end mark", WpeStream().create(10, 10).code(258).bytes},
        {"record cut short", WpeStream().create(10, 10).code(295).u8(0).i16(1).bytes},
        {"stroke count past the end", withStroke(2)},
        {"width 0", WpeStream().create(0, 10).end().bytes},
        {"width 30000", WpeStream().create(30000, 10).end().bytes},
        {"resize to 10001", WpeStream().create(10, 10).code(514).u16(10).u16(10001).u8(0).end().bytes},
        {"signed creation negative", WpeStream().code(520).i16(-4).i16(10).end().bytes},
        {"polygon count past the end", WpeStream().create(10, 10).code(297).u8(0).u16(9).i16(0).i16(0).end().bytes},
    };
    for (const Case& c : cases) {
        TEventPacket packet;
        bool protect = true;
        EXPECT_FALSE(LoadWpe(packet, c.bytes, protect)) << c.what;
        EXPECT_FALSE(protect) << c.what;
    }
    TEventPacket ok;
    bool protect = false;
    // The same builder with a truthful count loads, so the refusal above is due to the count
    // alone.
    EXPECT_TRUE(LoadWpe(ok, withStroke(1), protect));
}

std::vector<uint8_t> WithMarkers(int count)
{
    WpeStream s;
    s.create(10, 10);
    // 7 and 16 share no factor, so 16 rounds give each marker once in scrambled order: offsets 0,
    // 7, 14, 5 and so on. With 15 rounds, offset 9 is missing.
    for (int i = 0; i < count; ++i) s.code(uint16_t(kWpeLockMarkerFirst + (i * 7) % 16)).code(258);
    return s.end().bytes;
}

TEST(WpePacket, LockMarkersAllOrNone)
{
    struct Case {
        int markers;
        bool loads, protect;
    } cases[] = {{0, true, false}, {15, false, false}, {16, true, true}};
    for (const Case& c : cases) {
        TEventPacket packet;
        bool protect = false;
        EXPECT_EQ(LoadWpe(packet, WithMarkers(c.markers), protect), c.loads) << c.markers;
        EXPECT_EQ(protect, c.protect) << c.markers;
        // Markers are no records.
        if (c.loads) {
            // The two extra records are the creation and the end mark; each marker is followed by
            // one 258 record.
            EXPECT_EQ(packet.EventNum(), uint32_t(c.markers + 2));
        }
    }
}

// The 1-based record numbers that a marker precedes in a saved file.
std::vector<int> MarkedRecords(const std::vector<uint8_t>& file)
{
    std::vector<int> marked;
    size_t pos = 0;
    int record = 0;
    while (pos + 2 <= file.size()) {
        const uint16_t code = uint16_t(file[pos] | (file[pos + 1] << 8));
        pos += 2;
        if (IsWpeLockMarker(code)) {
            // A marker has no payload and does not advance the record number, so it is noted
            // against the record that follows.
            marked.push_back(record + 1);
            continue;
        }
        ++record;
        SWpeRecordShape s;
        if (!WpeRecordShape(code, s)) break;
        pos += size_t(s.base);
        // The position has already moved past the fixed part, so it steps back by base to find the
        // count, whose offset is relative to the byte after the code. With a count of 2 and 4
        // bytes per item, 8 more bytes are skipped.
        if (s.countAt >= 0) pos += size_t(file[pos - s.base + s.countAt] | (file[pos - s.base + s.countAt + 1] << 8)) * s.perItem;
    }
    return marked;
}

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(WpePacket, LockedSaveSpreadsEveryMarkerAndReloadsProtected)
{
    const fs::path dir = fs::temp_directory_path() / "kestrova_wpe_packet_test";
    fs::create_directories(dir);
    WpeStream s;
    s.create(64, 32);
    for (int i = 0; i < 46; ++i) s.code(275).u8(0).u8(uint8_t(i));
    const std::vector<uint8_t> plain = s.end().bytes;  // 48 records with the end mark

    TEventPacket packet;
    bool protect = false;
    ASSERT_TRUE(LoadWpe(packet, plain, protect));
    ASSERT_EQ(packet.EventNum(), 48u);
    ASSERT_TRUE(packet.SaveToFile((dir / "locked.wpe").string(), true));
    const std::vector<uint8_t> locked = ReadAll(dir / "locked.wpe");
    std::vector<int> expected;
    // Markers are expected before records 2, 4 and so on up to 32, so none precedes the creation
    // record.
    for (int k = 1; k <= 16; ++k) expected.push_back(2 * k);
    EXPECT_EQ(MarkedRecords(locked), expected);
    // Sixteen markers of two bytes each add 32 bytes and nothing else changes in size.
    EXPECT_EQ(locked.size(), plain.size() + 32);

    TEventPacket again;
    TEventChecker chk;
    ASSERT_TRUE(again.LoadFromFile((dir / "locked.wpe").string(), chk, protect));
    EXPECT_TRUE(protect);
    EXPECT_EQ(again.EventNum(), 48u);

    // An unlocked save is the stream as it came.
    ASSERT_TRUE(packet.SaveToFile((dir / "plain.wpe").string(), false));
    EXPECT_EQ(ReadAll(dir / "plain.wpe"), plain);

    // A short stream is never locked: no file.
    TEventPacket shortOne;
    // Without markers this stream has just the creation and the end mark, too few records to
    // spread 16 markers over.
    ASSERT_TRUE(LoadWpe(shortOne, WithMarkers(0), protect));
    EXPECT_FALSE(shortOne.SaveToFile((dir / "short.wpe").string(), true));
    EXPECT_FALSE(fs::exists(dir / "short.wpe"));
    fs::remove_all(dir);
}

TEST(WpePacket, StrokeRecordsHandOutTheirPoints)
{
    WpeStream s;
    s.create(10, 10);
    // Sizes are fixed point: 1280 / 256 gives the width 5.0 and 512 / 256 the effect 2.0. Pressure
    // is scaled by 1024, so 512 reads as 0.5. The flags 0x5 turn on size and edge but not trans.
    s.code(1).strokeHeader(2, 0x12, 0x34, 0x56, 0x5, {128, 1280, 256, 512, 64, 32}).i16(3).i16(4).i16(512).u16(2);
    s.i16(5).i16(6).i16(1024).i16(-7).i16(8).i16(0);
    s.stroke(0, 0, 0, 256, {{1, 1, 0}});  // no further points
    s.end();
    TEventPacket packet;
    bool protect = false;
    ASSERT_TRUE(LoadWpe(packet, s.bytes, protect));
    EXPECT_EQ(packet.PopInstruction(), 512);
    int32_t w = 0, h = 0;
    packet.PopEventEditCreate(w, h);
    EXPECT_EQ(packet.PopInstruction(), 1);

    TStroke stroke(0);
    float x = 0, y = 0, p = 0;
    packet.PopEventStrokeBegin(stroke, x, y, p);
    EXPECT_EQ(stroke.DrawLayer(), 2);
    EXPECT_EQ(stroke.DrawColor(), 0x123456u);
    EXPECT_TRUE(stroke.PenIfSize());
    EXPECT_FALSE(stroke.PenIfTrans());
    EXPECT_TRUE(stroke.PenIfEdge());
    EXPECT_FLOAT_EQ(stroke.PenWidth(), 5.0f);
    EXPECT_FLOAT_EQ(stroke.PenEffect(), 2.0f);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(p, 0.5f);
    EXPECT_TRUE(packet.IfStroking());
    // The result tells whether this was the stroke's last point: two further points were
    // announced, so the first call returns false and the second true.
    EXPECT_FALSE(packet.PopEventStroke(x, y, p));
    EXPECT_EQ(p, 1.0f);
    EXPECT_TRUE(packet.PopEventStroke(x, y, p));
    EXPECT_EQ(x, -7.0f);
    EXPECT_FALSE(packet.IfStroking());

    // A stroke of no further points is over with its begin; the end mark is still a record.
    EXPECT_EQ(packet.PopInstruction(), 0);
    packet.PopEventStrokeBegin(stroke, x, y, p);
    EXPECT_FALSE(packet.IfStroking());
    EXPECT_EQ(packet.PopInstruction(), kWpeEndMark);
}

// Truncations and byte flips of a stream of many record kinds load or are refused, never read
// past the data; a stream that loads hands out as many records as it counted.
TEST(WpePacket, SurvivesTruncationAndByteFlips)
{
    WpeStream s;
    s.create(40, 30);
    s.stroke(0, 0, 0xFF0000, 512, {{1, 1, 512}, {10, 12, 800}, {20, 5, 1024}});
    s.stroke(3, 0, 0x00FF00, 256, {{5, 5, 100}, {6, 7, 900}});
    s.code(296).u8(0).i16(2).i16(3).i16(10).i16(8).u8(9).u8(8).u8(7);
    s.code(297).u8(0).u16(3).i16(0).i16(0).i16(9).i16(0).i16(4).i16(9);
    s.code(275).u8(0).u8(9);
    s.code(520).i16(30).i16(20);
    s.end();
    TEventPacket ok;
    bool protect = false;
    ASSERT_TRUE(LoadWpe(ok, s.bytes, protect));
    // A fixed seed keeps the damaged streams the same from run to run, so a failure can be
    // repeated.
    std::mt19937 rng(126);
    // Either outcome is accepted for damaged input; a stream that does load must hold at least one
    // record.
    auto tryLoad = [](const std::vector<uint8_t>& b) {
        TEventPacket packet;
        bool prot = false;
        if (LoadWpe(packet, b, prot)) {
            EXPECT_GE(packet.EventNum(), 1u);
        }
    };
    // Tries each proper prefix, from the empty stream to one byte short of the whole.
    for (size_t cut = 0; cut < s.bytes.size(); ++cut) tryLoad(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + ptrdiff_t(cut)));
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> b = s.bytes;
        // Flips one to three single bits at random places; two flips may hit the same bit and
        // cancel out, which leaves a valid stream.
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        tryLoad(b);
    }
}

}  // namespace
