// Recordings of free transforms and image commands replay as painted: a session edited live
// through the document is saved as an event file and rendered unattended, and the picture, the
// layer stack, the selection and the paper size equal the live ones. The older four-corner
// transforms, which only playback runs, and hostile events are written here by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/byte_fields.h"
#include "brush/stroke.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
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

// The tile depends only on its size and seed, so each run gives the same one. A pixel is fully
// transparent where 3x + y divides by 7, as at (0, 0) and (2, 1), and opaque elsewhere. The
// unsigned products are free to wrap.
std::unique_ptr<TMTC> Tile(int32_t w, int32_t h, uint32_t seed)
{
    auto tc = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            tc->pixelAt(x, y)->all = (x * 3 + y) % 7 == 0 ? 0u
                                                           : 0xFF000000u | ((seed * 2654435761u ^ uint32_t(x * 977 + y * 131)) & 0xFFFFFFu);
    return tc;
}

// The document as playback must rebuild it: the stack without ids, every selection's paper
// pixels and the paper size.
struct SState {
    SDocSnap stack;
    std::vector<std::vector<int32_t>> masks;
    sSize paper{0, 0};
    // The default comparison takes in the stack, the masks and the paper size, so a field added to
    // this struct is compared too.
    bool operator==(const SState&) const = default;
};

SState Take(const TPaper& p)
{
    SState s;
    s.stack = Snapshot(p);
    // Layer ids are set to 0 because the live and the replayed document need not number their
    // layers alike.
    for (auto& l : s.stack.layers) l.uid = 0;
    s.paper = p.PaperSize();
    const CMaskMngr& mm = *p.__getMaskMngr();
    for (int32_t i = 0; i < mm.getMaskCount(); ++i) {
        std::vector<int32_t> v;
        // Only the area of the paper is read, and a negative mask value counts as 0, the same as a
        // pixel that is not selected.
        for (int32_t y = 0; y < s.paper.y; ++y)
            for (int32_t x = 0; x < s.paper.x; ++x) v.push_back(std::max(0, mm.getMask(i)->getMaskValue(x, y)));
        s.masks.push_back(std::move(v));
    }
    return s;
}

// Each pair is a width in bytes and a value. Widths 1 and 2 are written as such and any other
// width as four bytes, so {2, 1}, {4, 0} gives a payload of 6 bytes.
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

// The float's bits are taken unchanged, so it can be written through the integer fields,
// not-a-number included.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The older four-corner record: corners top-left, top-right, bottom-right, bottom-left, then the
// simple-move byte and one unused byte.
std::vector<uint8_t> Corners(const sFPos c[4], bool simple)
{
    // Four corners of two floats each and the two closing bytes make 4 * 8 + 2 = 34 bytes.
    std::vector<uint8_t> p;
    EvWriter w(p);
    for (int i = 0; i < 4; ++i) {
        w.u32(Bits(c[i].x));
        w.u32(Bits(c[i].y));
    }
    w.u8(simple ? 1 : 0);
    w.u8(0);
    return p;
}

struct Session {
    std::string dir = (fs::temp_directory_path() / ("kestrova_tp_" + std::to_string(getpid()))).string();
    // This pointer must stay declared before live. Members are initialised in the order of
    // declaration, and the initialiser of live fills the pointer in; the other way round, nullptr
    // would overwrite it afterwards.
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};

    Session()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The directory goes with the session, also when a failed ASSERT leaves the test early.
    ~Session() { fs::remove_all(dir); }
    TFlowImage& flow() { return paper->getActiveFlow(); }

    // Returns the code of the rendering, or -1 when the export fails. The played paper belongs to
    // doc, so the caller has to keep doc while it looks at the paper.
    int render(const std::string& out, std::unique_ptr<IRenderDocument>& doc, TPaper*& played)
    {
        const std::string path = dir + "/transform.ke5";
        // The recording is exported only when the file is not there yet. Events recorded after the
        // first call would not reach a second rendering by the same session.
        if (!fs::exists(path) && !ExportEventFile(path, live->fileDocument(), true, 0, -1, true)) return -1;
        fs::create_directories(dir + out);
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = dir + out;
        doc = CreatePaperRenderDocument(&played);
        return RunRenderMode(*doc, o, path).code;
    }
};

