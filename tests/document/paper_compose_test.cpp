// Composition of documents built in code, checked pixel by pixel against per-pixel references
// made from the blend kernels' single-pixel routines.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "base/worker_pool.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "image/blend_kernels.h"
#include "image/pixel_tables.h"
#include "image/utils_random.h"

namespace {

constexpr int32_t kW = 70, kH = 45;  // crosses block edges; odd sizes at the lower levels

struct ComposeTest : ::testing::Test {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    CLayerMngr* layers = nullptr;
    uint32_t seed = 12345;

    void SetUp() override
    {
        ASSERT_NE(paper, nullptr);
        ASSERT_TRUE(paper->setPaperSize(kW, kH));
        layers = paper->__getLayerMngr();
    }

    uint32_t rnd()
    {
        seed = seed * 134775813u + 1;
        return seed >> 8;
    }

    // A raster layer on top filled with random colours; alpha from alphaOf(x, y, random).
    CLayerData* addLayer(TLayerMode mode, uint8_t trans, const std::function<uint32_t(int32_t, int32_t)>& alphaOf)
    {
        const int32_t idx = layers->insertLayer(layers->getLayerCount(), kW, kH, mode, false, trans, true);
        EXPECT_GE(idx, 0);
        CLayerData* ld = layers->getLayer(idx);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                ld->Image()->setPixel(x, y, (rnd() & 0xFFFFFF) | (alphaOf(x, y) << 24));
        ld->updateMipmapCaches();
        return ld;
    }
    CLayerData* addLayer(TLayerMode mode, uint8_t trans)
    {
        return addLayer(mode, trans, [this](int32_t, int32_t) {
            const uint32_t r = rnd() % 4;
            return r == 0 ? 0u : r == 1 ? 255u : rnd() & 0xFF;
        });
    }

    // The merged level k as a reference starts from: the canvas.
    std::unique_ptr<TMTC> canvas(int32_t k) const
    {
        const TTC& m = *paper->getMergedImage(k);
        auto t = std::make_unique<TMTC>(m.Width(), m.Height());
        t->fillAll(paper->isVisCanvasColor() ? (paper->CanvasColor() | 0xFF000000u) : 0x00FFFFFFu);
        return t;
    }

    // Reference blend of a layer's level k at opacity op: every pixel through the mode's
    // single-pixel routine with coverage op x source alpha.
    static void refBlend(TMTC& dst, const CLayerData& ld, int32_t k, uint32_t op, bool opaque)
    {
        const SBlendKernels* kn = GetBlendKernels(ld.Mode());
        const CBlockVMTC& m = *ld.mipImage(k);
        for (int32_t y = 0; y < dst.Height(); ++y)
            for (int32_t x = 0; x < dst.Width(); ++x) {
                const int32_t sx = x + ld.GetMipmapOriginX(k), sy = y + ld.GetMipmapOriginY(k);
                if (sx < 0 || sy < 0 || sx >= m.Width() || sy >= m.Height()) continue;
                refPut(dst, x, y, m.getColor(sx, sy), op, opaque ? kn->fnBlt : kn->fnMix);
            }
    }
    static void refBlendFlat(TMTC& dst, const TMTC& src, TLayerMode mode, uint32_t op, bool opaque)
    {
        const SBlendKernels* kn = GetBlendKernels(mode);
        for (int32_t y = 0; y < dst.Height(); ++y)
            for (int32_t x = 0; x < dst.Width(); ++x)
                refPut(dst, x, y, src.getColor(x, y), op, opaque ? kn->fnBlt : kn->fnMix);
    }
    static void refPut(TMTC& dst, int32_t x, int32_t y, uint32_t s, uint32_t op, fptrPixelPut4core fn)
    {
        const uint32_t c = Mul255(op, s >> 24);
        if (c != 0) fn(dst.pixelAt(x, y), s, c);
    }

    void expectLevel(int32_t k, const TMTC& ref) { expectSame(*paper->getMergedImage(k), ref, k); }
    void expectSame(const TMTC& m, const TMTC& ref, int32_t k = 0)
    {
        ASSERT_EQ(m.Width(), ref.Width());
        ASSERT_EQ(m.Height(), ref.Height());
        int bad = 0;
        for (int32_t y = 0; y < m.Height() && bad < 5; ++y)
            for (int32_t x = 0; x < m.Width() && bad < 5; ++x)
                if (m.getColor(x, y) != ref.getColor(x, y)) {
                    ++bad;
                    ADD_FAILURE() << "level " << k << " (" << x << ", " << y << "): " << std::hex << m.getColor(x, y)
                                  << " != " << ref.getColor(x, y);
                }
    }
};

}  // namespace

