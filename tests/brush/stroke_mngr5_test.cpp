#include "brush/stroke_mngr5.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "base/worker_pool.h"
#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "image/channel.h"
#include "tests/brush/test_pipelines.h"

namespace {

// A stroke manager with its renderer and a recording pipeline over a 200 x 100 target.
struct Rig {
    TStroke stroke{0};
    CPenRender5 render{&stroke};
    CStrokeMngr5 mngr{&stroke, &render};
    kestrova_test::RecordingPipeline rec;
    kestrova_test::PlainImage<sBGRA> image{200, 100};
    kestrova_test::PlainImage<uint8_t> alpha{200, 100};

    Rig(float radius, int spacing, int smooth, uint8_t interpolation) {
        render.setPixelPipeline(&rec);
        SPenParam pp;
        InitPenParam(pp, radius);
        render.changePenParam(pp);
        SStrokeParam sp;
        InitStrokeParam(sp);
        sp.spacing = spacing;
        sp.smooth = smooth;
        sp.interpolateType = interpolation;
        mngr.setParam(sp);
    }
    void begin(float x, float y, float p) {
        mngr.InitStroke(0, image.plane(), alpha.plane(), &stroke);
        ASSERT_TRUE(mngr.start(SStrokeData{x, y, p}, nullptr, 0, 0, 0xFFFFFF));
    }
    int feed(float x, float y, float p) {
        mngr.add(SStrokeData{x, y, p});
        return mngr.stroker();
    }
};

TEST(StrokeMngr5, LinearUnsmoothedStrokeStartsOnTheStartPointAndKeepsTheSpacing) {
    Rig rig(4.0f, 125, 0, iptLinear);  // step 0.5 px
    rig.begin(10, 10, 1);
    EXPECT_EQ(rig.feed(20, 10, 1), 20);
    ASSERT_EQ(rig.rec.dabs.size(), 20u);
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].x, 10.0f);
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].y, 10.0f);
    for (size_t i = 1; i < rig.rec.dabs.size(); ++i) EXPECT_EQ(rig.rec.dabs[i].x - rig.rec.dabs[i - 1].x, 0.5f);
    // The leftover distance carries into the next segment: its first dab is one step past the last.
    const float last = rig.rec.dabs.back().x;
    rig.feed(30, 10, 1);
    EXPECT_EQ(rig.rec.dabs[20].x - last, 0.5f);
    EXPECT_EQ(rig.stroke.PenProgress(), 0.5f * static_cast<float>(rig.rec.dabs.size()));

    sBox box;
    rig.mngr.getUpdateAllBox(box);
    // Until the first dab the boxes restart with every growth, so the stroke's box begins with the
    // first dab's (half size 4 and margin 2), not with the pair box of half size 8 before it.
    EXPECT_EQ(box.x, 10 - 4 - 2);
    EXPECT_EQ(box.x + box.w, 30 + 4 + 2);
    EXPECT_EQ(box.y, 10 - 8 - 2);  // later pair boxes (half size 8) do widen it
    rig.mngr.getUpdateBox(box);
    EXPECT_EQ(box.x, 20 - 4 - 2);  // the call's first dab restarts the call's box
}

TEST(StrokeMngr5, BSplineWaitsForFourPointsThenLaysASectionBesideTheStart) {
    Rig rig(2.0f, 100, 0, iptBSpline);
    rig.begin(50, 50, 1);
    EXPECT_EQ(rig.feed(56, 50, 1), 0);
    EXPECT_EQ(rig.feed(62, 53, 1), 0);
    EXPECT_GT(rig.feed(68, 58, 1), 0);
    // The first section starts at B(0) = (start + 4 x first + second) / 6.
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].x, (50 + 4 * 56 + 62) / 6.0f);
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].y, (50 + 4 * 50 + 53) / 6.0f);
}

TEST(StrokeMngr5, SmoothedStrokeTrailsTheInputByTheSmoothLevel) {
    Rig rig(2.0f, 100, 2, iptLinear);
    rig.begin(0, 0, 1);
    SStrokeData s;
    rig.feed(4, 0, 1);
    rig.feed(8, 0, 1);
    rig.mngr.Smoother().getSmoothData(s);
    // Window of five: the centre is the mean of the two newest raw points and the two smoothed
    // points behind it (the first smoothed centre was (4 + 0 + 0 + 0) / 4 = 1).
    EXPECT_FLOAT_EQ(s.x, (8 + 4 + 1 + 0) / 4.0f);
    rig.mngr.getLast(s);
    EXPECT_FLOAT_EQ(s.x, 8.0f);
}

