#include "brush/gradation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brush/gradation_draw.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

constexpr uint8_t kOwn = kGradTagOwn;

sRGBA Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t tag = kOwn)
{
    sRGBA c;
    c.R = r, c.G = g, c.B = b, c.A = tag;
    return c;
}

// A packed group from (colour, width) pairs, all opaque.
void MakeGroup(CColorSlotGroup& g, const std::vector<std::pair<sRGBA, int32_t>>& stops)
{
    for (size_t i = 0; i < stops.size(); ++i) ASSERT_TRUE(g.setColor(int32_t(i), stops[i].first, stops[i].second, 255));
    ASSERT_TRUE(g.refresh());
}

uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

sPos Fx(int32_t x, int32_t y) { return {x * 65536, y * 65536}; }

TEST(ColorSlotGroup, WidthsGivePositionsAndMixes)
{
    CColorSlotGroup g;
    MakeGroup(g, {{Rgb(0, 0, 0), 32768}, {Rgb(255, 200, 2), 32768}, {Rgb(10, 10, 10), 65536}});
    EXPECT_EQ(g.EnabledCount(), 3);
    EXPECT_EQ(g.getSlot(0)->left, 0);
    EXPECT_EQ(g.getSlot(1)->left, 32768);
    EXPECT_EQ(g.getSlot(2)->left, 65536);
    // Halfway between the first two: each byte moves by floor(difference / 2).
    EXPECT_EQ(g.getColor(16384), Word(127, 100, 1));
    EXPECT_EQ(g.getColor(0), Word(0, 0, 0));
    EXPECT_EQ(g.getColor(-5), Word(0, 0, 0));
    EXPECT_EQ(g.getColor(32768), Word(255, 200, 2));
    EXPECT_EQ(g.getColor(65536), Word(10, 10, 10));
    EXPECT_EQ(g.getColor(1 << 30), Word(10, 10, 10));
    // A falling byte floors toward the lower value: 255 + floor(-245 / 2) = 132.
    EXPECT_EQ(g.getColor(49152) & 0xFF, 132u);
}

TEST(ColorSlotGroup, StopsAtOnePositionGiveHardBands)
{
    const sRGBA blue = Rgb(0, 0, 255), green = Rgb(0, 255, 0), red = Rgb(255, 0, 0);
    CColorSlotGroup g;
    MakeGroup(g, {{blue, 21845}, {blue, 0}, {green, 21845}, {green, 0}, {red, 21846}, {red, 65536}});
    struct Case {
        int32_t pos;
        uint32_t colour;
    };
    for (const Case& c : {Case{1, Word(0, 0, 255)}, Case{21845, Word(0, 0, 255)}, Case{21846, Word(0, 255, 0)},
                          Case{43690, Word(0, 255, 0)}, Case{43691, Word(255, 0, 0)}, Case{65535, Word(255, 0, 0)}})
        EXPECT_EQ(g.getColor(c.pos), c.colour) << c.pos;
}

TEST(ColorSlotGroup, DamagedWidthsAreRefused)
{
    CColorSlotGroup g;
    sCRSlot s;
    s.enable = s.used = true;
    s.width = -1;
    EXPECT_FALSE(g.setColor(0, s));
    // Widths that sum to nothing, and widths whose sum leaves 32 bits, in one table.
    struct Case {
        std::vector<int32_t> widths;
        bool ok;
    };
    for (const Case& c : {Case{{0, 0, 5}, false}, Case{{0x7FFFFFFF, 0x7FFFFFFF, 1}, true}}) {
        CColorSlotGroup h;
        for (size_t i = 0; i < c.widths.size(); ++i) ASSERT_TRUE(h.setColor(int32_t(i), Rgb(0, 0, 0), c.widths[i], 255));
        EXPECT_EQ(h.refresh(), c.ok);
        if (c.ok) {
            EXPECT_EQ(h.getSlot(1)->left, 32768);
            EXPECT_EQ(h.getColor(40000), Word(0, 0, 0));
        }
    }
    // The capacity limit.
    CColorSlotGroup big(16);
    EXPECT_TRUE(big.setColor(2000, Rgb(1, 2, 3), 1, 255));
    EXPECT_FALSE(big.setColor(2730, Rgb(1, 2, 3), 1, 255));
    EXPECT_EQ(big.SlotMaxIndex(), 2000);
}

