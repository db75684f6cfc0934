#include "window/merge_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A window and document stand-in: merges are logged, posted effects queue until pumped, and the
// first merge can be held until the test lets it go.
class FakeHost : public IMergeThreadHost {
public:
    std::recursive_mutex doc;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<int32_t, sBox>> merges, halvings;
    std::atomic<bool> transform{false};
    std::deque<std::function<void()>> posted;
    // How many merges and halvings had been made when each effect was posted.
    std::vector<std::pair<size_t, size_t>> postedAfter;
    std::atomic<bool> playing{false};
    std::atomic<bool> stop{false};
    std::atomic<int32_t> level{0};
    bool hold = false;      // the next merge waits for release()
    bool holding = false;   // a merge is waiting
    std::function<void()> onFirstHold;
    int renders = 0, viewPasses = 0, lists = 0;
    sSize paper{256, 128};

    std::recursive_mutex& documentMutex() override { return doc; }
    bool isEventPlaying() const override { return playing.load(); }
    int32_t currentLevel() const override { return level.load(); }
    sSize paperSize() const override { return paper; }
    void UpdateMergedImage(int32_t k, const sBox& box) override
    {
        std::unique_lock lk(m);
        merges.push_back({k, box});
        if (hold) {
            hold = false;
            holding = true;
            cv.notify_all();
            cv.wait(lk, [&] { return !holding; });
        }
    }
    bool HalveMergedImage(int32_t k, const sBox& box) override
    {
        std::lock_guard lk(m);
        halvings.push_back({k, box});
        return true;
    }
    bool hasFreeTransform() const override { return transform.load(); }
    bool stopFlag() const override { return stop.load(); }
    void clearStopFlag() override { stop.store(false); }
    void post(std::function<void()> fn) override
    {
        std::lock_guard lk(m);
        posted.push_back(std::move(fn));
        postedAfter.push_back({merges.size(), halvings.size()});
    }
    void viewPass() override { ++viewPasses; }
    void renderView() override { ++renders; }
    void refreshLists() override { ++lists; }

    void waitHolding()
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return holding; });
    }
    void release()
    {
        std::lock_guard lk(m);
        holding = false;
        cv.notify_all();
    }
    void pump()
    {
        std::deque<std::function<void()>> q;
        {
            std::lock_guard lk(m);
            q.swap(posted);
        }
        for (auto& f : q) f();
    }
    std::vector<std::pair<int32_t, sBox>> mergesCopy()
    {
        std::lock_guard lk(m);
        return merges;
    }
    std::vector<std::pair<int32_t, sBox>> halvingsCopy()
    {
        std::lock_guard lk(m);
        return halvings;
    }
};

// Waits until done() holds, ten seconds at most, ample on a machine busy with other work; whether
// it held.
template <typename Done>
bool WaitFor(Done done)
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits until the thread is idle with every level done (or the time is up).
bool Settle(TUpdateMergedImageThread& t, FakeHost& h)
{
    const bool settled = WaitFor([&] {
        bool done = true;
        for (int k = 0; k < kMergeLevels; ++k) done = done && t.isDoneMerge(k);
        return done && t.threadUpdateEvent().isSet();
    });
    if (settled) h.pump();
    return settled;
}

TEST(MergeThread, LevelsFinishInOrderFromTheViewLevel)
{
    FakeHost h;
    h.level = 2;
    TUpdateMergedImageThread t(h);
    std::vector<int32_t> order;
    t.setLevelDoneListener([&](int32_t k) { order.push_back(k); });
    t.SetViewMipmapRect({10, 5, 20, 10}, 2);  // level 2 is 64 x 32
    t.SetUpdateViewFlag();
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(nullptr);
    t.SetStartMergeFlag();
    ASSERT_TRUE(Settle(t, h));
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 0, 3, 4}));
    // Level 2 gets the four strips around the view only: above, left, right, below.
    std::vector<sBox> strips;
    for (const auto& [k, b] : h.mergesCopy())
        if (k == 2) strips.push_back(b);
    EXPECT_EQ(strips, (std::vector<sBox>{{0, 0, 64, 5}, {0, 0, 10, 32}, {30, 0, 34, 32}, {0, 15, 64, 17}}));
    // The view of level 2 is rendered once its level is current.
    EXPECT_EQ(h.renders, 1);
}

