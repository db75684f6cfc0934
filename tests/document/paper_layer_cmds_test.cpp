// Layer commands through the real document: every recorded command changes the document, records
// one event and one undo step, and its undo and redo give back exactly the document and the event
// stream of either side.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/worker_pool.h"
#include "document/chunk_layer.h"
#include "document/layer_blend_table.h"
#include "document/undo_mngr.h"
#include "tests/document/layer_cmd_fixture.h"

using namespace layer_cmd;

namespace {

using Cmd = std::function<bool(TPaper&, TFlowImage&)>;

// One row of the command tables below. The name goes into SCOPED_TRACE, so a failure tells which
// row it came from; the two callables get the document and its flow image on each run.
struct SCase {
    const char* name;
    Cmd prep;  // state the command needs, set before the first snapshot (may be empty)
    // Has to return true on the built document, change something a snapshot sees, and leave one
    // event and one undo step behind; a command that records nothing or records twice fails the
    // table test.
    Cmd cmd;
};

// Makes a small opaque image whose pixels all differ, so a shifted or mirrored paste shows up in a
// comparison. Pixel (3, 1) becomes 0xFF3C001E: 3 * 20 in bits 16 to 23 and 1 * 30 in the low byte.
// The 8 x 6 tiles used here reach 140 and 150; a width above 13 or a height above 9 would overflow
// those bytes.
std::unique_ptr<TMTC> MakeTile(int32_t w, int32_t h)
{
    auto tc = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) tc->pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 30);
    return tc;
}

// Copies the composed picture out row by row. It composes nothing itself, so the caller has to run
// makeMergedImage or UpdateMergedImages first, or it reads the picture of an earlier state.
std::vector<uint32_t> Merged(const TPaper& p)
{
    const TTC& v = *p.GetVRAM();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < v.Height(); ++y)
        for (int32_t x = 0; x < v.Width(); ++x) out.push_back(v.getColor(x, y));
    return out;
}

// Builds a prep step that makes layer idx the active one. The index is captured by value because
// the returned function runs long after this call has ended.
Cmd Active(int32_t idx)
{
    return [idx](TPaper& p, TFlowImage& f) { return p.EventLayerActive(&f, idx); };
}

