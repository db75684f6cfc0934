// The merged levels and the flow image's reduced levels are made when read, not when changed: a
// document whose changes only mark what they touched must show its readers exactly the pixels
// of one that composed and rebuilt everything at every step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "tests/document/wave_stroke.h"

namespace {

constexpr int32_t kW = 301;
constexpr int32_t kH = 219;  // odd sizes at every level

// Level box of a level-0 box, grown and halved as the merged levels are.
sBox LevelBox(const sBox& b, int32_t k)
{
    sRect r = BoxToRect(b);
    for (int32_t i = 0; i < k; ++i)
        r = {std::max(r.x0 - 1, 0) >> 1, std::max(r.y0 - 1, 0) >> 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
    return RectToBox(r);
}

// How a document brings its pictures up to date.
enum class eUpdate {
    everyStep,  // every level composed at every stroke step, the flow's levels rebuilt at once
    whenRead,   // the stroke's box marked at its end; nothing made until read
};

struct Doc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};
    eUpdate update;

    explicit Doc(eUpdate u) : update(u)
    {
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("lazy", paper->FlowImage(), kW, kH, 72, false, false);
        // A multiply layer at part opacity over the white bottom one.
        const int32_t top = paper->CreateLayer(1, LM_MUL, 200, true);
        paper->EventLayerActive(&paper->FlowImage(), top);
        if (update == eUpdate::everyStep) composeAll(nullptr);
    }

    void composeAll(const sBox* box)
    {
        for (int32_t k = 0; k < kMergedLevels; ++k) {
            const sBox b = box ? LevelBox(*box, k) : SizeToBox(*paper->getMergedImage(k)->PSZ());
            paper->UpdateMergedImage(k, &b);
        }
    }

    void step(const sBox& box)
    {
        if (update != eUpdate::everyStep) return;
        paper->FlowImage().getMipImage(1);
        composeAll(&box);
    }

    void paint(int32_t layer, float x0, float y0, float x1, float y1, float radius, uint32_t colour)
    {
        stroke.SetDrawLayer(layer);
        const sBox box = PaintWaveStroke(*paper, stroke, x0, y0, x1, y1, radius, colour, 24, [this](const sBox& b) {
            if (b.w > 0 && b.h > 0) step(b);
        });
        if (box.w <= 0 || box.h <= 0) return;
        if (update == eUpdate::everyStep)
            composeAll(&box);
        else
            paper->UpdateMergedImages(&box);
    }
};

struct StrokeCase {
    int32_t layer;
    float x0, y0, x1, y1, radius;
    uint32_t colour;
};
// Over both layers, across tile edges, one leaving the paper.
const StrokeCase kStrokes[] = {
    {1, 20, 30, 280, 190, 6, 0x00305080u}, {0, 290, 10, 10, 200, 14, 0x00C02010u},
    {1, 60, 110, 250, 115, 30, 0x0010A040u}, {1, 150, 5, 160, 215, 3, 0x00000000u},
    {0, 200, 150, 400, 300, 20, 0x00FFFF00u},
};

void ExpectSameImage(const TMTC& a, const TMTC& b, const char* what, int32_t k)
{
    ASSERT_EQ(*a.PSZ(), *b.PSZ()) << what << " level " << k;
    int bad = 0;
    for (int32_t y = 0; y < a.Height() && bad < 3; ++y)
        for (int32_t x = 0; x < a.Width() && bad < 3; ++x)
            if (a.getColor(x, y) != b.getColor(x, y)) {
                ++bad;
                ADD_FAILURE() << what << " level " << k << " (" << x << ", " << y << "): " << std::hex << a.getColor(x, y)
                              << " != " << b.getColor(x, y);
            }
}

TEST(LazyCompose, MergedLevelsReadLaterEqualLevelsComposedAtEveryStep)
{
    Doc eager(eUpdate::everyStep), lazy(eUpdate::whenRead);
    for (size_t i = 0; i < std::size(kStrokes); ++i) {
        const StrokeCase& s = kStrokes[i];
        eager.paint(s.layer, s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
        lazy.paint(s.layer, s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
        // A reader that looks at part of a level between strokes, as a window's view does.
        if (i == 1) lazy.paper->getMergedImage(1, sBox{10, 10, 40, 30});
    }
    for (int32_t k = 0; k < kMergedLevels; ++k)
        ExpectSameImage(*lazy.paper->getMergedImage(k), *eager.paper->getMergedImage(k), "merged", k);
}

TEST(LazyCompose, FlowLevelsRebuiltWhenReadEqualLevelsRebuiltAtEveryStep)
{
    Doc eager(eUpdate::everyStep), lazy(eUpdate::whenRead);
    for (const StrokeCase& s : kStrokes) {
        if (s.layer != 1) continue;
        eager.paint(s.layer, s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
        lazy.paint(s.layer, s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
    }
    TFlowImage& flow = lazy.paper->FlowImage();
    for (int32_t k = 0; k < kFlowLevels; ++k)
        ExpectSameImage(*flow.getMipImage(k), *eager.paper->FlowImage().getMipImage(k), "flow", k);
    // The layer was one colour when loaded, so every reduced pixel is the mean of level 0 below
    // it: a rebuild of the whole image changes nothing.
    std::vector<TMTC> before;
    for (int32_t k = 1; k < kFlowLevels; ++k) before.emplace_back(*flow.getMipImage(k));
    flow.updateMipmap(SizeToRect(flow.imageSize()));
    for (int32_t k = 1; k < kFlowLevels; ++k) ExpectSameImage(*flow.getMipImage(k), before[size_t(k - 1)], "rebuilt", k);
}

// A change marked at level 0 reaches the tile it falls in at every lower level, also where its
// reduced pixel is the first of a tile.
TEST(LazyCompose, AMarkedPixelReachesItsTileAtEveryLevel)
{
    auto paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper->setPaperSize(1100, 8));
    CLayerMngr& layers = *paper->__getLayerMngr();
    CLayerData* ld = layers.getLayer(layers.insertLayer(0, 1100, 8, LM_STD, false, 255, true));
    for (int32_t k = 0; k < kMergedLevels; ++k) paper->getMergedImage(k);
    for (int32_t k = 1; k < kMergedLevels; ++k) {
        const int32_t x = 64 << k;
        ld->Image()->setPixel(x, 0, 0xFF0000FFu);
        ld->updateMipmapCaches();
        const sBox b{x, 0, 1, 1};
        paper->UpdateMergedImages(&b);
        const uint32_t seen = paper->getMergedImage(k)->getColor(64, 0);
        paper->UpdateMergedImage(k, nullptr);
        EXPECT_EQ(seen, paper->getMergedImage(k)->getColor(64, 0)) << "level " << k;
        EXPECT_NE(seen, 0xFFFFFFFFu) << "level " << k;
    }
}

}  // namespace
