// Recordings of layer commands replay as painted: a session edited live through the document is
// saved as an event file and rendered unattended; the picture and the layer stack equal the live
// ones. Streams holding the older merges that only playback runs, and hostile layer events, are
// built here by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/byte_fields.h"
#include "brush/stroke.h"
#include "document/chunk_layer.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_ruler.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/document/layer_cmd_fixture.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;
using layer_cmd::SDocSnap;
using layer_cmd::Snapshot;

namespace {

constexpr int32_t kW = 64, kH = 48;

// A file that cannot be opened reads as an empty string, so two missing files would compare equal.
// The session test therefore checks one of its pictures through Differences as well, which fails
// on a missing file.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A repeatable pattern: every fifth diagonal is fully transparent, the rest is opaque with a
// colour mixed from seed and place. With seed 1, pixel (0, 0) is 0 and pixel (1, 0) is 0xFF377A60.
// The holes let the layers below show through, so order, mode and opacity matter in the composite.
std::unique_ptr<TMTC> Tile(int32_t w, int32_t h, uint32_t seed)
{
    auto tc = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            tc->pixelAt(x, y)->all = (x + y) % 5 == 0 ? 0u : 0xFF000000u | ((seed * 2654435761u ^ uint32_t(x * 977 + y * 131)) & 0xFFFFFFu);
    return tc;
}

// The stack without the ids, which differ between any two documents.
SDocSnap WithoutIds(SDocSnap s)
{
    for (auto& l : s.layers) l.uid = 0;
    return s;
}

// A live document with its recording and a scratch folder for the exported files. paper has to
// stay declared before live: creating live writes the pointer, and a later nullptr initialiser
// would wipe it. The folder name depends on the process alone, so two sessions must not exist at
// once; the second would clear the first one's files.
struct Session {
    std::string dir = (fs::temp_directory_path() / ("kestrova_lp_" + std::to_string(getpid()))).string();
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};

    Session()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Session() { fs::remove_all(dir); }
    TFlowImage& flow() { return paper->getActiveFlow(); }

    // Saves the recording and renders it into out; the rendered document stays in doc.
    int render(const std::string& out, std::unique_ptr<IRenderDocument>& doc, TPaper*& played)
    {
        const std::string path = dir + "/layers.ke5";
        // The recording is exported once and then reused, so repeated renders read the same file.
        // Edits made after the first render are not picked up. A failed export gives -1; otherwise
        // the result is render mode's own code.
        if (!fs::exists(path) && !ExportEventFile(path, live->fileDocument(), true, 0, -1, true)) return -1;
        fs::create_directories(dir + out);
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = dir + out;
        // played points into the document that doc owns. Passing the same doc again destroys the
        // earlier document, and a pointer kept from that call dies with it.
        doc = CreatePaperRenderDocument(&played);
        return RunRenderMode(*doc, o, path).code;
    }
};

// Every pixel of the live merged image against the rendered picture.
int32_t Differences(const std::string& png, const TMTC& merged)
{
    // A picture that cannot be decoded or has another size gives -1, so a caller expecting 0 fails
    // there too. The size check also has to come before the loop, which indexes both pictures with
    // the same coordinates.
    sablewick::DecodedImage img;
    if (sablewick::DecodePNG(png, img) != 0 || img.width != merged.Width() || img.height != merged.Height()) return -1;
    int32_t n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            if ((img.pixels[size_t(y) * img.width + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu)) ++n;
    return n;
}

}  // namespace