// The command table. Each row runs on a freshly built document, so rows don't depend on each other
// and the indices always mean the stack that build() makes: 7 is the text layer there, and 3 and 5
// are the two ends of one layer set. Reordering that stack would make rows act on other layers, or
// be refused.
std::vector<SCase> Cases()
{
    // Static, like the tile reference, the name and the header after it: the lambdas in the table
    // name them without capturing them and run after Cases() has returned. An automatic local
    // would have to be captured, and by reference it would dangle.
    static const std::unique_ptr<TMTC> tileImage = MakeTile(8, 6);
    static const TMTC& tile = *tileImage;
    static const std::string name = "named";
    // Filled once by a lambda called on the spot, so the object can be const although its fields
    // are assigned one at a time. The 50 x 20 image size differs from the 8 x 6 tile it is pasted
    // with, and the mode and opacity are not those of a plain layer.
    static const SOlyHeader clip = [] {
        SOlyHeader h;
        h.flags = kOlyVisible | kOlyClipboard;
        h.mode = LM_MUL;
        h.trans = 200;
        h.imgSize = {50, 20};
        return h;
    }();
    return {
        {"add", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, 2, kW, kH, LM_MUL, 200, true, true); }},
        {"add inside an expanded set", Active(5), [](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, LM_STD, true); }},
        {"add filled", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerAddEx(f, 1, kW, kH, LM_SCR, 255, 0x80112233u, &name, true, true); }},
        {"delete", {}, [](TPaper& p, TFlowImage& f) { return p.EventLayerDelete(f, 1, true); }},
        {"delete a set", {}, [](TPaper& p, TFlowImage& f) { return p.doLayerDelete(f, 5, true); }},
        {"delete a group base", {}, [](TPaper& p, TFlowImage& f) { return p.doLayerDelete(f, 8, true); }},
        {"duplicate", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, 6, true); }},
        {"reorder", {}, [](TPaper& p, TFlowImage& f) { return p.EventLayerInsert(f, 1, 6, true); }},
        {"rename", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerName(f, 6, "renamed", true); }},
        {"paste as a layer", {}, [](TPaper& p, TFlowImage& f) { return p.eventPasteNewLayer(f, tile, nullptr, nullptr, true); }},
        {"paste a copied layer", {}, [](TPaper& p, TFlowImage& f) { return p.eventPasteNewLayer(f, tile, &clip, &name, true); }},
        {"paste into a layer", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerPaste(f, 1, tile, nullptr, nullptr, true); }},
        {"merge visible", {}, [](TPaper& p, TFlowImage& f) { return p.eventAllVisibleLayerMerge(f, true, 0x40000, true); }},
        {"merge visible, older", {}, [](TPaper& p, TFlowImage& f) { return p.eventBindLayerAll(f, true, 1, true); }},
        {"merge visible, older, opaque", {}, [](TPaper& p, TFlowImage& f) { return p.eventBindLayerAll(f, false, 0, true); }},
        {"merge down", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerBindBelowEx(f, 1, 0x40000, true); }},
        {"clip", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerClipping(6, true); }},
        {"release a clipping group", {}, [](TPaper& p, TFlowImage&) { return p.eventReleaseClippingGroup(2, true); }},
        {"bind a clipping group, older", {}, [](TPaper& p, TFlowImage&) { return p.eventBindClippingGroup(2, true); }},
        {"bind a clipping group", {}, [](TPaper& p, TFlowImage&) { return p.eventBindClippingGroupEx(2, 0x40000, true); }},
        {"cut to the paper", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerCutOutside(f, 6, true); }},
        {"move", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 6, 3, 2, true); }},
        {"move with rebuild", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 0, 4, -3, true); }},
        {"move linked", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 1, 5, 5, true); }},
        {"move a group", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 8, -4, 0, true); }},
        {"move the text", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 7, -6, 3, true); }},
        {"move with the selection", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerSelectMove(f, 6, 0, {2, 1}, true); }},
        {"move with the selection and rebuild", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerSelectMove(f, 0, 0, {3, 0}, true); }},
        {"move linked with the selection", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerSelectMove(f, 1, 0, {2, 2}, true); }},
        {"move a group with the selection", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerSelectMove(f, 8, 0, {1, 1}, true); }},
        {"move a set and the selection together", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerMoveEx2(f, 5, 6, -2, true, true); }},
        {"move linked layers together", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerMoveEx2(f, 1, -3, 4, false, true); }},
        {"move a text layer together", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMoveEx2(f, 7, 2, 2, false, true); }},
        {"link", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerLink(6, 0, true); }},
        {"unlink", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerLink(1, 4, true); }},
        {"opacity", {}, [](TPaper& p, TFlowImage&) { return p.EventLayerTrans(1, 77, true); }},
        {"opacity of a group", {}, [](TPaper& p, TFlowImage&) { return p.EventLayerTrans(8, 60, true); }},
        {"mode", {}, [](TPaper& p, TFlowImage&) { return p.EventLayerMode(1, LM_OVLY, true); }},
        {"dither", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerDither(1, true, 128, true); }},
        {"hide", {}, [](TPaper& p, TFlowImage&) { return p.EventLayerVisible(5, false, true); }},
        {"protect", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerMaskProtected(-1, -1, true); }},
        {"show only", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerVisOnly(4, true); }},
        {"hide all", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerVisAll(1, false, true); }},
        {"invert visibility", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerVisFlip(1, true); }},
        {"hide marked", {},
         [](TPaper& p, TFlowImage&) {
             // One mark for each of the layers 0 to 9, with 1, 5 and 6 set. The vector is built
             // inside the lambda, so every run starts from clear marks.
             std::vector<uint8_t> marks(10, 0), backup;
             marks[1] = marks[5] = marks[6] = 1;
             // The visibility backup has to be taken before the command that receives it; && fixes
             // that order and makes the row fail if no backup could be had.
             return p.GetVisibleBackup(backup) && p.EventLayersVisible(false, marks, backup, true);
         }},
        {"create a set", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetCreate(1, LM_PASSTHROUGH, "new", true); }},
        {"delete a set", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetDelete(5, true); }},
        {"move a set up", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetInsert(5, 8, true); }},
        {"move a set down", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetInsert(5, 1, true); }},
        {"move a set to the top", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetInsert(5, 9, true); }},
        {"duplicate a set", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetDuplicate(5, true, true); }},
        {"merge a set", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetMerge(5, 0x40000, true); }},
        {"group in", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerGroup(f, 6, true, true); }},
        {"group out", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerGroup(f, 9, false, true); }},
        {"hide a group", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerGroupVisible(8, 2, false, true); }},
        {"move a group down", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerGroupInsert(f, 8, 2, 1, true); }},
        {"delete group layers", Active(8), [](TPaper& p, TFlowImage& f) { return p.eventGroupDelLayers(f, 8, 2, true); }},
        {"bind a group", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerGroupBind(f, 8, 2, true); }},
        {"move text", {}, [](TPaper& p, TFlowImage&) { return p.eventTextMove(7, -6, 3, true); }},
    };
}

}  // namespace

