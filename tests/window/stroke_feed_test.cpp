/*
 * Checks how TStrokeFeed turns pointer samples into begin, add and end calls on its host. A test
 * passes view positions to doPaint, moves the fake clock by hand and then reads the host's log,
 * counters and cursor. The first accepted sample opens the stroke, later ones go through a time
 * and distance filter, and chkStrokeEnd or the sample limit closes it. doPaint returns 1 for a
 * sample handled within the stroke, even one the filter drops, and -1 when the sample begins or
 * ends a stroke or is refused.
 */
#include "window/stroke_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window and document stand-in: a fake clock, held keys, a plain view-to-paper conversion
// (paper = view / 2) and a log of the document calls.
class FakeFeedHost : public IStrokeFeedHost {
public:
    uint32_t clock = 1000;
    bool modifier = false;
    bool playing = false;
    ePaintLevel level = PAINT_LEVEL_kV5;
    float zoomValue = 1.0f;
    // Written by strokeBegin and strokeAdd and handed back by lastSamplePoint, so it is in paper
    // units and a filtered sample leaves it unchanged.
    sFPos last{0, 0};
    // Starts at a position no test expects, so a match shows that setCursorPos was called.
    sPos csr{-1, -1};
    int finished = 0;
    std::vector<std::string> log;
    uint32_t adds = 0;

    uint32_t now() const override { return clock; }
    bool modifierHeld() const override { return modifier; }
    bool isEventPlaying() const override { return playing; }
    ePaintLevel paintLevel() const override { return level; }
    float zoom() const override { return zoomValue; }
    bool correctPosition(float& x, float& y, bool) override
    {
        x /= 2;
        y /= 2;
        return true;
    }
    bool recorderStroking() const override { return false; }
    uint32_t recorderStrokeCount() const override { return 0; }
    bool strokeBegin(ePaintLevel, float x, float y, float p) override
    {
        log.push_back("begin " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " p" + std::to_string(p));
        last = {x, y};
        return true;
    }
    bool strokeAdd(ePaintLevel, float x, float y, float p) override
    {
        ++adds;
        // Keeps the first four adds and those with zero pressure, so the log stays short in the
        // sample limit test and still shows the closing sample.
        if (adds < 5 || p == 0.0f) log.push_back("add " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " p" + std::to_string(p));
        last = {x, y};
        return true;
    }
    bool strokeEnd(ePaintLevel, sBox& box) override
    {
        log.push_back("end");
        box = {1, 2, 3, 4};
        return true;
    }
    sFPos lastSamplePoint(ePaintLevel) const override { return last; }
    void showLastUpdate(ePaintLevel, bool) override {}
    void setCursorPos(sPos p) override { csr = p; }
    void strokeFinished(const sBox& box) override
    {
        ++finished;
        EXPECT_EQ(box, (sBox{1, 2, 3, 4}));
    }
};

TEST(StrokeFeed, FirstSampleOnlyBeginsWithoutPressure)
{
    FakeFeedHost h;
    TStrokeFeed f(h);
    // The pressure of 0.8 is not passed on: the stroke begins with 0. View (20, 10) halves to
    // paper (10, 5), which is also where the cursor goes.
    EXPECT_EQ(f.doPaint(20, 10, 0.8f, false, false, true), -1);
    EXPECT_EQ(h.log, (std::vector<std::string>{"begin 10,5 p0.000000"}));
    EXPECT_TRUE(f.nowStroking());
    EXPECT_EQ(h.csr, (sPos{10, 5}));
}

// The newest engine's filter: input positions (before conversion) and a fake clock.
TEST(StrokeFeed, TimeAndDistanceFilterOfTheNewestEngine)
{
    // Either limit is enough: 25 ticks pass without movement, and 2 view pixels pass after 10
    // ticks. A move of (1, 1), about 1.41 pixels, is too short, and 24 ticks with 1 pixel miss
    // both limits.
    struct Case { uint32_t after; float dx, dy; bool added; };
    const Case cases[] = {
        {26, 0, 0, true}, {10, 2, 0, true}, {10, 1, 1, false}, {10, 0, -1, false}, {25, 0, 0, true}, {24, 1, 0, false},
    };
    for (const Case& c : cases) {
        FakeFeedHost h;
        TStrokeFeed f(h);
        f.doPaint(100, 100, 1.0f, false, false, true);
        h.clock += c.after;
        EXPECT_EQ(f.doPaint(100 + c.dx, 100 + c.dy, 1.0f, false, false, true), 1);
        EXPECT_EQ(h.adds, c.added ? 1u : 0u) << c.after << " " << c.dx << "," << c.dy;
    }
}

