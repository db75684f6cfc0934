#include "brush/dab_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "brush/pen_render5.h"
#include "platform/simd_paths.h"
#include "tests/brush/test_pipelines.h"

namespace {

// Every falloff type the random dab tests draw from.
constexpr uint8_t kFalloffTypes[] = {GMAP_CIRCLE, GMAP_SQUARE, GMAP_ROUNDTOP, GMAP_LINEAR, GMAP_GAMMA, GMAP_PINTOP};

CGradeMapObj5 MakeMap(uint8_t type, int flat, int add) {
    CGradeMapObj5 map(1024);
    map.setParam(SGradeMapParam{type, flat, add});
    return map;
}

SDabInput Dab(const CGradeMapObj5& map, float x, float y, float p, float rx, float ry, float s, int w = 64, int h = 64) {
    SDabInput in;
    in.targetW = w;
    in.targetH = h;
    in.x = x;
    in.y = y;
    in.p = p;
    in.rx = rx;
    in.ry = ry;
    in.s = s;
    in.map = &map;
    return in;
}

void ExpectSameCoverage(const SDabCoverage& a, const SDabCoverage& b, const char* what) {
    ASSERT_EQ(a.empty(), b.empty()) << what;
    if (a.empty()) return;
    ASSERT_EQ(a.x0, b.x0) << what;
    ASSERT_EQ(a.y0, b.y0) << what;
    ASSERT_EQ(a.w, b.w) << what;
    ASSERT_EQ(a.h, b.h) << what;
    for (int r = 0; r < a.h; ++r) {
        ASSERT_EQ(a.lo[r], b.lo[r]) << what << " row " << r;
        ASSERT_EQ(a.hi[r], b.hi[r]) << what << " row " << r;
        for (int c = a.lo[r]; c < a.hi[r]; ++c) ASSERT_EQ(a.row(r)[c], b.row(r)[c]) << what << " at " << c << "," << r;
    }
}

// The row and the column form of a dab against their plain versions.
void ExpectFastFormsEqualTheReference(const SDabInput& in, SDabCoverage& fast, SDabCoverage& ref) {
    RasterRowDab(in, fast);
    RasterRowDabReference(in, ref);
    ExpectSameCoverage(fast, ref, "rows");
    RasterColumnDab(in, fast);
    RasterColumnDabReference(in, ref);
    ExpectSameCoverage(fast, ref, "columns");
}

// Both vector widths of the fast rasterisers, the wide one with and without the byte permutes,
// one after the other (where the processor lacks a form, the next one down runs again).
class WideAndBaseline {
public:
    WideAndBaseline() : before_(WideVectorsEnabled()) {}
    ~WideAndBaseline() {
        SetWideVectorsEnabled(before_);
        SetWidePathEnabled(EWidePath::bytePermutes, true);
    }
    template <class Body>
    void run(Body body) {
        for (int form = 0; form < 3; ++form) {
            SetWideVectorsEnabled(form > 0);
            SetWidePathEnabled(EWidePath::bytePermutes, form == 2);
            SCOPED_TRACE(form == 0 ? "baseline vectors" : form == 1 ? "wide vectors" : "wide vectors, byte permutes");
            body();
        }
    }

private:
    bool before_;
};

TEST(DabRaster, FastRowAndColumnDabsMatchTheReferenceOnRandomDabs) {
    WideAndBaseline().run([] {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> u01(0.0f, 1.0f);
        SDabCoverage fast, ref;
        for (int i = 0; i < 3000; ++i) {
            const int flat = (i % 3 == 0) ? 1000 : static_cast<int>(u01(rng) * 1000);
            const int add = (i % 5 == 0) ? static_cast<int>(u01(rng) * 1000) : 0;
            CGradeMapObj5 map = MakeMap(kFalloffTypes[i % 6], flat, add);
            const float rx = 1.0f + u01(rng) * 40.0f;
            const float ry = 1.0f + u01(rng) * 40.0f;
            const float shear = (u01(rng) - 0.5f) * 1.6f;
            const float s = i % 4 == 0 ? 0.0f : shear;  // unsheared dabs take their own paths
            SDabInput in = Dab(map, u01(rng) * 120.0f - 30.0f, u01(rng) * 100.0f - 20.0f, 0.05f + u01(rng), rx, ry, s, 71, 53);
            in.antiOff = (i % 7) == 0;
            ExpectFastFormsEqualTheReference(in, fast, ref);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "dab " << i << " rx " << rx << " ry " << ry << " s " << s;
                return;
            }
        }
    });
}

