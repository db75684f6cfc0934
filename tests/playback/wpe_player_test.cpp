#include "playback/wpe_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "image/block_vmtc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"
#include "tests/events/wpe_stream_builder.h"

namespace fs = std::filesystem;

namespace {

class WpePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_wpe_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        ResetMarkerCounter();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Render mode on a file: the outcome, the PNG it wrote (empty when none) and its lines.
    int Render(const std::string& path, sablewick::DecodedImage* png = nullptr, bool viewer = false,
               std::vector<std::string>* messages = nullptr)
    {
        SRenderOptions o;
        o.render = true;
        o.viewer = viewer;
        o.png = true;
        o.outDir = dir + "/out";
        fs::create_directories(o.outDir);
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        SRenderReport report = RunRenderMode(*doc, o, path);
        if (messages) *messages = report.messages;
        const int code = report.code;
        if (png) sablewick::DecodePNG(o.outDir + "/" + fs::path(path).stem().string() + ".png", *png);
        return code;
    }

    std::string dir;
};

uint32_t At(const sablewick::DecodedImage& img, int x, int y) { return img.pixels[size_t(y) * size_t(img.width) + size_t(x)] & 0xFFFFFF; }

TEST_F(WpePlay, RectangleFillRendersExactly)
{
    WpeStream s;
    s.create(200, 100).code(296).u8(0).i16(10).i16(20).i16(30).i16(40).u8(255).u8(0).u8(0).end();
    const std::string path = Write("rect.wpe", s.bytes);
    sablewick::DecodedImage png;
    // Three records are too few to lock: the picture is written, the protected copy cannot be,
    // and the line says so (not the cause of some earlier system call).
    std::vector<std::string> lines;
    errno = EINVAL;
    ASSERT_EQ(Render(path, &png, false, &lines), kRenderCopyFailed);
    EXPECT_EQ(lines, std::vector<std::string>{"cannot write the protected copy " + dir +
                                              "/out/rect.wpe: the recording is too short to be protected (fewer "
                                              "than 48 records)"});
    ASSERT_EQ(png.width, 200);
    ASSERT_EQ(png.height, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
            ASSERT_EQ(At(png, x, y), inside ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
        }
    EXPECT_FALSE(fs::exists(dir + "/out/rect.wpe"));
}

TEST_F(WpePlay, OutcomesOfDamagedAndProtectedFiles)
{
    WpeStream longer;
    longer.create(32, 32);
    for (int i = 0; i < 60; ++i) longer.code(275).u8(0).u8(uint8_t(200 + i % 50));
    longer.end();
    const std::string plain = Write("long.wpe", longer.bytes);
    EXPECT_EQ(Render(plain), kRenderDone);
    const std::string locked = dir + "/out/long.wpe";
    ASSERT_TRUE(fs::exists(locked));
    TEventPacket reread;
    TEventChecker chk;
    bool protect = false;
    ASSERT_TRUE(reread.LoadFromFile(locked, chk, protect));
    EXPECT_TRUE(protect);

    // Rendering the locked copy is refused; its marker tells why.
    const std::string lockedIn = dir + "/locked_in.wpe";
    fs::copy_file(locked, lockedIn);
    ResetMarkerCounter();
    EXPECT_EQ(Render(lockedIn), kRenderProtected);
    EXPECT_TRUE(fs::exists(dir + "/out/locked_in.prt"));

    WpeStream f;
    f.create(16, 16);
    for (int m = 0; m < 15; ++m) f.code(uint16_t(kWpeLockMarkerFirst + m)).code(258);
    f.end();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"reso_first.wpe", WpeStream().code(515).u16(10).u16(10).end().bytes},
        {"fifteen.wpe", f.bytes},
        {"wide.wpe", WpeStream().create(30000, 10).end().bytes},
        {"no_width.wpe", WpeStream().create(10, 10).code(514).u16(0).u16(5).u8(4).end().bytes},
        {"huge_reso.wpe", WpeStream().create(10, 10).code(515).u16(65535).u16(65535).end().bytes},
        {"cut.wpe", WpeStream().create(10, 10).code(296).u8(0).bytes},
    };
    for (const Case& c : bad) {
        ResetMarkerCounter();
        EXPECT_EQ(Render(Write(c.name, c.bytes)), kRenderBad) << c.name;
        EXPECT_TRUE(fs::exists(dir + "/out/" + fs::path(c.name).stem().string() + ".bad")) << c.name;
    }
}