// Runs each table row on its own document and compares three things on both sides of the command:
// the layer snapshot, the bytes of the event stream, and the event and undo counts. It also checks
// the update rectangle, by composing only that area and comparing with a full composition.
TEST(LayerCommands, EachRecordsOneStepThatUndoesAndRedoesExactly)
{
    for (const SCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_TRUE(d.build());
        // A row written with {} holds an empty std::function, which tests false; calling it would
        // throw.
        if (c.prep) {
            ASSERT_TRUE(c.prep(*d.paper, d.flow()));
        }
        // The baseline is taken after the prep step, so the undo below has to return to the
        // prepared document and not to the freshly built one.
        const SDocSnap before = Snapshot(*d.paper);
        const std::vector<uint8_t> streamBefore = StreamBytes(*d.paper);
        const uint32_t events = d.paper->__getEventMngr()->getEventCnt();
        const int32_t steps = d.paper->getUndoMngr()->getUndoCnt();

        // The picture must be complete before the command runs. The partial update later repaints
        // only the changed area, and everything outside it is taken from this composition.
        d.paper->makeMergedImage();
        ASSERT_TRUE(c.cmd(*d.paper, d.flow()));
        // Composing only the area the command names gives the picture of a full composition.
        const sBox changed = RectToBox(d.paper->LastUpdateRect());
        // An empty rectangle claims that the picture did not change. Nothing is composed then, and
        // the old picture itself has to match the full composition.
        if (changed.w > 0 && changed.h > 0) d.paper->UpdateMergedImages(&changed);
        // Copied before the next line composes everything again, since both results are read from
        // the same picture buffer.
        const std::vector<uint32_t> partial = Merged(*d.paper);
        d.paper->makeMergedImage();
        EXPECT_EQ(partial, Merged(*d.paper)) << "update area";
        const SDocSnap after = Snapshot(*d.paper);
        const std::vector<uint8_t> streamAfter = StreamBytes(*d.paper);
        // Without this a command that does nothing would pass, because undo and redo would be
        // comparing equal documents.
        EXPECT_FALSE(after == before) << "the command changed nothing";
        EXPECT_EQ(d.paper->__getEventMngr()->getEventCnt(), events + 1);
        EXPECT_EQ(d.paper->getUndoMngr()->getUndoCnt(), steps + 1);

        // The second round undoes a step that has already been redone, so it catches a redo that
        // restores the document but leaves its undo data used up or altered.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(d.undo());
            const SDocSnap undone = Snapshot(*d.paper);
            EXPECT_TRUE(undone == before) << "undo:" << Diff(undone, before);
            // Undo has to take the command's bytes out of the stream again, and redo has to put
            // back the same bytes; equal event counts alone would not show a changed event.
            EXPECT_EQ(StreamBytes(*d.paper), streamBefore);
            ASSERT_TRUE(d.redo());
            const SDocSnap redone = Snapshot(*d.paper);
            EXPECT_TRUE(redone == after) << "redo:" << Diff(redone, after);
            EXPECT_EQ(StreamBytes(*d.paper), streamAfter);
        }
    }
}