TEST_F(ComposeTest, CanvasAloneShownOrHidden)
{
    paper->makeMergedImage();
    EXPECT_EQ(paper->GetVRAM()->getColor(3, 3), 0xFFFFFFFFu);
    ASSERT_TRUE(paper->switchVisCanvasColor(false, false, true));
    EXPECT_EQ(paper->GetVRAM()->getColor(3, 3), 0x00FFFFFFu);
    EXPECT_EQ(paper->getMergedImage(4)->getColor(0, 0), 0x00FFFFFFu);
    // Only a pure white canvas may be hidden.
    paper->changePaperColor(0x00102030);
    EXPECT_FALSE(paper->switchVisCanvasColor(true, false, true));
}

TEST_F(ComposeTest, ModesAndOpacitiesAtEveryLevelFromTheLayersOwnLevels)
{
    const TLayerMode modes[] = {LM_STD, LM_MUL, LM_SCR, LM_OVLY, LM_ADD, LM_DIF};
    const uint8_t trans[] = {255, 200, 128, 77, 255, 31};
    for (size_t i = 0; i < std::size(modes); ++i) addLayer(modes[i], trans[i]);
    addLayer(LM_STD, 0);                       // opacity 0: nothing
    layers->getLayer(2)->setVisible(false);    // hidden: nothing
    for (bool shown : {true, false}) {
        paper->switchVisCanvasColor(shown, false, false);
        paper->makeMergedImage();
        for (int32_t k = 0; k < kMergedLevels; ++k) {
            auto refP = canvas(k);
            TMTC& ref = *refP;
            for (int32_t i = 0; i < layers->getLayerCount(); ++i) {
                const CLayerData& ld = *layers->getLayer(i);
                if (ld.Visible() && ld.Trans() != 0) refBlend(ref, ld, k, ld.Trans(), shown);
            }
            expectLevel(k, ref);
        }
    }
}

TEST_F(ComposeTest, PassThroughSetComposesItsLayersDirectlyAtTheSetOpacity)
{
    addLayer(LM_STD, 255);
    const int32_t end = layers->InsertLayerSet(1, LM_PASSTHROUGH, "set", true);
    ASSERT_EQ(end, 2);
    layers->getLayer(end)->setTrans(128);
    layers->insertLayer(2, kW, kH, LM_STD, false, 255, true);
    CLayerData* inner = layers->getLayer(2);
    inner->Image()->fillImageAll(0x3060C0);
    inner->Image()->setAlphaAll(0xC0);
    inner->updateMipmapCaches();
    paper->makeMergedImage();
    for (int32_t k : {0, 2}) {
        auto refP = canvas(k);
            TMTC& ref = *refP;
        refBlend(ref, *layers->getLayer(0), k, 255, true);
        refBlend(ref, *inner, k, (255 * 128 * kDiv255Mul) >> kDiv255Shift, true);  // 128
        expectLevel(k, ref);
    }
}

TEST_F(ComposeTest, MultiplySetIsComposedAsAUnitThenMultiplied)
{
    CLayerData* below = addLayer(LM_STD, 255);
    const int32_t end = layers->InsertLayerSet(1, LM_MUL, "set", true);
    layers->getLayer(end)->setTrans(200);
    layers->insertLayer(2, kW, kH, LM_STD, false, 255, true);
    layers->insertLayer(3, kW, kH, LM_STD, false, 150, true);
    CLayerData* a = layers->getLayer(2);
    CLayerData* b = layers->getLayer(3);
    for (int32_t x = 0; x < kW; ++x)
        for (int32_t y = 0; y < kH; ++y) {
            a->Image()->setPixel(x, y, x < 30 ? 0xFF0000FF : 0x00FFFFFF);
            b->Image()->setPixel(x, y, (rnd() & 0xFFFFFF) | ((y * 5u) << 24));
        }
    a->updateMipmapCaches();
    b->updateMipmapCaches();
    const CLayerData& set = *layers->getLayer(1);
    for (bool shown : {true, false}) {
        paper->switchVisCanvasColor(shown, false, false);
        paper->makeMergedImage();
        for (int32_t k : {0, 1, 4}) {
            auto unitP = canvas(k);
            TMTC& unit = *unitP;
            unit.fillAll(0x00FFFFFF);
            refBlend(unit, *a, k, 255, false);
            refBlend(unit, *b, k, 150, false);
            auto refP = canvas(k);
            TMTC& ref = *refP;
            refBlend(ref, *below, k, 255, shown);
            refBlendFlat(ref, unit, set.Mode(), 200, shown);
            expectLevel(k, ref);
        }
    }
    // The set on its own, as commands compose it.
    TMTC out(kW, kH);
    EXPECT_FALSE(paper->MergeLayerset(0, out, 0, sBox{0, 0, kW, kH}));  // not a set begin
    ASSERT_TRUE(paper->MergeLayerset(1, out, 0, sBox{0, 0, kW, kH}));
    auto unitP = canvas(0);
    unitP->fillAll(0x00FFFFFF);
    refBlend(*unitP, *a, 0, 255, false);
    refBlend(*unitP, *b, 0, 150, false);
    expectSame(out, *unitP);
    // The set markers' own images are never written by compositing.
    EXPECT_EQ(set.Image()->getCommitBlockCount(), 0);
}

