/*
 * Checks the loading of WPB files by building them in memory, writing them to a temporary file and
 * reading them into a document. Wpb() lays out a 32-byte header, then the layers, each with a
 * short header and packed pixels, then the event stream. Load() gives 1 when the file was taken
 * and 0 when it was refused, and the events end up in the fixture's packet. The tests cover pixel
 * decoding, short data, damaged files and random bit changes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/byte_fields.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/wpe_packet.h"
#include "image/block_vmtc.h"
#include "tests/events/wpe_stream_builder.h"

namespace fs = std::filesystem;

namespace {

struct WpbLayer {
    uint8_t mode, opacity, visible;
    std::vector<uint8_t> packets;
};

// layers must hold 1 to 256 entries: the count is stored in one byte, less one, so an empty list
// would be written as 255.
std::vector<uint8_t> Wpb(int32_t w, int32_t h, const std::vector<WpbLayer>& layers, uint8_t active = 0,
                         const std::vector<uint8_t>& events = {}, uint32_t canvas = 0x00FFFFFF)
{
    std::vector<uint8_t> out;
    EvWriter wr(out);
    wr.bytes("WPB2", 4);
    wr.u32(0);
    wr.i32(w), wr.i32(h), wr.u32(canvas);
    wr.u8(uint8_t(layers.size() - 1)), wr.u8(active), wr.u8(0), wr.u8(0);
    // The event length sits at offset 24 and the header ends at 32, so the first layer's pixel
    // length is at 32 + 8 = 40. The test for damaged files patches these offsets.
    wr.u32(uint32_t(events.size())), wr.u32(0);
    for (const WpbLayer& l : layers) {
        wr.u8(l.mode), wr.u8(l.opacity), wr.u8(l.visible), wr.zeros(5);
        wr.u32(uint32_t(l.packets.size()));
        wr.bytes(l.packets.data(), l.packets.size());
    }
    wr.bytes(events.data(), events.size());
    return out;
}

class WpbFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side from sharing a file.
        path = (fs::temp_directory_path() / ("kestrova_wpb_" + std::to_string(getpid()) + ".wpb")).string();
        paper = TPaper::Create(nullptr);
        ASSERT_TRUE(paper);
    }
    void TearDown() override { fs::remove(path); }
    int32_t Load(const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the load opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return paper->LoadFromFile2(paper->getActiveFlow(), path, packet);
    }
    uint32_t Px(int32_t layer, int32_t x, int32_t y) const { return paper->getLayerData(layer)->Image()->getColor(x, y); }

    std::string path;
    std::unique_ptr<TPaper> paper;
    TEventPacket packet;
};

TEST_F(WpbFile, PacketsFillRowsFromTheBottomInRedGreenBlueOrder)
{
    // 3 x 2: the bottom row is a run of 3 red (with an empty run and an empty literal before it);
    // the top row is one literal of green, blue, grey.
    const std::vector<uint8_t> packets = {0, 9, 9, 9, 255, 3, 255, 0, 0, 255 - 3, 0, 255, 0, 0, 0, 255, 7, 8, 9};
    // A packet starts with a count byte n. A low n repeats the next three bytes n times; a high n
    // is followed by 255 - n separate pixels, so 252 means three. The empty run 0 still carries
    // its three colour bytes, while the empty literal 255 carries none.
    ASSERT_EQ(Load(Wpb(3, 2, {{0, 200, 1, packets}})), 1);
    ASSERT_EQ(paper->getLayerCount(), 1);
    const CLayerData* ld = paper->getLayerData(0);
    EXPECT_EQ(ld->Mode(), LM_MUL);
    EXPECT_EQ(ld->Trans(), 200);
    EXPECT_TRUE(ld->Visible());
    // Multiply layers are opaque; the file's pixels carry no alpha of their own.
    EXPECT_EQ(Px(0, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(Px(0, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(Px(0, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Px(0, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(Px(0, 2, 0), 0xFF070809u);
    EXPECT_EQ(paper->PaperSize().x, 3);
}

TEST_F(WpbFile, ShortDataKeepsThePreviousLayerAndEventsLoad)
{
    // Layer 0 fills 2 x 2 grey (the longest run, its excess dropped); layer 1 only sets the first (bottom-left) pixel.
    WpeStream events;
    events.create(2, 2);
    for (uint16_t m = 0; m < 16; ++m) events.code(uint16_t(kWpeLockMarkerFirst + m)).code(275).u8(0).u8(9);
    events.end();
    const auto bytes = Wpb(2, 2, {{0, 255, 1, {124, 50, 60, 70}}, {1, 255, 0, {1, 1, 2, 3}}}, 1, events.bytes, 0x123456);
    ASSERT_EQ(Load(bytes), 1);
    ASSERT_EQ(paper->getLayerCount(), 2);
    EXPECT_EQ(Px(1, 0, 1), 0xFF010203u);
    EXPECT_EQ(Px(1, 1, 1), 0xFF323C46u) << "the previous layer's pixel, where the data stopped";
    EXPECT_EQ(Px(1, 0, 0), 0xFF323C46u);
    EXPECT_FALSE(paper->getLayerData(1)->Visible());
    EXPECT_EQ(paper->ActiveLayer(), 1);
    EXPECT_EQ(paper->CanvasColor(), 0x123456u);
    // The create event, 16 marked events and the end event make 18.
    EXPECT_EQ(packet.EventNum(), 18u);
    EXPECT_TRUE(paper->LockedMode()) << "a protected stream locks the document";
}

TEST_F(WpbFile, DamagedFilesAreRefusedWithTheDocumentUnchanged)
{
    const auto good = Wpb(4, 4, {{0, 255, 1, {16, 1, 2, 3}}});
    std::vector<uint8_t> packetPastEnd = good;
    packetPastEnd[32 + 8] = 200;  // the pixel data length reaches past the file
    std::vector<uint8_t> eventsPastEnd = good;
    eventsPastEnd[24] = 5;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncated layer", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"width 30000", Wpb(30000, 4, {{0, 255, 1, {}}})},
        {"height 0", Wpb(4, 0, {{0, 255, 1, {}}})},
        {"packet length past the end", packetPastEnd},
        {"event length past the end", eventsPastEnd},
    };
    for (const Case& c : cases) {
        // Each case starts from a new 7 x 5 document, so a refused load can be seen to leave size
        // and name alone.
        ASSERT_TRUE(paper->eventEditCreate("before", paper->getActiveFlow(), 7, 5, 0, false, false));
        EXPECT_EQ(Load(c.bytes), 0) << c.what;
        EXPECT_EQ(paper->PaperSize().x, 7) << c.what;
        EXPECT_EQ(paper->Filename(), "before") << c.what;
    }
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = ' ';
    EXPECT_EQ(Load(wrongMagic), 0);
    EXPECT_NE(LastWarningText().find("未知の形式です"), std::string::npos);

    // Broken trailing events: the layers stay, appending is refused.
    const auto brokenEvents = Wpb(4, 4, {{200, 255, 1, {16, 1, 2, 3}}}, 0, {0x15, 0x02});
    EXPECT_EQ(Load(brokenEvents), 1);
    EXPECT_TRUE(paper->NoEventAddMode());
    EXPECT_EQ(packet.EventNum(), 0u);
    EXPECT_EQ(paper->getLayerData(0)->Mode(), LM_STD) << "a mode byte beyond the table gives a standard layer";
}

TEST_F(WpbFile, SurvivesTruncationAndByteFlips)
{
    WpeStream events;
    events.create(6, 5).code(258).code(296).u8(0).i16(1).i16(1).i16(3).i16(2).u8(255).u8(0).u8(0);
    events.end();
    // The literal 250 asks for 5 pixels, or 15 bytes, but only 13 follow; in the second layer a
    // run of 30 after 2 pixels goes past the 30 pixels of the image. The file must load all the
    // same.
    const auto good = Wpb(6, 5, {{3, 255, 1, {10, 1, 2, 3, 250, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 9, 9, 9}},
                                 {1, 128, 1, {255 - 2, 1, 1, 1, 2, 2, 2, 30, 3, 3, 3}}},
                          1, events.bytes);
    ASSERT_EQ(Load(good), 1);
    // Swallows the warnings of the refused loads below; the call at the end of the test takes this
    // handler out again.
    SetWarningBox([](std::string_view) {});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        packet.EventClear();
        Load(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(cut)));
    }
    std::mt19937 rng(27);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> f = good;
        const int flips = 1 + int(rng() % 3);
        // The first four bytes stay as they are, so that the damage reaches the code behind the
        // format check. The fixed seed gives the same flips on each run.
        for (int i = 0; i < flips; ++i) f[4 + rng() % (f.size() - 4)] ^= uint8_t(1u << (rng() % 8));
        packet.EventClear();
        if (Load(f) == 1) {
            EXPECT_GE(paper->getLayerCount(), 1);
        }
    }
    SetWarningBox({});
}

}  // namespace
