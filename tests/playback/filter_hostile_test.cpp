// Filter events with values no dialog produces, written straight into a recording, end the
// unattended playback with an outcome code: the ones without a sound result play on with the
// layer unchanged, the refused ones end the run as bad.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "brush/gradation.h"
#include "events/event_file.h"
#include "filters/core/filter_records.h"
#include "filters/core/filter_replay.h"
#include "tests/playback/filter_play_fixture.h"

namespace fs = std::filesystem;

namespace {

// Puts filter events with extreme or damaged values into a recording, exports it and renders it in
// a new document. The first test writes one event per case through the small builders below and
// demands the exact code listed with it. The second records six ordinary filters, locates their
// payloads in the stream and overwrites a few bytes in each round, accepting either outcome. Every
// round starts from a saved copy of the stream, so damage does not pile up.
struct Hostile {
    const char* name;
    int32_t w, h;
    std::function<bool(CEventMngr& m)> record;
    int outcome;
};

// Records on layer 0 with as many words as were listed; nothing here checks that the count suits
// the code.
bool Words(CEventMngr& m, uint8_t code, std::initializer_list<uint32_t> w)
{
    std::vector<uint32_t> v(w);
    return m.pushEventFilter(0, 0, v.data(), int(v.size()), code);
}

// texW goes into the parameters and imgW x imgH describes the attached image, so the two can
// disagree. Both texture places get the same image.
bool Floor(CEventMngr& m, uint16_t texW, int32_t imgW, int32_t imgH)
{
    SFltFloorParam p;
    InitFltFloorParam(p);
    p.texEnbFlag = 3, p.texTypeFlag = 3, p.version = 3, p.y = 20.0f, p.eye2scr = 100, p.skyheight = 50;
    p.tex0w = texW, p.tex0h = 64, p.tex1w = 64, p.tex1h = 64;
    std::vector<uint32_t> px(size_t(imgW) * size_t(imgH), 0xFF808080u);
    // Holds a pointer into px, which therefore has to live until the event is pushed.
    CEventMngr::SEvTexture tex{imgW, imgH, px.data(), u"t.png"};
    const std::vector<uint8_t> b = EncodeFltFloorParam(p);
    return m.pushEventFilterFloor(0, 0, 96, 96, b.data(), &tex, &tex);
}

// A gradient map event whose gradient chunk (two stops, no name) is changed by damage first.
bool GradientMap(CEventMngr& m, const std::function<void(std::vector<uint8_t>&)>& damage)
{
    CColorSlotGroup stops(16);
    sRGBA c{};
    c.A = kGradTagOwn;
    stops.setColor(0, c, 65536, 255);
    c.R = c.G = c.B = 255;
    stops.setColor(1, c, 65536, 255);
    stops.setName("");
    if (!stops.refresh()) return false;
    sFltObjGradientMap g;
    g.crsg = &stops;
    sFltObjComplex ev;
    if (!MakeGradientMapEvent(g, ev)) return false;
    // Runs before the record header is filled in, so the header takes its length from the damaged
    // block. A block cut to 20 bytes is announced as 20, and the fault lies in the chunk alone.
    damage(ev.block);
    SEvFilterComplex rec;
    InitEvFilterComplex(rec, 0, 0, uint16_t(ev.block.size()), 1);
    rec.data[0] = ev.data[0];
    return m.pushEventFilterComplex(54, rec, ev.block.data());
}

// Offsets in the chunk: its size word, and the first stop's width behind the 28-byte head.
constexpr size_t kGradSize = 4, kGradStop0Width = 8 + 28 + 12;

TEST(FilterHostile, EventsEndWithTheirOutcome)
{
    // Many values aim at an arithmetic edge. Equal low and high levels, 0x20 in each byte, leave a
    // range of zero to divide by; 0x7FC00000 is the bit pattern of a float that is not a number;
    // uint32_t(-200) carries a negative number in an unsigned word. A changed outcome fails the
    // test even when playback still ends in order, so a filter that starts to refuse a value needs
    // its entry changed too.
    const Hostile cases[] = {
        {"clouds blend 127", 40, 30, [](CEventMngr& m) { return Words(m, 70, {0xFF000000u, ~0u, 5, 0x7FFF0100u}); },
         kRenderDone},
        {"plasma 255", 40, 30, [](CEventMngr& m) { return Words(m, 71, {5, 0x01000000u, 0xFFFF, 0}); }, kRenderDone},
        {"tiles count 200", 40, 30, [](CEventMngr& m) { return Words(m, 73, {0x0010C601u, 1, 2, 3}); }, kRenderDone},
        {"tiles width 2", 40, 30, [](CEventMngr& m) { return Words(m, 73, {0x00020001u, 1, 2, 3}); }, kRenderBad},
        {"mosaic 0", 40, 30, [](CEventMngr& m) { return Words(m, 26, {0, 0}); }, kRenderDone},
        {"levels low = high", 40, 30,
         [](CEventMngr& m) { return Words(m, 60, {0x20202020u, 0x64646464u, 0x20202020u, 0, ~0u, 0}); }, kRenderDone},
        {"lightness -200", 40, 30, [](CEventMngr& m) { return Words(m, 61, {10, 0, uint32_t(-200), 0}); }, kRenderDone},
        {"wave on one column", 1, 30, [](CEventMngr& m) { return Words(m, 85, {0x05050303u, 0}); }, kRenderDone},
        {"scale to nothing", 40, 30, [](CEventMngr& m) { return Words(m, 96, {0, 30, 0x100, 0}); }, kRenderDone},
        {"huge scale", 40, 30, [](CEventMngr& m) { return Words(m, 96, {0x80000000u, 1, 0x100, 0}); }, kRenderDone},
        {"rotate not a number", 40, 30, [](CEventMngr& m) { return Words(m, 97, {0x7FC00000u, 0x100}); }, kRenderDone},
        {"gaussian huge", 12, 9, [](CEventMngr& m) { return Words(m, 67, {FloatWord(1e30f), 0}); }, kRenderDone},
        {"radial centre far away", 40, 30, [](CEventMngr& m) { return Words(m, 66, {0x7FFF8000u, 0x00010014u}); },
         kRenderDone},
        {"floor offset at the limit", 40, 30,
         [](CEventMngr& m) {
             SFltFloorParam p;
             InitFltFloorParam(p);
             p.texEnbFlag = 3, p.version = 3, p.y = 20.0f, p.eye2scr = 100, p.skyheight = 50;
             // Any step further from either value would overflow 32 bits. The record is built here
             // because Floor takes no offsets.
             p.x = INT32_MAX, p.z = INT32_MIN;
             p.tex0w = p.tex0h = p.tex1w = p.tex1h = 64;
             const std::vector<uint8_t> b = EncodeFltFloorParam(p);
             return m.pushEventFilterFloor(0, 0, 96, 96, b.data(), nullptr, nullptr);
         },
         kRenderDone},
        {"median 255", 12, 9, [](CEventMngr& m) { return Words(m, 86, {255, 0}); }, kRenderDone},
        {"floor on 1 x 1", 1, 1, [](CEventMngr& m) { return Floor(m, 64, 256, 256); }, kRenderBad},
        {"texture width 0", 40, 30, [](CEventMngr& m) { return Floor(m, 0, 256, 256); }, kRenderBad},
        {"300 x 200 texture", 40, 30, [](CEventMngr& m) { return Floor(m, 64, 300, 200); }, kRenderDone},
        {"motion 2 distance 0", 40, 30, [](CEventMngr& m) { return Words(m, 2, {0, FloatWord(0.5f)}); }, kRenderDone},
        {"radial 3 amount 0", 40, 30, [](CEventMngr& m) { return Words(m, 3, {0, 10, 10, 0}); }, kRenderDone},
        {"levels 16 middle = high", 40, 30, [](CEventMngr& m) { return Words(m, 16, {0, 200, 200, 0, 255, 0}); },
         kRenderDone},
        {"tiles 36 no colours", 40, 30, [](CEventMngr& m) { return Words(m, 36, {0x00080000u, 1, 2, 3}); }, kRenderDone},
        {"twist 33 on one pixel", 1, 1,
         [](CEventMngr& m) { return Words(m, 33, {FloatWord(0.5f), 1, FloatWord(0.5f), FloatWord(0.5f)}); },
         kRenderDone},
        {"hue 19 lightness 128", 40, 30, [](CEventMngr& m) { return Words(m, 19, {0, 0, 128, 0}); }, kRenderDone},
        {"clouds 37 tile 0", 40, 30, [](CEventMngr& m) { return Words(m, 37, {1, 2, 3, 0, 20, 0}); }, kRenderDone},
        {"layer beyond the stack", 40, 30,
         [](CEventMngr& m) {
             // Words always records on layer 0, so this case calls the recorder itself with layer
             // 7.
             const uint32_t w[2] = {4, 0};
             return m.pushEventFilter(7, 0, w, 2, 27);
         },
         kRenderBad},
        {"gradient map", 40, 30, [](CEventMngr& m) { return GradientMap(m, [](std::vector<uint8_t>&) {}); }, kRenderDone},
        {"gradient chunk with another tag", 40, 30,
         [](CEventMngr& m) { return GradientMap(m, [](std::vector<uint8_t>& b) { b[0] = 'X'; }); }, kRenderBad},
        {"gradient chunk longer than its block", 40, 30,
         [](CEventMngr& m) { return GradientMap(m, [](std::vector<uint8_t>& b) { b[kGradSize] += 24; }); }, kRenderBad},
        {"gradient chunk of one stop", 40, 30,
         [](CEventMngr& m) {
             return GradientMap(m, [](std::vector<uint8_t>& b) {
                 // Block and size word shrink by the same stop, so the lengths agree and only the
                 // number of stops is left to object to.
                 b.resize(b.size() - 24);
                 b[kGradSize] -= 24;
             });
         },
         kRenderBad},
        {"gradient stop of negative width", 40, 30,
         [](CEventMngr& m) {
             // Byte 51 is the highest of the little-endian width and holds its sign: 65536 turns
             // into 0x80010000, which is -2147418112.
             return GradientMap(m, [](std::vector<uint8_t>& b) { b[kGradStop0Width + 3] = 0x80; });
         },
         kRenderBad},
        {"gradient chunk cut inside its head", 40, 30,
         [](CEventMngr& m) {
             return GradientMap(m, [](std::vector<uint8_t>& b) {
                 // The 20 bytes are the 8 of tag and size plus 12 of the 28-byte head. The size
                 // word says 12 to match, so the length alone does not give the cut away.
                 b.resize(20);
                 b[kGradSize] = 12;
             });
         },
         kRenderBad},
        {"block past its header", 40, 30,
         [](CEventMngr& m) {
             // allLen promises more than count x eachLen describes.
             SEvFilterComplex rec;
             InitEvFilterComplex(rec, 0, 0, kFltCustomSize, 1);
             rec.allLen = 200;
             // As long as allLen says, so the recorder has real memory to read and the
             // contradiction stays inside the header.
             std::vector<uint8_t> block(200, 0);
             return m.pushEventFilterComplex(51, rec, block.data());
         },
         kRenderBad},
    };
    const std::string dir = (fs::temp_directory_path() / ("kestrova_fh_" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const Hostile& c : cases) {
        // Adds the case name to each failure message in this pass.
        SCOPED_TRACE(c.name);
        PlayedFilterDoc d;
        // The last argument is false for the documents one column wide and true for the others.
        ASSERT_TRUE(d.begin(c.w, c.h, c.w > 8));
        ASSERT_TRUE(c.record(*d.paper->__getEventMngr()));
        const std::string path = dir + "/h.ke5";
        // The cases share one file name; removing it keeps a file of the case before from being
        // rendered in place of a new one.
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, d.doc->fileDocument(), false, 0, -1, true));
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.png = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        EXPECT_EQ(RunRenderMode(*doc, o, path).code, c.outcome);
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Offsets of the payloads of filter packets in the recorded stream.
std::vector<std::pair<uint32_t, uint32_t>> FilterPayloads(const CEventMngr& m)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t p = 0;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) break;
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) break;
        // Filters are spread over groups 32 to 35 and 38, and codes 128 and 129 of group 0; a
        // filter recorded under another group has to be added here to be damaged.
        if ((h[0] >= 32 && h[0] <= 35) || h[0] == 38 || (h[0] == 0 && (h[1] == 128 || h[1] == 129)))
            out.push_back({p + 2, uint32_t(len)});
        p += 2 + uint32_t(len);
    }
    return out;
}

