#include "window/merge_thread.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "window/view_geometry.h"

namespace {

bool RectEmpty(const sRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

// Sets the event again when the scope ends, however it ends.
class CSetOnExit {
public:
    explicit CSetOnExit(platform::TManualResetEvent& e) : e_(e) {}
    ~CSetOnExit() { e_.set(); }
    CSetOnExit(const CSetOnExit&) = delete;
    CSetOnExit& operator=(const CSetOnExit&) = delete;

private:
    platform::TManualResetEvent& e_;
};

}  // namespace

TUpdateMergedImageThread::TUpdateMergedImageThread(IMergeThreadHost& host) : FHost(host)
{
    for (auto& d : FDoneMerge) d.store(true);
    FThread = std::jthread([this](std::stop_token st) { run(st); });
}

TUpdateMergedImageThread::~TUpdateMergedImageThread()
{
    FThread.request_stop();
    if (FThread.joinable()) FThread.join();
}

void TUpdateMergedImageThread::SetViewMipmapRect(const sBox& box, int32_t k)
{
    sRect r = BoxToRect(box);
    const sSize lv = LevelSize(FHost.paperSize(), std::clamp(k, 0, kMergeLevels - 1));
    if (!RectClipToSize(r, lv)) return;
    std::lock_guard lk(FRectMutex);
    FViewMipmapRect = r;
    FViewMipmapIndex = k;
}

sRect TUpdateMergedImageThread::ViewMipmapRect() const
{
    std::lock_guard lk(FRectMutex);
    return FViewMipmapRect;
}

int32_t TUpdateMergedImageThread::ViewMipmapIndex() const
{
    std::lock_guard lk(FRectMutex);
    return FViewMipmapIndex;
}

void TUpdateMergedImageThread::SetUpdatePaperRect(const sRect* r)
{
    bool allDone = true;
    for (const auto& d : FDoneMerge) allDone = allDone && d.load();
    if (!allDone) {
        AddUpdatePaperRect(r);
        return;
    }
    const sSize ps = FHost.paperSize();
    std::lock_guard lk(FRectMutex);
    FUpdatePaperRect = r ? *r : SizeToRect(ps);
}

void TUpdateMergedImageThread::AddUpdatePaperRect(const sRect* r)
{
    const sRect add = r ? *r : SizeToRect(FHost.paperSize());
    if (add.x0 == add.x1 || add.y0 == add.y1) return;
    std::lock_guard lk(FRectMutex);
    if (RectEmpty(FUpdatePaperRect))
        FUpdatePaperRect = add;
    else
        RectUnion(FUpdatePaperRect, add);
}

sRect TUpdateMergedImageThread::UpdatePaperRect() const
{
    std::lock_guard lk(FRectMutex);
    return FUpdatePaperRect;
}

void TUpdateMergedImageThread::setDoneMerge(int32_t k, bool v)
{
    if (k >= 0 && k < kMergeLevels) FDoneMerge[size_t(k)].store(v);
}

void TUpdateMergedImageThread::SetAllDoneMerge(bool v)
{
    for (auto& d : FDoneMerge) d.store(v);
}

bool TUpdateMergedImageThread::waitDoneMerge(int32_t k, const std::function<void()>& pump, int32_t timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pump) pump();
        if (isDoneMerge(k)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kMergeWaitStepMs));
    }
}

bool TUpdateMergedImageThread::giveUp() const { return FStartMergeEvent.isSet() || FHost.stopFlag(); }