// Edits a live document step by step and compares it with its recording at two points: once while
// the stack is still rich, and once after the merges that flatten it. Layers are looked up by
// caption, since inserts and merges shift the indexes; a new step should do the same.
TEST(LayerPlayback, EditedSessionRendersToTheLiveImageAndStack)
{
    Session s;
    ASSERT_TRUE(s.live);
    TPaper& p = *s.paper;
    TFlowImage& f = s.flow();
    ASSERT_TRUE(BeginSampleDocument(p, s.stroke, "layers", kW, kH));
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x00C03020, 9.0f, 4, 10, 60, 40, 6}, 20));
    const auto tileA = Tile(20, 16, 1), tileB = Tile(12, 30, 2);
    const std::string tinted = "tinted", pasted = "pasted";
    // The paste with this header brings its own mode, opacity and place, where the pastes with
    // null pointers bring none, so both forms of the paste event enter the recording.
    SOlyHeader hdr;
    hdr.flags = kOlyVisible | kOlyClipboard;
    hdr.mode = LM_MUL;
    hdr.trans = 180;
    hdr.imgSize = {70, 20};
    hdr.viewPos = {3, 0};

    // A failed step ends the test: everything after it would test nothing.
#define STEP(what, call)                                                  \
    do {                                                                  \
        ASSERT_TRUE(call) << what;                                        \
        const sBox b = RectToBox(p.LastUpdateRect());                     \
        if (b.w > 0 && b.h > 0) p.UpdateMergedImages(&b);                 \
    } while (0)
    // The index of the topmost entry with this caption.
    auto c = [&](const std::string& caption) {
        // Searched from the top down, so of two entries with the same caption the upper one is
        // found. That matters once a set has been duplicated and captions inside it may occur
        // twice.
        for (int32_t i = p.getLayerCount() - 1; i >= 0; --i)
            if (p.getLayerData(i)->Caption() == caption) return i;
        // The steps pass this straight on as an index, so a mistyped caption shows up as a failing
        // command, or as a bad index where marks is written directly.
        return -1;
    };
    // Renames whatever layer is active, so it belongs right after the command that makes the new
    // layer active. Joined with &&, it is skipped if that command failed, and no other layer gets
    // the name.
    auto named = [&](const char* caption) { return p.eventLayerName(f, p.ActiveLayer(), caption, true); };
    p.setInitialtRuler();

    // Creation, copies, order, names, pastes.
    STEP("add", p.eventLayerAdd(f, LM_STD, true) && named("A"));
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x002090E0, 5.0f, 8, 40, 56, 8, -4}, 20));
    STEP("add filled", p.eventLayerAddEx(f, c("A") + 1, kW, kH, LM_MUL, 200, 0x40FFE0C0u, &tinted, true, true));
    STEP("paste", p.eventPasteNewLayer(f, *tileA, nullptr, nullptr, true) && named("P1"));
    STEP("paste a copied layer", p.eventPasteNewLayer(f, *tileB, &hdr, &pasted, true));
    STEP("paste into", p.eventLayerPaste(f, c("A"), *tileB, nullptr, nullptr, true));
    STEP("duplicate", p.eventLayerCopy(f, c("A"), true) && named("A2"));
    STEP("reorder", p.EventLayerInsert(f, c("A2"), p.getLayerCount() - 1, true));
    // Properties and visibility.
    STEP("mode", p.EventLayerMode(c("P1"), LM_SCR, true));
    STEP("opacity", p.EventLayerTrans(c("tinted"), 160, true));
    STEP("dither", p.eventLayerDither(c("tinted"), true, 100, true));
    STEP("protect", p.eventLayerMaskProtected(c("tinted"), 1, true));
    STEP("hide", p.EventLayerVisible(c("pasted"), false, true));
    STEP("show", p.EventLayerVisible(c("pasted"), true, true));
    STEP("invert", p.eventLayerVisFlip(p.ActiveLayer(), true));
    STEP("invert back", p.eventLayerVisFlip(p.ActiveLayer(), true));
    {
        // One mark for each entry of the stack, so the list has to be sized from the current layer
        // count. The backup of the visibility is taken again before the second command, because
        // the first has changed it.
        std::vector<uint8_t> marks(size_t(p.getLayerCount()), 0), backup;
        marks[size_t(c("A"))] = marks[size_t(c("P1"))] = 1;
        ASSERT_TRUE(p.GetVisibleBackup(backup));
        STEP("hide marked", p.EventLayersVisible(false, marks, backup, true));
        ASSERT_TRUE(p.GetVisibleBackup(backup));
        STEP("show marked", p.EventLayersVisible(true, marks, backup, true));
    }
    // Clipping and merges.
    STEP("clip", p.eventLayerClipping(c("tinted"), true));
    STEP("release", p.eventReleaseClippingGroup(c("tinted"), true));
    STEP("clip again", p.eventLayerClipping(c("tinted"), true));
    STEP("bind the clipping group", p.eventBindClippingGroupEx(c("tinted"), 0x40000, true));
    STEP("base", p.eventLayerAdd(f, LM_STD, true) && named("base") && p.eventLayerPaste(f, c("base"), *tileA, nullptr, nullptr, true));
    STEP("member", p.eventLayerAdd(f, LM_OVLY, true) && named("member") && p.eventLayerPaste(f, c("member"), *tileB, nullptr, nullptr, true));
    STEP("clip the member", p.eventLayerClipping(c("member"), true));
    STEP("older bind", p.eventBindClippingGroup(c("member"), true));
    STEP("merge down", p.eventLayerBindBelowEx(f, c("A2"), 0x40000, true));
    // Moves and links.
    STEP("move", p.eventLayerMove(f, c("P1"), 7, -5, true));
    STEP("move on the paper", p.eventLayerMove(f, c("P1"), -3, 2, true));
    STEP("cut to the paper", p.eventLayerCutOutside(f, c("P1"), true));
    STEP("link", p.eventLayerLink(c("P1"), c("pasted"), true));
    STEP("move linked", p.eventLayerMove(f, c("P1"), -4, 6, true));
    STEP("move linked together", p.eventLayerMoveEx2(f, c("pasted"), 2, 3, false, true));
    STEP("select move without a selection", p.eventLayerSelectMove(f, c("base"), 0, {1, 1}, true));
    STEP("select", p.eventSelectRect(f, p.ActiveLayer(), {10, 8}, {40, 30}, matNew, true));
    // Read while the selection just made is active and kept for the later moves, down to the one
    // of the group. The step before the selection passes 0 in the same place to cover a move
    // without one.
    const int32_t mask = p.getActiveMaskIndex();
    STEP("move linked with the selection", p.eventLayerSelectMove(f, c("P1"), mask, {1, 2}, true));
    // The same call as in the link step: given the pair a second time, it parts them.
    STEP("unlink", p.eventLayerLink(c("P1"), c("pasted"), true));
    STEP("move with the selection", p.eventLayerSelectMove(f, c("base"), mask, {2, -1}, true));
    STEP("rebuild with the selection", p.eventLayerSelectMove(f, c("A"), mask, {-3, 2}, true));
    STEP("move together with the selection", p.eventLayerMoveEx2(f, c("A"), 2, 2, true, true));
    // Sets, nested.
    STEP("set", p.eventLayersetCreate(c("P1") + 1, LM_PASSTHROUGH, "outer", true));
    // A layer dropped at the upper marker's place lands inside the set from either side.
    auto into = [&](const char* layer, const char* set) {
        // Taking the layer out shifts the entries above it down by one, so the target depends on
        // the side it comes from. With the marker at 7, a layer from 3 goes to 6, where the marker
        // has moved back to 7 after the insert; a layer from 9 goes to 7 and pushes the marker to
        // 8. Both end up just below the marker.
        const int32_t from = c(layer), e = c(set);
        return p.EventLayerInsert(f, from, from < e ? e - 1 : e, true);
    };
    STEP("into the set", into("P1", "outer"));
    STEP("nested set", p.eventLayersetCreate(c("outer"), LM_STD, "inner", true));
    STEP("into the nested set", into("pasted", "inner"));
    STEP("set opacity", p.EventLayerTrans(c("outer"), 140, true));
    STEP("move the set", p.eventLayersetInsert(c("outer"), 1, true));
    STEP("duplicate the set", p.eventLayersetDuplicate(c("outer"), true, true));
    // The copy's caption is read from the active entry instead of being assumed, so this has to
    // follow the duplication directly, before another command changes the active layer.
    const std::string copy = p.getLayerData(p.ActiveLayer())->Caption();
    STEP("move the copy's layers", p.eventLayerMoveEx2(f, c(copy), -5, 4, false, true));
    STEP("merge the inner copy", p.eventLayersetMerge(c("inner"), 0x40000, true));
    STEP("delete the original set", p.eventLayersetDelete(c("outer"), true));
    // Undo and redo in between: the recording keeps only what stays.
    sRect r;
    udUpdateType t;
    ASSERT_TRUE(p.eventLayerUndo(f, p.ActiveLayer(), r, t));
    ASSERT_TRUE(p.eventLayerRedo(f, p.ActiveLayer(), r, t));
    ASSERT_TRUE(p.eventLayerUndo(f, p.ActiveLayer(), r, t));
    // Undo, redo and undo leave one step taken back. These calls bypass STEP and its update of the
    // changed area, so the whole merged image is rebuilt here; otherwise the later check of the
    // partial updates would start from an outdated picture.
    p.makeMergedImage();
    // Older groups.
    const int32_t topAt = p.getLayerCount();
    STEP("G1", p.eventLayerAdd(f, topAt, kW, kH, LM_STD, 255, true, true) && named("G1") &&
                   p.eventLayerPaste(f, c("G1"), *tileB, nullptr, nullptr, true));
    STEP("G2", p.eventLayerAdd(f, topAt + 1, kW, kH, LM_STD, 255, true, true) && named("G2") &&
                   p.eventLayerPaste(f, c("G2"), *tileA, nullptr, nullptr, true));
    STEP("group in", p.eventLayerGroup(f, c("G2"), true, true));
    STEP("hide the group", p.eventLayerGroupVisible(c("G1"), 2, false, true));
    STEP("show the group", p.eventLayerGroupVisible(c("G1"), 2, true, true));
    STEP("group opacity", p.EventLayerTrans(c("G1"), 200, true));
    STEP("move the group", p.eventLayerMove(f, c("G1"), 3, 3, true));
    STEP("move the group with the selection", p.eventLayerSelectMove(f, c("G1"), mask, {-2, 1}, true));
    STEP("reorder the group", p.eventLayerGroupInsert(f, c("G1"), 2, 1, true));
    STEP("bind the group", p.eventLayerGroupBind(f, c("G1"), 2, true));
    STEP("H1", p.eventLayerAdd(f, p.getLayerCount(), kW, kH, LM_STD, 255, true, true) && named("H1"));
    STEP("H2", p.eventLayerAdd(f, p.getLayerCount(), kW, kH, LM_STD, 255, true, true) && named("H2") &&
                   p.eventLayerPaste(f, c("H2"), *tileA, nullptr, nullptr, true));
    STEP("group H", p.eventLayerGroup(f, c("H2"), true, true));
    STEP("delete the group base", p.doLayerDelete(f, c("H1"), true));
    // Rulers.
    TPaperRulers rulers = p.Rulers();
    ASSERT_TRUE(rulers.eventCreateTwoPointPers({4, 4, 60, 40}, true));
    ASSERT_TRUE(rulers.eventRulerChangeName(rulers.getActiveRulerIndex(), "horizon", true));
    ASSERT_TRUE(rulers.eventRulerChangeDens(rulers.getActiveRulerIndex(), 90, true));
    ASSERT_TRUE(rulers.eventCreateParallelRuler(true));
    ASSERT_TRUE(rulers.eventParallelChangeOption(rulers.getActiveRulerIndex(), 0x00FF0000u, 120, 9, true));
    ASSERT_TRUE(rulers.eventRulerMove(rulers.getActiveRulerIndex(), 0, true));
    ASSERT_TRUE(rulers.eventRulerVisible(0, false, true));
    ASSERT_TRUE(rulers.eventRulerRemove(2, true));
    // The recording so far is kept: after the merges below its stack is gone from the document.
    p.UpdateVRAM(true, true);
    const std::string midPath = s.dir + "/mid.ke5";
    ASSERT_TRUE(ExportEventFile(midPath, s.live->fileDocument(), true, 0, -1, true));
    // No command runs between the export and this snapshot, so the file and the snapshot describe
    // the same state. An edit inserted between them would make the later comparison fail.
    const SDocSnap midStack = WithoutIds(Snapshot(p));
    // Guards the test itself: with a nearly empty stack the comparison below would prove little.
    ASSERT_GE(midStack.layers.size(), 10u);
    std::vector<uint32_t> midImage;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) midImage.push_back(p.GetVRAM()->getColor(x, y));
    // Both merges of everything visible.
    STEP("older merge", p.eventBindLayerAll(f, true, 1, true));
    STEP("add over it", p.eventLayerAdd(f, LM_STD, true));
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x0040C040, 3.0f, 2, 2, 62, 46, 8}, 16));
    STEP("merge visible", p.eventAllVisibleLayerMerge(f, false, 0x40000, true));
    STEP("paste on top", p.eventPasteNewLayer(f, *tileA, nullptr, nullptr, true));
