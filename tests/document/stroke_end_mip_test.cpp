// The stroke end rebuilds the reduced levels of the layer once, only under the stroke's dabs, with
// the reductions on the worker pool: the levels it leaves must be exactly what a full rebuild
// makes, whatever the thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/worker_pool.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "tests/document/wave_stroke.h"

namespace {

constexpr int32_t kW = 900;
constexpr int32_t kH = 700;

struct ThreadCountGuard {
    ~ThreadCountGuard() { worker_pool::SetThreadCount(0); }
};

// Every block of levels 0..4: whether it holds memory, and its bytes or its colour.
std::vector<uint32_t> Levels(const CLayerData& ld)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < kLayerMipLevels; ++k) {
        const CBlockVMTC& img = *ld.mipImage(k);
        const size_t words = size_t(img.BlockUnitSize()) * size_t(img.BlockUnitSize());
        for (int32_t i = 0; i < img.blockCount(); ++i) {
            if (!img.isCommitted(i)) {
                out.push_back(0xC0105EDu);
                out.push_back(img.blockColor(i));
                continue;
            }
            const size_t at = out.size();
            out.resize(at + words);
            std::memcpy(out.data() + at, img.blockMemory(i), words * 4);
        }
    }
    return out;
}

struct Doc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};

    explicit Doc(bool deferLevels = false)
    {
        paper->setReducedLevelsDeferred(deferLevels);
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("mips", paper->FlowImage(), kW, kH, 72, false, false);
        stroke.SetDrawLayer(0);
    }

    // A wave from (x0, y0) to (x1, y1) of the given radius and colour.
    void paint(float x0, float y0, float x1, float y1, float radius, uint32_t colour)
    {
        PaintWaveStroke(*paper, stroke, x0, y0, x1, y1, radius, colour, 40);
    }
};

struct StrokeCase {
    float x0, y0, x1, y1, radius;
    uint32_t colour;
};
// Long diagonals whose boxes hold many untouched blocks, strokes over earlier paint, a wide nib,
// and one that leaves the layer at its edge.
const StrokeCase kStrokes[] = {
    {40, 60, 860, 640, 6, 0x00305080u},  {860, 80, 30, 620, 14, 0x00C02010u}, {100, 350, 800, 360, 60, 0x0010A040u},
    {450, 20, 470, 690, 3, 0x00FFFFFFu}, {700, 500, 1200, 900, 30, 0x00000000u},
};

// On a new layer, and on one whose solid blocks hold a colour without opacity (the write-back
// commits the untouched ones in the stroke's box without rebuilding them).
TEST(StrokeEndMips, LevelsEqualAFullRebuildAfterEveryStroke)
{
    for (const uint32_t ground : {0u, 0x00123456u}) {
        Doc doc;
        CLayerData* ld = doc.paper->getLayerData(0);
        ASSERT_NE(ld, nullptr);
        if (ground != 0) {
            ld->Image()->fillImage(sBox{0, 0, kW, kH}, ground);
            ld->updateMipmapCaches();
            doc.paper->FlowImage().SetFlow(0, true);
        }
        for (const StrokeCase& s : kStrokes) {
            doc.paint(s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
            const std::vector<uint32_t> afterStroke = Levels(*ld);
            ld->updateMipmapCaches();
            ASSERT_EQ(afterStroke, Levels(*ld)) << "ground " << ground << " stroke from " << s.x0 << "," << s.y0;
        }
    }
}

TEST(StrokeEndMips, LevelsAreTheSameWithOneTwoOrEightThreads)
{
    ThreadCountGuard guard;
    std::vector<uint32_t> first;
    for (int32_t threads : {1, 2, 8}) {
        worker_pool::SetThreadCount(threads);
        Doc doc;
        for (const StrokeCase& s : kStrokes) doc.paint(s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
        const std::vector<uint32_t> levels = Levels(*doc.paper->getLayerData(0));
        if (first.empty())
            first = levels;
        else
            EXPECT_EQ(levels, first) << threads << " threads";
    }
}

// Levels left for their first reader hold the bytes rebuilt at every stroke's end, whether they
// are read once at the end or also between strokes (after which strokes leave them stale again),
// and a copy of the layer made before anyone read them carries those bytes too.
TEST(StrokeEndMips, DeferredLevelsEqualThoseRebuiltAtEveryStroke)
{
    Doc eager, deferred(true), deferredReadBetween(true), deferredCopied(true);
    size_t i = 0;
    for (const StrokeCase& s : kStrokes) {
        for (Doc* d : {&eager, &deferred, &deferredReadBetween, &deferredCopied})
            d->paint(s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
        if (++i == 2) {
            ASSERT_EQ(Levels(*deferredReadBetween.paper->getLayerData(0)), Levels(*eager.paper->getLayerData(0)));
        }
    }
    const std::vector<uint32_t> want = Levels(*eager.paper->getLayerData(0));
    EXPECT_EQ(Levels(*deferred.paper->getLayerData(0)), want);
    EXPECT_EQ(Levels(*deferredReadBetween.paper->getLayerData(0)), want);
    CLayerData copy(0, false);
    ASSERT_TRUE(copy.createLayer(*deferredCopied.paper->getLayerData(0)));
    EXPECT_EQ(Levels(copy), want);
}

// The layer list's preview, drawn from a reduced level, is the first reader of levels left stale.
TEST(StrokeEndMips, ThePreviewOfDeferredLevelsIsTheOneOfLevelsRebuiltAtEveryStroke)
{
    Doc eager, deferred(true);
    for (const StrokeCase& s : kStrokes)
        for (Doc* d : {&eager, &deferred}) d->paint(s.x0, s.y0, s.x1, s.y1, s.radius, s.colour);
    auto preview = [](const Doc& d) {
        CLayerData& ld = *d.paper->getLayerData(0);
        ld.updatePreview();
        const TMTC* p = ld.Preview();
        std::vector<uint32_t> px;
        if (p)
            for (int32_t y = 0; y < p->Height(); ++y)
                for (int32_t x = 0; x < p->Width(); ++x) px.push_back(p->pixelAt(x, y)->all);
        return px;
    };
    const std::vector<uint32_t> want = preview(eager);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(preview(deferred), want);
}

}  // namespace