// Dabs whose edge falls exactly on a sub-sample line or column, or whose centre sits on a pixel
// corner: the comparisons at the edge and the ties of the table index decide these.
TEST(DabRaster, FastDabsMatchTheReferenceOnExactEdges) {
    WideAndBaseline().run([] {
        const float offsets[6] = {1.0f / 12.0f, 1.0f / 12.0f + 1.0f / 6.0f, 1.0f / 12.0f + 2.0f / 6.0f,
                                  1.0f / 12.0f + 3.0f / 6.0f, 1.0f / 12.0f + 4.0f / 6.0f, 1.0f / 12.0f + 5.0f / 6.0f};
        const uint8_t types[] = {GMAP_ROUNDTOP, GMAP_LINEAR, GMAP_CIRCLE};
        SDabCoverage fast, ref;
        int n = 0;
        for (int back = 0; back < 9; ++back)
            for (int k = 0; k < 6; ++k)
                for (float other : {0.5f, 3.0f, 7.25f}) {
                    CGradeMapObj5 map = MakeMap(types[n % 3], 400, 0);
                    const float centre = 20.0f;  // the dab's centre line is 20.5
                    const float edge = std::fabs((static_cast<float>(20 - back) + offsets[k]) - (centre + 0.5f));
                    const float s = (n % 4 == 0) ? 0.25f : 0.0f;
                    ++n;
                    for (int form = 0; form < 2; ++form) {
                        // The edge lies across lines in the row form and along them in the column form.
                        SDabInput in = form == 0 ? Dab(map, 31.0f, centre, 0.9f, other, edge, s)
                                                 : Dab(map, centre, 29.0f, 0.9f, edge, other, s);
                        ExpectFastFormsEqualTheReference(in, fast, ref);
                        if (HasFatalFailure()) {
                            ADD_FAILURE() << "edge " << edge << " other " << other << " form " << form;
                            return;
                        }
                    }
                }
    });
}

// Chord ends on a column's edge and on either side of the point where a pixel's part of a sub-line
// stops counting six samples: the pixels that count all 36 are found from the chords' ends, and
// must be the ones the count of each pixel gives. Lines near a very tall dab's centre all end at
// exactly centre -+ rx, every sub-line alike.
TEST(DabRaster, FastDabsMatchTheReferenceWhereChordEndsMeetColumnEdges) {
    WideAndBaseline().run([] {
        const CGradeMapObj5 maps[] = {MakeMap(GMAP_LINEAR, 0, 0), MakeMap(GMAP_ROUNDTOP, 400, 0)};
        SDabCoverage fast, ref;
        // Ends in column 1 as well, where a column's covered part times six can round to exactly
        // five, which is not full.
        for (float base : {1.0f, 20.0f})
            for (float part : {0.0f, 1.0f / 12.0f, 1.0f / 6.0f, 0.5f, 5.0f / 6.0f, 11.0f / 12.0f})
                for (int ulps = -2; ulps <= 2; ++ulps) {
                    float edge = base + part;  // the left end; the right one lies at 2 centre - edge
                    for (int u = 0; u < std::abs(ulps); ++u) edge = std::nextafter(edge, ulps < 0 ? 0.0f : 100.0f);
                    const float centre = base == 1.0f ? 2.0f : 30.5f;
                    const float half = centre - edge;  // exact, and so is centre - half
                    for (const CGradeMapObj5& map : maps)
                        for (float s : {0.0f, 0.002f}) {
                            SDabInput rows = Dab(map, centre - 0.5f, 3.5f, 0.9f, half, 4096.0f, s, 64, 8);
                            SDabInput columns = Dab(map, 3.5f, centre - 0.5f, 0.9f, 4096.0f, half, s, 8, 64);
                            for (SDabInput* in : {&rows, &columns})
                                for (bool antiOff : {false, true}) {
                                    in->antiOff = antiOff;
                                    ExpectFastFormsEqualTheReference(*in, fast, ref);
                                    if (HasFatalFailure()) {
                                        ADD_FAILURE() << "edge " << edge << " shear " << s << " anti-aliasing " << (antiOff ? "off" : "on");
                                        return;
                                    }
                                }
                        }
                }
    });
}