TEST_F(ComposeTest, ClippingGroupPaintsOnlyInsideTheBase)
{
    addLayer(LM_STD, 255);
    CLayerData* base = addLayer(LM_STD, 180, [](int32_t x, int32_t) { return x < 35 ? 255u : 0u; });
    CLayerData* clip = addLayer(LM_MUL, 255, [](int32_t, int32_t) { return 255u; });
    clip->ChangeUnderLyrClip(true);
    ASSERT_EQ(layers->countClipMember(1), 1);
    paper->makeMergedImage();
    for (int32_t k : {0, 3}) {
        auto groupP = canvas(k);
            TMTC& group = *groupP;
        group.fillAll(0x00FFFFFF);
        base->mipImage(k)->CopyToEx(group, {0, 0}, SizeToBox(*base->mipImage(k)->PSZ()));
        refBlend(group, *clip, k, 255, true);
        auto refP = canvas(k);
            TMTC& ref = *refP;
        refBlend(ref, *layers->getLayer(0), k, 255, true);
        refBlendFlat(ref, group, LM_STD, 180, true);
        expectLevel(k, ref);
    }
    // A base that covers only part of the paper: nothing of the members outside it.
    base->viewPos = {-10, -5};
    paper->makeMergedImage();
    for (int32_t k : {0, 1}) {
        auto groupP = canvas(k);
        TMTC& group = *groupP;
        group.fillAll(0x00FFFFFF);
        const CBlockVMTC& m = *base->mipImage(k);
        const int32_t ox = base->GetMipmapOriginX(k), oy = base->GetMipmapOriginY(k);
        for (int32_t y = 0; y < group.Height(); ++y)
            for (int32_t x = 0; x < group.Width(); ++x)
                if (x + ox >= 0 && y + oy >= 0 && x + ox < m.Width() && y + oy < m.Height())
                    group.pixelAt(x, y)->all = m.getColor(x + ox, y + oy);
        refBlend(group, *clip, k, 255, true);
        auto refP = canvas(k);
        TMTC& ref = *refP;
        refBlend(ref, *layers->getLayer(0), k, 255, true);
        refBlendFlat(ref, group, LM_STD, 180, true);
        expectLevel(k, ref);
    }
    // A clipped layer above a hidden base is not drawn.
    base->setVisible(false);
    paper->makeMergedImage();
    auto refP = canvas(0);
            TMTC& ref = *refP;
    refBlend(ref, *layers->getLayer(0), 0, 255, true);
    expectLevel(0, ref);
}

TEST_F(ComposeTest, OlderGroupLevelsMultiplyTheParentOpacityAtAnyDepth)
{
    CLayerData* parent = addLayer(LM_STD, 128);
    CLayerData* child = addLayer(LM_STD, 255);
    child->setGroupLevel(1);
    CLayerData* deep = addLayer(LM_STD, 255);
    deep->setGroupLevel(250);  // deeper than any table sized by the layer count
    paper->makeMergedImage();
    auto refP = canvas(0);
            TMTC& ref = *refP;
    refBlend(ref, *parent, 0, 128, true);
    refBlend(ref, *child, 0, (128 * 255 * kDiv255Mul) >> kDiv255Shift, true);
    // Level 250 follows level 1 directly: its parent entry (249) was never set, so it reads 0.
    expectLevel(0, ref);
}