TEST(MergeThread, PendingRectangleJoinsOrReplaces)
{
    FakeHost h;
    TUpdateMergedImageThread t(h);
    const sRect a{0, 0, 10, 10}, b{20, 30, 40, 50}, empty{5, 5, 5, 9};
    t.SetUpdatePaperRect(&a);  // all done: replaces
    EXPECT_EQ(t.UpdatePaperRect(), a);
    t.setDoneMerge(3, false);
    t.SetUpdatePaperRect(&b);  // unfinished: joins
    EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 40, 50}));
    t.AddUpdatePaperRect(&empty);
    EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 40, 50}));
    t.SetAllDoneMerge(true);
    t.SetUpdatePaperRect(&b);
    EXPECT_EQ(t.UpdatePaperRect(), b);
    t.SetUpdatePaperRect(nullptr);
    EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 256, 128}));
    // A view rectangle wholly outside its level is ignored.
    t.SetViewMipmapRect({0, 0, 50, 40}, 1);
    t.SetViewMipmapRect({200, 0, 10, 10}, 1);  // level 1 is 128 wide
    EXPECT_EQ(t.ViewMipmapRect(), (sRect{0, 0, 50, 40}));
    EXPECT_EQ(t.ViewMipmapIndex(), 1);
}

TEST(MergeThread, DuringPlaybackARequestIsOnlyConsumed)
{
    FakeHost h;
    h.playing = true;
    TUpdateMergedImageThread t(h);
    t.SetUpdatePaperRect(nullptr);
    t.SetStartMergeFlag();
    ASSERT_TRUE(WaitFor([&] { return t.threadUpdateEvent().isSet(); }));
    // A moment for a merge that should not come.
    std::this_thread::sleep_for(40ms);
    EXPECT_TRUE(h.mergesCopy().empty());
    for (int k = 0; k < kMergeLevels; ++k) EXPECT_TRUE(t.isDoneMerge(k));
}

// A second change while the first pass runs: the first gives up and the next pass covers both.
TEST(MergeThread, NewerRequestRestartsWithTheUnion)
{
    FakeHost h;
    TUpdateMergedImageThread t(h);
    t.SetViewMipmapRect({0, 0, 0, 0}, 0);
    const sRect first{0, 0, 8, 8}, second{100, 100, 120, 110};
    h.hold = true;
    t.SetUpdatePaperRect(&first);
    t.SetStartMergeFlag();
    h.waitHolding();
    t.SetAllDoneMerge(false);  // as the window does with every request
    t.SetUpdatePaperRect(&second);
    t.SetStartMergeFlag();
    h.release();
    ASSERT_TRUE(Settle(t, h));
    EXPECT_EQ(t.UpdatePaperRect(), (sRect{0, 0, 120, 110}));
    // The first pass stopped after its first merge: level 1 was composed whole once, by the
    // second pass, whose level-0 strip covered the union.
    int wholeLevel1 = 0;
    bool unionStrip = false;
    for (const auto& [k, b] : h.mergesCopy()) {
        if (k == 1 && b == sBox{0, 0, 128, 64}) ++wholeLevel1;
        if (k == 0 && b == sBox{0, 0, 120, 64}) unionStrip = true;
    }
    EXPECT_EQ(wholeLevel1, 1);
    EXPECT_TRUE(unionStrip);
}

// The document's stop flag abandons a pass; the request stands and completes afterwards.
TEST(MergeThread, PassStoppedByTheDocumentKeepsItsRequest)
{
    FakeHost h;
    h.level = 1;
    TUpdateMergedImageThread t(h);
    t.SetViewMipmapRect({0, 0, 10, 10}, 1);
    h.hold = true;
    t.SetUpdatePaperRect(nullptr);
    t.SetStartMergeFlag();
    h.waitHolding();
    h.stop = true;
    h.release();
    ASSERT_TRUE(Settle(t, h));
    for (int k = 0; k < kMergeLevels; ++k) EXPECT_TRUE(t.isDoneMerge(k)) << k;
    EXPECT_FALSE(h.stop.load());
}