// Unsheared dabs whose interior lines run past one and two 64-pixel blocks, cut by either side of
// the target or not, every falloff type (flat tops give lines of full strength), at full strength
// and below: each interior pixel reads its falloff row at the dab's own column indices, all five
// parts of the row included.
TEST(DabRaster, WideUnshearedDabsMatchTheReference) {
    WideAndBaseline().run([] {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> u01(0.0f, 1.0f);
        SDabCoverage fast, ref;
        for (int i = 0; i < 240; ++i) {
            // Every eighth dab is long enough that its lines reach the row's last entry (index
            // 512), with a flat top so that the entry is not 0.
            const bool longest = i % 8 == 7;
            const int flat = static_cast<int>(u01(rng) * 1000);
            CGradeMapObj5 map = MakeMap(kFalloffTypes[i % 6], longest ? 1000 : flat, 0);
            const float rx = (longest ? 350.0f + u01(rng) * 250.0f : 20.0f + u01(rng) * 130.0f), ry = 3.0f + u01(rng) * 12.0f;
            const float p = i % 3 == 0 ? 1.0f : 0.05f + u01(rng);
            const int width = longest ? 1300 : 300;
            const float x = (i % 4 == 0 ? -rx * 0.5f : i % 4 == 1 ? float(width) - rx * 0.5f : float(width) / 2.0f) + u01(rng);
            SDabInput in = Dab(map, x, 16.0f + u01(rng), p, rx, ry, 0.0f, width, 34);
            in.antiOff = i % 11 == 0;
            ExpectFastFormsEqualTheReference(in, fast, ref);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "dab " << i << " rx " << rx << " x " << x << " p " << p;
                return;
            }
        }
    });
}