// A layer a command adds is the one worked on: its undo goes back to the layer active before, and
// its redo brings the layer back as the active one again, with the flow image bound to it.
TEST(LayerCommands, ARedoneNewLayerIsTheActiveOneAgain)
{
    static const std::unique_ptr<TMTC> tile = MakeTile(8, 6);
    // Rows whose command puts in a new layer and makes it active. They cover a new layer above,
    // inside a set, and at the top of the stack, where the index of the active layer moves
    // differently.
    const SCase cases[] = {
        {"add", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, 2, kW, kH, LM_MUL, 200, true, true); }},
        {"add inside an expanded set", Active(5), [](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, LM_STD, true); }},
        {"add filled", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerAddEx(f, 1, kW, kH, LM_SCR, 255, 0x80112233u, nullptr, true, true); }},
        {"duplicate", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, 1, true); }},
        {"duplicate the top layer", Active(9), [](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, 9, true); }},
        {"paste as a layer", {}, [](TPaper& p, TFlowImage& f) { return p.eventPasteNewLayer(f, *tile, nullptr, nullptr, true); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_TRUE(d.build());
        if (c.prep) {
            ASSERT_TRUE(c.prep(*d.paper, d.flow()));
        }
        // Layers are told apart by unique ID, since inserting one shifts the indices above it and
        // the same index can then mean another layer.
        const int32_t before = d.at(d.paper->ActiveLayer()).getUniqueID();
        ASSERT_TRUE(c.cmd(*d.paper, d.flow()));
        const int32_t added = d.paper->ActiveLayer();
        const int32_t id = d.at(added).getUniqueID();
        // Proves that the command moved the activity to another layer; if it had not, the checks
        // in the loop could not tell the two sides apart.
        ASSERT_NE(id, before);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(d.at(d.paper->ActiveLayer()).getUniqueID(), before);
            ASSERT_TRUE(d.redo());
            EXPECT_EQ(d.paper->ActiveLayer(), added);
            EXPECT_EQ(d.at(added).getUniqueID(), id);
            // The flow image has to follow the redo too: an ID of the earlier layer here would
            // mean it is still bound to the layer that was active before the command.
            EXPECT_EQ(d.flow().LayerID(), id);
        }
    }
}