void TUpdateMergedImageThread::run(std::stop_token stop)
{
    // An idle thread sleeps until a request comes; the end of the window wakes it as one.
    const std::stop_callback wake(stop, [this] { FStartMergeEvent.set(); });
    while (!stop.stop_requested()) {
        if (!FStartMergeEvent.wait(-1) || stop.stop_requested()) continue;
        // While the window changes the document (its size above all) a request waits: a pass
        // started now would block on the document the window holds while the change waits for
        // the pass.
        if (!FMainThreadUpdateEvent.wait(kMergePollMs)) continue;
        FThreadUpdateEvent.reset();
        CSetOnExit idle(FThreadUpdateEvent);
        // A change that began between the wait and the reset found the thread idle and goes on
        // under the document's lock: no pass may start under it.
        if (!FMainThreadUpdateEvent.isSet()) continue;
        FStartMergeEvent.reset();
        // Playback merges on the window's thread; the request is only consumed.
        if (FHost.isEventPlaying()) continue;
        SetAllDoneMerge(false);
        pass();
        if (!FHost.stopFlag()) {
            if (FResizePaper.exchange(false))
                FHost.post([this] { FHost.navigatorSize(); });
            else
                FHost.post([this] { FHost.navigatorRefresh(); });
            if (FUpdateListView.load()) FHost.post([this] { FHost.refreshLists(); });
        } else if (!FStartMergeEvent.isSet()) {
            // The document asked the pass to stop while it changed; the levels are still stale, so
            // the request stands and runs again once the change lets go of the document.
            FStartMergeEvent.set();
        }
        FHost.clearStopFlag();
    }
}

void TUpdateMergedImageThread::pass()
{
    switch (FUpdateMode.load()) {
        case umViewOnly:
            FHost.post([this] { FHost.viewPass(); });
            break;
        case umOutOfView:
            mergeOutOfView();
            break;
        case umTransform:
            // Only a shown free transform has a pass of its own.
            if (FHost.hasFreeTransform()) mergeTransform();
            else mergeOutOfView();
            break;
        case umAll:
            FHost.post([this] { FHost.viewPass(); });
            mergeOutOfView();
            break;
    }
}

bool TUpdateMergedImageThread::merge(int32_t k, const sBox& box)
{
    for (int32_t y = box.y; y < box.y + box.h; y += kMergeBandRows) {
        const sBox band{box.x, y, box.w, std::min(kMergeBandRows, box.y + box.h - y)};
        {
            std::lock_guard lk(FHost.documentMutex());
            FHost.UpdateMergedImage(k, band);
        }
        if (y + kMergeBandRows < box.y + box.h && giveUp()) return false;
    }
    return true;
}

void TUpdateMergedImageThread::levelFinished(int32_t k)
{
    setDoneMerge(k, true);
    if (FLevelDone) FLevelDone(k);
    if (k == FHost.currentLevel() && FUpdateView.exchange(false)) FHost.post([this] { FHost.renderView(); });
}

void TUpdateMergedImageThread::mergeOutOfView()
{
    int32_t k = 0;
    sRect V{0, 0, 0, 0}, R{0, 0, 0, 0};
    {
        std::lock_guard lk(FRectMutex);
        k = std::clamp(FViewMipmapIndex, 0, kMergeLevels - 1);
        V = FViewMipmapRect;
        R = FUpdatePaperRect;
    }
    // The rectangle at level k, its far edges rounded outward; shifts of the unsigned pattern.
    const auto sh = [](int32_t v, int32_t k2) { return int32_t(uint32_t(v) >> k2); };
    const int32_t up = (1 << k) - 1;
    const sRect Rk{sh(R.x0, k), sh(R.y0, k), sh(R.x1 + up, k), sh(R.y1 + up, k)};
    auto strip = [&](const sRect& r) {
        sRect c = r;
        if (!RectClipToSize(c, LevelSize(FHost.paperSize(), k))) return true;
        return merge(k, RectToBox(c));
    };
    if (Rk.y0 < V.y0 && (!strip({Rk.x0, Rk.y0, Rk.x1, V.y0}) || giveUp())) return;
    if (Rk.x0 < V.x0 && (!strip({Rk.x0, Rk.y0, V.x0, Rk.y1}) || giveUp())) return;
    if (V.x1 < Rk.x1 && (!strip({V.x1, Rk.y0, Rk.x1, Rk.y1}) || giveUp())) return;
    if (V.y1 < Rk.y1 && !strip({Rk.x0, V.y1, Rk.x1, Rk.y1})) return;
    levelFinished(k);
    auto whole = [&](int32_t j) {
        if (giveUp()) return false;
        const sSize lv = LevelSize(FHost.paperSize(), j);
        if (lv.x > 0 && lv.y > 0 && !merge(j, {0, 0, lv.x, lv.y})) return false;
        levelFinished(j);
        return true;
    };
    for (int32_t j = k - 1; j >= 0; --j)
        if (!whole(j)) return;
    for (int32_t j = k + 1; j < kMergeLevels; ++j)
        if (!whole(j)) return;
    if (!FStartMergeEvent.isSet() && !FHost.stopFlag() && FUpdateView.exchange(false))
        FHost.post([this] { FHost.renderView(); });
}