// A document at the oldest level with an interpreter over a stream, for single steps.
struct Interp {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TEventPacket packet;
    TStroke stroke{0};
    CWpeInterpreter interp{*paper, packet, stroke, nullptr};

    explicit Interp(const std::vector<uint8_t>& bytes)
    {
        bool protect = false;
        EXPECT_TRUE(LoadWpe(packet, bytes, protect));
        paper->switchPaintLevel(PAINT_LEVEL_kV1);
    }
    bool Step(bool& refresh, uint16_t& inst) { return interp.EventAnalyze(refresh, inst); }
    bool Step()
    {
        bool r = false;
        uint16_t i = 0;
        return Step(r, i);
    }
    uint32_t Pixel(int32_t layer, int32_t x, int32_t y) const
    {
        return paper->getLayerData(layer)->Image()->getColor(x, y);
    }
};

// The oldest blur (draw mode 4 of the older stream) lays coverage at paint level 1, through which
// the layer is smoothed as the stroke goes. Over stripes of pen strokes, a rendered stream changes
// the pixels under its blur strokes, exactly as the same strokes painted through the document's
// level-1 entry points do.
TEST_F(WpePlay, OldestBlurRendersAsPaintedThroughTheDocument)
{
    struct Stroke {
        uint16_t kind;
        uint32_t rgb;
        uint16_t width;  // in 1/256
        std::vector<WpePoint> pts;
    };
    std::vector<Stroke> strokes;
    for (int16_t i = 0; i < 6; ++i)
        strokes.push_back({0, i % 2 ? 0xF0A010u : 0x1030C0u, 3 * 256,
                           {{2, int16_t(4 + 8 * i), 1024}, {30, int16_t(5 + 8 * i), 1024}, {61, int16_t(4 + 8 * i), 1024}}});
    strokes.push_back({4, 0, 4 * 256, {{6, 6, 512}, {20, 20, 1024}, {40, 30, 1024}, {58, 40, 700}}});
    strokes.push_back({4, 0, 9 * 256, {{50, 4, 1024}, {30, 24, 900}, {10, 44, 600}}});
    WpeStream s;
    s.create(64, 48);
    for (const Stroke& st : strokes) s.stroke(st.kind, 0, st.rgb, st.width, st.pts);
    s.end();
    sablewick::DecodedImage png;
    const int code = Render(Write("blur.wpe", s.bytes), &png);
    ASSERT_TRUE(code == kRenderDone || code == kRenderCopyFailed) << code;
    ASSERT_EQ(png.width, 64);

    // The same strokes through the document, as the player calls it.
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper->switchPaintLevel(PAINT_LEVEL_kV1));
    paper->setVramMixVersion(0x30003);  // the older format's composition
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(paper->LayerCreate("blur", flow, 64, 48));
    TStroke stroke(0);
    paper->setActiveStroke(&stroke);
    std::vector<uint32_t> beforeBlur;
    for (const Stroke& st : strokes) {
        if (st.kind == 4 && beforeBlur.empty()) {
            const CBlockVMTC& img = *paper->getLayerData(0)->Image();
            for (int32_t y = 0; y < 48; ++y)
                for (int32_t x = 0; x < 64; ++x) beforeBlur.push_back(img.getColor(x, y));
        }
        stroke.SetDrawMode(st.kind == 4 ? DM_BLUR2 : DM_PEN);
        stroke.SetDrawLayer(0);
        stroke.SetDrawColor(st.rgb);
        stroke.SetPenIfSize(false);
        stroke.SetPenIfTrans(false);
        stroke.SetPenIfEdge(false);
        stroke.SetPenMin(0.0f);
        stroke.SetPenWidth(float(st.width) / 256.0f);
        stroke.SetPenGamma(1.0f);
        stroke.SetPenEffect(1.0f);
        stroke.SetPenEnv(0.0f);
        stroke.SetPenSpeed(0.0f);
        auto p = [](const WpePoint& w) { return float(w.p) / 1024.0f; };
        ASSERT_TRUE(paper->EventStrokeBegin(flow, stroke, st.pts[0].x, st.pts[0].y, p(st.pts[0]), false));
        for (size_t i = 1; i < st.pts.size(); ++i)
            ASSERT_TRUE(paper->EventStrokeAdd(flow, stroke, st.pts[i].x, st.pts[i].y, p(st.pts[i]), false, nullptr));
        sBox box;
        ASSERT_TRUE(paper->EventStrokeEnd(flow, stroke, box, false));
    }
    const CBlockVMTC& img = *paper->getLayerData(0)->Image();
    int blurred = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) blurred += img.getColor(x, y) != beforeBlur[size_t(y) * 64 + size_t(x)];
    EXPECT_GT(blurred, 300) << "the blur smooths the stripes under it";
    paper->UpdateVRAM(true, true);
    const TMTC& merged = *paper->GetVRAM();
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(At(png, x, y), merged.pixelAt(x, y)->all & 0xFFFFFFu) << x << "," << y;
}

