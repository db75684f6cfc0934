// Strokes and fills painted through screen tones and patterns, recorded with the tone objects they
// used, saved and rendered unattended, give the live picture pixel for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "brush/stroke.h"
#include "brush/tone_mngr.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/playback/recorded_packets.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// The picture a recording renders to, or an empty one when rendering failed.
sablewick::DecodedImage Render(const std::string& dir, const std::string& file)
{
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    sablewick::DecodedImage png;
    // A missing document or a failed run returns the untouched image. CountDifferences then finds
    // the wrong size and gives -1, so the comparison with 0 fails.
    if (!doc || RunRenderMode(*doc, o, dir + "/" + file + ".ke5").code != kRenderDone) return png;
    sablewick::DecodePNG(dir + "/" + file + ".png", png);
    return png;
}

// A result of -1 stands for pictures of different size, which keeps that case apart from 0, the
// only value that means equal. The top byte of each pixel is ignored.
int CountDifferences(const sablewick::DecodedImage& png, const TMTC& merged)
{
    if (png.width != merged.Width() || png.height != merged.Height()) return -1;
    int differ = 0;
    for (int32_t y = 0; y < png.height; ++y)
        for (int32_t x = 0; x < png.width; ++x)
            if ((png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu)) ++differ;
    return differ;
}