// Small dabs, tested sample by sample in the reference: tiny and narrow nibs, shear, centres on
// and beside sub-sample lines, and boxes cut by the target's edges.
TEST(DabRaster, FastSmallDabsMatchTheReference) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u01(0.0f, 1.0f);
    const uint8_t types[] = {GMAP_CIRCLE, GMAP_ROUNDTOP, GMAP_LINEAR, GMAP_PINTOP};
    SDabCoverage fast, ref;
    int laid = 0;
    for (int i = 0; i < 40000; ++i) {
        CGradeMapObj5 map = MakeMap(types[i % 4], (i % 3) * 300, 0);
        const float rx = i % 5 == 0 ? 0.01f + u01(rng) * 0.2f : 0.01f + u01(rng) * 3.0f;
        const float ry = i % 7 == 0 ? rx : 0.01f + u01(rng) * 3.0f;
        const float s = i % 3 == 0 ? 0.0f : (u01(rng) - 0.5f) * 1.6f;
        // Every tenth centre sits on a sub-sample line: k/6 + 1/12 inside its pixel, less the half
        // pixel the rasteriser adds.
        const float snap = static_cast<float>(i % 6) / 6.0f + 1.0f / 12.0f - 0.5f;
        const float x = i % 10 == 0 ? 5.0f + snap : u01(rng) * 14.0f - 2.0f;
        // Every tenth more lies on a whole row, centred on its sub-rows as a level stroke's dabs are.
        const float y = i % 10 == 1   ? 6.0f + snap
                        : i % 10 == 2 ? std::floor(u01(rng) * 12.0f - 2.0f)
                                      : u01(rng) * 12.0f - 2.0f;
        SDabInput in = Dab(map, x, y, 0.05f + u01(rng), rx, ry, s, 11, 9);
        in.antiOff = (i % 11) == 0;
        const bool a = RasterSmallDab(in, fast);
        const bool b = RasterSmallDabReference(in, ref);
        ASSERT_EQ(a, b) << "dab " << i;
        laid += a;
        ExpectSameCoverage(fast, ref, "small");
        if (HasFatalFailure()) {
            ADD_FAILURE() << "dab " << i << " at " << x << "," << y << " rx " << rx << " ry " << ry << " s " << s;
            return;
        }
    }
    EXPECT_GT(laid, 10000);

    // A sample exactly on the rim: the centre on a sample, the radius across lines exactly the
    // distance to another sub-line, so that sample's y term is 1 and its x term 0.
    const float offsets[6] = {1.0f / 12.0f, 1.0f / 12.0f + 1.0f / 6.0f, 1.0f / 12.0f + 2.0f / 6.0f,
                              1.0f / 12.0f + 3.0f / 6.0f, 1.0f / 12.0f + 4.0f / 6.0f, 1.0f / 12.0f + 5.0f / 6.0f};
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 0, 0);
    for (int k = 0; k < 6; ++k)
        for (int other = 0; other < 6; ++other) {
            if (other == k) continue;
            const float fx = 5.0f + offsets[2], fy = 6.0f + offsets[k];
            const float ry = std::fabs((6.0f + offsets[other]) - fy);
            const SDabInput in = Dab(map, fx - 0.5f, fy - 0.5f, 1.0f, 0.05f, ry, 0.0f, 11, 9);
            ASSERT_TRUE(RasterSmallDabReference(in, ref));
            RasterSmallDab(in, fast);
            ExpectSameCoverage(fast, ref, "sample on the rim");
            // The same along the row: that sample's x term is 1 and its y term 0.
            const float fx2 = 5.0f + offsets[k], fy2 = 6.0f + offsets[2];
            const float rx = std::fabs((5.0f + offsets[other]) - fx2);
            const SDabInput across = Dab(map, fx2 - 0.5f, fy2 - 0.5f, 1.0f, rx, 0.05f, 0.0f, 11, 9);
            ASSERT_TRUE(RasterSmallDabReference(across, ref));
            RasterSmallDab(across, fast);
            ExpectSameCoverage(fast, ref, "sample on the rim along the row");
        }
}

// A dab worked out for a band of rows gives those rows exactly as the whole dab does, in the
// row form and the small form (the column form works out the whole dab whatever the band).
TEST(DabRaster, BandsOfRowsEqualTheWholeDab) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u01(0.0f, 1.0f);
    SDabCoverage whole, part;
    for (int i = 0; i < 2000; ++i) {
        CGradeMapObj5 map = MakeMap(i % 2 ? GMAP_ROUNDTOP : GMAP_LINEAR, (i % 3) * 300, 0);
        const bool small = i % 4 == 0;
        const float rx = small ? 0.05f + u01(rng) * 1.5f : 1.0f + u01(rng) * 30.0f;
        const float ry = small ? 0.05f + u01(rng) * 1.5f : 1.0f + u01(rng) * 30.0f;
        const float s = i % 3 == 0 ? 0.0f : (u01(rng) - 0.5f) * 1.2f;
        SDabInput in = Dab(map, u01(rng) * 80.0f - 10.0f, u01(rng) * 70.0f - 10.0f, 0.1f + u01(rng), rx, ry, s, 64, 48);
        in.antiOff = i % 9 == 0;
        const bool any = small ? RasterSmallDab(in, whole) : RasterRowDab(in, whole);
        const int band = 1 + i % 7;
        for (int lo = -band; lo < 60; lo += band) {
            in.rowLo = lo;
            in.rowHi = lo + band;
            const bool got = small ? RasterSmallDab(in, part) : RasterRowDab(in, part);
            for (int y = lo; y < lo + band; ++y)
                for (int x = 0; x < 64; ++x) {
                    const uint8_t want = any ? whole.at(x, y) : 0;
                    ASSERT_EQ(got ? part.at(x, y) : 0, want) << "dab " << i << " at " << x << "," << y;
                }
        }
    }
}