TEST_F(WpePlay, StrokesTakeOnePointPerCallAndMarkersAreSkipped)
{
    WpeStream s;
    s.create(64, 64);
    s.stroke(0, 0, 0x0000FF, 1024, {{10, 10, 1024}, {20, 10, 1024}, {30, 10, 1024}, {40, 10, 1024}});
    s.stroke(3, 0, 0, 512, {{5, 5, 1024}});  // no further points: over at once
    s.code(uint16_t(kWpeLockMarkerFirst + 3)).code(275).u8(0).u8(77);
    for (uint16_t m = 0; m < 16; ++m)
        if (m != 3) s.code(uint16_t(kWpeLockMarkerFirst + m));
    s.end();
    Interp t(s.bytes);
    ASSERT_TRUE(t.Step());  // creation
    bool refresh = true;
    uint16_t inst = 0;
    ASSERT_TRUE(t.Step(refresh, inst));
    EXPECT_EQ(inst, 0);
    EXPECT_FALSE(refresh);
    EXPECT_TRUE(t.interp.nowStroking);
    for (int i = 0; i < 3; ++i) {
        inst = 999;
        ASSERT_TRUE(t.Step(refresh, inst));
        EXPECT_EQ(inst, 999) << "a point reports no instruction";
        EXPECT_EQ(t.interp.nowStroking, i < 2);
    }
    EXPECT_NE(t.Pixel(0, 25, 10) & 0xFFFFFF, 0xFFFFFFu) << "the stroke reached the layer";

    ASSERT_TRUE(t.Step(refresh, inst));
    EXPECT_EQ(inst, 3);
    EXPECT_FALSE(t.interp.nowStroking);
    ASSERT_TRUE(t.Step(refresh, inst));
    EXPECT_EQ(inst, 275) << "the marker is passed, the record behind it played";
    EXPECT_EQ(t.paper->getLayerData(0)->Trans(), 77);
    EXPECT_FALSE(t.Step(refresh, inst));
    EXPECT_EQ(inst, kWpeEndMark);
    EXPECT_TRUE(refresh);
}