TEST(FilterHostile, DamagedFilterPayloadsEndWithAnOutcome)
{
    PlayedFilterDoc d;
    ASSERT_TRUE(d.begin(40, 30));
    CEventMngr& m = *d.paper->__getEventMngr();
    const SFilterTarget t = d.target();
    sFltObj2 o2;
    o2.data = {FloatWord(1.5f), 0};
    ASSERT_TRUE(ReplayFilterGaussianBlur(t, d.layer(), o2, true));
    ASSERT_TRUE(ReplayFilterMotionBlur(t, d.layer(), 6, 2, 40, 0, true));
    ASSERT_TRUE(ReplayFilterNoise(t, d.layer(), 30, false, 9, true));
    sFltObj6 o6;
    o6.data = {0, 0x64646464u, ~0u, 0, ~0u, 0};
    ASSERT_TRUE(ReplayFilterLevels(t, d.layer(), o6.data.data(), false, true));
    SFltCustom c;
    c.matrix[12] = 1;
    sFltObjComplex cx;
    InitFltObjComplex(cx, 1, kFltCustomSize);
    cx.block = EncodeFltCustom(c);
    ASSERT_TRUE(ReplayFilterCustom(t, d.layer(), cx, true));
    ASSERT_TRUE(Floor(m, 64, 256, 256));
    const std::vector<std::pair<uint32_t, uint32_t>> payloads = FilterPayloads(m);
    // Also guarantees that the list is not empty, which the remainder in the loop relies on.
    ASSERT_GE(payloads.size(), 7u);
    const std::string dir = (fs::temp_directory_path() / ("kestrova_fz_" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Taken before any damage and written back at the start of each round.
    std::vector<uint8_t> original(m.getCurLength());
    m.readAt(0, original.data(), uint32_t(original.size()));
    // A fixed seed gives the same damage in every run, so a failing round can be repeated from its
    // number.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 48; ++round) {
        m.writeAt(0, original.data(), uint32_t(original.size()));
        const auto& [at, len] = payloads[next() % payloads.size()];
        for (int k = 0; k < 3; ++k) {
            // Drawn in a statement of its own, so value and position come from the sequence in a
            // fixed order. The shifts skip the lowest bits, which repeat after short periods in a
            // generator of this kind.
            const uint8_t v = uint8_t(next() >> 16);
            // The remainder stays inside the payload: 1000 in a payload of 24 bytes gives offset
            // 16. Group and code bytes are never touched, and the three writes may hit the same
            // byte.
            m.writeAt(at + (next() >> 8) % len, &v, 1);
        }
        const std::string path = dir + "/f.ke5";
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, d.doc->fileDocument(), false, 0, -1, true));
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        const int code = RunRenderMode(*doc, o, path).code;
        // Random bytes may still form a valid event, so a finished run is as good as a refused
        // one.
        EXPECT_TRUE(code == kRenderDone || code == kRenderBad) << round << ": " << code;
    }
    fs::remove_all(dir);
}

}  // namespace