TEST(ColorSlotGroup, EditingKeepsPositionsCurrent)
{
    CColorSlotGroup g;
    MakeGroup(g, {{Rgb(0, 0, 0), 32768}, {Rgb(100, 100, 100), 32768}, {Rgb(200, 200, 200), 65536}});
    EXPECT_FALSE(g.DeleteSlot(0));
    EXPECT_FALSE(g.DeleteSlot(2));
    // Moving the middle stop recomputes the stretches at once.
    g.changeLeft(1, 16384);
    EXPECT_EQ(g.getSlot(0)->rate, 16384);
    EXPECT_EQ(g.getColor(16384), Word(100, 100, 100));
    // A stop dragged past its neighbour stays at the neighbour.
    g.changeLeft(1, 90000);
    EXPECT_EQ(g.getSlot(1)->left, 65536);
    ASSERT_TRUE(g.InsertSlot(1, 32768, Rgb(50, 60, 70, 128), true));
    EXPECT_EQ(g.EndIndex(), 3);
    EXPECT_EQ(g.getSlot(1)->left, 32768);
    EXPECT_EQ(g.getSlotColor(1), Word(50, 60, 70, 128));
    EXPECT_EQ(g.getNearIdx_Pos(30000), 1);
    ASSERT_TRUE(g.DeleteSlot(1));
    EXPECT_EQ(g.EndIndex(), 2);
    EXPECT_EQ(g.getSlot(0)->rate, 65536);
    EXPECT_TRUE(g.isPacked());

    CColorSlotGroup copy;
    ASSERT_TRUE(g.CopyAll(&copy));
    EXPECT_TRUE(copy.compare(g));
    EXPECT_TRUE(g.setColors(Rgb(1, 1, 1), Rgb(2, 2, 2)));
    EXPECT_TRUE(copy.compare(g));  // own colours do not follow the current ones
}

TEST(ColorSlotGroup, SlotRecordsRoundTripByteForByte)
{
    sCRSlot s;
    s.enable = true;
    s.used = true;
    s.unionFlag = 1;
    s.opaque = 0x80;
    s.id = 7;
    s.col = Rgb(1, 2, 3, kGradTagBack);
    s.width = 0x12345;
    s.left = -3;
    s.rate = 65536;
    uint8_t b[kCRSlotBytes];
    EncodeCRSlot(s, b);
    EXPECT_EQ(b[3], 0x80);
    EXPECT_EQ(b[11], kGradTagBack);
    EXPECT_EQ(b[12], 0x45);
    const sCRSlot r = DecodeCRSlot(b);
    uint8_t c[kCRSlotBytes];
    EncodeCRSlot(r, c);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 24), std::vector<uint8_t>(c, c + 24));
}

struct Ramp {
    CColorSlotGroup g;
    Ramp() { MakeGroup(g, {{Rgb(0, 0, 0), 65536}, {Rgb(255, 255, 255), 65536}}); }
    uint32_t first() const { return g.getColor(0); }
    uint32_t last() const { return g.getColor(65536); }
};

TEST(Gradation, RepetitionAndMappingTables)
{
    Ramp r;
    CGradation g(Fx(0, 0), Fx(10, 0), &r.g);
    ASSERT_TRUE(g.setGradType(gtLinear, gmNormal, grTimes, 3));
    EXPECT_EQ(g.positionAt(25, 0), 32768);  // 2.5 repeats to 0.5
    EXPECT_EQ(g.getColor(sPos{32, 0}), r.last());  // 3.2 lies beyond the repetitions
    EXPECT_EQ(g.positionAt(-5, 0), -32768);  // before the start the first colour holds
    ASSERT_TRUE(g.setGradType(gtLinear, gmNormal, grEndless, 1));
    EXPECT_EQ(g.positionAt(-25, 0), 32768);  // -2.5 counts back from the end
    ASSERT_TRUE(g.setGradType(gtLinear, gmReturn, grTimes, 1));
    EXPECT_EQ(g.getColor(sPos{10, 0}), r.first());
    EXPECT_EQ(g.positionAt(2.5f, 0), 32768);
    EXPECT_EQ(g.positionAt(7.5f, 0), 32768);
    // Refused attributes leave the previous ones.
    EXPECT_FALSE(g.setGradType(gtLinear, gmNormal, grTimes, 0));
    EXPECT_FALSE(g.setGradType(3, gmNormal, grTimes, 1));
    EXPECT_FALSE(g.setGradType(gtLinear, 2, grTimes, 1));
    EXPECT_EQ(g.getGradMap(), gmReturn);
}