// Every pixel of the live merged image against the rendered picture; -1 when the sizes differ.
int32_t Differences(const std::string& png, const TTC& merged)
{
    // A picture that cannot be decoded also gives -1, so 0 is returned only when both pictures
    // were really compared.
    sablewick::DecodedImage img;
    if (sablewick::DecodePNG(png, img) != 0 || img.width != merged.Width() || img.height != merged.Height()) return -1;
    int32_t n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            if ((img.pixels[size_t(y) * img.width + x] & 0xFFFFFFu) != (merged.getColor(x, y) & 0xFFFFFFu)) ++n;
    return n;
}

// A painted bottom layer and three pasted, moved layers, the second of them linked to the third.
void BaseSession(Session& s)
{
    TPaper& p = *s.paper;
    // An ASSERT in a helper leaves only the helper. Callers therefore have to test HasFatalFailure
    // before they build on the session.
    ASSERT_TRUE(BeginSampleDocument(p, s.stroke, "transform", kW, kH));
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x00C03020, 9.0f, 4, 10, 60, 40, 6}, 20));
    for (uint32_t k = 1; k <= 3; ++k) {
        // The tiles grow with k: 19 by 14, 24 by 18 and 29 by 22. Each is also moved by another
        // distance, (9, 5) up to (27, 15), so layers that change places show in the picture.
        const auto tile = Tile(14 + int32_t(k) * 5, 10 + int32_t(k) * 4, k);
        ASSERT_TRUE(p.eventPasteNewLayer(s.flow(), *tile, nullptr, nullptr, true));
        ASSERT_TRUE(p.eventLayerMove(s.flow(), p.ActiveLayer(), int32_t(k) * 9, int32_t(k) * 5, true));
    }
    ASSERT_TRUE(p.EventLayerMode(2, LM_MUL, true));
    ASSERT_TRUE(p.eventLayerLink(2, 3, true));
}

// A drag of the inside of the frame by (dx, dy).
void Drag(TPaper& p, float dx, float dy)
{
    TSelectTransform& t = *p.getSelectTransform();
    const sFPos c = t.getViewMarkerPoint(kMarkerCentre);
    // The drag starts 1.5 to the right of the centre and below it, so that it takes hold of the
    // inside of the frame and not of the centre marker.
    const sFPos from{c.x + 1.5f, c.y + 1.5f};
    // The marker under the pointer has to be set first, because the drag that starts next acts on
    // it.
    t.setMarkerTypeInPos(from, 0.5f);
    ASSERT_TRUE(p.doTransformDragStart(from));
    ASSERT_TRUE(p.doTransformDrag({from.x + dx, from.y + dy}, {}));
    ASSERT_TRUE(p.doTransformDragEnd());
}

}  // namespace

