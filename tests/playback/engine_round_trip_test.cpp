// Strokes of every engine generation, painted live and recorded, replay in render mode to the live
// picture pixel for pixel, the same twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "base/warning.h"

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/channel.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"

namespace fs = std::filesystem;

namespace {

// Every stroke below stays inside this canvas: the lowest row in these tests ends near y = 53 and
// the rightmost x is 68.
constexpr int32_t kW = 72, kH = 56;

// A file that can't be opened reads as an empty string, so equal results mean something only once
// one of the files is known to exist.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// begin() has to succeed before paint(). The paper pointer is filled in by the call that makes doc
// and isn't deleted here, and the paper is given the address of stroke, so a Session must stay
// where it is while in use.
struct Session {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc;
    TStroke stroke{5};
    // Stops at the first failing step. The paper gets its active stroke before the document is
    // created, and painting starts in KV5 mode; tests that need another engine switch the level
    // afterwards.
    bool begin() {
        doc = CreatePaperRenderDocument(&paper);
        if (!doc) return false;
        paper->setActiveStroke(&stroke);
        if (!paper->eventEditCreate("engines", paper->getActiveFlow(), kW, kH, kW, kH, 72, false, false)) return false;
        return paper->startPaintModeKV5();
    }
    // A stroke of n samples along a gentle curve at the current paint level.
    bool paint(float x0, float y0, float x1, float y1, int n = 12) {
        TFlowImage& flow = paper->getActiveFlow();
        // Read once per stroke, so that begin, add and end all go to the same engine.
        const ePaintLevel level = paper->getActPaintLevel();
        for (int i = 0; i < n; ++i) {
            // Runs from exactly 0 to exactly 1. n must be at least 2, since a single sample would
            // divide zero by zero.
            const float t = float(i) / float(n - 1);
            // The bow in y is slight: 3 * 0.5 * 0.5 = 0.75 pixels at the middle of the stroke.
            const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t + 3.0f * t * (1.0f - t);
            // Pressure rises from 0.3 at both ends to 0.3 + 0.6 * 0.25 * 4 = 0.9 in the middle, so
            // settings that depend on pressure have something to act on.
            const float p = 0.3f + 0.6f * t * (1.0f - t) * 4.0f;
            bool ok;
            // Levels 4 and 5 have calls of their own; any other level falls through to the level-2
            // calls.
            if (level == PAINT_LEVEL_kV4)
                ok = i == 0 ? paper->eventStrokeBegin4(flow, stroke, x, y, p, true)
                            : paper->eventStrokeAdd4(flow, stroke, x, y, p, true);
            else if (level == PAINT_LEVEL_kV5)
                ok = i == 0 ? paper->eventStrokeBegin5(flow, stroke, x, y, p, true)
                            : paper->eventStrokeAdd5(flow, stroke, x, y, p, true);
            else
                ok = i == 0 ? paper->eventStrokeBegin2(flow, stroke, x, y, p, true)
                            : paper->EventStrokeAdd2(flow, stroke, x, y, p, true, nullptr);
            if (!ok) return false;
        }
        sBox box{0, 0, 0, 0};
        bool ok;
        if (level == PAINT_LEVEL_kV4)
            ok = paper->eventStrokeEnd4(flow, stroke, box, true);
        else if (level == PAINT_LEVEL_kV5)
            ok = paper->eventStrokeEnd5(flow, stroke, box, true);
        else
            ok = paper->EventStrokeEnd(flow, stroke, box, true);
        // Only the area the stroke end reported is merged again, and an empty box leaves the
        // merged picture alone.
        if (box.w > 0 && box.h > 0) paper->UpdateMergedImages(&box);
        return ok;
    }
};

// Saves the session's recording, renders it twice and compares both pictures with the live one.
void ExpectReplaysToTheLivePicture(Session& s, const std::string& name) {
    // The name and process id keep tests and parallel runs apart; leftovers under the same path
    // are removed first.
    const std::string dir = (fs::temp_directory_path() / ("kestrova_eng_" + name + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    // The live picture is brought up to date before it is read. merged refers to the paper's own
    // picture rather than a copy, so nothing may be painted until the comparison is over.
    s.paper->UpdateVRAM(true, true);
    const TMTC& merged = *s.paper->GetVRAM();
    const std::string path = dir + "/" + name + ".ke5";
    ASSERT_TRUE(ExportEventFile(path, s.doc->fileDocument(), true, 0, -1, true));
    for (const char* out : {"/a", "/b"}) {
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = dir + out;
        // A new document for each run, so the second can't inherit brush or layer state from the
        // first; separate folders keep both pictures for the comparison.
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone) << name << out;
    }
    sablewick::DecodedImage png;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/a/" + name + ".png", png), 0);
    ASSERT_EQ(png.width, merged.Width());
    int differ = 0, painted = 0;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            // The top byte is masked off on both sides, so only the 24 colour bits count. Pure
            // white is taken as unpainted ground; of the 72 * 56 = 4032 pixels more than 200 must
            // differ from it.
            const uint32_t live = merged.pixelAt(x, y)->all & 0xFFFFFFu;
            if ((png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu) != live) ++differ;
            if (live != 0xFFFFFFu) ++painted;
        }
    EXPECT_EQ(differ, 0) << name;
    EXPECT_GT(painted, 200) << name;  // not a blank picture
    // Compares the files byte for byte, not just their pixels. The first was decoded above, so two
    // missing files can't pass as equal.
    EXPECT_EQ(ReadAll(dir + "/a/" + name + ".png"), ReadAll(dir + "/b/" + name + ".png"));
    fs::remove_all(dir);
}

TEST(EngineRoundTrip, Level2AllDrawModes) {
    Session s;
    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV2));
    // Indexed by draw mode; entries not listed are zero.
    const uint32_t colours[DM_MAX_NUM] = {0x2040C0, 0x20A040, 0, 0, 0, 0xC04020, 0, 0x101010, 0xF0F0F0};
    // Something to blur, smudge, erase, darken and lighten first.
    s.stroke.SetDrawMode(DM_AIRBRUSH);
    s.stroke.SetDrawColor(0x3050D0);
    s.stroke.SetPenWidth(9.0f);
    s.stroke.SetPenIfTrans(false);
    // The ground is a straight two-sample stroke at full pressure, made with the level-2 calls
    // directly instead of the curve and varying pressure of paint().
    ASSERT_TRUE(s.paper->eventStrokeBegin2(s.paper->getActiveFlow(), s.stroke, 6, 28, 1, true) &&
                s.paper->EventStrokeAdd2(s.paper->getActiveFlow(), s.stroke, 66, 28, 1, true, nullptr));
    sBox box;
    ASSERT_TRUE(s.paper->EventStrokeEnd(s.paper->getActiveFlow(), s.stroke, box, true));
    for (uint8_t mode = 0; mode < DM_MAX_NUM; ++mode) {
        s.stroke.SetDrawMode(mode);
        s.stroke.SetDrawColor(colours[mode]);
        s.stroke.SetPenWidth(3.0f + float(mode));
        s.stroke.SetPenMin(30.0f);
        // The two remainders give all four on/off pairs within modes 0 to 3: size only,
        // transparency only, both, neither.
        s.stroke.SetPenIfSize(mode % 2 == 0);
        s.stroke.SetPenIfTrans(mode % 3 != 0);
        s.stroke.SetPenEffect(60.0f);
        s.stroke.SetPenEnv(40.0f);
        s.stroke.SetPenSpeed(2.0f);
        s.stroke.setOpaque(0.8f);
        // Rows lie 5.5 pixels apart, so mode 4 runs from y = 26 to 29, across the ground stroke at
        // y = 28.
        const float y = 4.0f + float(mode) * 5.5f;
        ASSERT_TRUE(s.paint(4, y, 68, y + 3)) << int(mode);
    }
    ExpectReplaysToTheLivePicture(s, "level2");
}