TEST(StrokeMngr5, ShortPairsAndTheResidue) {
    Rig rig(4.0f, 1000, 0, iptLinear);  // step 4 px
    rig.begin(10, 10, 1);
    EXPECT_EQ(rig.feed(10.005f, 10, 1), 1);  // shorter than 1/128: one dab, residue untouched
    EXPECT_FLOAT_EQ(rig.mngr.ResidueDist(), 0.0f);
    EXPECT_EQ(rig.feed(11, 10, 1), 1);
    EXPECT_NEAR(rig.mngr.ResidueDist(), 4.0f - 0.995f, 1e-4);
    EXPECT_EQ(rig.feed(12, 10, 1), 0);  // shorter than the residue: only shortens it
    EXPECT_NEAR(rig.mngr.ResidueDist(), 3.0f - 0.995f, 1e-4);
    EXPECT_EQ(rig.feed(12, 10, 1), 1);  // the same point again: one dab, nothing travelled
}

// Dabs of radius up to 1 step by at least half their size; larger ones by the spacing alone.
TEST(StrokeMngr5, SmallDabsStepByHalfTheirSize) {
    struct Case {
        float radius, step;
    };
    for (const Case& c : {Case{0.5f, 0.25f}, Case{1.0f, 0.5f}, Case{1.5f, 0.15f}, Case{2.5f, 0.25f}}) {
        Rig rig(c.radius, 100, 0, iptLinear);
        rig.begin(10, 10, 1);
        rig.feed(12, 10, 1);
        ASSERT_GE(rig.rec.dabs.size(), 2u) << c.radius;
        EXPECT_NEAR(rig.rec.dabs[1].x - rig.rec.dabs[0].x, c.step, 1e-5f) << c.radius;
    }
}

TEST(StrokeMngr5, PressureDrivesSizeAndStrength) {
    Rig rig(10.0f, 100, 0, iptLinear);
    SStrokeParam sp;
    rig.mngr.getParam(sp);
    sp.enbPrsRadius = true;
    sp.enbPrsOpaque = true;
    sp.prsGamma = 200;
    rig.mngr.setParam(sp);
    SPenParam pp = rig.render.PenParam();
    pp.radiusMin = 200;  // 2 px at zero pressure
    rig.render.changePenParam(pp);
    rig.stroke.setOpaque(0.5f);  // start takes the stroke's opacity into the parameters
    rig.begin(10, 10, 0.5f);
    rig.feed(10.001f, 10, 0.5f);
    ASSERT_EQ(rig.rec.dabs.size(), 1u);
    const float q = 0.25f;  // 0.5 squared
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].r, 2.0f + q * 8.0f);
    EXPECT_FLOAT_EQ(rig.rec.dabs[0].p, 0.5f * q);
}

// Values from damaged brush records or events must neither hang nor crash a stroke.
TEST(StrokeMngr5, HostileParametersNeitherHangNorCrash) {
    struct Case {
        float radius;
        int spacing;
        float x, y;
    };
    const Case cases[] = {
        {5, 0, 14, 12}, {5, -1000, 14, 12}, {0, 100, 150, 80}, {-3, 100, 150, 80},
        {100000, 100, 150, 80}, {5, 100, 3e7f, 80}, {5, 100, INFINITY, 80}, {5, 100, NAN, NAN},
    };
    for (const Case& c : cases) {
        Rig rig(c.radius, c.spacing, 0, iptLinear);
        rig.render.changeMode(255, 255, -1, 1);  // alpha flow
        rig.begin(10, 10, 1);
        rig.feed(c.x, c.y, 1);
        rig.feed(12, 12, 1);
        EXPECT_LT(rig.rec.dabs.size(), 400000u) << c.radius << " " << c.spacing << " " << c.x;
        if (c.radius <= 0) {
            EXPECT_EQ(rig.rec.dabs.size(), 0u);
        }
    }
    Rig rig(5, 100, 0, iptLinear);
    EXPECT_FALSE(rig.mngr.setSmoothLevel(-1));
    SStrokeParam sp;
    rig.mngr.getParam(sp);
    sp.smooth = 1 << 30;
    rig.mngr.setParam(sp);
    rig.mngr.InitStroke(0, rig.image.plane(), rig.alpha.plane(), &rig.stroke);
    EXPECT_FALSE(rig.mngr.start(SStrokeData{1, 1, 1}, nullptr, 0, 0, 0));
    EXPECT_EQ(rig.feed(5, 5, 1), 0);
}

