#include "document/paper_stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"
#include "image/pixel_put.h"
#include "image/ttc.h"
#include "platform/sync.h"
#include "tests/events/event_fixture.h"

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

std::vector<uint32_t> Pixels(const CBlockVMTC& img)
{
    std::vector<uint32_t> v(size_t(img.Width()) * size_t(img.Height()));
    for (int32_t y = 0; y < img.Height(); ++y) img.readRow(0, y, v.data() + size_t(y) * img.Width(), img.Width());
    return v;
}

std::vector<uint32_t> Pixels(const TMTC& img)
{
    std::vector<uint32_t> v(size_t(img.Width()) * size_t(img.Height()));
    for (int32_t y = 0; y < img.Height(); ++y)
        std::memcpy(v.data() + size_t(y) * img.Width(), img.pixelAt(0, y), size_t(img.Width()) * 4);
    return v;
}

bool Inside(const sBox& b, int32_t x, int32_t y) { return x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h; }

struct Sample {
    float x, y, p;
};

// Three strokes with pressure rising and falling along them.
std::vector<std::vector<Sample>> ThreeStrokes()
{
    std::vector<std::vector<Sample>> out;
    for (int s = 0; s < 3; ++s) {
        std::vector<Sample> st;
        for (int i = 0; i <= 40; ++i) {
            const float t = float(i) / 40.0f;
            st.push_back({60.0f + 500.0f * t, 80.0f + 140.0f * float(s) + 40.0f * std::sin(6.0f * t),
                          0.2f + 0.8f * std::sin(3.14159f * t)});
        }
        out.push_back(st);
    }
    return out;
}

// A fresh 640 x 480 document at the current paint level, painted by one stroke object.
struct StrokeDoc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};

    explicit StrokeDoc(bool transparentLayer = false)
    {
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        EXPECT_TRUE(paper->eventEditCreate("doc", paper->FlowImage(), kW, kH, 350, false, transparentLayer));
        SPenParam pp;
        InitPenParam(pp, 6.0f);
        paper->getPenRender5().changePenParam(pp);
        SStrokeParam sp;
        InitStrokeParam(sp);
        sp.enbPrsRadius = true;
        paper->getStrokeMngr5().setParam(sp);
        stroke.SetDrawColor(0x00203080u);
        paper->getPenRender5().setFGCol(0x00203080u);
        stroke.SetDrawLayer(0);
    }
    TFlowImage& flow() { return paper->FlowImage(); }
    CLayerData& layer() { return *paper->getLayerData(0); }
    CEventMngr& events() { return *paper->__getEventMngr(); }

    // Paints one stroke; checks after each step that the flow image changed only inside the
    // box the step reported. Returns the end box.
    sBox paint(const std::vector<Sample>& s, bool checkSteps = true)
    {
        EXPECT_TRUE(paper->eventStrokeBegin5(flow(), stroke, s[0].x, s[0].y, s[0].p, true));
        EXPECT_TRUE(paper->UseFlowImage());
        for (size_t i = 1; i < s.size(); ++i) {
            if (!checkSteps) {
                EXPECT_TRUE(paper->eventStrokeAdd5(flow(), stroke, s[i].x, s[i].y, s[i].p, true));
                continue;
            }
            const std::vector<uint32_t> before = Pixels(flow().Image());
            EXPECT_TRUE(paper->eventStrokeAdd5(flow(), stroke, s[i].x, s[i].y, s[i].p, true));
            sBox box;
            paper->getLastUpdateBox(stroke, box);
            const std::vector<uint32_t> after = Pixels(flow().Image());
            const int32_t w = flow().Image().Width();
            for (size_t k = 0; k < after.size(); ++k)
                if (after[k] != before[k]) {
                    const int32_t x = int32_t(k % size_t(w)) - flow().viewPos.x;
                    const int32_t y = int32_t(k / size_t(w)) - flow().viewPos.y;
                    if (!Inside(box, x, y)) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " changed outside the step's box";
                        break;
                    }
                }
        }
        sBox end;
        EXPECT_TRUE(paper->eventStrokeEnd5(flow(), stroke, end, true));
        EXPECT_FALSE(paper->UseFlowImage());
        return end;
    }
};