// While a free transform of layers is shown: level 0 over the changed rectangle, then each level
// above it halved from the one below over the rectangle halved, the view rendered once its own
// level is made. A drag leaves every level to the window's first look until it ends.
TEST(MergeThread, TransformPassHalvesLevel0IntoTheLevelsAbove)
{
    FakeHost h;
    h.level = 2;
    h.transform = true;
    TUpdateMergedImageThread t(h);
    t.setUpdateMode(umTransform);
    std::vector<int32_t> order;
    t.setLevelDoneListener([&](int32_t k) { order.push_back(k); });
    t.SetViewMipmapRect({0, 0, 64, 32}, 2);
    const sRect r{11, 20, 100, 60};

    t.setFreeTransformDrag(true);
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(&r);
    t.SetStartMergeFlag();
    for (int i = 0; i < 100 && t.threadUpdateEvent().isSet(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(WaitFor([&] { return t.threadUpdateEvent().isSet(); }));
    std::this_thread::sleep_for(20ms);
    h.pump();
    EXPECT_TRUE(h.mergesCopy().empty());
    EXPECT_TRUE(h.halvingsCopy().empty());
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(h.renders, 0);

    // The drag ends: its rectangle is still the one to make.
    t.setFreeTransformDrag(false);
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(&r);
    t.SetStartMergeFlag();
    ASSERT_TRUE(Settle(t, h));
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(h.mergesCopy(), (std::vector<std::pair<int32_t, sBox>>{{0, {11, 20, 89, 40}}}));
    EXPECT_EQ(h.halvingsCopy(), (std::vector<std::pair<int32_t, sBox>>{
                                    {1, {5, 10, 45, 20}}, {2, {2, 5, 23, 10}}, {3, {1, 2, 12, 6}}, {4, {0, 1, 7, 3}}}));
    EXPECT_EQ(h.renders, 1);

    // Without a transform shown the mode has nothing of its own: the levels are composed as ever.
    h.transform = false;
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(&r);
    t.SetStartMergeFlag();
    ASSERT_TRUE(Settle(t, h));
    EXPECT_EQ(h.halvingsCopy().size(), 4u);
    EXPECT_GT(h.mergesCopy().size(), 1u);
}

// A view above level 0 is shown its finer picture first: the part of level 0 under it, the levels
// up to its own halved over it alone; the rest of the frame's rectangle follows for the navigator
// and the other levels.
TEST(MergeThread, TransformPassMakesTheViewsPartFirst)
{
    FakeHost h;
    h.level = 2;
    h.transform = true;
    TUpdateMergedImageThread t(h);
    t.setUpdateMode(umTransform);
    t.SetViewMipmapRect({4, 6, 10, 6}, 2);
    const sRect r{11, 20, 100, 60};
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(&r);
    t.SetStartMergeFlag();
    ASSERT_TRUE(Settle(t, h));
    using Calls = std::vector<std::pair<int32_t, sBox>>;
    EXPECT_EQ(h.mergesCopy(), (Calls{{0, {16, 24, 40, 24}}, {0, {11, 20, 89, 40}}}));
    EXPECT_EQ(h.halvingsCopy(), (Calls{{1, {8, 12, 20, 12}},
                                       {2, {4, 6, 10, 6}},
                                       {1, {5, 10, 45, 20}},
                                       {2, {2, 5, 23, 10}},
                                       {3, {1, 2, 12, 6}},
                                       {4, {0, 1, 7, 3}}}));
    ASSERT_FALSE(h.postedAfter.empty());
    EXPECT_EQ(h.postedAfter.front(), (std::pair<size_t, size_t>{1, 2}));
    EXPECT_EQ(h.renders, 2);
}

TEST(MergeThread, WaitForALevelPumpsAndIsBounded)
{
    FakeHost h;
    TUpdateMergedImageThread t(h);
    h.hold = true;
    t.SetAllDoneMerge(false);
    t.SetUpdatePaperRect(nullptr);
    t.SetStartMergeFlag();
    h.waitHolding();
    int pumps = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.waitDoneMerge(0, [&] { ++pumps; }, 120));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 120ms);
    EXPECT_GE(pumps, 2);
    h.release();
    EXPECT_TRUE(t.waitDoneMerge(0, [&] { h.pump(); }, 5000));
}

TEST(MergeThread, EndsPromptlyWhenIdle)
{
    FakeHost h;
    const auto t0 = std::chrono::steady_clock::now();
    { TUpdateMergedImageThread t(h); }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
}

}  // namespace