// One level-4 stroke for each render mode and nib kind, with the document's undo of the last one.
TEST(EngineRoundTrip, Level4RenderModesAndNibs) {
    Session s;
    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV4));
    CPenRender& r = s.paper->getPenRender4();
    CStrokeMngr& m = s.paper->getStrokeMngr4();
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.enbPrsRadius = true;
    sp.enbPrsOpaque = true;
    sp.spacing = 250;
    sp.highDensityR = 2;
    m.setParam(sp);
    r.changeGradeParam(SGradeMapParam{GMAP_ROUNDTOP, 200, 0});

    // The paper and the renderer are given this nib's address, so it has to outlive the strokes
    // painted with it.
    CPenShapeObj imageNib;
    TChannel pic(9, 7);
    // An uneven, non-square pattern: a nib replayed turned, mirrored or shifted would leave
    // different pixels.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) *pic.seek(x, y) = uint8_t((x * 29 + y * 17) % 256);
    ASSERT_TRUE(imageNib.setImage(pic, true));

    // A ground to work on.
    s.stroke.SetDrawColor(0x4060C0);
    SPenParam pp;
    InitPenParam(pp, 7.0f);
    r.changePenParam(pp);
    ASSERT_TRUE(s.paint(4, 20, 68, 36, 8));

    // The order matters: the values 0 to 3 also feed the parameters below, for instance W0 from 30
    // to 60 and a pen size from 2.5 to 5.5.
    enum Nib { kStd, kEllipse, kImage, kRealTime };
    int row = 0;
    for (uint8_t mode = 0; mode < PRMODE_MAX_NUM; ++mode) {
        for (int nib : {kStd, kEllipse, kImage, kRealTime}) {
            SPenRenderAttr a;
            a.renderMode = mode;
            // With four nibs per mode, row % 2 follows the nib: kStd and kImage get 0, kEllipse
            // and kRealTime get 1.
            a.subRenderMode = uint8_t(row % 2);
            a.shapeMode = nib == kRealTime ? PSMODE_RealTimeXY : PSMODE_Std;
            a.renderType = mode == PRMODE_Std && nib == kRealTime ? 1 : 0;
            a.param1.setW0(uint16_t(30 + 10 * nib));
            a.param1.setW1(40);
            a.param2.setW0(uint16_t(mode == PRMODE_WC ? nib : 2));
            r.changeRenderAttr(a, 7);
            // Starting again from the defaults keeps the ellipse's flatRate and degree from
            // leaking into the next nib.
            InitPenParam(pp, 2.5f + float(nib));
            if (nib == kEllipse) {
                pp.flatRate = 450;
                pp.degree = 300;
            }
            r.changePenParam(pp);
            // The nib is set in both the renderer and the paper, and cleared in both for the other
            // kinds, or the image nib would stay on for the strokes after it.
            if (nib == kImage) {
                r.setPenShapeObj(&imageNib, false, false, false);
                s.paper->setActivePenShapeObj(&imageNib);
            } else {
                r.setPenShapeObj(nullptr, false, false, false);
                s.paper->setActivePenShapeObj(nullptr);
            }
            // The factor runs from 1 to 7; the largest product, 0x70E150, still fits in 24 bits.
            s.stroke.SetDrawColor(0x102030u * uint32_t(row % 7 + 1));
            // Fourteen rows to a column, 3.7 pixels apart: row 13 starts at y = 51.1, row 14 is
            // back at the top in the right column. Rows from 28 on paint over that right column
            // again.
            const float y = 3.0f + float(row % 14) * 3.7f;
            const float x0 = row < 14 ? 3.0f : 38.0f;
            ASSERT_TRUE(s.paint(x0, y, x0 + 30.0f, y + 2.0f, 9)) << int(mode) << " " << nib;
            ++row;
        }
    }
    // Undo of a level-4 stroke restores the layer exactly.
    TFlowImage& flow = s.paper->getActiveFlow();
    // Taken before the extra stroke, with all 32 bits of each pixel, so the check after the undo
    // is stricter than the replay comparison, which ignores the top byte.
    s.paper->UpdateVRAM(true, true);
    std::vector<uint32_t> before(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) before[size_t(y) * kW + size_t(x)] = s.paper->GetVRAM()->pixelAt(x, y)->all;
    s.paper->setActivePenShapeObj(nullptr);
    r.setPenShapeObj(nullptr, false, false, false);
    r.changeMode(PRMODE_Std, PSMODE_Std, 0, 0);
    // A long diagonal across many earlier strokes, so the undo has to bring back varied paint and
    // not just blank ground.
    ASSERT_TRUE(s.paint(5, 50, 60, 10, 10));
    sRect rect{};
    udUpdateType type{};
    ASSERT_TRUE(s.paper->eventLayerUndo(flow, s.paper->ActiveLayer(), rect, type));
    // The check reads the merged picture, which has to be composed again after the undo changed
    // the layer.
    s.paper->UpdateMergedImages(nullptr);
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) differ += s.paper->GetVRAM()->pixelAt(x, y)->all != before[size_t(y) * kW + size_t(x)];
    EXPECT_EQ(differ, 0);
    ExpectReplaysToTheLivePicture(s, "level4");
}