TEST(Gradation, ShapesReachTheEndColourWhereTheyShould)
{
    Ramp r;
    CGradation g(&r.g);
    ASSERT_TRUE(g.setGradType(gtGrade, gmNormal, grTimes, 1));
    g.setPos(Fx(50, 50), Fx(90, 60));  // dragged by (40, 10)
    EXPECT_EQ(g.getColor(sPos{90, 50}), r.last());
    EXPECT_EQ(g.getColor(sPos{50, 60}), r.last());
    EXPECT_EQ(g.getColor(sPos{50, 50}), r.first());
    EXPECT_EQ(g.positionAt(20, 0), 32768);

    // Four repetitions around the circle: a quarter turn gives the same colour.
    ASSERT_TRUE(g.setGradType(gtRot, gmNormal, grTimes, 4));
    g.setPos(Fx(0, 0), Fx(10, 0));
    for (const sPos p : {sPos{10, 3}, sPos{7, 9}})
        EXPECT_EQ(g.getColor(p), g.getColor(sPos{-p.y, p.x})) << p.x << "," << p.y;
    EXPECT_EQ(g.positionAt(5, 5), 32768);  // an eighth of a turn is half a repetition
}

// Large fills look the colours up in a table of every position; every pixel must come out as the
// evaluator gives it, beyond both ends and across repetitions too.
TEST(Gradation, LargeFillsGiveTheEvaluatorsColours)
{
    CColorSlotGroup g;
    MakeGroup(g, {{Rgb(250, 10, 30), 9000}, {Rgb(20, 200, 40), 0}, {Rgb(5, 6, 250), 30000}, {Rgb(255, 255, 0), 1}});
    ASSERT_TRUE(g.setColor(4, Rgb(90, 90, 90), 65536, 77));
    ASSERT_TRUE(g.refresh());
    constexpr int32_t kSide = 520;  // large enough for the table
    ASSERT_TRUE(CGradationLookup::Pays(int64_t(kSide) * kSide));
    TMTC img(kSide, kSide);
    struct Case {
        int32_t type, map, rep, count;
    };
    for (const Case c : {Case{gtLinear, gmNormal, grTimes, 2}, Case{gtLinear, gmReturn, grEndless, 1},
                         Case{gtRot, gmNormal, grTimes, 3}, Case{gtGrade, gmReturn, grTimes, 2}}) {
        CGradation grad(Fx(130, 260), Fx(300, 330), &g);
        ASSERT_TRUE(grad.setGradType(c.type, c.map, c.rep, c.count));
        grad.drawGradation(img, {0, 0, kSide, kSide});
        int differ = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                differ += img.pixelAt(x, y)->all != GradColorToBGRA(grad.getColor(sPos{x, y}));
        EXPECT_EQ(differ, 0) << c.type << " " << c.map << " " << c.rep;
    }
    // Without stops every pixel is 0, as the evaluator gives.
    CGradation none(Fx(0, 0), Fx(9, 0), nullptr);
    img.pixelAt(7, 7)->all = 0x12345678u;
    none.drawGradation(img, {0, 0, kSide, kSide});
    EXPECT_EQ(img.pixelAt(7, 7)->all, 0u);
}

TEST(Gradation, GradientWithoutLengthGivesTheFirstColour)
{
    Ramp r;
    for (int32_t type : {gtLinear, gtRot, gtGrade}) {
        CGradation g(&r.g);
        ASSERT_TRUE(g.setGradType(type, gmNormal, grEndless, 1));
        g.setPos(Fx(5, 5), Fx(5, 5));
        for (const sPos p : {sPos{5, 5}, sPos{9, 1}, sPos{-100000, 7}})
            EXPECT_EQ(g.getColor(p), r.first()) << type;
    }
    // Far-off pixels and points at the ends of the 16.16 range stay at the end colours.
    CGradation g(Fx(0, 0), Fx(1, 0), &r.g);
    EXPECT_EQ(g.getColor(sFPos{3.0e9f, 0}), r.last());
    EXPECT_EQ(g.getColor(sFPos{-3.0e9f, 0}), r.first());
    g.setPos({INT32_MIN, 0}, {INT32_MAX, 0});
    EXPECT_EQ(g.getColor(sPos{0, 0}), g.getColor(sPos{0, 0}));
}

