// The merge thread of a document window: after every change of the document it recomposes the
// merged images level by level in the background, cheapest first (the strips of the view's level
// outside the view, then the other levels whole), while the user-interface thread recomposes only
// what the view shows. While a free transform of layers is shown the levels above 0 get only a
// first look from the compositor, and the thread makes their finer picture by halving level 0
// (the transform pass). A newer request or the document's stop flag makes a pass give up; the
// rectangle of an unfinished request is kept and joined to the next one.
//
// The thread and the user-interface thread share the document under one mutex, taken for one band
// of rows at a time, so that neither reads pixels the other is writing. Whatever the thread wants
// of the window (render the view, repaint, refresh the palette's panes) is posted to the window's
// thread through the host, in the order the passes produce it; the thread never waits for the
// window.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "image/geometry.h"
#include "platform/sync.h"

enum TThreadUpdateMode : uint8_t { umViewOnly = 0, umOutOfView = 1, umTransform = 2, umAll = 3 };

inline constexpr int32_t kMergeLevels = 5;
// Rows recomposed under one hold of the document mutex.
inline constexpr int32_t kMergeBandRows = 64;
// While the window changes the document a request waits in steps of this length.
inline constexpr int32_t kMergePollMs = 10;
// Step of the window's waits for a level.
inline constexpr int32_t kMergeWaitStepMs = 50;

// What the thread needs of its window and document.
class IMergeThreadHost {
public:
    virtual ~IMergeThreadHost() = default;
    // The lock that every reader and writer of the document's pixels holds.
    virtual std::recursive_mutex& documentMutex() = 0;
    virtual bool isEventPlaying() const = 0;
    // The mip level the view is rendered from now.
    virtual int32_t currentLevel() const = 0;
    // Level-0 size of the document.
    virtual sSize paperSize() const = 0;
    // Recomposes merged level k inside box (level coordinates); called with the mutex held.
    virtual void UpdateMergedImage(int32_t k, const sBox& box) = 0;
    // Makes level k (1..4) inside box the halved level k - 1, where a transform's preview needs it;
    // called with the mutex held. False when the document's stop flag cut it short.
    virtual bool HalveMergedImage(int32_t k, const sBox& box) = 0;
    virtual bool stopFlag() const = 0;
    virtual void clearStopFlag() = 0;
    // A free transform is shown (its pass belongs to the transform tools).
    virtual bool hasFreeTransform() const { return false; }
    // Runs fn on the window's thread later, in posting order.
    virtual void post(std::function<void()> fn) = 0;

    // ---- effects, run on the window's thread through post ----
    // The view pass: recompose the visible box, render it and repaint.
    virtual void viewPass() = 0;
    // Render the whole view from the merged level and repaint.
    virtual void renderView() = 0;
    // The navigator: the document's new size, or a refresh.
    virtual void navigatorSize() {}
    virtual void navigatorRefresh() {}
    // The layer and mask panes.
    virtual void refreshLists() {}
};

class TUpdateMergedImageThread {
public:
    // Starts running at once, in mode umOutOfView, every level marked done.
    explicit TUpdateMergedImageThread(IMergeThreadHost& host);
    // Asks the thread to end and waits for it.
    ~TUpdateMergedImageThread();
    TUpdateMergedImageThread(const TUpdateMergedImageThread&) = delete;
    TUpdateMergedImageThread& operator=(const TUpdateMergedImageThread&) = delete;

    void setUpdateMode(TThreadUpdateMode m) { FUpdateMode.store(m); }
    TThreadUpdateMode updateMode() const { return FUpdateMode.load(); }

    // The view's rectangle at level k, clipped to that level; kept as it was when nothing is left.
    void SetViewMipmapRect(const sBox& box, int32_t k);
    sRect ViewMipmapRect() const;
    int32_t ViewMipmapIndex() const;

    // nullptr: the whole paper. While a request is unfinished (a level not done) the rectangle is
    // joined to it, otherwise it replaces it.
    void SetUpdatePaperRect(const sRect* r);
    // nullptr: the whole paper; an empty rectangle changes nothing.
    void AddUpdatePaperRect(const sRect* r);
    sRect UpdatePaperRect() const;

    void SetStartMergeFlag() { FStartMergeEvent.set(); }
    void SetUpdateViewFlag() { FUpdateView.store(true); }
    bool UpdateViewFlag() const { return FUpdateView.load(); }
    void SetResizePaperFlag() { FResizePaper.store(true); }
    // A handle of the free transform is dragged: the transform pass leaves the levels to the first
    // look the window shows until the drag ends.
    void setFreeTransformDrag(bool v) { FFreeTransformDrag.store(v); }
    void setUpdateListView(bool v) { FUpdateListView.store(v); }
    bool updateListView() const { return FUpdateListView.load(); }

    // The window's done flags: level k of the merged images is current.
    bool isDoneMerge(int32_t k) const { return k >= 0 && k < kMergeLevels && FDoneMerge[size_t(k)].load(); }
    void setDoneMerge(int32_t k, bool v);
    void SetAllDoneMerge(bool v);

    // "KV_ThreadUpdate": set while no pass runs.
    platform::TManualResetEvent& threadUpdateEvent() { return FThreadUpdateEvent; }
    // "KV_MainUpdate": cleared while the window changes the document's size.
    platform::TManualResetEvent& mainUpdateEvent() { return FMainThreadUpdateEvent; }

    // Called after each level the out-of-view pass finishes (tests watch the order).
    void setLevelDoneListener(std::function<void(int32_t)> fn) { FLevelDone = std::move(fn); }

    // Waits until level k is done, running pump between 50 ms steps so that the window keeps
    // handling its events; gives up after timeoutMs. True when the level is done.
    bool waitDoneMerge(int32_t k, const std::function<void()>& pump, int32_t timeoutMs);

private:
    void run(std::stop_token stop);
    void pass();
    bool giveUp() const;
    // Recomposes box of level k band by band; false when the pass gave up in between.
    bool merge(int32_t k, const sBox& box);
    void levelFinished(int32_t k);
    void mergeOutOfView();
    void mergeTransform();

    IMergeThreadHost& FHost;
    platform::TManualResetEvent FStartMergeEvent{false};
    platform::TManualResetEvent FThreadUpdateEvent{true};
    platform::TManualResetEvent FMainThreadUpdateEvent{true};
    std::atomic<TThreadUpdateMode> FUpdateMode{umOutOfView};
    std::atomic<bool> FUpdateView{false};
    std::atomic<bool> FResizePaper{false};
    std::atomic<bool> FUpdateListView{false};
    std::atomic<bool> FFreeTransformDrag{false};
    std::array<std::atomic<bool>, kMergeLevels> FDoneMerge;
    mutable std::mutex FRectMutex;  // the two rectangles and the view level
    sRect FUpdatePaperRect{0, 0, 0, 0};
    sRect FViewMipmapRect{0, 0, 0, 0};
    int32_t FViewMipmapIndex = 0;
    std::function<void(int32_t)> FLevelDone;
    std::jthread FThread;  // last: it starts when everything above exists
};