TEST(StrokeMngr5, ClearFlowAlphaOnlyForTheOneChannelPassUnlessForced) {
    Rig rig(3, 100, 0, iptLinear);
    rig.mngr.InitStroke(0, rig.image.plane(), rig.alpha.plane(), &rig.stroke);
    std::fill(rig.alpha.px.begin(), rig.alpha.px.end(), uint8_t{9});
    sBox box{190, 95, 50, 50};
    rig.mngr.clearFlowAlpha(&box, false);
    EXPECT_EQ(rig.alpha.at(195, 97), 9);
    rig.mngr.clearFlowAlpha(&box, true);
    EXPECT_EQ(rig.alpha.at(195, 97), 0);
    EXPECT_EQ(rig.alpha.at(189, 97), 9);
    rig.render.changeMode(255, 255, -1, 1);
    rig.mngr.clearFlowAlpha(nullptr, false);
    EXPECT_EQ(rig.alpha.at(0, 0), 0);
}

// Passing the dabs that lie wholly beside the target in one move gives exactly what laying every
// one of them gives: the same pixels, boxes, counts, residue and progress, for walks that leave the
// target far and come back, with ellipse and image nibs, steady and changing pressure.
TEST(StrokeMngr5, DabsBesideTheTargetArePassedWithoutChangingTheStroke) {
    struct Config {
        const char* what;
        float radius;
        int spacing;
        int flat, degree;
        bool image, prsRadius, prsOpaque, steadyPressure, toAlpha;
        uint8_t interpolation;
        int smooth;
        bool passes;  // with size or strength following a changing pressure, every dab is laid
    };
    const Config configs[] = {
        {"tiny nib, steady", 0.01f, 100, 100, 0, false, false, false, true, true, iptLinear, 0, true},
        {"tiny nib, changing pressure", 0.01f, 100, 100, 0, false, true, true, false, true, iptLinear, 0, false},
        {"pressure size, steady", 3.0f, 50, 100, 0, false, true, true, true, false, iptLinear, 0, true},
        {"flat rotated, spline", 6.0f, 100, 40, 300, false, false, false, false, false, iptBSpline, 0, true},
        {"large, smoothed", 25.0f, 20, 100, 0, false, true, false, true, true, iptBSpline, 2, true},
        {"image nib, steady", 0.0f, 100, 100, 0, true, true, false, true, true, iptLinear, 0, true},
        {"image nib, changing", 0.0f, 100, 100, 0, true, true, true, false, false, iptLinear, 0, false},
    };
    auto imageNib = [] {
        auto nib = std::make_unique<CPenShapeObj>();
        TChannel ch(12, 12);
        ch.PixelFill(0);
        nib->setImage(ch, true);
        return nib;
    };
    for (const Config& c : configs) {
        std::mt19937 rng(31);
        auto quickNib = imageNib(), plainNib = imageNib();  // a nib's zoom is the renderer's to change
        Rig quick(c.radius, c.spacing, c.smooth, c.interpolation), plain(c.radius, c.spacing, c.smooth, c.interpolation);
        plain.mngr.setSkipQuietDabs(false);
        for (Rig* rig : {&quick, &plain}) {
            rig->render.changeMode(255, 255, -1, c.toAlpha ? 1 : 0);
            SPenParam pp = rig->render.PenParam();
            pp.flatRate = c.flat * 10;
            pp.degree = c.degree;  // tenths of a degree
            pp.radiusMin = 300;
            rig->render.changePenParam(pp);
            if (c.image) rig->render.setPenShapeObj((rig == &quick ? quickNib : plainNib).get(), false, false, false);
            SStrokeParam sp;
            rig->mngr.getParam(sp);
            sp.enbPrsRadius = c.prsRadius;
            sp.enbPrsOpaque = c.prsOpaque;
            rig->mngr.setParam(sp);
        }
        // Runs inside the target between excursions far left, far right and down, and far up.
        const float far[][2] = {{60, 40}, {70, 42}, {-3000, 45}, {120, 50}, {130, 55}, {140, 60}, {150, 62},
                                {160, 64}, {3500, 2800}, {150, 70}, {160, 75}, {170, 80}, {160, 82},
                                {150, 84}, {90, -2500}, {40, 30}, {50, 35}, {60, 40}, {70, 45}, {80, 50}};
        quick.begin(20, 20, 0.6f);
        plain.begin(20, 20, 0.6f);
        for (const auto& f : far) {
            const float p = c.steadyPressure ? 0.6f : std::uniform_real_distribution<float>(0.1f, 1.0f)(rng);
            const int a = quick.feed(f[0], f[1], p), b = plain.feed(f[0], f[1], p);
            ASSERT_EQ(a, b) << c.what << " at " << f[0] << "," << f[1];
            sBox qa, pa;
            quick.mngr.getUpdateBox(qa);
            plain.mngr.getUpdateBox(pa);
            EXPECT_EQ(qa, pa) << c.what;
            quick.mngr.getUpdateAllBox(qa);
            plain.mngr.getUpdateAllBox(pa);
            EXPECT_EQ(qa, pa) << c.what;
            EXPECT_EQ(quick.mngr.PenPutCount(), plain.mngr.PenPutCount()) << c.what;
            EXPECT_EQ(std::bit_cast<uint32_t>(quick.mngr.ResidueDist()), std::bit_cast<uint32_t>(plain.mngr.ResidueDist()))
                << c.what;
            EXPECT_EQ(std::bit_cast<uint32_t>(quick.stroke.PenProgress()), std::bit_cast<uint32_t>(plain.stroke.PenProgress()))
                << c.what;
        }
        ASSERT_EQ(quick.rec.puts.size(), plain.rec.puts.size()) << c.what;
        ASSERT_FALSE(quick.rec.puts.empty()) << c.what;
        for (size_t i = 0; i < quick.rec.puts.size(); ++i) {
            const auto& q = quick.rec.puts[i];
            const auto& r = plain.rec.puts[i];
            ASSERT_TRUE(q.x == r.x && q.y == r.y && q.cov == r.cov && q.colour == r.colour) << c.what << " put " << i;
        }
        if (c.passes) {
            EXPECT_GT(plain.rec.dabs.size(), quick.rec.dabs.size() + 1000) << c.what;
        }
    }
}

