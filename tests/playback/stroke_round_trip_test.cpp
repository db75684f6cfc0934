// Brush strokes painted live through the document and recorded, saved as an event file and
// rendered unattended: the picture is the live one pixel for pixel. One recording per case, each
// with strokes of the kind the case names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "brush/paint_mode_tables.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kW = 80, kH = 60;

struct Live {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc;
    TStroke stroke{5};

    Live() {
        doc = CreatePaperRenderDocument(&paper);
        paper->setActiveStroke(&stroke);
        EXPECT_TRUE(paper->eventEditCreate("strokes", paper->getActiveFlow(), kW, kH, kW, kH, 72, false, false));
        EXPECT_TRUE(paper->startPaintModeKV5());
    }
    // One stroke of n samples across the paper at the current level, pressure rising and falling.
    void paint(float y, float pressureFloor, int n = 14) {
        TFlowImage& flow = paper->getActiveFlow();
        const ePaintLevel level = paper->getActPaintLevel();
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n - 1);
            const float x = 4.0f + 72.0f * t, yy = y + 2.5f * std::sin(t * 5.0f);
            const float p = pressureFloor + (1.0f - pressureFloor) * std::sin(t * 3.14159f);
            bool ok;
            if (level == PAINT_LEVEL_kV5)
                ok = i == 0 ? paper->eventStrokeBegin5(flow, stroke, x, yy, p, true)
                            : paper->eventStrokeAdd5(flow, stroke, x, yy, p, true);
            else if (level == PAINT_LEVEL_kV4)
                ok = i == 0 ? paper->eventStrokeBegin4(flow, stroke, x, yy, p, true)
                            : paper->eventStrokeAdd4(flow, stroke, x, yy, p, true);
            else
                ok = i == 0 ? paper->eventStrokeBegin2(flow, stroke, x, yy, p, true)
                            : paper->EventStrokeAdd2(flow, stroke, x, yy, p, true, nullptr);
            ASSERT_TRUE(ok) << y << " " << i;
        }
        sBox box{0, 0, 0, 0};
        bool ok;
        if (level == PAINT_LEVEL_kV5)
            ok = paper->eventStrokeEnd5(flow, stroke, box, true);
        else if (level == PAINT_LEVEL_kV4)
            ok = paper->eventStrokeEnd4(flow, stroke, box, true);
        else
            ok = paper->EventStrokeEnd(flow, stroke, box, true);
        ASSERT_TRUE(ok);
        if (box.w > 0 && box.h > 0) paper->UpdateMergedImages(&box);
    }
};

// Saves the recording, renders it and compares the picture with the live merged image.
void ExpectRendersAsPainted(Live& live, const std::string& name) {
    const std::string dir = (fs::temp_directory_path() / ("kestrova_srt_" + name + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/out");
    live.paper->UpdateVRAM(true, true);
    const TMTC& merged = *live.paper->GetVRAM();
    const std::string path = dir + "/" + name + ".ke5";
    ASSERT_TRUE(ExportEventFile(path, live.doc->fileDocument(), true, 0, -1, true)) << name;
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir + "/out";
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone) << name;
    sablewick::DecodedImage png;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/out/" + name + ".png", png), 0) << name;
    ASSERT_EQ(png.width, merged.Width());
    ASSERT_EQ(png.height, merged.Height());
    int differ = 0, painted = 0;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x) {
            const uint32_t want = merged.pixelAt(x, y)->all & 0xFFFFFFu;
            differ += (png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu) != want;
            painted += want != 0xFFFFFFu;
        }
    EXPECT_EQ(differ, 0) << name;
    EXPECT_GT(painted, 300) << name << ": the strokes are there";
    fs::remove_all(dir);
}