TEST(TransformPlayback, EditedSessionRendersToTheLiveImageAndState)
{
    Session s;
    TPaper& p = *s.paper;
    TFlowImage& f = s.flow();
    BaseSession(s);
    if (HasFatalFailure()) return;
    CEventMngr& m = *p.__getEventMngr();

// Every step must succeed, and its text names the one that did not. ASSERT leaves the test there,
// as the later steps build on the document the earlier ones made.
#define STEP(what, call) ASSERT_TRUE(call) << what
    auto select = [&](float x0, float y0, float x1, float y1) {
        return p.eventSelectRect(f, p.ActiveLayer(), {x0, y0}, {x1, y1}, matNew, true);
    };
    auto activate = [&](int32_t i) { return p.EventLayerActive(&f, i); };
    // Free transforms of the selection, of layers and of both.
    STEP("select", select(6, 6, 30, 26));
    // A transform is opened, changed any number of times and then closed by doTransformEnd, with
    // true to apply it and false to drop it. No other transform is opened before that.
    STEP("start on the selection", p.doSelectTransform());
    Drag(p, 5.0f, 3.0f);
    STEP("scale", p.doTransform(TRANSFORM_SCALE, 130.0f, 80.0f, 0));
    STEP("apply", p.doTransformEnd(true));
    // The selection is still there, so starting on the layers takes it along, which
    // isTransformSelection confirms. After the deselect below, the same call has to take the
    // layers alone.
    STEP("layers and selection", activate(3) && p.doLayerTransform() && p.isTransformSelection());
    STEP("turn", p.doTransform(TRANSFORM_ROTATE, 0, 0, 0.35f));
    STEP("flip", p.doTransformFlipLR());
    STEP("apply", p.doTransformEnd(true));
    STEP("deselect", p.eventSelectDelete(f, p.ActiveLayer(), true));
    STEP("layers alone", activate(1) && p.doLayerTransform() && !p.isTransformSelection());
    // The drag is by whole numbers and nothing else is changed, so the apply is a plain move by
    // (-7, 4) with no resampling.
    Drag(p, -7.0f, 4.0f);
    STEP("apply the whole-pixel move", p.doTransformEnd(true));
    STEP("layers in perspective", activate(2) && p.doLayerTransform());
    STEP("turn", p.doTransform(TRANSFORM_ROTATE, 0, 0, -0.5f));
    STEP("perspective", p.doTransformPerspective(70));
    STEP("quarter", p.doTransformRotate90());
    STEP("flip", p.doTransformFlipTB());
    STEP("apply", p.doTransformEnd(true));
    STEP("cancelled", activate(3) && p.doLayerTransform());
    Drag(p, 9.0f, 9.0f);
    // The cancelled drag must leave no trace in the replay, since the live document is back where
    // it was before the transform was opened.
    STEP("cancel", p.doTransformEnd(false));

    // The older four-corner forms, written as recorded and carried out on the live document.
    STEP("select", select(10, 8, 40, 30));
    const sFPos selCorners[4] = {{12, 9}, {44, 11}, {41, 35}, {9, 31}};
    // The event is written by hand and then carried out on the live paper, because
    // eventFreeTransform does not record itself. Corners, flag and code must be the same in both
    // calls, or the live picture and the replay part ways.
    STEP("older selection event", m.writeEventBytes(10, 32, Corners(selCorners, false)));
    STEP("older selection", p.eventFreeTransform(selCorners[0], selCorners[1], selCorners[2], selCorners[3], false, 32));
    // This frame is an upright box of 32 by 22, which goes with the simple-move flag set. The
    // corners of the other two are askew and pass false.
    const sFPos both[4] = {{14, 10}, {46, 10}, {46, 32}, {14, 32}};
    STEP("older both event", m.writeEventBytes(4, 57, Corners(both, true)));
    STEP("older both", p.eventFreeTransform(both[0], both[1], both[2], both[3], true, 57));
    STEP("deselect", p.eventSelectDelete(f, p.ActiveLayer(), true));
    const sFPos layerCorners[4] = {{2, 3}, {50, 6}, {47, 40}, {4, 44}};
    STEP("older layer event", m.writeEventBytes(4, 56, Corners(layerCorners, false)));
    STEP("older layer", p.eventFreeTransform(layerCorners[0], layerCorners[1], layerCorners[2], layerCorners[3], false, 56));

    // Layer flips, turns and zooms, whole and inside a selection.
    STEP("mirror", p.eventLayerFlipLR(f, 1, true));
    STEP("flip", p.eventLayerCmd(f, 2, udcnCmdFlipTB, true));
    STEP("invert", p.eventLayerCmd(f, 0, udcnCmdNot, true));
    STEP("half turn", p.eventLayerCmd(f, 3, udcnCmdRot180, true));
    STEP("select", p.eventSelectEllipse(f, p.ActiveLayer(), 1, {8, 6}, {44, 38}, matNew, true));
    // The index is read after the ellipse has been selected, because the commands inside the
    // selection name their mask by it.
    const int32_t mask = p.getActiveMaskIndex();
    STEP("mirror inside", p.eventLayerCmdEx(f, 0, mask, udcnCmdFlipLR, true, true));
    STEP("invert inside, alpha kept", p.eventLayerCmdEx(f, 1, mask, udcnCmdNot, false, true));
    STEP("half turn inside", p.eventLayerCmdEx(f, 3, mask, udcnCmdRot180, true, true));
    STEP("quarter right", p.eventLayerRotate90(f, 1, true, true));
    STEP("quarter left", p.eventLayerRotate90(f, 2, false, true));
    STEP("turn", p.eventLayerRotate(f, 3, 27.5f, true));
    STEP("turn keeping edges", p.eventLayerRotate2(f, 1, -41.0f, true));
    STEP("zoom", p.eventLayerZoom(f, 2, 40, 30, true));
    STEP("zoom keeping edges", p.eventLayerZoom2(f, 3, 90, 70, true));
    // Visible and all layers.
    STEP("hide", p.EventLayerVisible(2, false, true));
    STEP("visible mirror", p.eventVisLayerCmd(f, udcnCmdVisFlipLR, true));
    STEP("visible invert", p.eventVisLayerCmd(f, udcnCmdVisNot, true));
    STEP("all flip", p.eventAllLayerCmd(f, udcnCmdVisFlipTB, true));
    STEP("all half turn", p.eventAllLayerCmd(f, udcnCmdVisRot180, true));
    STEP("show", p.EventLayerVisible(2, true, true));
    // The document: quarter turns, canvas at every anchor, crop, image size.
    STEP("turn right", p.EventEditRotate(f, true, true));
    STEP("turn left", p.EventEditRotate(f, false, true));
    STEP("turn right again", p.EventEditRotate(f, true, true));
    for (int32_t place = pgtTL; place <= pgtBR; ++place) {
        SCOPED_TRACE(place);
        // The size is read anew for each anchor because the step before changed it. Even anchors
        // add 7 by 5 and odd ones take away 5 by 3, so both growing and cutting are covered.
        const sSize now = p.PaperSize();
        const bool grow = place % 2 == 0;
        STEP("canvas", p.eventEditResize(f, now.x + (grow ? 7 : -5), now.y + (grow ? 5 : -3), pgType(place), 1, true));
    }
    STEP("crop", p.eventEditCrop(f, p.ActiveLayer(), {3, 4, p.PaperSize().x - 9, p.PaperSize().y - 6}, true, 1));
    STEP("size Old", p.eventEditResolutionOld(f, p.PaperSize().x + 9, p.PaperSize().y - 4, 1, true));
    STEP("size HQ", p.eventEditResolutionHQ(f, p.PaperSize().x * 3 / 4, p.PaperSize().y * 3 / 4, 1, true));
    // Twice the height less one is always odd, so the scale is not exactly 2 in that direction and
    // rows cannot simply be doubled.
    STEP("size HQ2", p.eventEditResolutionHQ2(f, p.PaperSize().x * 2, p.PaperSize().y * 2 - 1, 1, true));
    STEP("size HQ2 down", p.eventEditResolutionHQ2(f, p.PaperSize().x / 2 + 1, p.PaperSize().y / 2, 1, true));
    // A step taken back and done again leaves the recording as it was.
    sRect r;
    udUpdateType t;
    // Undo and redo come as a pair, so the live document ends where the recording says it does. An
    // undo alone would leave the two one step apart.
    ASSERT_TRUE(p.eventLayerUndo(f, p.ActiveLayer(), r, t));
    ASSERT_TRUE(p.eventLayerRedo(f, p.ActiveLayer(), r, t));
#undef STEP

    p.UpdateVRAM(true, true);
    const SState live = Take(p);
    std::unique_ptr<IRenderDocument> doc;
    TPaper* played = nullptr;
    ASSERT_EQ(s.render("/out", doc, played), kRenderDone);
    const SState replayed = Take(*played);
    // Size, stack and selections are compared one by one, so a failure shows which of them went
    // wrong before the pixels are looked at.
    EXPECT_EQ(replayed.paper, live.paper);
    EXPECT_TRUE(replayed.stack == live.stack) << layer_cmd::Diff(replayed.stack, live.stack);
    EXPECT_TRUE(replayed.masks == live.masks);
    EXPECT_EQ(Differences(s.dir + "/out/transform.png", *p.GetVRAM()), 0);
}