TEST(ToneRoundTrip, ToneAndPatternStrokesAndAToneFillRenderAsPainted)
{
    const std::string dir = (fs::temp_directory_path() / ("kestrova_tone_rt_" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);

    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    ASSERT_TRUE(live);
    TStroke stroke(5);
    ASSERT_TRUE(BeginSampleDocument(*paper, stroke, "tones", 96, 72));

    // The tool palette's tones: the two dot patterns and a rotated line tone at zoom 150.
    CToneMngr tones;
    // The default tones come first, and pattern 1, used below by its number, is one of them.
    ASSERT_TRUE(tones.makeDefault());
    SToneAttr line;
    line.pattern = tptLine;
    // At 600 dots per inch and 75 lines per inch, one line of the tone repeats every 600 / 75 = 8
    // dots before the zoom is applied.
    line.dpi = 600;
    line.line = 75;
    line.percent = 40;
    line.degree = 30;
    line.band = 2;
    line.name = "斜線";
    const int lineIdx = tones.appendTone(line, true, nullptr);
    ASSERT_GE(lineIdx, 0);
    // Zoom and offset are set on the pattern itself once it is in the list. Values other than the
    // defaults have to pass through the recorded tone object to give the same picture.
    tones.getPattern(lineIdx)->setZoom(150);
    tones.getPattern(lineIdx)->setOffset({3, -2});
    // The paper is only given a pointer to the manager, which stays a local of this test. The
    // tones have to be attached before the stroke's screen tone is switched on.
    paper->setToneMngr(&tones);
    stroke.switchScreenTone(true, true);
    // Without this check a tone that failed to switch on would give plain strokes, which could
    // still match after rendering.
    ASSERT_TRUE(stroke.isScreenToneON());

    tones.setCurPat(lineIdx);
    ASSERT_TRUE(PaintSampleStroke(*paper, stroke, {0x00203080, 16.0f, 6, 20, 90, 30, 10}, 30));
    tones.setCurPat(1);  // the pitch-16 dots
    static_cast<CPat8*>(tones.getPattern(1))->setNega(true);
    // The pattern was inverted after it had been selected, so it is selected once more before the
    // stroke is painted.
    tones.setCurPat(1);
    ASSERT_TRUE(PaintSampleStroke(*paper, stroke, {0x00902010, 20.0f, 10, 55, 88, 50, -8}, 30));
    // The line tone again: it is recorded once and then named by its serial.
    tones.setCurPat(lineIdx);
    TFlowImage& flow = paper->getActiveFlow();
    ASSERT_TRUE(paper->eventFillEllipse(flow, paper->ActiveLayer(), 1, {30, 8}, {70, 66}, true));
    // The fill is merged and the picture composed before merged is taken, since the comparison
    // reads that picture directly.
    paper->UpdateMergedImages(nullptr);
    paper->UpdateVRAM(true, true);
    const TMTC& merged = *paper->GetVRAM();

    ASSERT_TRUE(ExportEventFile(dir + "/tones.ke5", live->fileDocument(), true, 0, -1, true));
    // The tone manager is declared after the document and so is destroyed before it. Detaching it
    // here keeps the paper from holding a pointer to a dead object.
    paper->setToneMngr(nullptr);
    const sablewick::DecodedImage png = Render(dir, "tones");
    EXPECT_EQ(CountDifferences(png, merged), 0);

    // The tones show: some pixels of each stroke's box stayed white between the lines and dots.
    int white = 0, inked = 0;
    // The box covers 70 by 20 pixels, 1400 in all. Asking for more than 100 of each kind rules out
    // both a solid stroke and one that painted next to nothing.
    for (int32_t y = 20; y < 40; ++y)
        for (int32_t x = 10; x < 80; ++x) (merged.pixelAt(x, y)->all & 0xFFFFFFu) == 0xFFFFFFu ? ++white : ++inked;
    EXPECT_GT(white, 100);
    EXPECT_GT(inked, 100);
    fs::remove_all(dir);
}

// Damaged tone objects end playback with an outcome; nothing half-made paints.
TEST(ToneRoundTrip, DamagedToneObjectsEndWithAnOutcome)
{
    const std::string dir = (fs::temp_directory_path() / ("kestrova_tone_bad_" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // An empty byte list marks the undamaged case. It skips the write and also turns the expected
    // outcome round, so a new damage case needs at least one byte.
    struct Case {
        const char* what;
        uint32_t offset;  // within the payload
        std::vector<uint8_t> bytes;
    };
    const float nan = std::nanf("");
    std::vector<uint8_t> nanBytes(4);
    std::memcpy(nanBytes.data(), &nan, 4);
    // Offsets written as 12 + n lie n bytes past payload byte 12, which puts the zoom at 24, the
    // dpi at 56 and the line count at 60.
    const Case cases[] = {
        {"undamaged", 0, {}},
        {"bits per pixel", 12, {7, 0}},
        {"kind 7", 14, {7, 0}},
        {"width 0", 36, {0, 0, 0, 0}},
        {"line 0", 12 + 48, {0, 0, 0, 0}},
        {"dpi not a number", 12 + 44, nanBytes},
        {"zoom 0", 12 + 12, {0, 0, 0, 0}},
        {"raw length below the picture", 148, {1, 0, 0, 0}},
        {"compressed beyond the packet", 152, {0xFF, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every case records a session of its own, because the damage is written into the
        // recording itself.
        TPaper* paper = nullptr;
        std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
        ASSERT_TRUE(live);
        TStroke stroke(5);
        ASSERT_TRUE(BeginSampleDocument(*paper, stroke, "bad", 48, 40));
        CToneMngr tones;
        SToneAttr t;
        t.dpi = 600;
        t.line = 60;
        t.percent = 50;
        ASSERT_EQ(tones.appendTone(t, true, nullptr), 0);
        tones.setCurPat(0);
        paper->setToneMngr(&tones);
        stroke.switchScreenTone(true, true);
        ASSERT_TRUE(PaintSampleStroke(*paper, stroke, {0x00404040, 8.0f, 2, 20, 40, 25, 5}, 12));
        CEventMngr& m = *paper->__getEventMngr();
        // Tone objects are recorded as group 0 code 36. One tone was used, so exactly one such
        // packet is expected, and the damage can only land in that one.
        const std::vector<uint32_t> at = RecordedPacketsAt(m, 0, 36);
        ASSERT_EQ(at.size(), 1u) << c.what;
        // The 2 skips the group and code bytes. For "width 0", with offset 36, the write starts at
        // at[0] + 38. The bytes are overwritten in place, so no later packet moves.
        if (!c.bytes.empty()) m.writeAt(at[0] + 2 + c.offset, c.bytes.data(), uint32_t(c.bytes.size()));
        const std::string path = dir + "/bad.ke5";
        // The file of the case before is removed, so a failed export cannot leave it behind to be
        // rendered again.
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, live->fileDocument(), true, 0, -1, true)) << c.what;
        paper->setToneMngr(nullptr);
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = dir;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        // Two truth values are compared: rendering must succeed for the undamaged case and must
        // not for the others. Which error code a damaged one ends with is left open.
        EXPECT_EQ(RunRenderMode(*doc, o, path).code == kRenderDone, c.bytes.empty()) << c.what;
    }
    fs::remove_all(dir);
}

}  // namespace