TEST(LayerCommands, SeededRandomSequenceUndoesToTheStartAndRedoesToTheEnd)
{
    // std::mt19937 gives the same numbers for a seed on every platform, so a failing seed and step
    // can be replayed. Each command call below draws at most one number among its arguments,
    // because C++ leaves the order of argument evaluation open and two draws could swap between
    // compilers.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Doc d;
        ASSERT_TRUE(d.build());
        TPaper& p = *d.paper;
        CEventMngr& ev = *p.__getEventMngr();
        const SDocSnap start = Snapshot(p);
        const std::vector<uint8_t> streamStart = StreamBytes(p);
        // Building the document may already have recorded events, so they are counted from here.
        // The undo count is compared without such a base, which relies on build() leaving no undo
        // steps.
        const uint32_t events0 = ev.getEventCnt();
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. The bound is raised to at least 1, so a count of 0 yields 0 instead of
        // a division by zero.
        auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(std::max(n, 1))); };
        for (int step = 0; step < 60; ++step) {
            // Read again at each step, since the commands add, merge and delete layers; a and b
            // are valid indices for this step only.
            const int32_t n = p.getLayerCount();
            const int32_t a = pick(n), b = pick(n);
            // pick(17) gives 0 to 16, so the offsets run from -8 to 8 and include 0, a move that
            // goes nowhere.
            const int32_t dx = pick(17) - 8, dy = pick(17) - 8;
            TFlowImage& f = d.flow();
            // Draws 0 to 21, with 21 going to the default branch; a new case needs the bound
            // raised as well. The results are ignored on purpose, as a random index is often one
            // the command refuses. The check after the switch then requires that a refusal leaves
            // neither an event nor a step.
            switch (pick(22)) {
            case 0: p.eventLayerAdd(f, a, kW, kH, TLayerMode(pick(LM_MAX_NUM)), 255, true, true); break;
            case 1: p.doLayerDelete(f, a, true); break;
            case 2: p.eventLayerCopy(f, a, true); break;
            case 3: p.EventLayerInsert(f, a, b, true); break;
            case 4: p.eventLayerMove(f, a, dx, dy, true); break;
            case 5: p.eventLayerMoveEx2(f, a, dx, dy, pick(2) != 0, true); break;
            case 6: p.eventLayerSelectMove(f, a, 0, {dx, dy}, true); break;
            case 7: p.eventLayerLink(a, b, true); break;
            case 8: p.EventLayerTrans(a, uint8_t(pick(256)), true); break;
            case 9: p.EventLayerVisible(a, pick(2) != 0, true); break;
            case 10: p.eventLayerClipping(a, true); break;
            case 11: p.eventLayerBindBelowEx(f, a, 0x40000, true); break;
            case 12: p.eventBindClippingGroupEx(a, 0x40000, true); break;
            case 13: p.eventReleaseClippingGroup(a, true); break;
            case 14: p.eventLayersetCreate(a, LM_PASSTHROUGH, "s", true); break;
            case 15: p.eventLayersetInsert(a, b, true); break;
            case 16: p.eventLayersetDuplicate(a, pick(2) != 0, true); break;
            case 17: p.eventLayersetMerge(a, 0x40000, true); break;
            case 18: p.eventLayerGroup(f, a, pick(2) != 0, true); break;
            case 19: p.eventLayerVisFlip(a, true); break;
            case 20: p.eventLayerCutOutside(f, a, true); break;
            default: p.eventAllVisibleLayerMerge(f, pick(2) != 0, 0x40000, true); break;
            }
            // Every recorded change has its step and nothing else is in the stream.
            ASSERT_EQ(int64_t(ev.getEventCnt() - events0), int64_t(p.getUndoMngr()->getUndoCnt())) << "step " << step;
            // Checked after every step, so a set whose ends no longer match is reported at the
            // command that broke it and not at the end of the sequence.
            ASSERT_TRUE(p.__getLayerMngr()->checkSetStructure()) << "step " << step;
        }
        const SDocSnap end = Snapshot(p);
        const std::vector<uint8_t> streamEnd = StreamBytes(p);
        while (p.CanLayerUndo(p.ActiveLayer())) ASSERT_TRUE(d.undo());
        // Reaching the start requires that the history still holds every step of the run; a limit
        // that dropped the oldest ones would stop the undo loop short of it.
        EXPECT_TRUE(Snapshot(p) == start) << Diff(Snapshot(p), start);
        EXPECT_EQ(StreamBytes(p), streamStart);
        while (p.canLayerRedo(p.ActiveLayer())) ASSERT_TRUE(d.redo());
        EXPECT_TRUE(Snapshot(p) == end) << Diff(Snapshot(p), end);
        EXPECT_EQ(StreamBytes(p), streamEnd);
    }
}