// The pen's other end paints inside the layer while a transform of it waits. The apply transforms
// the layer as it is then, stroke and all, as the replay does: the pixels the preview took of the
// layer before the stroke do not stand in for it.
TEST(TransformPlayback, AStrokePaintedWhileTheTransformWaitsIsTransformedWithItsLayer)
{
    Session s;
    TPaper& p = *s.paper;
    BaseSession(s);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.EventLayerActive(&s.flow(), 1));
    ASSERT_TRUE(p.doLayerTransform());
    // The turn is left open on purpose: no doTransformEnd follows until the stroke has been
    // painted.
    ASSERT_TRUE(p.doTransform(TRANSFORM_ROTATE, 0, 0, 0.3f));
    // The preview is shown at every level before the stroke and after it, as the window shows it.
    const auto showPreview = [&p] {
        p.UpdateMergedImages(nullptr);
        for (int32_t k = 0; k < kMergedLevels; ++k) p.UpdateMergedImage(k, nullptr);
    };
    showPreview();
    ASSERT_TRUE(PaintSampleStroke(p, s.stroke, {0x0020A0F0, 3.0f, 13, 9, 24, 15, 1}, 12));
    showPreview();
    // A copy is needed here, because showPreview after the apply draws into the same picture.
    const TTC shown = *p.GetVRAM();
    ASSERT_TRUE(p.doTransformEnd(true));
    showPreview();
    int32_t changed = 0;
    // Exclusive or leaves the bits in which two pixels differ, and the mask drops the top byte, so
    // each differing pixel adds 1.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) changed += (shown.getColor(x, y) ^ p.GetVRAM()->getColor(x, y)) & 0xFFFFFFu ? 1 : 0;
    EXPECT_EQ(changed, 0) << "the preview showed another picture than the apply gave";

    const SState live = Take(p);
    std::unique_ptr<IRenderDocument> doc;
    TPaper* played = nullptr;
    ASSERT_EQ(s.render("/out", doc, played), kRenderDone);
    EXPECT_TRUE(Take(*played).stack == live.stack) << layer_cmd::Diff(Take(*played).stack, live.stack);
    EXPECT_EQ(Differences(s.dir + "/out/transform.png", *p.GetVRAM()), 0);
}