// The pencil and the airbrush of every paint level, each at full and at reduced opacity, thin and
// wide: the pencil's coverage pass and the airbrush's colour pass replay alike.
TEST(StrokeRoundTrip, PencilAndAirbrushOfEveryPaintLevel) {
    struct Row {
        uint8_t mode;
        const char* name;
    };
    const Row rows[] = {{pmPencil3, "pencil2"}, {pmAirBrush3, "airbrush2"}, {pmPencil4, "pencil4"},
                        {pmAirBrush4, "airbrush4"}, {pmPencil5, "pencil5"}, {pmAirBrush5, "airbrush5"}};
    for (const Row& row : rows) {
        Live live;
        SPenRenderAttr attr;
        ASSERT_TRUE(PaintModeToRenderAttr(attr, row.mode));
        const TPaintLevel pl = PaintModeToPaintLevel(row.mode);
        live.stroke.SetDrawMode(PaintModeToDrawMode(row.mode));
        live.stroke.SetPenIfSize(true);
        live.stroke.SetPenIfTrans(true);
        live.stroke.SetPenMin(40.0f);
        float y = 8.0f;
        for (float width : {1.6f, 2.6f, 7.0f}) {
            for (float opacity : {1.0f, 0.6f}) {
                live.stroke.SetDrawColor(row.mode == pmPencil5 ? 0x00C02040u : 0x002060B0u);
                live.stroke.setOpaque(opacity);
                live.stroke.SetPenWidth(width);
                if (pl == pl5) {
                    ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV5));
                    CPenRender5& r = live.paper->getPenRender5();
                    r.changeRenderMode(attr);
                    SPenParam pp;
                    InitPenParam(pp, width / 2.0f);
                    r.changePenParam(pp);
                    SStrokeParam sp;
                    InitStrokeParam(sp);
                    sp.enbPrsRadius = sp.enbPrsOpaque = true;
                    live.paper->getStrokeMngr5().setParam(sp);
                } else if (pl == pl4) {
                    ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV4));
                    CPenRender& r = live.paper->getPenRender4();
                    r.changeRenderAttr(attr, 7);
                    SPenParam pp;
                    InitPenParam(pp, width / 2.0f);
                    r.changePenParam(pp);
                } else {
                    ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV2));
                }
                live.paint(y, 0.3f);
                y += 8.0f;
            }
        }
        ExpectRendersAsPainted(live, row.name);
    }
}

// An image nib whose size follows the pressure: every dab changes the nib's zoom, and the next
// dab's minimum size and spacing read it, live and on replay.
TEST(StrokeRoundTrip, ImageNibSizedByPressure) {
    Live live;
    ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV5));
    CPenShapeObj nib;
    TChannel pic(11, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) *pic.seek(x, y) = uint8_t((x * 23 + y * 41) % 200);
    ASSERT_TRUE(nib.setImage(pic, true));
    ASSERT_TRUE(nib.changeZoom(150));
    CPenRender5& r = live.paper->getPenRender5();
    r.changeMode(PRMODE_Std, 255, -1, 1);
    r.setPenShapeObj(&nib, true, true, true);
    live.paper->setActivePenShapeObj(&nib);
    SPenParam pp = r.PenParam();
    pp.radiusMin = 200;
    r.changePenParam(pp);
    nib.__PenParam(pp);
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.enbPrsRadius = true;
    sp.spacing = 150;
    live.paper->getStrokeMngr5().setParam(sp);
    live.stroke.SetDrawColor(0x00306090u);
    live.paint(15.0f, 0.2f);
    EXPECT_EQ(nib.getZoomRate(), 150);  // given back at the stroke's end
    r.changeMode(PRMODE_Std, 255, -1, 0);
    live.stroke.SetDrawColor(0x00902020u);
    live.paint(40.0f, 0.4f);
    ExpectRendersAsPainted(live, "imagenib");
}