TEST(StrokeFeed, DistanceFilterOfTheOlderEngines)
{
    // The clock stands still in this test, so distance alone lets a sample in. minDist is in paper
    // units: for 4, view 88 is paper 44, exactly 4 from the last point at 40 and skipped, while
    // view 88.02 is just beyond.
    struct Case { ePaintLevel level; float zoom; float minDist; };
    const Case cases[] = {
        {PAINT_LEVEL_kV2, 0.25f, 4.0f}, {PAINT_LEVEL_kV2, 0.5f, 3.0f}, {PAINT_LEVEL_kV2, 0.125f, 2.0f},
        {PAINT_LEVEL_kV2, 1.0f, 2.0f},  {PAINT_LEVEL_kV4, 4.0f, 1.0f}, {PAINT_LEVEL_kV4, 8.0f, 0.5f},
        {PAINT_LEVEL_kV4, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        FakeFeedHost h;
        h.level = c.level;
        h.zoomValue = c.zoom;
        TStrokeFeed f(h);
        f.doPaint(0, 0, 1, false, false, true);
        f.doPaint(40, 0, 1, false, false, true);  // paper (20, 0)
        f.doPaint(80, 0, 1, false, false, true);  // paper (40, 0): two samples added
        ASSERT_EQ(h.adds, 2u);
        // Exactly the minimum distance is skipped; a little more is added.
        f.doPaint(80 + 2 * c.minDist, 0, 1, false, false, true);
        EXPECT_EQ(h.adds, 2u) << c.level << " " << c.zoom;
        // The skipped sample did not become the last point, so the distance is still measured from
        // paper (40, 0).
        f.doPaint(80 + 2 * c.minDist + 0.02f, 0, 1, false, false, true);
        EXPECT_EQ(h.adds, 3u) << c.level << " " << c.zoom;
    }
}

TEST(StrokeFeed, HeldModifierAddsNothingButTheStrokeStillEnds)
{
    FakeFeedHost h;
    TStrokeFeed f(h);
    f.doPaint(0, 0, 1, false, false, true);
    h.modifier = true;
    // 100 ticks and a 50 pixel move would both pass the filter, which leaves the modifier as the
    // reason nothing is added.
    h.clock += 100;
    EXPECT_EQ(f.doPaint(50, 50, 1, false, false, true), -1);
    EXPECT_EQ(h.adds, 0u);
    f.chkStrokeEnd(60, 60, false, false, true, true);
    EXPECT_FALSE(f.nowStroking());
    EXPECT_EQ(h.finished, 1);
    EXPECT_EQ(h.log.back(), "end");
}

// The sample after 60000 ends the stroke as a release would: tail sample with no pressure, the
// modified mark and the merge; the next sample begins a new stroke.
TEST(StrokeFeed, SampleLimitEndsTheStrokeCompletely)
{
    FakeFeedHost h;
    TStrokeFeed f(h);
    f.doPaint(0, 0, 1, false, false, true);
    for (uint32_t i = 0; i < kMaxStrokeSamples + 1; ++i) {
        // 30 ticks are over the time limit, so each sample is added although it moves by one view
        // pixel at most.
        h.clock += 30;
        ASSERT_EQ(f.doPaint(float(i % 2), 0, 1, false, false, true), 1) << i;
    }
    // The count equals the calls of the loop; the sample that began the stroke is not in it.
    EXPECT_EQ(f.getStrokingCount(), kMaxStrokeSamples + 1);
    h.clock += 30;
    EXPECT_EQ(f.doPaint(7, 9, 1, false, false, true), -1);
    EXPECT_FALSE(f.nowStroking());
    EXPECT_EQ(h.finished, 1);
    ASSERT_GE(h.log.size(), 2u);
    EXPECT_EQ(h.log[h.log.size() - 2], "add 3,4 p0.000000");
    EXPECT_EQ(h.log.back(), "end");
    h.clock += 30;
    EXPECT_EQ(f.doPaint(8, 8, 1, false, false, true), -1);
    EXPECT_EQ(h.log.back(), "begin 4,4 p0.000000");
}

TEST(StrokeFeed, EndWithoutAStrokeOnlyMovesTheCursor)
{
    FakeFeedHost h;
    TStrokeFeed f(h);
    f.chkStrokeEnd(31, 17, false, false, true, true);
    EXPECT_EQ(h.csr, (sPos{15, 8}));
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.finished, 0);
    // While events play, a stroke that is no figure is left alone.
    h.playing = true;
    EXPECT_EQ(f.doPaint(1, 1, 1, false, false, true), -1);
    EXPECT_TRUE(h.log.empty());
}

}  // namespace