// A flat dab at full strength covers about the ellipse's area, whatever its shear and form.
TEST(DabRaster, FlatDabCoverageIsCloseToTheEllipseArea) {
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 1000, 0);
    struct Case {
        float rx, ry, s;
        bool columns;
    };
    const Case cases[] = {{10, 10, 0, false}, {20, 7, 0.4f, false}, {50, 25, -0.3f, true}, {9.0139f, 5.547f, 0.3997f, true}, {3, 3, 0, false}};
    SDabCoverage cov;
    for (const Case& c : cases) {
        SDabInput in = Dab(map, 100.3f, 90.7f, 1.0f, c.rx, c.ry, c.s, 256, 256);
        ASSERT_TRUE(c.columns ? RasterColumnDab(in, cov) : RasterRowDab(in, cov));
        const double area = static_cast<double>(cov.total()) / 255.0;
        const double expect = M_PI * c.rx * c.ry;
        // Rim pixels round their sub-sample share up; allow that and the sub-sample grid.
        EXPECT_NEAR(area, expect, expect * 0.02 + 2.0) << c.rx << " x " << c.ry << " s " << c.s;
    }
}

TEST(DabRaster, SmallRoundNibOnPixelCentreTouchesOnePixelWithTwelveSubSamples) {
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 1000, 0);
    SDabCoverage cov;
    ASSERT_TRUE(RasterSmallDab(Dab(map, 5, 5, 1.0f, 0.3f, 0.3f, 0), cov));
    EXPECT_EQ(cov.total(), 85u);  // Ceil(255 x 12 / 36)
    EXPECT_EQ(cov.at(5, 5), 85);
}

TEST(DabRaster, FlatRoundDabFillsFullyCoveredPixelsWithFullCoverage) {
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 1000, 0);
    SDabCoverage cov;
    const float p = 0.6f;
    ASSERT_TRUE(RasterRowDab(Dab(map, 20, 20, p, 10, 10, 0), cov));
    // Pixel centres well inside the circle are fully covered.
    for (int y = 14; y <= 26; ++y)
        for (int x = 14; x <= 26; ++x) EXPECT_EQ(cov.at(x, y), 153) << x << "," << y;  // Round(0.6 x 255)
}

TEST(DabRaster, AntiAliasOffGivesEveryTouchedPixelFullCoverage) {
    CGradeMapObj5 map = MakeMap(GMAP_ROUNDTOP, 0, 0);
    SDabCoverage cov;
    SDabInput in = Dab(map, 30.2f, 28.9f, 0.5f, 12.5f, 6.25f, 0.3f);
    in.antiOff = true;
    for (int form = 0; form < 3; ++form) {
        const bool ok = form == 0 ? RasterRowDab(in, cov) : form == 1 ? RasterColumnDab(in, cov) : RasterSmallDab(in, cov);
        ASSERT_TRUE(ok);
        for (int r = 0; r < cov.h; ++r) {
            for (int c = cov.lo[r]; c < cov.hi[r]; ++c) {
                if (form != 2 || cov.row(r)[c] != 0) {
                    EXPECT_EQ(cov.row(r)[c], 128) << form;  // Round(127.5): ties to even
                }
            }
        }
    }
}