TEST_F(WpePlay, RecordsOfDocumentAndLayersPlay)
{
    WpeStream s;
    s.create(48, 40);
    s.code(513).u8(10).u8(20).u8(30);
    s.code(256).u8(9);                                      // unknown mode byte: a standard layer
    s.code(293).u8(1).u8(0).u8(200).u8(0);                  // fill layer 1 green
    s.code(295).u8(1).i16(4).i16(6).i16(-3).i16(5);         // negative width: refused
    s.code(295).u8(1).i16(4).i16(6).i16(3).i16(5);          // cut 3 x 5
    s.code(304).u8(0).u8(0).u8(0).u8(255).u16(3).i16(20).i16(20).i16(30).i16(20).i16(25).i16(30);
    s.code(297).u8(1).u16(3).i16(30).i16(2).i16(40).i16(2).i16(35).i16(12);
    s.code(305).strokeHeader(0, 255, 0, 0, 0, {0, 512, 256, 256, 0, 0}).i16(0).i16(2).i16(16).i16(30).i16(16);
    s.code(272).u8(1);                                      // undo of the last stock of layer 1
    s.code(289).u8(0).code(291).u8(0).code(274).u8(1).u8(0).code(276).u8(0).u8(3);
    s.code(519).u8(0).code(518);
    s.end();
    Interp t(s.bytes);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.Step()) << i;
    EXPECT_EQ(t.paper->CanvasColor(), 0x0A141Eu);
    ASSERT_EQ(t.paper->getLayerCount(), 2);
    EXPECT_EQ(t.paper->getLayerData(1)->Mode(), LM_STD);
    ASSERT_TRUE(t.Step());
    EXPECT_EQ(t.Pixel(1, 5, 7), 0xFF00C800u);
    ASSERT_TRUE(t.Step());
    EXPECT_EQ(t.Pixel(1, 5, 7), 0xFF00C800u) << "a negative rectangle changes nothing";
    ASSERT_TRUE(t.Step());
    EXPECT_NE(t.Pixel(1, 5, 7), 0xFF00C800u) << "the cut";
    EXPECT_EQ(t.Pixel(1, 7, 7), 0xFF00C800u);
    const sRect cut = t.paper->LastUpdateRect();
    EXPECT_EQ(cut.x0, 4);
    EXPECT_EQ(cut.y1, 11);
    ASSERT_TRUE(t.Step());  // polygon fill on layer 0
    EXPECT_EQ(t.Pixel(0, 25, 23) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(t.paper->LastUpdateRect().x0, 18) << "the points' bounds widened by 2";
    ASSERT_TRUE(t.Step());  // polygon cut on layer 1
    EXPECT_NE(t.Pixel(1, 35, 5), 0xFF00C800u);
    ASSERT_TRUE(t.Step());  // line
    EXPECT_NE(t.Pixel(0, 10, 16) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_TRUE(t.Step());  // undo of layer 1's polygon cut
    EXPECT_EQ(t.Pixel(1, 35, 5), 0xFF00C800u);
    while (t.Step()) {
    }
    EXPECT_TRUE(t.interp.endMarkSeen);
    EXPECT_FALSE(t.paper->getLayerData(1)->Visible());
}

TEST_F(WpePlay, EveryDrawModeRendersTheSameTwice)
{
    WpeStream s;
    s.create(80, 60).code(296).u8(0).i16(0).i16(0).i16(80).i16(30).u8(0).u8(90).u8(200);
    for (uint16_t kind = 0; kind <= 4; ++kind)
        s.stroke(kind, 0, 0xC03000, 1536,
                 {{int16_t(5 + 15 * kind), 10, 1024}, {int16_t(10 + 15 * kind), 25, 800}, {int16_t(12 + 15 * kind), 45, 600}});
    s.end();
    const std::string path = Write("modes.wpe", s.bytes);
    sablewick::DecodedImage a, b;
    ASSERT_EQ(Render(path, &a, true), kRenderDone);
    ASSERT_EQ(Render(path, &b, true), kRenderDone);
    EXPECT_EQ(a.pixels, b.pixels);
    // Each mode left a mark on the blue band or the white below it.
    WpeStream flat;
    flat.create(80, 60).code(296).u8(0).i16(0).i16(0).i16(80).i16(30).u8(0).u8(90).u8(200).end();
    sablewick::DecodedImage base;
    ASSERT_EQ(Render(Write("flat.wpe", flat.bytes), &base, true), kRenderDone);
    for (int kind = 0; kind <= 4; ++kind) {
        bool changed = false;
        for (int y = 0; y < 60 && !changed; ++y)
            for (int x = 15 * kind; x < 15 * kind + 15 && !changed; ++x) changed = At(a, x, y) != At(base, x, y);
        EXPECT_TRUE(changed) << "draw mode " << kind;
    }
}

// The records that change the whole document: each renders to the picture of a stream that draws
// the changed document directly. Layer 1 is hidden while the flips and the negative play, which
// leave it as it is, and shown again after them; size changes take every layer along. The anchor
// of a canvas record goes through the older order's table (stored 1 is the top middle, 8 the
// bottom right).
TEST_F(WpePlay, WholeDocumentRecordsRenderTheChangedDocument)
{
    struct SRect {
        int32_t x, y, w, h;
        uint32_t rgb;
    };
    constexpr int32_t kW = 12, kH = 8;
    const std::vector<SRect> under{{2, 2, 4, 2, 0xFF0000}, {8, 2, 2, 4, 0x0000FF}, {0, 6, 2, 2, 0x00FF00}};
    const SRect over{6, 0, 2, 4, 0xFFFF00};
    using Move = std::function<SRect(SRect)>;
    struct SCase {
        const char* name;
        std::vector<uint8_t> record;
        sSize size;           // the paper afterwards
        Move move;            // where a rectangle goes
        bool visibleOnly;     // layer 1, hidden meanwhile, stays as it was
        bool inverted;        // colours turned round
    };
    const auto rec = [](WpeStream s) { return s.bytes; };
    const Move same = [](SRect r) { return r; };
    const SCase cases[] = {
        {"turn right", rec(WpeStream().code(516)), {kH, kW}, [](SRect r) { return SRect{kH - r.y - r.h, r.x, r.h, r.w, r.rgb}; }, false, false},
        {"turn left", rec(WpeStream().code(517)), {kH, kW}, [](SRect r) { return SRect{r.y, kW - r.x - r.w, r.h, r.w, r.rgb}; }, false, false},
        {"upside down", rec(WpeStream().code(528)), {kW, kH}, [](SRect r) { return SRect{r.x, kH - r.y - r.h, r.w, r.h, r.rgb}; }, true, false},
        {"mirror", rec(WpeStream().code(529)), {kW, kH}, [](SRect r) { return SRect{kW - r.x - r.w, r.y, r.w, r.h, r.rgb}; }, true, false},
        {"half turn", rec(WpeStream().code(530)), {kW, kH},
         [](SRect r) { return SRect{kW - r.x - r.w, kH - r.y - r.h, r.w, r.h, r.rgb}; }, true, false},
        {"negative", rec(WpeStream().code(531)), {kW, kH}, same, true, true},
        {"canvas grown from the top middle", rec(WpeStream().code(514).u16(17).u16(11).u8(1)), {17, 11},
         [](SRect r) { return SRect{r.x + 2, r.y, r.w, r.h, r.rgb}; }, false, false},
        {"canvas cut to the bottom right", rec(WpeStream().code(514).u16(9).u16(6).u8(8)), {9, 6},
         [](SRect r) { return SRect{r.x - 3, r.y - 2, r.w, r.h, r.rgb}; }, false, false},
        {"half the resolution", rec(WpeStream().code(515).u16(kW / 2).u16(kH / 2)), {kW / 2, kH / 2},
         [](SRect r) { return SRect{r.x / 2, r.y / 2, r.w / 2, r.h / 2, r.rgb}; }, false, false},
    };
    // A rectangle filled on a layer, cut to the paper.
    const auto fill = [](WpeStream& s, uint8_t layer, SRect r, sSize paper) {
        const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int32_t x1 = std::min(r.x + r.w, paper.x), y1 = std::min(r.y + r.h, paper.y);
        if (x1 <= x0 || y1 <= y0) return;
        s.code(296).u8(layer).i16(int16_t(x0)).i16(int16_t(y0)).i16(int16_t(x1 - x0)).i16(int16_t(y1 - y0));
        s.u8(uint8_t(r.rgb >> 16)).u8(uint8_t(r.rgb >> 8)).u8(uint8_t(r.rgb));
    };
    const auto picture = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        sablewick::DecodedImage png;
        const int code = Render(Write(name, bytes), &png);
        EXPECT_TRUE(code == kRenderDone || code == kRenderCopyFailed) << name << " " << code;
        return png;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        WpeStream played;
        played.create(kW, kH);
        for (const SRect& r : under) fill(played, 0, r, {kW, kH});
        played.code(256).u8(0);  // a multiplying layer above
        fill(played, 1, over, {kW, kH});
        played.code(274).u8(1).u8(0);
        played.bytes.insert(played.bytes.end(), c.record.begin(), c.record.end());
        played.code(274).u8(1).u8(1);
        played.end();

        WpeStream drawn;
        drawn.create(uint16_t(c.size.x), uint16_t(c.size.y));
        if (c.inverted) drawn.code(293).u8(0).u8(0).u8(0).u8(0);
        for (SRect r : under) {
            if (c.inverted) r.rgb ^= 0xFFFFFF;
            fill(drawn, 0, c.move(r), c.size);
        }
        drawn.code(256).u8(0);
        fill(drawn, 1, c.visibleOnly ? over : c.move(over), c.size);
        drawn.end();

        const sablewick::DecodedImage got = picture("played.wpe", played.bytes);
        const sablewick::DecodedImage want = picture("drawn.wpe", drawn.bytes);
        EXPECT_FALSE(fs::exists(dir + "/out/played.bad"));
        ASSERT_EQ(got.width, c.size.x);
        ASSERT_EQ(got.height, c.size.y);
        ASSERT_EQ(want.width, c.size.x);
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) ASSERT_EQ(At(got, x, y), At(want, x, y)) << x << "," << y;
    }
}