#undef STEP

    // The picture as the steps' partial updates have left it. It has to be copied before the full
    // update that follows, which would paint over an area that a command forgot to report.
    const std::vector<uint32_t> partial = [&] {
        std::vector<uint32_t> v;
        const TTC& m = *p.GetVRAM();
        for (int32_t y = 0; y < m.Height(); ++y)
            for (int32_t x = 0; x < m.Width(); ++x) v.push_back(m.getColor(x, y));
        return v;
    }();
    p.UpdateVRAM(true, true);
    // A reference to the paper's own image, not a copy. It is compared with the PNG at the end, so
    // the live document must stay unchanged until then.
    const TMTC& merged = *p.GetVRAM();
    std::vector<uint32_t> full;
    for (int32_t y = 0; y < merged.Height(); ++y)
        for (int32_t x = 0; x < merged.Width(); ++x) full.push_back(merged.getColor(x, y));
    EXPECT_EQ(partial, full) << "the commands' update areas missed a change";

    const SDocSnap liveStack = WithoutIds(Snapshot(p));
    for (const char* out : {"/a", "/b"}) {
        std::unique_ptr<IRenderDocument> doc;
        TPaper* played = nullptr;
        ASSERT_EQ(s.render(out, doc, played), kRenderDone) << out;
        const SDocSnap playedStack = WithoutIds(Snapshot(*played));
        EXPECT_TRUE(playedStack == liveStack) << layer_cmd::Diff(playedStack, liveStack);
        TPaperRulers pr = played->Rulers();
        // The counts have to agree before the loop, which uses one index for both lists of rulers.
        ASSERT_EQ(pr.getRulerCount(), rulers.getRulerCount());
        for (int32_t i = 0; i < pr.getRulerCount(); ++i) {
            EXPECT_EQ(pr.getRulerData(i)->title(), rulers.getRulerData(i)->title());
            EXPECT_EQ(pr.getRulerData(i)->visible(), rulers.getRulerData(i)->visible());
            EXPECT_EQ(pr.getRulerData(i)->dens(), rulers.getRulerData(i)->dens());
        }
    }
    {
        // Done by hand because Session::render works on its own fixed recording, not on the one
        // saved halfway.
        fs::create_directories(s.dir + "/mid");
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = s.dir + "/mid";
        TPaper* played = nullptr;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&played);
        ASSERT_EQ(RunRenderMode(*doc, o, midPath).code, kRenderDone);
        const SDocSnap playedStack = WithoutIds(Snapshot(*played));
        EXPECT_TRUE(playedStack == midStack) << layer_cmd::Diff(playedStack, midStack);
        played->UpdateVRAM(true, true);
        std::vector<uint32_t> image;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) image.push_back(played->GetVRAM()->getColor(x, y));
        // Compared in memory from the played document, with the full colour value including alpha,
        // while the check of the final PNG leaves alpha out.
        EXPECT_EQ(image, midImage);
    }
    EXPECT_EQ(Differences(s.dir + "/a/layers.png", merged), 0);
    EXPECT_EQ(ReadAll(s.dir + "/a/layers.png"), ReadAll(s.dir + "/b/layers.png"));
}