TEST(DabRaster, DabsOutsideTheTargetOrWithoutSizeLayNothing) {
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 0, 0);
    SDabCoverage cov;
    const SDabInput cases[] = {
        Dab(map, -40, 10, 1, 10, 10, 0),  Dab(map, 10, 200, 1, 10, 10, 0),  Dab(map, 10, 10, 1, 0, 10, 0),
        Dab(map, 10, 10, 0, 10, 10, 0),   Dab(map, NAN, 10, 1, 10, 10, 0),  Dab(map, 10, 10, 1, INFINITY, 10, 0),
        Dab(map, 1e30f, 10, 1, 10, 10, 0), Dab(map, 10, 10, 1, 10, 10, 0, 0, 0),
        // Each value that is not a number or infinite, wherever it sits.
        Dab(map, 10, NAN, 1, 10, 10, 0),  Dab(map, 10, 10, INFINITY, 10, 10, 0), Dab(map, 10, 10, 1, 10, NAN, 0),
        Dab(map, 10, 10, 1, 10, -INFINITY, 0), Dab(map, 10, 10, 1, 10, 10, NAN), Dab(map, 10, 10, 1, 10, 10, INFINITY),
        Dab(map, -INFINITY, 10, 1, 10, 10, 0),
    };
    for (const SDabInput& in : cases) {
        EXPECT_FALSE(RasterRowDab(in, cov));
        EXPECT_FALSE(RasterColumnDab(in, cov));
        EXPECT_FALSE(RasterSmallDab(in, cov));
        EXPECT_TRUE(cov.empty());
    }
}

// Through the renderer: every pixel of a dab reaches the pipeline exactly once, at the position the
// coverage map gives, also where the run fill meets the looked-up pixels.
TEST(DabRaster, RendererHandsEachPixelToThePipelineOnce) {
    TStroke* none = nullptr;
    CPenRender5 render(none);
    kestrova_test::RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    render.changeGradeParam(SGradeMapParam{GMAP_CIRCLE, 300, 0});
    SPenParam pp;
    InitPenParam(pp, 10.0f);
    SetPenParamFlatRate(pp, 0.5f);
    SetPenParamDegree(pp, 30.0f);
    render.changePenParam(pp);
    kestrova_test::PlainImage<uint8_t> img(64, 64);
    for (float r : {0.7f, 1.5f, 6.0f, 17.0f}) {
        rec.puts.clear();
        ASSERT_TRUE(render.render1chPen(img.plane(), SStrokeData{31.3f, 30.6f, 0.8f}, r, 255));
        std::set<std::pair<int, int>> seen;
        uint64_t sum = 0;
        for (const auto& p : rec.puts) {
            EXPECT_TRUE(seen.insert({p.x, p.y}).second) << "pixel " << p.x << "," << p.y << " put twice at r " << r;
            EXPECT_EQ(p.cov, render.lastCoverage().at(p.x, p.y));
            sum += p.cov;
        }
        EXPECT_EQ(sum, render.lastCoverage().total());
        ASSERT_EQ(rec.dabs.size(), 1u);
        rec.dabs.clear();
    }
}

// Below size 2 the alpha flow takes the supersampled dab, which reads the column form's values as
// if they were the row form's.
TEST(DabRaster, SmallFlatDabReadsColumnValuesInTheRowForm) {
    TStroke* none = nullptr;
    CPenRender5 render(none);
    kestrova_test::RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    SPenParam pp;
    InitPenParam(pp, 1.5f);
    SetPenParamFlatRate(pp, 0.5f);
    SetPenParamDegree(pp, 30.0f);
    render.changePenParam(pp);
    kestrova_test::PlainImage<uint8_t> img(16, 16);
    ASSERT_TRUE(render.render1chPen(img.plane(), SStrokeData{7.2f, 6.9f, 0.9f}, 1.5f, 255));
    const SDabEllipse e = ComputeDabEllipse(pp, 1.5f);
    ASSERT_TRUE(e.byColumns);
    SDabInput in = Dab(render.GradeMap(), 7.2f, 6.9f, 0.9f, e.rx, e.ry, e.s, 16, 16);
    SDabCoverage small;
    ASSERT_TRUE(RasterSmallDab(in, small));
    ExpectSameCoverage(render.lastCoverage(), small, "small");
}