TEST_F(ComposeTest, UnpairedSetMarkersAreRefusedAndStopFlagEndsTheStep)
{
    addLayer(LM_STD, 255);
    const int32_t end = layers->InsertLayerSet(1, LM_MUL, "set", true);
    CLayerDataPtr stray = layers->removeAt(end);  // leaves a lonely begin marker
    ASSERT_NE(stray, nullptr);
    paper->makeMergedImage();
    expectLevel(0, *canvas(0));
    CLayerDataPtr lower = layers->removeAt(1);
    ASSERT_NE(lower, nullptr);

    paper->setStopMergeFlag(true);
    paper->GetVRAM()->fillAll(0x12345678);
    paper->UpdateMergedImage(0, nullptr);
    EXPECT_EQ(paper->GetVRAM()->getColor(0, 0), 0x12345678u);  // nothing composed at all
    paper->setStopMergeFlag(false);
}

TEST_F(ComposeTest, FlowImageInPlaceOfItsLayerOrOverEverything)
{
    addLayer(LM_STD, 255);
    CLayerData* act = addLayer(LM_MUL, 200);
    addLayer(LM_SCR, 90);
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(1, true));
    // A stroke so far: a stripe in the flow image only.
    sBox stripe{10, 0, 20, kH};
    flow.Image().fillBox(&stripe, 0xFF00FF00);
    flow.updateMipmap();
    paper->setUseFlowImage(true);
    paper->makeMergedImage();
    const TMTC flowLayer(flow.Image());
    auto refP = canvas(0);
            TMTC& ref = *refP;
    refBlend(ref, *layers->getLayer(0), 0, 255, true);
    refBlendFlat(ref, flowLayer, act->Mode(), 200, true);
    refBlend(ref, *layers->getLayer(2), 0, 90, true);
    expectLevel(0, ref);

    paper->setMergeFlowImageLast(true);
    paper->makeMergedImage();
    auto overP = canvas(0);
    TMTC& over = *overP;
    for (int32_t i = 0; i < 3; ++i) refBlend(over, *layers->getLayer(i), 0, layers->getLayer(i)->Trans(), true);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) PixelPutBySrcAlpha(over.pixelAt(x, y), flowLayer.getColor(x, y), 255);
    expectLevel(0, over);
}

// The flow image of a plain bottom layer is copied where it is opaque and blended over the canvas
// from a row's first pixel that is not: rows opaque throughout, and rows that let the canvas
// through at their first, a middle or their last pixel or everywhere; the canvas shown and
// hidden, the whole picture and a box inside it, every level.
TEST_F(ComposeTest, OpaqueFlowImageAtTheBottomShowsAsItsLayerWould)
{
    addLayer(LM_STD, 255, [](int32_t, int32_t) { return 255u; });
    addLayer(LM_MUL, 200);
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(0, true));
    TMTC& f = flow.Image();
    const uint32_t seeThrough[] = {0u, 1u, 128u, 254u};
    for (int32_t y = 0; y < kH; ++y) {
        const int32_t at = y % 5 == 0 ? 0 : y % 5 == 1 ? kW / 2 : y % 5 == 2 ? kW - 1 : -1;
        for (int32_t x = 0; x < kW; ++x) {
            uint32_t a = 255;
            if (y == 7 || (at >= 0 && (x == at || (y % 2 == 0 && x > at && rnd() % 3 == 0)))) a = seeThrough[rnd() % 4];
            f.pixelAt(x, y)->all = (rnd() & 0xFFFFFF) | a << 24;
        }
    }
    flow.updateMipmap();
    paper->setUseFlowImage(true);
    for (bool shown : {true, false}) {
        paper->switchVisCanvasColor(shown, false, false);
        ASSERT_EQ(paper->isVisCanvasColor(), shown);
        for (const std::optional<sBox>& box : {std::optional<sBox>{}, std::optional<sBox>{sBox{3, 4, 41, 30}}}) {
            paper->GetVRAM()->fillAll(0x12345678);
            for (int32_t k = 0; k < (box ? 1 : kMergedLevels); ++k) {
                paper->UpdateMergedImage(k, box ? &*box : nullptr);
                auto ref = canvas(k);
                refBlendFlat(*ref, *flow.getMipImage(k), LM_STD, 255, shown);
                refBlend(*ref, *layers->getLayer(1), k, 200, shown);
                if (!box) {
                    expectLevel(k, *ref);
                    continue;
                }
                // Level 0 as composed, without composing what the box left stale.
                const TTC& m = *paper->GetVRAM();
                for (int32_t y = 0; y < kH; ++y)
                    for (int32_t x = 0; x < kW; ++x) {
                        const bool in = x >= box->x && x < box->x + box->w && y >= box->y && y < box->y + box->h;
                        ASSERT_EQ(m.getColor(x, y), in ? ref->getColor(x, y) : 0x12345678u) << x << ", " << y;
                    }
            }
        }
    }
}