TEST(PaperStroke, ThreeStrokesRecordedUndoneAndRedone)
{
    StrokeDoc doc;
    const auto strokes = ThreeStrokes();
    std::vector<std::vector<uint32_t>> states{Pixels(*doc.layer().Image())};
    std::vector<uint32_t> eventEnds{doc.events().getTopEventPos()};
    for (const auto& s : strokes) {
        const sBox end = doc.paint(s);
        std::vector<uint32_t> now = Pixels(*doc.layer().Image());
        const std::vector<uint32_t>& before = states.back();
        int changed = 0;
        for (size_t k = 0; k < now.size(); ++k)
            if (now[k] != before[k]) {
                ++changed;
                ASSERT_TRUE(Inside(end, int32_t(k % kW), int32_t(k / kW))) << "layer changed outside the stroke box";
            }
        EXPECT_GT(changed, 500);
        states.push_back(std::move(now));
        // One event per stroke: the begin packet of this engine, the sample packets, the end.
        const uint32_t from = eventEnds.back();
        eventEnds.push_back(doc.events().getTopEventPos());
        const PacketList packets = ListPackets(doc.events(), from, eventEnds.back());
        ASSERT_FALSE(packets.empty());
        int begins = 0, samples = 0;
        for (const auto& [group, code] : packets) {
            if (group == 80 && code == 0) ++begins;
            if (group == 17) samples += code;
        }
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(packets.back().first, 18);
        EXPECT_EQ(samples + packets.back().second, int(s.size()));
    }

    // The merged picture shows the strokes.
    doc.paper->UpdateMergedImages(nullptr);
    const TTC& merged = *doc.paper->getMergedImage(0);
    EXPECT_EQ(merged.getColor(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    const std::vector<uint32_t>& last = states.back();
    int shown = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (last[size_t(y) * kW + x] != states[0][size_t(y) * kW + x] && (merged.getColor(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++shown;
    EXPECT_GT(shown, 1500);

    sRect rect;
    udUpdateType updt = 0;
    const std::vector<uint8_t> fullStream = StreamBytes(doc.events(), eventEnds[3]);
    ASSERT_TRUE(doc.paper->eventLayerUndo(doc.flow(), 0, rect, updt));
    EXPECT_EQ(Pixels(*doc.layer().Image()), states[2]);
    EXPECT_EQ(doc.events().getTopEventPos(), eventEnds[2]);
    EXPECT_EQ(Pixels(doc.flow().Image()).size(), size_t(doc.flow().Image().Width()) * doc.flow().Image().Height());

    ASSERT_TRUE(doc.paper->eventLayerRedo(doc.flow(), 0, rect, updt));
    EXPECT_EQ(Pixels(*doc.layer().Image()), states[3]);
    EXPECT_EQ(doc.events().getTopEventPos(), eventEnds[3]);
    EXPECT_EQ(StreamBytes(doc.events(), eventEnds[3]), fullStream);
}

TEST(PaperStroke, SameStrokesGiveIdenticalLayers)
{
    const auto strokes = ThreeStrokes();
    StrokeDoc a, b;
    for (const auto& s : strokes) {
        a.paint(s, false);
        b.paint(s, false);
    }
    EXPECT_EQ(Pixels(*a.layer().Image()), Pixels(*b.layer().Image()));
}

}  // namespace

namespace {

// Which blocks hold memory, the solid value of the others and the bytes of the held ones.
void ExpectSameBlocks(const CBlockVMTC& a, const CBlockVMTC& b, const char* what)
{
    ASSERT_EQ(a.blockCount(), b.blockCount()) << what;
    for (int32_t i = 0; i < a.blockCount(); ++i) {
        ASSERT_EQ(a.isCommitted(i), b.isCommitted(i)) << what << ", block " << i;
        if (a.isCommitted(i))
            ASSERT_EQ(0, std::memcmp(a.blockMemory(i), b.blockMemory(i), a.BlockBytes())) << what << ", block " << i;
        else
            ASSERT_EQ(a.blockColor(i), b.blockColor(i)) << what << ", block " << i;
    }
}

// A stroke's end writes back and saves for undo only the blocks its dabs met (and commits the
// solid blocks of its box): block for block, commit or not, the layer ends as a copy of the whole
// box into it would leave it, and undo and redo bring back exactly the blocks before and after.
TEST(PaperStroke, StrokeEndChangesTheBlocksAWholeBoxCopyWould)
{
    StrokeDoc doc;
    // Strokes crossing each other and the edges, so that boxes hold committed, solid, touched
    // and untouched blocks, at a small and a large radius.
    const struct {
        float x0, y0, x1, y1, r;
    } strokes[] = {{30, 40, 300, 90, 6}, {20, 400, 610, 20, 3}, {500, 470, 630, 200, 24}, {100, 300, 140, 310, 40}};
    for (const auto& st : strokes) {
        SPenParam pp;
        InitPenParam(pp, st.r);
        doc.paper->getPenRender5().changePenParam(pp);
        std::unique_ptr<CBlockVMTC> before = CBlockVMTC::CreateCopy(*doc.layer().Image());
        ASSERT_TRUE(before);
        constexpr int kSamples = 60;
        for (int i = 0; i < kSamples; ++i) {
            const float t = float(i) / float(kSamples - 1);
            const float x = st.x0 + (st.x1 - st.x0) * t, y = st.y0 + (st.y1 - st.y0) * t + 30.0f * std::sin(8.0f * t);
            if (i == 0) ASSERT_TRUE(doc.paper->eventStrokeBegin5(doc.flow(), doc.stroke, x, y, 0.8f, true));
            else ASSERT_TRUE(doc.paper->eventStrokeAdd5(doc.flow(), doc.stroke, x, y, 0.8f, true));
        }
        sBox all;
        doc.paper->getStrokeMngr5().getUpdateAllBox(all);
        ASSERT_EQ(doc.flow().viewPos, (sPos{0, 0}));
        std::unique_ptr<CBlockVMTC> expected = CBlockVMTC::CreateCopy(*before);
        ASSERT_TRUE(expected->clipping(&all));
        ASSERT_TRUE(expected->bltFrom(doc.flow().Image(), all.pos(), all, 255));
        sBox end;
        ASSERT_TRUE(doc.paper->eventStrokeEnd5(doc.flow(), doc.stroke, end, true));
        ExpectSameBlocks(*doc.layer().Image(), *expected, "after the stroke");
        std::unique_ptr<CBlockVMTC> after = CBlockVMTC::CreateCopy(*doc.layer().Image());
        sRect rect;
        udUpdateType updt = 0;
        ASSERT_TRUE(doc.paper->eventLayerUndo(doc.flow(), 0, rect, updt));
        ExpectSameBlocks(*doc.layer().Image(), *before, "after its undo");
        ASSERT_TRUE(doc.paper->eventLayerRedo(doc.flow(), 0, rect, updt));
        ExpectSameBlocks(*doc.layer().Image(), *after, "after its redo");
    }
}

// A document nobody watches while a stroke runs lays the dabs it holds across steps in larger
// batches: layer and working image come out as a watched document's, whatever the thread count,
// and a composition in the middle of a stroke sees every dab laid so far.
TEST(PaperStroke, UnwatchedStrokesGiveTheWatchedPixels)
{
    const auto strokes = ThreeStrokes();
    for (int32_t threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        worker_pool::SetThreadCount(threads);
        StrokeDoc watched, unwatched;
        unwatched.paper->setStrokesUnwatched(true);
        for (float r : {3.0f, 18.0f}) {
            for (StrokeDoc* d : {&watched, &unwatched}) {
                SPenParam pp;
                InitPenParam(pp, r);
                d->paper->getPenRender5().changePenParam(pp);
            }
            for (const auto& s : strokes) {
                watched.paint(s, false);
                ASSERT_TRUE(unwatched.paper->eventStrokeBegin5(unwatched.flow(), unwatched.stroke, s[0].x, s[0].y, s[0].p, true));
                for (size_t i = 1; i < s.size(); ++i) {
                    ASSERT_TRUE(unwatched.paper->eventStrokeAdd5(unwatched.flow(), unwatched.stroke, s[i].x, s[i].y, s[i].p, true));
                    if (i == s.size() / 2) {
                        // Half way: the merged picture is made from the flow image, which must
                        // hold every dab of the steps so far.
                        unwatched.paper->UpdateMergedImages(nullptr);
                        (void)unwatched.paper->getMergedImage(0);
                    }
                }
                sBox end;
                ASSERT_TRUE(unwatched.paper->eventStrokeEnd5(unwatched.flow(), unwatched.stroke, end, true));
            }
        }
        EXPECT_EQ(Pixels(*unwatched.layer().Image()), Pixels(*watched.layer().Image()));
        EXPECT_EQ(Pixels(unwatched.flow().Image()), Pixels(watched.flow().Image()));
        for (int32_t k = 1; k < kFlowLevels; ++k)
            EXPECT_EQ(Pixels(*unwatched.flow().getMipImage(k)), Pixels(*watched.flow().getMipImage(k))) << "level " << k;
    }
    worker_pool::SetThreadCount(0);
}

TEST(PaperLifecycle, CreateRefusesAbsurdSizes)
{
    const int32_t sizes[][4] = {{10001, 10, 10, 10}, {10, 0, 10, 10}, {10, 10, -3, 10}, {10, 10, 10, 10001}};
    for (const auto& s : sizes) {
        auto paper = TPaper::Create(nullptr);
        EXPECT_FALSE(paper->eventEditCreate("x", paper->FlowImage(), s[0], s[1], s[2], s[3], 72, false, false));
        EXPECT_FALSE(paper->Ready());
        EXPECT_EQ(paper->getLayerCount(), 0);
    }
    // Transparent first layer above the oldest level; opaque otherwise.
    for (bool ltp : {false, true}) {
        auto paper = TPaper::Create(nullptr);
        ASSERT_TRUE(paper->eventEditCreate("x", paper->FlowImage(), 40, 30, 72, false, ltp));
        EXPECT_TRUE(paper->Ready());
        EXPECT_EQ(paper->getLayerData(0)->Image()->getColor(7, 9) >> 24, ltp ? 0u : 255u);
        EXPECT_EQ(paper->FlowImage().LayerIndex(), 0);
    }
}

// The merged images are only resized once a running merge pass has finished.
TEST(PaperLifecycle, ChangePaperSizeWaitsForTheMergeThread)
{
    auto paper = TPaper::Create(nullptr);
    platform::TManualResetEvent mainUpdate(true), threadUpdate(false);
    paper->setSyncEvents(&mainUpdate, &threadUpdate);
    std::atomic<bool> finished{false};
    std::atomic<int32_t> widthWhenFinished{-1};
    std::thread merge([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        widthWhenFinished = paper->PaperSize().x;
        finished = true;
        threadUpdate.set();
    });
    ASSERT_TRUE(paper->changePaperSize(paper->FlowImage(), 1001, 3));
    merge.join();
    EXPECT_TRUE(finished);
    EXPECT_NE(widthWhenFinished.load(), 1001);
    EXPECT_TRUE(mainUpdate.isSet());
    const int32_t expect[5][2] = {{1001, 3}, {501, 2}, {251, 1}, {126, 1}, {63, 1}};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(paper->getMergedImage(k)->Width(), expect[k][0]);
        EXPECT_EQ(paper->getMergedImage(k)->Height(), expect[k][1]);
    }
}

TEST(PaperStroke, BeginOnAMissingLayerFailsCleanly)
{
    StrokeDoc doc;
    const uint32_t pos = doc.events().getTopEventPos();
    doc.stroke.SetDrawLayer(3);
    EXPECT_FALSE(doc.paper->eventStrokeBegin5(doc.flow(), doc.stroke, 10, 10, 1, true));
    EXPECT_FALSE(doc.paper->UseFlowImage());
    EXPECT_FALSE(doc.events().isStroking());
    EXPECT_EQ(doc.events().getTopEventPos(), pos);
}

// An undo step that cannot be applied (its layer is gone) leaves the pixels and the stream as they
// are and drops the history; the next stroke and its undo pair up again.
TEST(PaperStroke, FailedUndoKeepsTheStreamInStep)
{
    StrokeDoc doc;
    const auto strokes = ThreeStrokes();
    doc.paint(strokes[0], false);
    ASSERT_EQ(doc.paper->getUndoMngr()->getUndoCnt(), 1);
    // A stroke step names its layer by identity: after the layer is replaced it has no target.
    doc.paper->__getLayerMngr()->deleteAt(0);
    doc.paper->CreateLayer(0, LM_STD, 255, true);
    doc.paper->EventLayerActive(&doc.flow(), 0);
    const uint32_t top = doc.events().getTopEventPos();
    sRect rect;
    udUpdateType updt = 0;
    EXPECT_FALSE(doc.paper->eventLayerUndo(doc.flow(), 0, rect, updt));
    EXPECT_EQ(doc.paper->getUndoMngr()->getUndoCnt(), 0);
    EXPECT_EQ(doc.events().getTopEventPos(), top);
    EXPECT_FALSE(doc.paper->nowUndoOrRedo());

    const std::vector<uint32_t> before = Pixels(*doc.layer().Image());
    doc.paint(strokes[1], false);
    ASSERT_TRUE(doc.paper->eventLayerUndo(doc.flow(), 0, rect, updt));
    EXPECT_EQ(doc.events().getTopEventPos(), top);
    EXPECT_EQ(Pixels(*doc.layer().Image()), before);
}

// When the pen leaves the surface the smoother is flushed: the last sample is added again, with
// no pressure, smoothing level + 1 times, each followed by the stroke's drawing and alpha pass,
// and the update rectangle is the union of those steps. A second document does the same by hand:
// after level + 1 steps it holds the same picture; one step fewer leaves the stroke short.
TEST(PaperStroke, PenUpFlushesTheSmoother)
{
    for (int32_t level : {0, 1, 3}) {
        SCOPED_TRACE(level);
        auto begin = [&](StrokeDoc& doc) {
            SStrokeParam sp;
            doc.paper->getStrokeMngr5().getParam(sp);
            sp.smooth = level;
            doc.paper->getStrokeMngr5().setParam(sp);
            ASSERT_TRUE(doc.paper->eventStrokeBegin5(doc.flow(), doc.stroke, 100, 100, 1, true));
            for (int i = 1; i <= 6; ++i)
                doc.paper->eventStrokeAdd5(doc.flow(), doc.stroke, 100.0f + 30.0f * i, 100.0f + 9.0f * float(i % 2), 1, true);
        };
        StrokeDoc lifted;
        begin(lifted);
        const std::vector<uint32_t> before = Pixels(lifted.flow().Image());
        ASSERT_TRUE(lifted.paper->eventStrokeAdd5(lifted.flow(), lifted.stroke, 300, 100, 0, true));
        EXPECT_NE(Pixels(lifted.flow().Image()), before) << "the trailing samples were drawn";

        // By hand, n steps: the picture and the union of the steps' boxes.
        auto byHand = [&](int32_t n, sRect& all) {
            StrokeDoc doc;
            begin(doc);
            TFlowImage& flow = doc.flow();
            const SStrokeData sd{300.0f + float(flow.viewPos.x), 100.0f + float(flow.viewPos.y), 0.0f};
            for (int32_t i = 0; i < n; ++i) {
                doc.paper->getStrokeMngr5().add(sd);
                doc.paper->Draw5(flow, doc.stroke);
                sBox box;
                doc.paper->getLastUpdateBox(doc.stroke, box);
                doc.paper->alphaPaintStep(flow, doc.stroke, box);
                const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
                all = i == 0 ? r : sRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
            }
            return Pixels(flow.Image());
        };
        sRect all{0, 0, 0, 0};
        EXPECT_EQ(byHand(level + 1, all), Pixels(lifted.flow().Image()));
        EXPECT_EQ(lifted.paper->LastUpdateRect(), all);
        sRect fewer{0, 0, 0, 0};
        EXPECT_NE(byHand(level, fewer), Pixels(lifted.flow().Image())) << "one flush step fewer";
        sBox end;
        EXPECT_TRUE(lifted.paper->eventStrokeEnd5(lifted.flow(), lifted.stroke, end, true));
    }
}

}  // namespace

namespace {

// The older engines: a stroke changes the layer, only inside its end box, and the bad pen values a
// damaged recording can carry fail the begin instead of dividing by zero.
TEST(PaperStroke, OlderLevels)
{
    struct Case {
        ePaintLevel level;
        uint8_t mode;
    };
    const Case cases[] = {{PAINT_LEVEL_kV1, DM_PEN}, {PAINT_LEVEL_kV2, DM_PEN}, {PAINT_LEVEL_kV2, DM_AIRBRUSH},
                          {PAINT_LEVEL_kV2, DM_ERASE}};
    for (const Case& c : cases) {
        auto paper = TPaper::Create(nullptr);
        TStroke stroke(0);
        paper->setActiveStroke(&stroke);
        paper->switchPaintLevel(c.level);
        ASSERT_TRUE(paper->eventEditCreate("old", paper->FlowImage(), 120, 90, 72, false, false));
        stroke.SetDrawMode(c.mode);
        stroke.SetPenWidth(5.0f);
        stroke.SetDrawColor(0x00102040u);
        stroke.SetDrawLayer(0);
        const std::vector<uint32_t> before = Pixels(*paper->getLayerData(0)->Image());
        TFlowImage& flow = paper->FlowImage();
        ASSERT_TRUE(paper->EventStrokeBegin(flow, stroke, 20, 20, 1, true)) << int(c.level) << " " << int(c.mode);
        for (int i = 1; i <= 10; ++i) {
            sBox step;
            ASSERT_TRUE(paper->EventStrokeAdd(flow, stroke, 20.0f + 6.0f * i, 20.0f + 4.0f * i, 1, true, &step));
        }
        sBox end;
        ASSERT_TRUE(paper->EventStrokeEnd(flow, stroke, end, true));
        EXPECT_FALSE(paper->UseFlowImage());
        const std::vector<uint32_t> after = Pixels(*paper->getLayerData(0)->Image());
        int changed = 0;
        for (size_t k = 0; k < after.size(); ++k)
            if (after[k] != before[k]) {
                ++changed;
                ASSERT_TRUE(Inside(end, int32_t(k % 120), int32_t(k / 120))) << int(c.level) << " " << int(c.mode);
            }
        EXPECT_GT(changed, 50) << int(c.level) << " " << int(c.mode);

        sRect rect;
        udUpdateType updt = 0;
        if (paper->isUsingNewUndo()) {
            ASSERT_TRUE(paper->eventLayerUndo(flow, 0, rect, updt));
            EXPECT_EQ(Pixels(*paper->getLayerData(0)->Image()), before);
        }

        stroke.m_penWidth = 0.0f;
        EXPECT_FALSE(paper->EventStrokeBegin(flow, stroke, 20, 20, 1, true));
        stroke.m_penWidth = 5.0f;
        stroke.m_drawMode = 200;
        EXPECT_FALSE(paper->EventStrokeBegin(flow, stroke, 20, 20, 1, true));
        EXPECT_FALSE(paper->UseFlowImage());
    }
}

}  // namespace

namespace {

TEST(PaperLifecycle, ClearPaperColourAndCaption)
{
    StrokeDoc doc;
    const uint32_t top = doc.events().getTopEventPos();
    doc.paint(ThreeStrokes()[0], false);
    ASSERT_EQ(doc.paper->getUndoMngr()->getUndoCnt(), 1);
    ASSERT_TRUE(doc.paper->EventLayerClear(doc.flow(), 0, true));
    ASSERT_EQ(doc.paper->getUndoMngr()->getUndoCnt(), 2);
    EXPECT_EQ(doc.layer().Image()->getColor(300, 100) >> 24, 0u);
    EXPECT_GT(doc.events().getTopEventPos(), top);
    sRect rect;
    udUpdateType updt = 0;
    ASSERT_TRUE(doc.paper->eventLayerUndo(doc.flow(), 0, rect, updt));
    EXPECT_EQ(doc.layer().Image()->getColor(300, 100) >> 24, 255u);
    EXPECT_FALSE(doc.paper->EventLayerClear(doc.flow(), 7, true));

    // An empty transparent layer has nothing to clear: nothing is recorded.
    auto empty = TPaper::Create(nullptr);
    ASSERT_TRUE(empty->eventEditCreate("e", empty->FlowImage(), 50, 40, 72, false, true));
    const uint32_t emptyTop = empty->__getEventMngr()->getTopEventPos();
    EXPECT_FALSE(empty->EventLayerClear(empty->FlowImage(), 0, true));
    EXPECT_EQ(empty->__getEventMngr()->getTopEventPos(), emptyTop);

    EXPECT_TRUE(doc.paper->EventEditPC(0x00112233u, true));
    EXPECT_EQ(doc.paper->CanvasColor(), 0x00112233u);

    std::string caption;
    doc.paper->setFilename("/tmp/pictures/cat.kvi");
    doc.paper->GetCaption(caption);
    EXPECT_EQ(caption, "cat.kvi");
    doc.paper->setPaperMode(PM_NETWORK);
    doc.paper->setLockedMode(true);
    doc.paper->GetCaption(caption);
    EXPECT_EQ(caption, "cat.kvi( ネットワーク 保護 )");
}

// The pencil lays its coverage into the alpha flow; the stroke's colour then goes through that
// coverage at the stroke's opacity (the dab strength already carries it once).
TEST(PaperStroke, PencilColourGoesThroughItsCoverageAtTheStrokeOpacity)
{
    for (float opacity : {1.0f, 0.5f}) {
        StrokeDoc d;
        d.paper->getPenRender5().changeMode(PRMODE_Std, 255, -1, 1);
        d.paper->getPenRender5().changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});  // flat
        d.stroke.setOpaque(opacity);
        SStrokeParam sp;
        d.paper->getStrokeMngr5().getParam(sp);
        sp.enbPrsRadius = false;
        sp.smooth = 0;
        sp.interpolateType = iptLinear;
        d.paper->getStrokeMngr5().setParam(sp);
        ASSERT_TRUE(d.paper->eventStrokeBegin5(d.flow(), d.stroke, 100, 100, 1, true));
        ASSERT_TRUE(d.paper->eventStrokeAdd5(d.flow(), d.stroke, 130, 100, 1, true));
        const sPos at{115 + d.flow().viewPos.x, 100 + d.flow().viewPos.y};
        const uint32_t v = *d.flow().Alpha().seek(at.x, at.y);
        EXPECT_EQ(v, opacity == 1.0f ? 255u : 128u);  // the dab strength: Round(0.5 x 255)
        // The layer's opaque white takes the colour with coverage v x opacity.
        sBGRA want{.all = 0xFFFFFFFFu};
        PutNormal(&want, d.stroke.m_drawColor, (v * d.stroke.OpaqueDWORD() * 32897) >> 23);
        EXPECT_EQ(d.flow().Image().pixelAt(at.x, at.y)->all, want.all) << opacity;
        sBox end;
        EXPECT_TRUE(d.paper->eventStrokeEnd5(d.flow(), d.stroke, end, true));
    }
}

// A stroke over a redone one paints what it paints over the stroke itself: the redo gives back
// the layer, the working image and an empty coverage plane as the stroke's end left them. A faint
// pencil there follows the over put: on a transparent layer a 10 % stroke leaves alpha 2; a pen at
// 0.8 then brings a coverage of 1, whose 1 x 253 / 255 of alpha the integer division drops, so the
// pixel keeps alpha 2 and only changes its tint, which white paper under alpha 2 does not show.
// Opaque paper takes the same coverage as one level.
TEST(PaperStroke, AStrokeOverARedoneOnePaintsAsOverTheStrokeItself)
{
    auto setUp = [](StrokeDoc& d) {
        d.paper->getPenRender5().changeMode(PRMODE_Std, 255, -1, 1);
        d.paper->getPenRender5().changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
        SPenParam pp;
        InitPenParam(pp, 3.0f);
        d.paper->getPenRender5().changePenParam(pp);
        d.stroke.setOpaque(0.1f);
        SStrokeParam sp;
        d.paper->getStrokeMngr5().getParam(sp);
        sp.enbPrsRadius = false;
        sp.enbPrsOpaque = true;
        d.paper->getStrokeMngr5().setParam(sp);
    };
    auto line = [](StrokeDoc& d, uint32_t colour, float p) {
        d.stroke.SetDrawColor(colour);
        d.paper->getPenRender5().setFGCol(colour);
        std::vector<Sample> s;
        for (int i = 0; i <= 6; ++i) s.push_back({96.0f + 128.0f * float(i) / 6.0f, 105.0f, p});
        s.push_back({224.0f, 105.0f, 0.0f});
        d.paint(s, false);
    };
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        StrokeDoc redone(transparent), plain(transparent);
        setUp(redone);
        setUp(plain);
        line(redone, 0x6b4f4eu, 1.0f);
        line(plain, 0x6b4f4eu, 1.0f);
        const std::vector<uint32_t> first = Pixels(*plain.layer().Image());
        sRect rect;
        udUpdateType updt = 0;
        ASSERT_TRUE(redone.paper->eventLayerUndo(redone.flow(), 0, rect, updt));
        ASSERT_TRUE(redone.paper->eventLayerRedo(redone.flow(), 0, rect, updt));
        EXPECT_EQ(Pixels(*redone.layer().Image()), first);
        EXPECT_EQ(Pixels(redone.flow().Image()), Pixels(plain.flow().Image()));
        const TChannel& cov = redone.flow().Alpha();
        for (int32_t y = 0; y < cov.Height(); ++y)
            for (int32_t x = 0; x < cov.Width(); ++x) ASSERT_EQ(cov.PixelGet(x, y), 0u) << x << "," << y;

        auto shown = [&plain] {
            plain.paper->UpdateMergedImages(nullptr);
            return plain.paper->getMergedImage(0)->getColor(160, 105) & 0xFFFFFFu;
        };
        const uint32_t shownBefore = shown();
        line(redone, 0x493d42u, 0.8f);
        line(plain, 0x493d42u, 0.8f);
        EXPECT_EQ(Pixels(*redone.layer().Image()), Pixels(*plain.layer().Image()));
        EXPECT_EQ(Pixels(redone.flow().Image()), Pixels(plain.flow().Image()));

        const size_t mid = size_t(105) * kW + 160;
        const uint32_t before = first[mid], after = Pixels(*plain.layer().Image())[mid];
        if (transparent) {
            EXPECT_EQ(before >> 24, 2u);
            EXPECT_EQ(after >> 24, 2u);
            EXPECT_NE(after & 0xFFFFFFu, before & 0xFFFFFFu);
            EXPECT_EQ(shownBefore, 0xFDFDFDu);
            EXPECT_EQ(shown(), 0xFDFDFDu);
        } else {
            EXPECT_EQ(before, 0xFFFDFDFDu);
            EXPECT_EQ(after, 0xFFFCFCFCu);
        }
    }
}

// The last payload of status record (0, code) in the stream, empty when there is none.
std::vector<uint8_t> LastStatus(const CEventMngr& m, uint8_t code)
{
    std::vector<uint8_t> found;
    for (uint32_t at = 0; at < m.getTopEventPos();) {
        uint8_t h[2];
        if (m.readAt(at, h, 2) != 2) break;
        const int64_t len = m.getPacketLength({h[0], h[1]}, at + 2);
        if (len < 0) break;
        if (h[0] == 0 && h[1] == code) {
            found.resize(size_t(len));
            m.readAt(at + 2, found.data(), uint32_t(len));
        }
        at += 2 + uint32_t(len);
    }
    return found;
}

// What the recorder states of a new document: the gradient line runs across the paper's top edge,
// and the newest engine's colour record holds the draw and background colours, also in front of
// an event that is no stroke.
TEST(PaperStroke, StatusRecordsStateTheDocumentsOwnValues)
{
    StrokeDoc d;
    const std::vector<uint8_t> grad = LastStatus(d.events(), 4);
    SEvGradPos g;
    ASSERT_TRUE(DecodeRecord(grad.data(), grad.size(), g));
    EXPECT_EQ(g.fxpos0, (sPos{0, 0}));
    EXPECT_EQ(g.fxpos1, (sPos{kW << 16, 0}));
    sPos p0, p1;
    d.paper->getGradationFX(p0, p1);
    EXPECT_EQ(p1, (sPos{kW << 16, 0}));

    d.stroke.SetDrawColor(0x00123456u);
    d.stroke.setBgCol(0x00ABCDEFu);
    ASSERT_TRUE(d.events().pushEventFillCmd(0, 0x00FF0000u, sFPos{1, 1}, sFPos{5, 5}, 0));
    const std::vector<uint8_t> col = LastStatus(d.events(), 65);
    SEvPenColor c;
    ASSERT_TRUE(DecodeRecord(col.data(), col.size(), c));
    EXPECT_EQ(c.fgCol, 0x00123456u);
    EXPECT_EQ(c.bgCol, 0x00ABCDEFu);
}

}  // namespace