// The interpreter tells the view the paper size after each size record, the turned one included.
TEST_F(WpePlay, TheViewHearsThePaperSizeOfEachSizeRecord)
{
    struct TSizeView final : IWpeView {
        std::vector<sSize> told;
        void setDisplaySize(int32_t w, int32_t h) override { told.push_back({w, h}); }
    } view;
    WpeStream s;
    s.create(30, 20).code(516).code(514).u16(40).u16(25).u8(4).code(515).u16(20).u16(10).code(529).end();
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke(0);
    CWpePlayback playback(*paper, stroke, &view);
    bool refused = false;
    ASSERT_TRUE(playback.open(Write("sizes.wpe", s.bytes), true, false, refused));
    EXPECT_TRUE(playback.playToEnd());
    const std::vector<sSize> want{{30, 20}, {20, 30}, {40, 25}, {20, 10}};
    ASSERT_EQ(view.told.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(view.told[i].x, want[i].x) << i;
        EXPECT_EQ(view.told[i].y, want[i].y) << i;
    }
    EXPECT_EQ(paper->PaperSize().x, 20);
    EXPECT_EQ(paper->PaperSize().y, 10);
}

// Plays a file through the older playback to its last record (render mode or as a window does),
// then to its end: the composed picture, and whether the history of layer 0 held a step just
// before the end.
struct SPlayed {
    std::vector<uint32_t> pixels;
    bool history = false;
};