// A dithered layer at full density shows every opaque pixel of the flow image that stands in for
// it during a stroke, as its own tiled pixels are shown after the stroke.
TEST_F(ComposeTest, DitheredFlowImageAtFullDensityLeavesNoHoles)
{
    addLayer(LM_STD, 255);
    CLayerData* act = addLayer(LM_MUL, 200, [](int32_t, int32_t) { return 255u; });
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(1, true));
    flow.updateMipmap();
    paper->setUseFlowImage(true);
    act->ditherEnable = true;
    act->dither = 255;
    paper->makeMergedImage();
    const TMTC dithered(*paper->getMergedImage(0));
    act->ditherEnable = false;
    paper->makeMergedImage();
    expectSame(dithered, *paper->getMergedImage(0));
}

TEST_F(ComposeTest, DitheredFlatSourcesGiveOnePictureWhateverTheBoxAndTheClock)
{
    // A dithered clipping base (laid on from a scratch image) and a dithered active layer drawn
    // from the flow image: a partial update, made later, must equal a whole composition.
    addLayer(LM_STD, 255);
    CLayerData* base = addLayer(LM_STD, 255, [](int32_t x, int32_t) { return x < 50 ? 255u : 0u; });
    CLayerData* clip = addLayer(LM_MUL, 255, [](int32_t, int32_t) { return 255u; });
    clip->ChangeUnderLyrClip(true);
    base->ditherEnable = true;
    base->dither = 128;
    CLayerData* act = addLayer(LM_STD, 255, [](int32_t x, int32_t y) { return (x + y) % 3 ? 255u : 90u; });
    act->ditherEnable = true;
    act->dither = 100;
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(3, true));
    flow.updateMipmap();
    paper->setUseFlowImage(true);
    paper->makeMergedImage();
    const TMTC whole(*paper->getMergedImage(0));
    for (const sBox& b : {sBox{7, 3, 20, 11}, sBox{33, 20, 37, 25}}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        paper->UpdateMergedImages(&b);
        expectSame(*paper->getMergedImage(0), whole);
    }
}

namespace {

// The merged levels, copied.
std::vector<TMTC> Levels(const TPaper& p)
{
    std::vector<TMTC> v;
    for (int32_t k = 0; k < kMergedLevels; ++k) v.emplace_back(*p.getMergedImage(k));
    return v;
}

}  // namespace

TEST_F(ComposeTest, OneTwoAndEightThreadsAndAnyBoxGiveTheSamePicture)
{
    struct Restore {
        ~Restore() { worker_pool::SetThreadCount(0); }
    } restore;
    // An opaque solid bottom layer (laid as a copy in place of the canvas), modes, a multiply set,
    // a clipping group and a dithered layer.
    CLayerData* bottom = addLayer(LM_STD, 255, [](int32_t, int32_t) { return 255u; });
    bottom->Image()->fillImageAll(0x00C0A080);
    bottom->Image()->setAlphaAll(255);
    bottom->Image()->shrinkMemory(true);
    bottom->updateMipmapCaches();
    addLayer(LM_MUL, 200);
    CLayerData* base = addLayer(LM_STD, 230);
    addLayer(LM_SCR, 255)->ChangeUnderLyrClip(true);
    layers->InsertLayerSet(layers->getLayerCount(), LM_MUL, "set", true);
    const int32_t inner = layers->getLayerCount() - 1;
    layers->insertLayer(inner, kW, kH, LM_OVLY, false, 180, true);
    CLayerData* dithered = addLayer(LM_STD, 255);
    dithered->ditherEnable = true;
    dithered->dither = 140;
    ASSERT_NE(base, nullptr);

    worker_pool::SetThreadCount(1);
    paper->makeMergedImage();
    const std::vector<TMTC> one = Levels(*paper);
    for (int32_t threads : {2, 8}) {
        worker_pool::SetThreadCount(threads);
        for (int32_t k = 0; k < kMergedLevels; ++k) paper->getMergedImage(k)->fillAll(0x12345678);
        paper->makeMergedImage();
        for (int32_t k = 0; k < kMergedLevels; ++k) expectSame(*paper->getMergedImage(k), one[size_t(k)], k);
    }
    // Row by row and in odd boxes, the same.
    paper->getMergedImage(0)->fillAll(0x12345678);
    for (int32_t y = 0; y < kH; ++y) {
        const sBox row{0, y, kW, 1};
        paper->UpdateMergedImage(0, &row);
    }
    expectSame(*paper->getMergedImage(0), one[0]);
    // The bottom layer's blocks given memory: the full blend over the canvas, the same pixels.
    for (int32_t k = 0; k < kMergedLevels; ++k) {
        CBlockVMTC& m = *bottom->mipImage(k);
        ASSERT_TRUE(m.isSolidOpaque({0, 0, m.Width(), m.Height()})) << k;
        for (int32_t b = 0; b < m.blockCount(); ++b) ASSERT_TRUE(m.commitBlock(b));
        ASSERT_FALSE(m.isSolidOpaque({0, 0, m.Width(), m.Height()})) << k;
    }
    paper->makeMergedImage();
    for (int32_t k = 0; k < kMergedLevels; ++k) expectSame(*paper->getMergedImage(k), one[size_t(k)], k);
}