namespace {

// Merging the visible layers of a tall document lays the layers band by band: the result equals
// each layer mixed over the whole paper in turn, whatever the number of threads, with layers that
// reach past the paper at offsets that cut their blocks, over a painted bottom layer that is laid
// into the blank result first.
TEST(LayerMerge, BandsEqualWholeLayersOnAnyThreads)
{
    constexpr int32_t W = 70, H = 2100;
    // Filled in the first pass and kept for the second, so both thread counts are held to the same
    // reference. That works only because each pass builds an identical document.
    std::vector<uint32_t> expect;
    for (int32_t threads : {1, 3}) {
        worker_pool::SetThreadCount(threads);
        Doc d;
        ASSERT_TRUE(d.create(W, H));
        TPaper& p = *d.paper;
        // Seeded inside the loop so that every pass draws the same pixels and offsets.
        std::mt19937 rng(9);
        std::vector<uint32_t> bottom(static_cast<size_t>(W));
        for (int32_t y = 0; y < H; ++y) {
            // In each run of 96 rows the first 32 are blank and the rest random, alpha included:
            // row 100 (100 % 96 = 4) is blank, row 130 (34) is not. The bottom layer thus has
            // whole empty stretches as well as painted ones.
            for (uint32_t& c : bottom) c = y % 96 < 32 ? 0u : rng();
            d.at(0).Image()->writeRow(0, y, bottom.data(), W);
        }
        const TLayerMode modes[] = {LM_STD, LM_MUL, LM_SCR, LM_STD};
        for (int32_t i = 1; i <= 4; ++i) {
            // The opacities come out as 160, 200, 120 and 160 for layers 1 to 4, so none is fully
            // opaque. Each layer is 9 wider and 40 taller than the paper, to leave room for the
            // offset set below.
            ASSERT_TRUE(p.eventLayerAdd(d.flow(), i, W + 9, H + 40, modes[i - 1], uint8_t(120 + 40 * (i % 3)), true, false));
            CLayerData& ld = d.at(i);
            // Offsets of 0 to 8 and 0 to 39 keep the paper's window inside the layer: at most 8 +
            // 70 = 78 of 79 columns and 39 + 2100 = 2139 of 2140 rows. The braces also fix the
            // order of the two draws, left to right.
            ld.viewPos = {int32_t(rng() % 9), int32_t(rng() % 40)};
            std::vector<uint32_t> row(size_t(W + 9));
            for (int32_t y = 0; y < H + 40; ++y) {
                for (uint32_t& c : row) c = rng() % 3 == 0 ? 0u : rng();
                ld.Image()->writeRow(0, y, row.data(), W + 9);
            }
        }
        if (expect.empty()) {
            // Each visible layer mixed over the whole paper at once, bottom to top.
            CBlockVMTC ref(W, H);
            // Starts from the canvas colour with its alpha cleared: fully transparent, yet with
            // defined colour bits, which the exact comparison at the end would notice.
            ref.PixelFill(p.CanvasColor() & 0x00FFFFFFu);
            for (int32_t i = 0; i <= 4; ++i) {
                const CLayerData& ld = d.at(i);
                // The source box begins at viewPos, so paper pixel (x, y) takes layer pixel (x +
                // viewPos.x, y + viewPos.y). The mix function is looked up from the layer's mode.
                ref.bltWithEx(*ld.Image(), {0, 0}, {ld.viewPos.x, ld.viewPos.y, W, H}, ld.Trans(),
                              LayerParamOf(ld.Mode()).fnMix);
            }
            expect.resize(size_t(W) * H);
            for (int32_t y = 0; y < H; ++y) ref.readRow(0, y, &expect[size_t(y) * W], W);
        }
        ASSERT_TRUE(p.eventAllVisibleLayerMerge(d.flow(), false, kVramMixVersionCurrent, true));
        std::vector<uint32_t> got(size_t(W) * H);
        // The merged picture is read from layer 0, from its own origin and over the size of the
        // paper.
        for (int32_t y = 0; y < H; ++y) d.at(0).Image()->readRow(0, y, &got[size_t(y) * W], W);
        EXPECT_EQ(got, expect) << threads << " threads";
    }
    // The thread count outlives the test, so it is set back here instead of leaving the 3 of the
    // last pass to the tests that follow.
    worker_pool::SetThreadCount(0);
}

}  // namespace

namespace {

// A new document's first layer is named as every added layer is: the numbers run on from it, and a
// deleted layer's number is not given again.
TEST(LayerCaptions, TheFirstLayerIsNumberedAndLaterOnesRunOn)
{
    Doc d;
    ASSERT_TRUE(d.create());
    EXPECT_EQ(d.at(0).Caption(), "レイヤー1");
    ASSERT_TRUE(d.paper->eventLayerAdd(d.flow(), LM_STD, true));
    EXPECT_EQ(d.at(1).Caption(), "レイヤー2");
    // Deleting layer 2 leaves one layer, so a number worked out from the layer count would give 2
    // again; the next caption has to be 3, which needs a counter that only runs forward.
    ASSERT_TRUE(d.paper->EventLayerDelete(d.flow(), 1, true));
    ASSERT_TRUE(d.paper->eventLayerAdd(d.flow(), LM_STD, true));
    EXPECT_EQ(d.at(1).Caption(), "レイヤー3");
}

}  // namespace