TEST(EngineRoundTrip, LevelsSwitchWithinOneRecording) {
    Session s;
    ASSERT_TRUE(s.begin());
    s.stroke.SetDrawColor(0x2080C0);
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV5));
    // A changed copy of the current parameters, so everything but the radius keeps its value.
    SPenParam pp = s.paper->getPenRender5().PenParam();
    pp.radius = 400;
    s.paper->getPenRender5().changePenParam(pp);
    ASSERT_TRUE(s.paint(4, 10, 68, 14));
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV4));
    ASSERT_TRUE(s.paint(4, 26, 68, 30));
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV2));
    s.stroke.SetDrawMode(DM_PEN);
    s.stroke.SetPenWidth(5.0f);
    ASSERT_TRUE(s.paint(4, 42, 68, 46));
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV4));
    s.stroke.SetDrawColor(0xC02020);
    // Crosses the three earlier bands from top to bottom, so a replay that mixed up the order of
    // strokes or levels would show.
    ASSERT_TRUE(s.paint(30, 2, 40, 54));
    ExpectReplaysToTheLivePicture(s, "mixed");
}

}  // namespace

namespace {

// Offsets of the packets (group, code) in the recorded stream.
std::vector<uint32_t> PacketsOf(const CEventMngr& m, uint8_t group, uint8_t code) {
    // A packet is a two-byte header, group then code, followed by its payload. The offsets
    // returned point at the header, so callers add 2 to reach the payload. A short read or a
    // negative length ends the walk with what was found so far.
    std::vector<uint32_t> at;
    uint32_t p = 0;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) break;
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) break;
        if (h[0] == group && h[1] == code) at.push_back(p);
        // The length excludes the header: a packet at 100 with 16 payload bytes puts the next one
        // at 118.
        p += 2 + uint32_t(len);
    }
    return at;
}

