// A session that fills in every way the document offers (shapes, whole layers, gradients of each
// kind, gradient strokes, alpha commands, cut, split, flood fills, erasing and the wand of every
// generation, also through a soft selection), recorded, saved as an event file and rendered
// unattended twice, gives the live picture pixel for pixel; damaged fill events end with an
// outcome.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/profile.h"
#include "base/warning.h"
#include "brush/gradation.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/player.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// Records one painting session and plays it back in fresh documents, holding the live picture
// against the played one. Session owns the document and hands out strokes and gradients. The first
// test runs a list of steps, keeps a picture and an event count after each, exports the events,
// then compares single-step playback and two full renders with what was kept. Steps build on the
// layers, selection and lock left by the earlier ones, so their order matters. The second test
// writes bad events into short sessions and checks only that rendering returns one of two codes.
constexpr int32_t kW = 96, kH = 72;

std::string TempDir(const char* tag)
{
    // The process id keeps parallel runs apart, and clearing first removes what an earlier process
    // with the same id left behind.
    const std::string dir = (fs::temp_directory_path() / (std::string(tag) + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so
    // two missing files would compare equal; the Differ check on one of them is what proves a
    // picture exists.
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct KeptCopy : ILayerClipboard {
    // Accepts each copy without storing anything, so the cut and split steps need no real
    // clipboard.
    bool copyLayerToClipboardWithMask(TPaper&, int32_t, int32_t) override { return true; }
};

sRGBA Stop(uint8_t r, uint8_t g, uint8_t b)
{
    sRGBA c;
    // The fourth channel carries the kind of the stop, not an opacity.
    c.R = r, c.G = g, c.B = b, c.A = kGradTagOwn;
    return c;
}

struct Session {
    // Must stay declared before live: live's initializer fills this pointer, and a later
    // declaration would reset it to null afterwards.
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};
    KeptCopy clip;
    CColorSlotGroup stops{16};
    uint32_t colour = 0x00305070;
    int strokes = 0;

    bool begin(int32_t w = kW, int32_t h = kH)
    {
        // The null test comes first because paper is only usable once live was created.
        if (!live || !BeginSampleDocument(*paper, stroke, "fill", w, h)) return false;
        paper->setLayerClipboard(&clip);
        // The third arguments include 0 and 1 beside 20000 and 45536, so a zero and a minimal
        // value go through recording and playback too. refresh comes after all four are set, and
        // its result decides whether the session counts as begun.
        stops.setColor(0, Stop(250, 30, 30), 20000, 255);
        stops.setColor(1, Stop(30, 200, 40), 0, 160);
        stops.setColor(2, Stop(20, 40, 240), 45536, 255);
        stops.setColor(3, Stop(240, 240, 20), 1, 90);
        return stops.refresh();
    }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    int32_t layer() { return paper->ActiveLayer(); }
    bool paint()
    {
        // The colour depends only on how many strokes came before, so each run paints the same
        // sequence; the mask keeps it within 24 bits.
        colour = (colour * 2654435761u + 0x9E3779B9u) & 0xFFFFFF;
        // Moves each stroke 11 rows down and wraps within 60: strokes 0, 1 and 5 start at y 6, 17
        // and 61, stroke 6 at 6 + 66 % 60 = 12. With x running from -4 to 100, the line crosses
        // both side edges of the 96 pixel picture.
        const float y = float(6 + (strokes * 11) % (kH - 12));
        ++strokes;
        return PaintSampleStroke(*paper, stroke, {colour, 5.0f, -4, y, kW + 4, y + 7, 5}, 12);
    }
    bool gradient(int32_t gt, int32_t gm, int32_t gr, int32_t rep, sFPos p0, sFPos p1)
    {
        // The type is set on the paper first, and a refused type stops the call before anything is
        // drawn.
        return paper->setGradType(gt, gm, gr, rep) && paper->eventLayerGradation(flow(), layer(), p0, p1, false, true);
    }
};

// Counts the pixels whose lower 24 bits differ, so 0xFF102030 and 0x00102030 are equal here. An
// unreadable file or another size gives -1, which fails a comparison with 0 just as a real
// difference does.
int Differ(const std::string& png, const TMTC& merged)
{
    sablewick::DecodedImage img;
    if (sablewick::DecodePNG(png, img) != 0 || img.width != merged.Width() || img.height != merged.Height())
        return -1;
    int n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            n += (img.pixels[size_t(y) * img.width + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu);
    return n;
}

TEST(FillRoundTrip, EveryFillRendersAsPainted)
{
    const std::string dir = TempDir("kestrova_fill_");
    Session s;
    ASSERT_TRUE(s.begin());
    TPaper& p = *s.paper;
    s.paper->setCurGradColorGroup(&s.stops);
    // Joined in this order the five points cross their own outline, so the fill also has to deal
    // with overlapping parts.
    const sFPos star[] = {{48, 2}, {60, 60}, {4, 24}, {92, 24}, {36, 60}};
    using Step = std::function<bool()>;
    // The lambdas only run in the loop further down, which also paints a stroke after each; that
    // is why the paint step itself does nothing. The soft selection shapes the steps after it, and
    // the split has to come before layer 1 is locked. The move by -7 must leave viewPos.x above 0,
    // so the older fill and wand behind it work on a layer whose origin is shifted.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"paint", [&] { return true; }},
        {"rect", [&] { return p.eventFillRect(s.flow(), s.layer(), {6.25f, 5.5f}, {30.75f, 20}, true, true); }},
        {"ellipse", [&] { return p.eventFillEllipse(s.flow(), s.layer(), 1, {40, 10}, {90, 50}, true); }},
        {"star", [&] { return p.eventFillPolygon(s.flow(), s.layer(), star, 5, true); }},
        {"linear", [&] { return s.gradient(gtLinear, gmNormal, grTimes, 1, {10, 10}, {80, 30}); }},
        {"conic", [&] { return s.gradient(gtRot, gmNormal, grTimes, 4, {48, 36}, {90, 36}); }},
        {"elliptic there and back", [&] { return s.gradient(gtGrade, gmReturn, grTimes, 3, {48, 36}, {60, 40}); }},
        {"endless", [&] { return s.gradient(gtLinear, gmReturn, grEndless, 1, {30, 0}, {40, 9}); }},
        {"gradient without length", [&] { return s.gradient(gtLinear, gmNormal, grTimes, 1, {20, 20}, {20, 20}); }},
        {"soft selection", [&] { return p.eventSelectEllipse(s.flow(), s.layer(), 1, {12.5f, 8.5f}, {70, 60}, matNew, true); }},
        {"rect through it", [&] { return p.eventFillRect(s.flow(), s.layer(), {0, 0}, {95, 71}, true, true); }},
        {"gradient through it", [&] { return s.gradient(gtGrade, gmNormal, grEndless, 1, {40, 30}, {48, 30}); }},
        {"gradient stroke",
         [&] {
             // Gradation is switched off again before the result is returned, even when the stroke
             // failed; otherwise the later strokes would be gradient strokes as well.
             s.stroke.switchGradation(true, true);
             const bool ok = s.paint();
             s.stroke.switchGradation(false, true);
             return ok;
         }},
        {"erase selected", [&] { return p.eventLayerDeleteWithMask(s.layer(), 0x00FFFFFF, true, true); }},
        {"flood", [&] { return p.eventFloodFill(s.flow(), s.layer(), {40, 30}, false, false, true, 0, 30); }},
        {"flood smooth", [&] { return p.eventFloodFill(s.flow(), s.layer(), {20, 20}, true, false, true, 1, 60); }},
        {"flood erase", [&] { return p.eventFloodFill(s.flow(), s.layer(), {44, 34}, false, true, true, 0, 20); }},
        {"flood erase smooth", [&] { return p.eventFloodFill(s.flow(), s.layer(), {30, 30}, true, true, true, 1, 90); }},
        {"wand on the layer", [&] { return p.eventMagicWand2(s.flow(), s.layer(), {50, 30}, matNew, true, true, 0, 40); }},
        {"wand on the picture", [&] { return p.eventMagicWand2(s.flow(), s.layer(), {5, 60}, matAdd, false, true, 1, 80); }},
        {"cut", [&] { return p.eventEditCutLayer(s.flow(), s.layer(), -1, true); }},
        {"older wand", [&] { return p.eventMagicWand(s.flow(), s.layer(), {70, 20}, matNew, true, true); }},
        {"split", [&] { return p.eventSelectSplitLayer(s.flow(), s.layer(), -1, 0, false, true); }},
        {"split copy", [&] { return p.eventSelectSplitLayer(s.flow(), 0, -1, 1, true, true); }},
        {"older fill", [&] { return p.eventSeedFill(s.flow(), s.layer(), {70, 20}, false, false, true); }},
        {"older erase", [&] { return p.eventSeedFill(s.flow(), 0, {72, 21}, true, true, true); }},
        {"move left and up", [&] { return p.eventLayerMove(s.flow(), 0, -7, -5, true) && p.getLayerData(0)->viewPos.x > 0; }},
        {"older fill on the moved layer", [&] { return p.eventSeedFill(s.flow(), 0, {90, 50}, false, false, true); }},
        {"older wand on the moved layer", [&] { return p.eventMagicWand(s.flow(), 0, {60, 60}, matNew, true, true); }},
        {"select all", [&] { return p.eventSelectAll(s.flow(), s.layer(), true); }},
        {"lock", [&] { return p.eventLayerMaskProtected(1, 1, true); }},
        {"rect on the locked layer", [&] { return p.eventFillRect(s.flow(), 1, {0, 0}, {60, 71}, true, true); }},
        {"flood on the locked layer", [&] { return p.eventFloodFill(s.flow(), 1, {5, 5}, true, false, true, 1, 50); }},
        {"unlock", [&] { return p.eventLayerMaskProtected(1, 0, true); }},
        {"fill all", [&] { return p.eventFillAll(s.flow(), s.layer(), 0x00602040, true, true); }},
        {"alpha from selection", [&] { return p.eventSelectCopyLayerMask(s.flow(), s.layer(), -1, true); }},
        {"alpha invert", [&] { return p.eventLayerMaskNega(s.flow(), 0, true); }},
        {"alpha 140", [&] { return p.eventLayerMaskFill(s.flow(), 1, 140, true); }},
    };
    // The older wand and fill steps pass no limit of their own, so the profile is given known
    // values before they run.
    AppProfile().wandTarget = 0;
    AppProfile().wandLimit = 12;
    AppProfile().fillTarget = 1;
    AppProfile().fillLimit = 9;
    // The live picture after each step (and the stroke after it), with the events so far.
    struct Shot {
        const char* what;
        // Playback runs until it has played as many events as this, then compares.
        uint32_t events;
        // Row by row, kW * kH values with the top byte cleared.
        std::vector<uint32_t> pixels;
    };
    std::vector<Shot> shots;
    auto shoot = [&](const char* what) {
        // The picture has to be brought up to date before it is read, or the shot would show an
        // earlier state.
        p.UpdateVRAM(true, true);
        const TMTC& m = *p.GetVRAM();
        Shot sh{what, p.__getEventMngr()->getEventCnt(), {}};
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) sh.pixels.push_back(m.pixelAt(x, y)->all & 0xFFFFFFu);
        shots.push_back(std::move(sh));
    };
    shoot("start");
    for (const auto& [what, step] : steps) {
        ASSERT_TRUE(step()) << what;
        // Taken before the stroke, so that stroke first shows in the next shot. The stroke after
        // the last step is in no shot and is only checked through the rendered file.
        shoot(what);
        ASSERT_TRUE(s.paint()) << what;
    }
    // Needed once more because the last stroke came after the last shot. merged refers to the
    // paper's own picture, so the session must outlive the comparisons below.
    p.UpdateVRAM(true, true);
    const TMTC& merged = *p.GetVRAM();
    const std::string path = dir + "/fill.ke5";
    ASSERT_TRUE(ExportEventFile(path, s.live->fileDocument(), true, 0, -1, true));
    // Playback must not lean on the settings of the machine it runs on.
    AppProfile().wandLimit = AppProfile().fillLimit = 200;
    // The limits go from 12 and 9 to 200 and the fill target from 1 to 0, so a playback that read
    // the profile instead of the event would be likely to show in the pixels.
    AppProfile().wandTarget = AppProfile().fillTarget = 0;

    // Step by step: the played picture equals the live one after every command.
    {
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        CEventMngr& m = doc->playEventMngr();
        ASSERT_EQ(LoadEventFile(path, &m), kEvFileOk);
        CEventPlayer player(m, *doc);
        player.setRenderMode(true, true);
        ASSERT_EQ(player.startPlaying(), ersOK);
        doc->startPaintModeKV5();
        player.setPlayWait(false);
        // The recording's begin event follows the creation; then both sides stand where the
        // session began.
        ASSERT_EQ(player.playEventSingle(), epsContinue);
        // The two sides count from different starts, and base is the constant gap. If the live
        // count was 3 at the first shot and the player has played 1, base is 2, and a shot at 10
        // events is reached after 8 played ones.
        const uint32_t base = shots.front().events - player.playedEvents();
        for (const Shot& sh : shots) {
            // A shot without new events, such as the one of the paint step, plays nothing.
            // Requiring epsContinue ends the test when the recording runs out early instead of
            // looping on.
            while (player.playedEvents() + base < sh.events)
                ASSERT_EQ(player.playEventSingle(), epsContinue) << sh.what;
            const TMTC& img = *doc->composedImage();
            int differ = 0;
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    differ += (img.pixelAt(x, y)->all & 0xFFFFFFu) != sh.pixels[size_t(y) * kW + x];
            // Does not stop at a difference, so the output shows at which step the pictures part
            // and whether they meet again.
            EXPECT_EQ(differ, 0) << sh.what;
        }
    }

    // Each pass has a new document and its own folder, since the picture is named after the event
    // file and the second would replace the first.
    for (const char* out : {"/a", "/b"}) {
        fs::create_directories(dir + out);
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = dir + out;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        const SRenderReport rep = RunRenderMode(*doc, o, path);
        ASSERT_EQ(rep.code, kRenderDone) << "after " << rep.steps << " events: " << LastWarningText();
    }
    EXPECT_EQ(Differ(dir + "/a/fill.png", merged), 0);
    // Stricter than the pixel count: it covers the top byte and the encoding as well, and catches
    // state that the first render leaves behind in the process.
    EXPECT_EQ(ReadAll(dir + "/a/fill.png"), ReadAll(dir + "/b/fill.png"));
    fs::remove_all(dir);
}

// Damaged or absurd fill events end with an outcome, never a crash or a hang.
TEST(FillRoundTrip, HostileFillEventsEndWithAnOutcome)
{
    const std::string dir = TempDir("kestrova_fillh_");
    // Walks the stream packet by packet and collects the payload offsets of one event kind. A
    // packet is a group byte, a code byte and the payload, so one at 100 with 30 payload bytes
    // yields 102 and the next starts at 132. A short read or a negative length ends the walk with
    // what was found so far.
    auto packets = [](const CEventMngr& m, uint8_t group, uint8_t code) {
        std::vector<uint32_t> at;
        for (uint32_t pos = 0; pos < m.getTopEventPos();) {
            uint8_t h[2];
            if (m.readAt(pos, h, 2) != 2) break;
            const int64_t len = m.getPacketLength({h[0], h[1]}, pos + 2);
            if (len < 0) break;
            if (h[0] == group && h[1] == code) at.push_back(pos + 2);
            pos += 2 + uint32_t(len);
        }
        return at;
    };
    struct Case {
        const char* what;
        // Used for width and height, so these documents are 96 x 96 or a single pixel.
        int32_t side;
        // Returns nothing because ASSERT macros need a void function. A failure inside leaves only
        // this function, and the loop goes on with the case.
        std::function<void(Session&)> make;
    };
    const uint8_t opts[4] = {0, 10, 1, 0};
    // Cases that push straight into the event manager record values without a paper call that
    // could refuse them. The others make a real call, and some of those then overwrite bytes of
    // the packet it recorded.
    const Case cases[] = {
        {"polygon of 0 points", kW, [](Session& s) { s.paper->__getEventMngr()->pushEventFillPoly(0, {}); }},
        {"polygon of 65535 points", kW,
         [](Session& s) { s.paper->__getEventMngr()->pushEventFillPoly(0, std::vector<sFPos>(65535, sFPos{5, 5})); }},
        {"flood seed outside the layer", kW,
         [&](Session& s) { s.paper->__getEventMngr()->pushEventFillCmd(0, sPos{5000, -7}, opts, 7); }},
        {"wand seed outside the layer", kW,
         [&](Session& s) { s.paper->__getEventMngr()->pushEventFillCmd(0, sPos{-1, 3}, opts, 9); }},
        {"fill on a missing layer", kW,
         [](Session& s) { s.paper->__getEventMngr()->pushEventFillCmd(40, 0x00FF00FF, {0, 0}, {9, 9}, 1); }},
        {"wand on one pixel", 1,
         [&](Session& s) { ASSERT_TRUE(s.paper->eventMagicWand2(s.flow(), 0, {0, 0}, matNew, true, true, 1, 0)); }},
        {"gradient without length", kW,
         [](Session& s) { ASSERT_TRUE(s.paper->eventLayerGradation(s.flow(), 0, {7, 7}, {7, 7}, false, true)); }},
        {"negative stop width", kW,
         [&](Session& s) {
             ASSERT_TRUE(s.paper->eventLayerGradation(s.flow(), 0, {0, 0}, {50, 9}, false, true));
             CEventMngr& m = *s.paper->__getEventMngr();
             const std::vector<uint32_t> at = packets(m, 0, 40);
             ASSERT_FALSE(at.empty());
             // Minus one as a 32-bit value.
             const uint8_t minus[4] = {0xFF, 0xFF, 0xFF, 0xFF};
             m.writeAt(at.back() + 12 + 12, minus, 4);  // the first stop's width
         }},
        {"older fill of the wrong length", kW,
         [&](Session& s) {
             ASSERT_TRUE(s.paper->eventSeedFill(s.flow(), 0, {3, 3}, false, false, true));
             CEventMngr& m = *s.paper->__getEventMngr();
             const std::vector<uint32_t> at = packets(m, 13, 0);
             ASSERT_FALSE(at.empty());
             const uint8_t right[4] = {5, 0, 0, 0};
             // The rectangle is four 32-bit words from payload byte 26, and 8 bytes further is the
             // third, the right edge. It becomes 5 while the packet keeps its length, so the two
             // no longer agree.
             m.writeAt(at.back() + 26 + 8, right, 4);
         }},
        {"older wand beyond the channel", kW,
         [&](Session& s) {
             ASSERT_TRUE(s.paper->eventMagicWand(s.flow(), 0, {3, 3}, matNew, false, true));
             CEventMngr& m = *s.paper->__getEventMngr();
             const std::vector<uint32_t> at = packets(m, 13, 1);
             ASSERT_FALSE(at.empty());
             int32_t rect[4];
             m.readAt(at.back() + 26, rect, 16);
             // Both x values and both y values move together, so the size stays valid and only the
             // place is wrong: 0, 0, 96, 96 would become 9000, -9000, 9096, -8904.
             const int32_t moved[4] = {rect[0] + 9000, rect[1] - 9000, rect[2] + 9000, rect[3] - 9000};
             m.writeAt(at.back() + 26, moved, 16);
         }},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_TRUE(s.begin(c.side, c.side));
        c.make(s);
        // The ordinary stroke puts a good event behind the bad one. The one pixel document goes
        // without.
        if (c.side > 1) {
            ASSERT_TRUE(s.paint()) << c.what;
        }
        const std::string path = dir + "/hostile.ke5";
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, s.live->fileDocument(), false, 0, -1, true)) << c.what;
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.png = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        const int code = RunRenderMode(*doc, o, path).code;
        // Either code will do, because the cases do not fix which events are refused.
        EXPECT_TRUE(code == kRenderDone || code == kRenderBad) << c.what << " " << code;
    }
    fs::remove_all(dir);
}

}  // namespace