// A walk whose distance stops growing in float (a step of 1/128 at 131072 rounds back) would
// never reach the end of its pair: it ends there, and the stroke goes on with the next pair.
TEST(StrokeMngr5, WalkThatCannotReachItsEndStops) {
    Rig rig(1.5f, 1, 0, iptLinear);  // spacing 1/1000: the step is the smallest, 1/128
    rig.render.changeMode(255, 255, -1, 1);
    rig.begin(10, 10, 1);
    EXPECT_GT(rig.feed(600000, 10, 1), 0);
    EXPECT_EQ(rig.mngr.PenPutCount(), 131072 * 128 + 1);
    EXPECT_EQ(rig.mngr.ResidueDist(), 0.0f);
    const size_t before = rig.rec.dabs.size();
    rig.feed(600000, 50, 1);
    ASSERT_GT(rig.rec.dabs.size(), before);
    EXPECT_EQ(rig.rec.dabs[before].y, 10.0f);  // the next pair starts with a dab at its start
}

// Dabs queued and laid by bands on several threads give every pixel, box and count that one
// thread laying them one by one gives: round, sheared (row form), steep flat (column form) and
// small nibs, into both flows, on strokes that leave the target and come back.
TEST(StrokeMngr5, DabsLaidByBandsOnThreadsEqualDabsLaidOneByOne) {
    struct Case {
        const char* what;
        float radius;
        int flat, degree;  // 1/1000 and 1/10 degree
        bool channel;
        int spacing;
        bool level = false;  // a fine pen's long strokes along a few rows, laid in strips of columns
    };
    const Case cases[] = {
        {"round", 9.0f, 1000, 0, false, 100},      {"sheared rows", 12.0f, 400, 600, false, 150},
        {"flat columns", 10.0f, 300, 100, false, 120}, {"small", 0.7f, 1000, 0, false, 300},
        {"round channel", 7.0f, 1000, 0, true, 100},  {"small channel", 1.5f, 700, 450, true, 200},
        {"fine level", 0.2f, 1000, 0, false, 100, true}, {"fine level channel", 0.25f, 600, 300, true, 100, true},
    };
    struct Result {
        std::vector<sBGRA> image;
        std::vector<uint8_t> alpha;
        sBox box, all;
        int64_t puts;
        float residue;
    };
    auto paint = [](const Case& c, int threads) {
        worker_pool::SetThreadCount(threads);
        TStroke stroke{0};
        CPenRender5 render{&stroke};
        CStrokeMngr5 mngr{&stroke, &render};
        kestrova_test::PaintingPipeline pipe;
        pipe.parallelRows = true;
        render.setPixelPipeline(&pipe);
        if (c.channel) render.changeMode(255, 255, -1, 1);
        render.changeGradeParam(SGradeMapParam{GMAP_ROUNDTOP, 200, 0});
        SPenParam pp;
        InitPenParam(pp, c.radius);
        pp.flatRate = c.flat;
        pp.degree = c.degree;
        pp.radiusMin = 50;  // light pressure lays small dabs between the large ones
        render.changePenParam(pp);
        SStrokeParam sp;
        InitStrokeParam(sp);
        sp.spacing = c.spacing;
        sp.smooth = 0;
        sp.interpolateType = c.level ? iptLinear : iptBSpline;
        sp.enbPrsRadius = true;
        mngr.setParam(sp);
        stroke.SetDrawColor(0x00336699u);
        kestrova_test::PlainImage<sBGRA> image{150, 110, sBGRA{.all = 0x20A0A0A0u}};
        kestrova_test::PlainImage<uint8_t> alpha{150, 110};
        mngr.InitStroke(0, image.plane(), alpha.plane(), &stroke);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-30.0f, 180.0f);
        mngr.start(SStrokeData{75, 55, 0.5f}, nullptr, 0, 0, 0xFFFFFF);
        for (int i = 0; i < 40; ++i) {
            const float x = u(rng), y = u(rng) * 0.7f;
            const SStrokeData at = c.level ? SStrokeData{i % 2 ? 170.0f : -20.0f, 10.0f + 2.0f * static_cast<float>(i) + y / 40.0f, 1.0f}
                                           : SStrokeData{x, y, i % 5 == 0 ? 0.02f : 0.2f + 0.8f * static_cast<float>(i % 5) / 4.0f};
            mngr.add(at);
            mngr.stroker();
        }
        mngr.endStroke();
        Result r;
        r.image = image.px;
        r.alpha = alpha.px;
        mngr.getUpdateBox(r.box);
        mngr.getUpdateAllBox(r.all);
        r.puts = mngr.PenPutCount();
        r.residue = mngr.ResidueDist();
        worker_pool::SetThreadCount(0);
        return r;
    };
    for (const Case& c : cases) {
        const Result one = paint(c, 1);
        const Result many = paint(c, 8);
        EXPECT_EQ(one.puts, many.puts) << c.what;
        EXPECT_EQ(one.residue, many.residue) << c.what;
        EXPECT_TRUE(one.all.x == many.all.x && one.all.y == many.all.y && one.all.w == many.all.w && one.all.h == many.all.h)
            << c.what;
        EXPECT_TRUE(one.box.x == many.box.x && one.box.y == many.box.y && one.box.w == many.box.w && one.box.h == many.box.h)
            << c.what;
        size_t changed = 0;
        for (size_t i = 0; i < one.image.size(); ++i) {
            ASSERT_EQ(one.image[i].all, many.image[i].all) << c.what << " pixel " << i;
            changed += one.image[i].all != 0x20A0A0A0u;
        }
        for (size_t i = 0; i < one.alpha.size(); ++i) {
            ASSERT_EQ(one.alpha[i], many.alpha[i]) << c.what << " alpha " << i;
            changed += one.alpha[i] != 0;
        }
        EXPECT_GT(changed, c.level ? 200u : 2000u) << c.what;
    }
}

}  // namespace