// Level-4 recordings whose brush values would call out of the handler table, overrun the blur
// window, build absurd maps, stall the walk or name a nib never defined end with an outcome in time.
TEST(EngineRoundTrip, HostileLevel4StrokesEndWithAnOutcome) {
    const std::string dir = (fs::temp_directory_path() / ("kestrova_eng_h" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* what;
        uint8_t code;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    // Each case names a packet code in group 0, an offset into its payload and the bytes to put
    // there, low byte first: 0x60, 0xEA is 60000, and the serial reads 0xDEADBEEF.
    const Case cases[] = {
        {"render mode 7", 56, 1, {7}},
        {"render mode 200", 56, 1, {200}},
        {"blur effect 65535", 57, 0, {0xFF, 0xFF}},
        {"radius 600", 52, 0, {0x60, 0xEA}},
        {"spacing 0", 60, 8, {0, 0}},
        {"unknown nib serial", 45, 0, {0xEF, 0xBE, 0xAD, 0xDE}},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(s.begin());
        ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV4));
        CPenShapeObj nib;
        TChannel pic(6, 6);
        ASSERT_TRUE(nib.setImage(pic, true));
        // The nib is set only for the case that patches nib packets, and blur mode below only for
        // the blur case, so that the recording holds the packets to be changed.
        if (c.code == 45) {
            s.paper->setActivePenShapeObj(&nib);
            s.paper->getPenRender4().setPenShapeObj(&nib, false, false, false);
        }
        if (c.code == 57) s.paper->getPenRender4().changeMode(PRMODE_Blur, 255, -1, 0);
        ASSERT_TRUE(s.paint(10, 20, 60, 30, 8)) << c.what;
        nib.changeZoom(nib.getZoomRate() + 20);  // the second stroke names the nib by its serial
        ASSERT_TRUE(s.paint(10, 30, 60, 40, 8)) << c.what;
        CEventMngr& m = *s.paper->__getEventMngr();
        const std::vector<uint32_t> at = PacketsOf(m, 0, c.code);
        ASSERT_FALSE(at.empty()) << c.what;
        // Patches every matching packet in the live stream before it is exported; spacing 0, for
        // example, goes to p + 10. Sizes don't change, so later packets stay where they were.
        for (uint32_t p : at) m.writeAt(p + 2 + c.offset, c.bytes.data(), uint32_t(c.bytes.size()));
        const std::string path = dir + "/hostile.ke5";
        // All cases share this path, so the previous recording is removed before the next export.
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, s.doc->fileDocument(), false, 0, -1, true));
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.png = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        const auto t0 = std::chrono::steady_clock::now();
        const int code = RunRenderMode(*doc, o, path).code;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0) << c.what;
        EXPECT_TRUE(code == kRenderDone || code == kRenderBad || code == kWarningPlaybackResult) << c.what << " " << code;
        // An impossible render mode or an unknown nib must not count as a finished replay; the
        // other cases may end with any of the three outcomes.
        if (c.code == 56 || c.code == 45) {
            EXPECT_NE(code, kRenderDone) << c.what;
        }
    }
    fs::remove_all(dir);
}