TEST_F(ComposeTest, SetsComposedInBoxesOfEverySizeAndPlaceGiveTheWholePicture)
{
    // Sets keep their scratch images between compositions and clear only what an earlier one
    // wrote: whatever box came before, an update of a box must give the whole composition's
    // pixels. A normal set holds the flow image's layer first (laid onto the unwritten scratch
    // without a read), a layer shifted so that it covers only part of the paper, a clipping
    // group and a multiply set; a dithered set and a screen set shifted off the paper lie above.
    struct Restore {
        ~Restore() { worker_pool::SetThreadCount(0); }
    } restore;
    worker_pool::SetThreadCount(1);
    addLayer(LM_STD, 255);
    auto fill = [this](int32_t at, TLayerMode mode, uint8_t trans) {
        const int32_t idx = layers->insertLayer(at, kW, kH, mode, false, trans, true);
        CLayerData* ld = layers->getLayer(idx);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t r = rnd() % 4;
                const uint32_t a = r == 0 ? 0u : r == 1 ? 255u : rnd() & 0xFF;
                ld->Image()->setPixel(x, y, (rnd() & 0xFFFFFF) | (a << 24));
            }
        return ld;
    };
    int32_t end = layers->InsertLayerSet(1, LM_STD, "set", true);
    layers->getLayer(end)->setTrans(220);
    const int32_t active = end;
    fill(end++, LM_STD, 255);
    fill(end++, LM_OVLY, 200)->viewPos = {23, 17};
    fill(end++, LM_STD, 255)->viewPos = {-9, 6};
    fill(end++, LM_MUL, 255)->ChangeUnderLyrClip(true);
    const int32_t inner = layers->InsertLayerSet(end, LM_MUL, "inner", true);
    fill(inner, LM_SCR, 160);
    int32_t top = layers->InsertLayerSet(layers->getLayerCount(), LM_STD, "dithered", true);
    layers->getLayer(top)->ditherEnable = true;
    layers->getLayer(top)->dither = 120;
    fill(top, LM_STD, 255)->viewPos = {30, 0};
    top = layers->InsertLayerSet(layers->getLayerCount(), LM_SCR, "off", true);
    fill(top, LM_STD, 255)->viewPos = {kW - 5, kH - 4};
    for (int32_t i = 0; i < layers->getLayerCount(); ++i) layers->getLayer(i)->updateMipmapCaches();
    TFlowImage& flow = paper->FlowImage();
    ASSERT_TRUE(flow.SetFlow(active, true));
    flow.updateMipmap();
    paper->setUseFlowImage(true);

    paper->makeMergedImage();
    const TMTC whole(*paper->getMergedImage(0));
    TMTC& merged = *paper->getMergedImage(0);
    const sBox boxes[] = {{20, 10, 8, 6}, {0, 0, kW, kH}, {3, 30, 50, 15}, {25, 12, 3, 3},
                          {40, 0, 30, 45}, {0, 0, 11, 44}, {60, 40, 10, 5}, {5, 5, 60, 35}};
    for (const sBox& b : boxes) {
        merged.fillAll(0x12345678);
        paper->UpdateMergedImage(0, &b);
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x)
                ASSERT_EQ(merged.getColor(x, y), whole.getColor(x, y))
                    << std::hex << "(" << std::dec << x << ", " << y << ") in box " << b.x << "," << b.y << " " << b.w << "x" << b.h;
    }
}