void TUpdateMergedImageThread::mergeTransform()
{
    // The window showed the change at the view's level as it was made, above level 0 as a first
    // look by the nearest sample; while a handle is dragged that is all there is.
    if (FFreeTransformDrag.load()) return;
    sRect R{0, 0, 0, 0};
    {
        std::lock_guard lk(FRectMutex);
        R = FUpdatePaperRect;
    }
    const auto stopped = [&] { return giveUp() || FFreeTransformDrag.load(); };
    if (!RectClipToSize(R, FHost.paperSize())) {
        for (int32_t i = 0; i < kMergeLevels; ++i) levelFinished(i);
        return;
    }
    // Level i of r (level 0 rectangle halved i times) made the level below halved, band by band.
    const auto halve = [&](int32_t i, const sRect& r) {
        for (int32_t y = r.y0; y < r.y1; y += kMergeBandRows) {
            const sBox band{r.x0, y, r.x1 - r.x0, std::min(kMergeBandRows, r.y1 - y)};
            {
                std::lock_guard lk(FHost.documentMutex());
                if (!FHost.HalveMergedImage(i, band)) return false;
            }
            if (stopped()) return false;
        }
        return true;
    };
    const auto up = [](const sRect& r) { return sRect{r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2}; };
    // A view above level 0 gets its finer picture first: the part of level 0 its level is halved
    // from, then the levels up to its own over it alone. The rest of the frame's rectangle, which
    // the navigator and the other levels show, follows; what is made here is not made again there,
    // as only stale and rough tiles are composed and halved.
    int32_t k = 0;
    sRect view{0, 0, 0, 0};
    {
        std::lock_guard lk(FRectMutex);
        k = std::clamp(FViewMipmapIndex, 0, kMergeLevels - 1);
        view = FViewMipmapRect;
    }
    // What the view's part made of each level: the whole of the rectangle there needs no more.
    std::array<bool, kMergeLevels> made{};
    sRect under{view.x0 << k, view.y0 << k, view.x1 << k, view.y1 << k};
    if (k > 0 && RectIntersect(under, R)) {
        sRect r = R;
        made[0] = under == R;
        if (!merge(0, RectToBox(under)) || stopped()) return;
        for (int32_t i = 1; i <= k; ++i) {
            r = up(r);
            if (!halve(i, under = up(under))) return;
            made[size_t(i)] = under == r;
        }
        FHost.post([this] { FHost.renderView(); });
    }
    // Level 0 with the transform's own sampling.
    if (!made[0] && (!merge(0, RectToBox(R)) || stopped())) return;
    levelFinished(0);
    // Each level above is the one below halved, band by band.
    sRect r = R;
    for (int32_t i = 1; i < kMergeLevels; ++i) {
        r = up(r);
        if (made[size_t(i)]) {
            setDoneMerge(i, true);
            if (FLevelDone) FLevelDone(i);
            continue;
        }
        if (!halve(i, r)) return;
        setDoneMerge(i, true);
        if (FLevelDone) FLevelDone(i);
        // The view's level holds the finer picture now in place of the first look.
        if (i == FHost.currentLevel()) {
            FUpdateView.store(false);
            FHost.post([this] { FHost.renderView(); });
        }
    }
}