TEST(TransformPlayback, HostileEventsEndWithTheirOutcomeAndChangeNothing)
{
    const float nan = std::nanf("");
    const sFPos nanCorners[4] = {{0, 0}, {nan, 0}, {10, 10}, {0, 10}};
    const sFPos hugeCorners[4] = {{0, 0}, {1e30f, 0}, {10, 10}, {0, 10}};
    // Builds the newer transform record: 14 bytes of fixed fields and then 8 bytes a point, so
    // four points give 46 bytes. The count is passed apart from the points and has to match them
    // for the packet to keep its right length.
    auto ex = [](uint8_t target, std::vector<sFPos> pts, uint16_t count) {
        std::vector<uint8_t> p;
        EvWriter w(p);
        w.u16(0);
        w.u8(tmFreeTransform);
        w.u8(0);
        w.u8(target);
        w.u8(aatIntegration);
        w.u8(100);
        w.u8(0);
        w.u16(count);
        w.zeros(4);
        for (const sFPos& pt : pts) {
            w.u32(Bits(pt.x));
            w.u32(Bits(pt.y));
        }
        return p;
    };
    struct Case {
        const char* what;
        uint8_t group, code;
        std::vector<uint8_t> payload;
        // With kRenderDone the bad event is passed over and playback reaches the end; with
        // kRenderBad it stops there. In both cases the document must be the same as before the
        // event.
        int outcome;
        bool loads = true;  // false: the file reader refuses the packet and nothing plays
    };
    // The older forms and the commands whose result the step does not follow play on.
    const Case cases[] = {
        {"not a number", 4, 80, ex(transTargetLayer, {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, 4), kRenderBad},
        {"beyond every paper", 4, 80, ex(transTargetLayer, {{0, 0}, {1e30f, 0}, {10, 10}, {0, 10}}, 4), kRenderBad},
        {"more points than a frame has", 4, 80, ex(transTargetLayer, std::vector<sFPos>(11, sFPos{3, 3}), 11), kRenderBad},
        {"an unknown target", 4, 80, ex(9, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, 4), kRenderBad},
        {"a selection transform without a selection", 10, 33, ex(transTargetSelection, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, 4),
         kRenderBad},
        {"older corners not a number", 4, 57, Corners(nanCorners, false), kRenderDone},
        {"older corners beyond every paper", 10, 32, Corners(hugeCorners, false), kRenderDone},
        {"canvas 0", 2, 2, Payload({{2, pgtC | (1 << 8)}, {4, 0}, {4, 30}}), kRenderDone},
        {"canvas 60000", 2, 2, Payload({{2, pgtC | (1 << 8)}, {4, 60000}, {4, 30}}), kRenderDone},
        {"canvas at an unknown anchor", 2, 2, Payload({{2, 200 | (1 << 8)}, {4, 20}, {4, 30}}), kRenderDone},
        {"image size negative", 2, 12, Payload({{2, 1}, {4, uint32_t(-5)}, {4, 30}}), kRenderDone},
        {"crop off the paper", 2, 11, Payload({{2, 0}, {2, 1}, {4, 500}, {4, 500}, {4, 10}, {4, 10}}), kRenderBad},
        {"crop of no size", 2, 6, Payload({{2, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 10}}), kRenderBad},
        {"layer zoom to 0", 4, 39, Payload({{2, 1}, {2, 0}, {4, 0}, {4, 20}}), kRenderDone},
        {"layer zoom past the stored size", 4, 41, Payload({{2, 1}, {2, 0}, {4, 2000000}, {4, 20}}), kRenderDone},
        {"layer turn not a number", 4, 40, Payload({{2, 1}, {2, 0}, {4, Bits(nan)}, {4, 0}}), kRenderDone},
        {"flip past the stack", 4, 32, Payload({{2, 40}, {2, 40}}), kRenderDone},
        {"flip inside past the stack", 4, 48, Payload({{2, 40}, {2, 0}, {4, 1}, {4, 0}}), kRenderDone},
        {"a wrong-sized image packet", 12, 2,
         Payload({{2, 0}, {4, 8}, {4, 8}, {1, 32}, {1, 0}, {4, 16}, {2, 0}, {4, 8 * 8 * 4}, {4, 0}, {4, 0}, {4, 0}, {4, 0}}),
         kRenderBad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The session's directory has the same name in every case. Its destructor removes it at
        // the end of the pass, so render finds no old recording and exports the new one.
        Session s;
        BaseSession(s);
        if (HasFatalFailure()) return;
        s.paper->UpdateVRAM(true, true);
        // The state is taken before the hostile event is written. That event comes last in the
        // recording, so the base session plays in full first and this is the state expected
        // afterwards.
        const SState before = Take(*s.paper);
        ASSERT_TRUE(s.paper->__getEventMngr()->writeEventBytes(c.group, c.code, c.payload));
        std::unique_ptr<IRenderDocument> doc;
        TPaper* played = nullptr;
        EXPECT_EQ(s.render("/out", doc, played), c.outcome);
        // The played paper exists even when the rendering fails, since the document is made before
        // the file is read.
        ASSERT_NE(played, nullptr);
        // When the file is refused, not even the base session is played, so there is no state to
        // compare.
        if (!c.loads) continue;
        // A refused transform must not stay open on the played paper, where it could still affect
        // what is drawn.
        EXPECT_EQ(played->FreeTransformer(), nullptr);
        const SState after = Take(*played);
        EXPECT_TRUE(after == before) << layer_cmd::Diff(after.stack, before.stack);
    }
}