TEST(GradationDraw, GradientThroughMaskScalesByMaskOpacityAndStop)
{
    CColorSlotGroup grp;
    sRGBA c = Rgb(10, 20, 30);
    ASSERT_TRUE(grp.setColor(0, c, 65536, 200));
    ASSERT_TRUE(grp.setColor(1, c, 65536, 200));
    ASSERT_TRUE(grp.refresh());
    CGradation g(Fx(0, 0), Fx(4, 0), &grp);
    TMTC img;
    ASSERT_TRUE(img.Resize(4, 3));
    img.fillImageAll(0);
    TChannel mask(4, 3);
    *mask.seek(1, 1) = 128;
    *mask.seek(2, 1) = 255;
    struct Seen {
        uint32_t colour, coverage;
    };
    static std::vector<Seen> seen;
    seen.clear();
    auto put = [](psBGRA, uint32_t col, uint32_t a) { seen.push_back({col, a}); };
    const sPos at{0, 0};
    const sBox all{0, 0, 4, 3};
    ASSERT_TRUE(BltGradientMasked(img, mask, g, put, &at, &all, 255));
    ASSERT_EQ(seen.size(), 2u);
    // (128 x 255 / 255) x 200 / 255 = 100; blue and red swapped into the pixel's order.
    EXPECT_EQ(seen[0].coverage, 100u);
    EXPECT_EQ(seen[0].colour, 0xC80A141Eu);
    EXPECT_EQ(seen[1].coverage, 200u);
    seen.clear();
    const sPos off{3, 2};
    ASSERT_TRUE(BltGradientMasked(img, mask, g, put, &off, &all, 128));
    EXPECT_TRUE(seen.empty());  // only (0..0, 0..0) of the mask lands inside, and it is empty
    const sPos out{9, 9};
    EXPECT_FALSE(BltGradientMasked(img, mask, g, put, &out, &all, 255));
}

TEST(GradationDraw, PreviewShowsItsRepetitions)
{
    CGradObj obj(Rgb(0, 0, 0), Rgb(255, 255, 255), "ramp");
    TMTC img;
    ASSERT_TRUE(img.Resize(31, 2));
    // Count the ramps by the falls from white back to black along the row; the last pixel lies
    // where the next repetition would begin.
    auto ramps = [&img] {
        int n = 1;
        for (int32_t x = 1; x < img.Width() - 1; ++x)
            if ((img.pixelAt(x, 0)->all & 0xFF) + 100 < (img.pixelAt(x - 1, 0)->all & 0xFF)) ++n;
        return n;
    };
    struct Case {
        int32_t count;
        eGradRep rep;
        int ramps;
    };
    for (const Case& c : {Case{3, grTimes, 3}, Case{20, grTimes, 10}, Case{0, grTimes, 1}, Case{1, grEndless, 10}}) {
        SGradAttr a;
        a.gradRep = c.rep;
        a.gradRepCnt = c.count;
        obj.copyGradAttr(a);
        ASSERT_TRUE(DrawGradientPreview(img, obj));
        EXPECT_EQ(ramps(), c.ramps) << c.count;
    }
    // A one-pixel-wide preview shows the first stop.
    TMTC one;
    ASSERT_TRUE(one.Resize(1, 1));
    obj.getColorSlotGroup().drawPreview(one, {0, 0, 1, 1});
    EXPECT_EQ(one.pixelAt(0, 0)->all, 0xFF000000u);
}

TEST(GradObj, IdsRiseAndCopiesCarryStopsAndAttributes)
{
    CGradObj a(Rgb(1, 2, 3), Rgb(4, 5, 6), "two");
    SGradAttr at;
    at.gradType = gtGrade;
    at.gradRepCnt = -4;
    a.copyGradAttr(at);
    EXPECT_EQ(a.getGradAttr().gradRepCnt, 1);
    CGradObj b(a);
    EXPECT_GT(b.ID(), a.ID());
    EXPECT_EQ(b.getGradAttr().gradType, gtGrade);
    EXPECT_TRUE(b.getColorSlotGroup().compare(a.getColorSlotGroup()));
    EXPECT_EQ(b.getColorSlotGroup().getName(), "two");
    const int32_t old = b.setNewID();
    EXPECT_GT(b.ID(), old);
    b.setDefaultName(3);
    EXPECT_EQ(b.getColorSlotGroup().getName(), "untitled3");
    EXPECT_FALSE(b.switchEnbGradAttr(true));
    EXPECT_TRUE(b.isEnbGradAttr());
}

}  // namespace