TEST(DabEllipse, DecompositionFollowsTheNibAngle) {
    SPenParam pp;
    InitPenParam(pp, 10.0f);
    SetPenParamFlatRate(pp, 0.5f);
    struct Case {
        float degree, r;
        bool columns;
        float rx, ry, s;
    };
    const Case cases[] = {
        {30, 10, true, 9.0139f, 5.5470f, 0.3997f},   {60, 10, false, 5.5470f, 9.0139f, 0.3997f},
        {30, 1.5f, true, 1.3521f, 0.8321f, 0.3997f}, {0, 10, true, 10, 5, 0},
        {90, 10, false, 5, 10, 0},                   {180, 10, true, 10, 5, 0},
        {330, 10, true, 9.0139f, 5.5470f, -0.3997f}, {45, 10, false, 6.3246f, 7.9057f, 0.6f},
    };
    for (const Case& c : cases) {
        SetPenParamDegree(pp, c.degree);
        const SDabEllipse e = ComputeDabEllipse(pp, c.r);
        EXPECT_EQ(e.byColumns, c.columns) << c.degree;
        EXPECT_NEAR(e.rx, c.rx, 1e-4) << c.degree;
        EXPECT_NEAR(e.ry, c.ry, 1e-4) << c.degree;
        EXPECT_NEAR(e.s, c.s, 1e-4) << c.degree;
    }
    SetPenParamFlatRate(pp, 1.0f);
    SetPenParamDegree(pp, 37.0f);
    const SDabEllipse round = ComputeDabEllipse(pp, 4.0f);
    EXPECT_FALSE(round.byColumns);
    EXPECT_EQ(round.rx, 4.0f);
    EXPECT_EQ(round.ry, 4.0f);
    EXPECT_EQ(round.s, 0.0f);
}

}  // namespace

namespace {

// The small dab worked out from its rules: the six-by-six sub-samples of each pixel, the covered
// box's centre as elliptical distance, the rim strength rounded up and the coverage rounded.
uint8_t SmallDabPixel(const SDabInput& in, int i, int y) {
    const float off[6] = {1.0f / 12.0f, 3.0f / 12.0f, 5.0f / 12.0f, 7.0f / 12.0f, 9.0f / 12.0f, 11.0f / 12.0f};
    const float fx = in.x + 0.5f, fy = in.y + 0.5f;
    const float cx = fx - in.s * (fy - static_cast<float>(y));
    int n = 0;
    float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (int k = 0; k < 6; ++k) {
        const float sy = (static_cast<float>(y) + off[k]) - fy;
        for (int l = 0; l < 6; ++l) {
            const float dx = (static_cast<float>(i) + off[l]) - cx;
            if ((dx * dx) / (in.rx * in.rx) + (sy * sy) / (in.ry * in.ry) > 1.0f) continue;
            ++n;  // an ellipse's samples in one sub-row are one run: counting them counts first to last
            xmin = std::min(xmin, dx);
            xmax = std::max(xmax, dx);
            ymin = std::min(ymin, sy);
            ymax = std::max(ymax, sy);
        }
    }
    if (n == 0) return 0;
    const float u = std::fabs(xmin + xmax) / 2.0f / in.rx, v = std::fabs(ymin + ymax) / 2.0f / in.ry;
    const int a = in.map->getAlpha(std::min(std::sqrt(u * u + v * v), 1.0f));
    const int alpha = std::max(1, (a * n + 35) / 36);
    return static_cast<uint8_t>(std::nearbyint(static_cast<float>(alpha) * in.p));
}

}  // namespace