namespace {

// Builds an event's data from pairs of width and value. Width 1 writes a byte, 2 a 16-bit value
// and anything else 32 bits, with larger values cut to fit: {2, 2}, {2, 1}, {4, 1}, {4, 0} makes
// 12 bytes. Negative numbers are given as their 32-bit pattern, such as 0xFFF0BDC0 for -1000000.
std::vector<uint8_t> Payload(std::initializer_list<std::pair<int, uint32_t>> fields)
{
    std::vector<uint8_t> p;
    EvWriter w(p);
    for (const auto& [bytes, v] : fields) {
        if (bytes == 1) w.u8(uint8_t(v));
        else if (bytes == 2) w.u16(uint16_t(v));
        else w.u32(v);
    }
    return p;
}

// A recorded session of four pasted layers over a painted bottom, with a set around the top one.
void BaseSession(Session& s)
{
    // Leaves seven entries: the painted bottom at 0, pasted layers at 1 to 3, the set's lower
    // marker at 4, the fourth pasted layer at 5 and the upper marker at 6. The tests below name
    // entries by these numbers, so another layer here changes what their events mean.
    TPaper& p = *s.paper;
    ASSERT_TRUE(BeginSampleDocument(p, s.stroke, "older", kW, kH));
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x00C03020, 9.0f, 4, 10, 60, 40, 6}, 20));
    for (uint32_t k = 1; k <= 4; ++k) {
        const auto tile = Tile(16 + int32_t(k) * 6, 12 + int32_t(k) * 4, k);
        ASSERT_TRUE(p.eventPasteNewLayer(s.flow(), *tile, nullptr, nullptr, true));
        ASSERT_TRUE(p.eventLayerMove(s.flow(), p.ActiveLayer(), int32_t(k) * 7, int32_t(k) * 3, true));
    }
    ASSERT_TRUE(p.EventLayerMode(2, LM_MUL, true));
    ASSERT_TRUE(p.EventLayerTrans(3, 150, true));
    ASSERT_TRUE(p.eventLayersetCreate(4, LM_STD, "top", true));  // 4, 5 around the layer now at 6
    // The marker pair went in below the fourth layer. Moving that layer from 6 to 5 pushes the
    // upper marker up to 6 and so closes the set around it.
    ASSERT_TRUE(p.EventLayerInsert(s.flow(), 6, 5, true));
}

}  // namespace