// Strokes on a layer dithered at full density, over a layer of its own: the picture replays as
// painted, and every opaque pixel of the dithered layer shows (a dither that draws from 0..255
// would leave holes where it draws 255).
TEST(StrokeRoundTrip, DitheredLayerAtFullDensity) {
    Live live;
    TFlowImage& flow = live.paper->getActiveFlow();
    ASSERT_TRUE(live.paper->eventLayerAdd(flow, LM_STD, true));
    const int32_t idx = live.paper->ActiveLayer();
    ASSERT_GT(idx, 0);
    ASSERT_TRUE(live.paper->eventLayerDither(idx, true, 255, true));
    live.stroke.SetPenIfSize(true);
    live.stroke.SetPenIfTrans(false);
    float y = 10.0f;
    for (const uint8_t mode : {pmPencil5, pmAirBrush5, pmPencil3}) {
        SPenRenderAttr attr;
        ASSERT_TRUE(PaintModeToRenderAttr(attr, mode));
        live.stroke.SetDrawMode(PaintModeToDrawMode(mode));
        live.stroke.SetDrawColor(0x00A03060u + uint32_t(y));
        live.stroke.setOpaque(1.0f);
        live.stroke.SetPenWidth(9.0f);
        if (mode == pmPencil3) {
            ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV2));
        } else {
            ASSERT_TRUE(live.paper->switchPaintLevel(PAINT_LEVEL_kV5));
            CPenRender5& r = live.paper->getPenRender5();
            r.changeRenderMode(attr);
            SPenParam pp;
            InitPenParam(pp, 4.5f);
            r.changePenParam(pp);
            SStrokeParam sp;
            InitStrokeParam(sp);
            sp.enbPrsRadius = true;
            live.paper->getStrokeMngr5().setParam(sp);
        }
        live.paint(y, 0.6f);
        y += 16.0f;
    }
    live.paper->UpdateVRAM(true, true);
    const TMTC& merged = *live.paper->GetVRAM();
    const CBlockVMTC& layer = *live.paper->getLayerData(idx)->Image();
    int opaque = 0;
    for (int32_t py = 0; py < kH; ++py)
        for (int32_t px = 0; px < kW; ++px) {
            const uint32_t c = layer.getColor(px, py);
            if ((c >> 24) != 255) continue;
            ++opaque;
            EXPECT_EQ(merged.pixelAt(px, py)->all & 0xFFFFFFu, c & 0xFFFFFFu) << px << "," << py;
        }
    EXPECT_GT(opaque, 300);
    ExpectRendersAsPainted(live, "dithered");
}

// Samples that are no numbers, infinite or absurdly large, at each paint level: playback ends with
// an outcome in time, and the sanitizer build sees no undefined conversion or overflow on the way.
// Values that are no numbers are refused where they enter, so such a recording fails.
TEST(StrokeRoundTrip, HostileSampleValuesEndWithAnOutcome) {
    const std::string dir = (fs::temp_directory_path() / ("kestrova_srh_" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const float values[] = {NAN, INFINITY, -INFINITY, 1e37f, -1e37f, 3e9f, -0.0f};
    const ePaintLevel levels[] = {PAINT_LEVEL_kV2, PAINT_LEVEL_kV4, PAINT_LEVEL_kV5};
    for (ePaintLevel level : levels) {
        for (int field = 0; field < 3; ++field) {
            for (float v : values) {
                Live live;
                ASSERT_TRUE(live.paper->switchPaintLevel(level));
                live.stroke.SetDrawMode(DM_PEN);
                live.stroke.SetPenWidth(4.0f);
                live.stroke.SetPenIfSize(true);
                live.paint(20.0f, 0.3f, 5);
                // Every point packet's second sample gets the value in x, y or pressure.
                CEventMngr& m = *live.paper->__getEventMngr();
                for (uint32_t at = 0; at < m.getTopEventPos();) {
                    uint8_t h[2];
                    ASSERT_EQ(m.readAt(at, h, 2), 2u);
                    const int64_t len = m.getPacketLength({h[0], h[1]}, at + 2);
                    ASSERT_GE(len, 0);
                    if ((h[0] == 17 || h[0] == 18) && h[1] >= 2) {
                        uint8_t b[4];
                        std::memcpy(b, &v, 4);  // little-endian, as the stream stores floats
                        m.writeAt(at + 2 + 12 + 4 * uint32_t(field), b, 4);
                    }
                    at += 2 + uint32_t(len);
                }
                const std::string path = dir + "/hostile.ke5";
                fs::remove(path);
                ASSERT_TRUE(ExportEventFile(path, live.doc->fileDocument(), false, 0, -1, true));
                SRenderOptions o;
                o.render = true;
                o.viewer = true;
                o.png = true;
                o.outDir = dir;
                std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
                const int code = RunRenderMode(*doc, o, path).code;
                const std::string what = "level " + std::to_string(int(level)) + " field " + std::to_string(field) +
                                         " value " + std::to_string(v);
                if (std::isnan(v) || std::isinf(v))
                    EXPECT_EQ(code, kRenderBad) << what;
                else
                    EXPECT_TRUE(code == kRenderDone || code == kRenderBad) << what;
            }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