// Small dabs of several shapes, shears and places against the rules: rim strengths round up, the
// falloff is read at the covered box's elliptical distance.
TEST(DabRaster, SmallDabFollowsItsSubSampleRules) {
    CGradeMapObj5 linear = MakeMap(GMAP_LINEAR, 0, 0);
    CGradeMapObj5 flat = MakeMap(GMAP_LINEAR, 1000, 0);
    struct Case {
        const CGradeMapObj5* map;
        float x, y, p, rx, ry, s;
    };
    const Case cases[] = {
        {&linear, 5.0f, 5.0f, 1.0f, 1.0f, 1.0f, 0.0f},      {&linear, 5.3f, 4.8f, 0.9f, 1.6f, 0.9f, 0.0f},
        {&linear, 6.1f, 5.45f, 1.0f, 1.9f, 1.9f, 0.3f},     {&linear, 5.7f, 6.2f, 0.55f, 1.3521f, 0.8321f, 0.3997f},
        {&flat, 5.2f, 5.6f, 1.0f, 0.7f, 1.2f, -0.25f},      {&flat, 5.9f, 5.1f, 0.8f, 1.1f, 0.45f, 0.0f},
    };
    SDabCoverage cov;
    for (const Case& c : cases) {
        const SDabInput in = Dab(*c.map, c.x, c.y, c.p, c.rx, c.ry, c.s, 16, 16);
        ASSERT_TRUE(RasterSmallDab(in, cov));
        int rim = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t want = SmallDabPixel(in, x, y);
                EXPECT_EQ(cov.at(x, y), want) << c.x << "," << c.y << " r " << c.rx << " pixel " << x << "," << y;
                rim += want != 0 && want != static_cast<uint8_t>(std::nearbyint(255.0f * c.p));
            }
        EXPECT_GE(rim, 3) << c.x << "," << c.y;
    }
}

// Fully covered pixels of a row dab read the falloff at the distance table's entry nearest to their
// offsets, in both forms.
TEST(DabRaster, InteriorPixelsReadTheNearestDistanceEntry) {
    CGradeMapObj5 map = MakeMap(GMAP_LINEAR, 0, 0);
    const float* table = DistanceTable();
    struct Case {
        float x, y, p, rx, ry;
    };
    const Case cases[] = {{30.3f, 29.6f, 1.0f, 9.3f, 7.1f}, {31.8f, 30.1f, 0.7f, 12.6f, 13.45f}, {30.0f, 30.0f, 1.0f, 6.0f, 6.0f}};
    SDabCoverage cov;
    for (const Case& c : cases) {
        for (bool columns : {false, true}) {
            SDabInput in = Dab(map, c.x, c.y, c.p, c.rx, c.ry, 0.0f);
            if (columns) std::swap(in.rx, in.ry), std::swap(in.x, in.y);
            ASSERT_TRUE(columns ? RasterColumnDab(in, cov) : RasterRowDab(in, cov));
            const float fx = c.x + 0.5f, fy = c.y + 0.5f;
            const float cap = std::trunc(c.ry) + (c.ry - std::trunc(c.ry)) / 2.0f;
            int checked = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Whole pixels inside the ellipse, left of the centre: the interior run from the
                    // left, before any pixel of full strength.
                    bool inside = true;
                    for (float cy : {0.0f, 1.0f})
                        for (float cx : {0.0f, 1.0f}) {
                            const float dx = (static_cast<float>(x) + cx - fx) / c.rx;
                            const float dy = (static_cast<float>(y) + cy - fy) / c.ry;
                            inside = inside && dx * dx + dy * dy < 0.98f;
                        }
                    if (!inside || !(static_cast<float>(x) + 1.5f < fx)) continue;
                    const float xd = std::fabs(static_cast<float>(x) + 0.5f - fx);
                    const float yd = std::min(std::fabs(static_cast<float>(y) + 0.5f - fy), cap);
                    const int i = static_cast<int>(std::nearbyint(xd * 512.0f / c.rx));
                    const int j = static_cast<int>(std::nearbyint(yd * 512.0f / c.ry));
                    const float ratio = std::min(table[std::min(i, 512) * 513 + std::min(j, 512)], 1.0f);
                    const uint8_t want = static_cast<uint8_t>(std::nearbyint(map.getAlpha(ratio) * c.p));
                    EXPECT_EQ(columns ? cov.at(y, x) : cov.at(x, y), want) << c.x << " " << columns << " " << x << "," << y;
                    ++checked;
                }
            EXPECT_GT(checked, 20) << c.x;
        }
    }
}