// Keeps the recording and the live document in step by hand: an event is written as bytes, then
// the matching command runs with recording off. With recording on, the merge would stand in the
// stream twice. The pairs must keep their order, since each merge works on the stack the one
// before has left.
TEST(LayerPlayback, OlderMergesReplayFromBuiltStreams)
{
    Session s;
    TPaper& p = *s.paper;
    BaseSession(s);
    CEventMngr& m = *p.__getEventMngr();
    TFlowImage& f = s.flow();
    // Each older merge is written as its event and carried out on the live document unrecorded.
    ASSERT_TRUE(m.writeEventBytes(4, 5, Payload({{2, 2}, {2, 2}})));
    ASSERT_TRUE(p.EventLayerCombLower(f, 2, false));
    // Entry 2 again, but another layer: the first merge has taken the old one away, and the former
    // entry 3 has moved down into its place.
    ASSERT_TRUE(m.writeEventBytes(4, 10, Payload({{2, 2}, {2, 1}, {4, 1}, {4, 0}})));
    ASSERT_TRUE(p.eventLayerBindBelow(f, 2, 1, false));
    // This event carries no data at all; its two codes say everything.
    ASSERT_TRUE(m.writeEventBytes(2, 7, {}));
    ASSERT_TRUE(p.eventBindLayerAll(f, false, 0, false));
    ASSERT_EQ(p.getLayerCount(), 1);  // every entry was visible, the set's markers too
    // The merges above ran without any update of the picture, so it is brought up to date here,
    // before it is compared with the PNG.
    p.UpdateVRAM(true, true);
    std::unique_ptr<IRenderDocument> doc;
    TPaper* played = nullptr;
    ASSERT_EQ(s.render("/out", doc, played), kRenderDone);
    EXPECT_TRUE(WithoutIds(Snapshot(*played)) == WithoutIds(Snapshot(p)));
    EXPECT_EQ(Differences(s.dir + "/out/layers.png", *p.GetVRAM()), 0);
}