// Strokes of the two oldest kinds (begin groups 16 and 21) replay through the oldest begin: the
// level-2 begins of a recording are turned into them, and the picture stays the live one.
TEST(EngineRoundTrip, OldestStrokeKindsReplayThroughTheOldestBegin) {
    Session s;
    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(s.paper->switchPaintLevel(PAINT_LEVEL_kV2));
    // Pen and airbrush alternate, so that each of the two groups below gets one stroke of both.
    const uint8_t modes[] = {DM_PEN, DM_AIRBRUSH, DM_PEN, DM_AIRBRUSH};
    for (int i = 0; i < 4; ++i) {
        s.stroke.SetDrawMode(modes[i]);
        s.stroke.SetDrawColor(0x203040u * uint32_t(i + 1));
        s.stroke.SetPenWidth(4.0f + float(i));
        s.stroke.SetPenIfSize(i % 2 == 0);
        const float y = 8.0f + float(i) * 12.0f;
        ASSERT_TRUE(s.paint(4, y, 68, y + 4)) << i;
    }
    CEventMngr& m = *s.paper->__getEventMngr();
    const std::vector<uint32_t> at = PacketsOf(m, 23, 0);
    ASSERT_EQ(at.size(), 4u);
    for (size_t i = 0; i < at.size(); ++i) {
        const uint8_t group = i < 2 ? 16 : 21;
        // Only the group byte of the header changes; code and payload stay. The counts below show
        // that the walk still finds its way through the altered stream, two begins of each kind.
        m.writeAt(at[i], &group, 1);
    }
    EXPECT_EQ(PacketsOf(m, 16, 0).size(), 2u);
    EXPECT_EQ(PacketsOf(m, 21, 0).size(), 2u);
    ExpectReplaysToTheLivePicture(s, "oldest");
}

}  // namespace