SPlayed PlayWpe(const std::string& path, bool renderMode)
{
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke(0);
    CWpePlayback playback(*paper, stroke);
    bool refused = false;
    SPlayed out;
    EXPECT_TRUE(playback.open(path, renderMode, false, refused));
    while (playback.packet().ReadRemain() > 2 && playback.step(0)) {
    }
    out.history = paper->getLayerData(0)->canUndo();
    EXPECT_TRUE(playback.playToEnd());
    paper->makeMergedImage();
    const TMTC& merged = *paper->GetVRAM();
    for (int32_t y = 0; y < merged.Height(); ++y)
        for (int32_t x = 0; x < merged.Width(); ++x) out.pixels.push_back(merged.pixelAt(x, y)->all & 0xFFFFFFu);
    return out;
}

// The layer history that strokes and destructive records save is read only by the stream's own
// undo records (a window drops it when playback ends): render mode keeps it for a stream that
// undoes, and for one that does not it keeps none and plays the same picture.
TEST_F(WpePlay, RenderModeKeepsLayerHistoryOnlyForAStreamThatUndoes)
{
    for (const bool undoes : {true, false}) {
        SCOPED_TRACE(undoes ? "with an undo record" : "without");
        WpeStream s;
        s.create(64, 48).code(296).u8(0).i16(4).i16(4).i16(40).i16(20).u8(200).u8(40).u8(0);
        s.stroke(0, 0, 0x2040C0, 1536, {{5, 30, 1024}, {30, 40, 900}, {60, 10, 700}});
        s.code(291).u8(0);  // inverts layer 0, stocked first
        if (undoes) s.code(272).u8(0);
        s.stroke(0, 0, 0xC03000, 1024, {{10, 5, 1024}, {50, 45, 1024}});
        s.end();
        const std::string path = Write(undoes ? "undo.wpe" : "plain.wpe", s.bytes);
        const SPlayed window = PlayWpe(path, false);
        const SPlayed render = PlayWpe(path, true);
        EXPECT_TRUE(window.history);
        EXPECT_EQ(render.history, undoes);
        ASSERT_EQ(render.pixels.size(), size_t(64 * 48));
        EXPECT_EQ(render.pixels, window.pixels);
        // The undo record really undid the inversion: the filled band is orange, not its inverse.
        EXPECT_EQ(render.pixels[size_t(10) * 64 + 8], undoes ? 0xC82800u : 0x37D7FFu);
    }
}

}  // namespace