// Each case appends one event that does not fit the stack to a good recording. The run has to end
// as bad, with the played document just as the good events left it: the earlier events done, and
// nothing of the last one.
TEST(LayerPlayback, HostileLayerEventsEndTheRunWithNothingHalfChanged)
{
    struct Case {
        const char* what;
        uint8_t group, code;
        std::vector<uint8_t> payload;
    };
    // Three marks, while the stack of BaseSession holds seven entries.
    std::vector<uint8_t> shortList = Payload({{2, 0}, {2, 3}, {1, 1}, {1, 1}, {1, 1}});
    // The numbers are chosen against BaseSession's stack, whose top index is 6: 40 and 50 lie
    // beyond it whatever the command. In the set moved into itself, 6 is the upper marker and 5
    // the layer inside. If BaseSession grows or is reordered, these values need another look.
    const Case cases[] = {
        {"delete past the stack", 4, 1, Payload({{2, 50}, {2, 50}})},
        {"copy past the stack", 4, 3, Payload({{2, 50}, {2, 50}})},
        {"show only past the stack", 2, 25, Payload({{2, 50}, {2, 0}})},
        {"set delete past the stack", 7, 3, Payload({{2, 50}, {2, 0}, {4, 0}, {4, 0}})},
        {"group layers past the top", 5, 13, Payload({{2, 1}, {2, 40}, {4, 0}, {4, 0}})},
        {"group bind past the top", 5, 12, Payload({{2, 1}, {2, 40}, {4, 0}, {4, 0}})},
        {"group move past the top", 5, 9, Payload({{2, 1}, {2, 0}, {4, 2}, {4, 2}, {4, 40}, {4, 0}})},
        {"short visibility list", 4, 81, shortList},
        {"mode 200", 4, 16, Payload({{2, 1}, {1, 200}, {1, 255}, {2, 1}})},
        {"filled layer of mode 200", 4, 14,
         Payload({{2, 1}, {4, kW}, {4, kH}, {4, 0}, {4, 0}, {1, 200}, {1, 255}, {2, 1}, {4, 0}, {4, 0}, {4, 0}, {4, 0},
                  {2, 0}, {2, 0}})},
        {"a set moved into itself", 7, 2, Payload({{2, 6}, {2, 5}, {4, 0}, {4, 0}})},
        {"a move of a million pixels", 4, 6, Payload({{2, 1}, {2, 0}, {4, 1000000}, {4, 0}})},
        {"a rebuilding move of a million pixels", 4, 7, Payload({{2, 1}, {1, 1}, {1, 1}, {4, 1000000}, {4, 0}})},
        {"a move together of a million pixels", 4, 73, Payload({{2, 1}, {2, 0}, {4, 0}, {4, 0xFFF0BDC0u}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, whose predecessor has removed its folder on the way out.
        // This matters because render reuses an existing recording and would otherwise play the
        // case before.
        Session s;
        BaseSession(s);
        // Taken before the bad event is written. That event goes into the recording alone and is
        // not carried out on the live document, so this is the state that playback has to stop at.
        const SDocSnap before = WithoutIds(Snapshot(*s.paper));
        ASSERT_TRUE(s.paper->__getEventMngr()->writeEventBytes(c.group, c.code, c.payload));
        std::unique_ptr<IRenderDocument> doc;
        TPaper* played = nullptr;
        EXPECT_EQ(s.render("/out", doc, played), kRenderBad);
        // The document has to be there even though the run ended as bad, since its stack is what
        // the next check reads.
        ASSERT_NE(played, nullptr);
        EXPECT_TRUE(WithoutIds(Snapshot(*played)) == before) << layer_cmd::Diff(WithoutIds(Snapshot(*played)), before);
    }
}
