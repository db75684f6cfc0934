// Every input that once crashed, hung or exhausted a reader or the player (the regress_* seeds of
// the fuzz programs) opens or plays as a user would meet it: recordings in render mode, documents
// and PSD files in a new document. Each ends with an outcome and at most one message, in time
// and within its memory; the sanitizer build runs the same table for undefined behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/warning.h"
#include "document/kvi_paper.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/psd_file.h"
#include "image/block_vmtc.h"
#include "playback/play_paper.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSecondsBound = 5.0;
constexpr int64_t kBytesBound = 200 << 20;

std::vector<fs::path> Seeds(const char* program)
{
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(KESTROVA_TEST_DATA) / "fuzz" / program))
        if (e.path().filename().string().rfind("regress_", 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// What the document's layers hold: block tables of all five levels and committed pixels.
int64_t LayerBytes(const TPaper& paper)
{
    int64_t bytes = 0;
    for (int32_t i = 0; i < paper.getLayerCount(); ++i) {
        const CBlockVMTC* img = paper.getLayerData(i)->Image();
        if (img) bytes += int64_t(img->blockCount()) * 8 * 5 + int64_t(img->getCommitBlockCount()) * 4096 * 4 / 3;
    }
    return bytes;
}

double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class HostileInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWarningBox([this](std::string_view t) { shown.emplace_back(t); });
        out = (fs::path(testing::TempDir()) / "hostile").string();
        fs::remove_all(out);
        fs::create_directories(out);
    }
    void TearDown() override
    {
        SetWarningBox({});
        fs::remove_all(out);
    }

    std::vector<std::string> shown;
    std::string out;
};

// Polygon vertices no integer holds, a paper's worth of layer copied and merged in sets, strokes
// far off and of no opacity: render mode plays each to an outcome with one line at most.
TEST_F(HostileInputs, RecordingsRenderToAnOutcomeInTime)
{
    const std::vector<fs::path> seeds = Seeds("event_playback");
    ASSERT_GE(seeds.size(), 6u);
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = out;
        ResetMarkerCounter();
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        const auto t0 = std::chrono::steady_clock::now();
        const SRenderReport r = RunRenderMode(*doc, o, seed.string());
        EXPECT_LT(SecondsSince(t0), kSecondsBound);
        EXPECT_TRUE(r.code == kRenderDone || r.code == kRenderBad) << r.code;
        EXPECT_LE(r.messages.size(), 1u);
    }
}

// Layer headers by the hundred without the runs to fill them, overflowing text metrics and places:
// each document opens or is refused within its memory bound, with one message at most.
TEST_F(HostileInputs, DocumentsOpenOrAreRefusedWithOneMessage)
{
    const std::vector<fs::path> seeds = Seeds("kvi_file");
    ASSERT_GE(seeds.size(), 4u);
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
        ASSERT_TRUE(paper);
        shown.clear();
        const auto t0 = std::chrono::steady_clock::now();
        LoadPaperFile(seed.string(), *paper);
        EXPECT_LT(SecondsSince(t0), kSecondsBound);
        EXPECT_LE(shown.size(), 1u);
        EXPECT_LT(LayerBytes(*paper), kBytesBound);
        EXPECT_GE(paper->getLayerCount(), 1);
    }
}

// 1-bit files whose planes keep a bit a pixel: they open with their pixels, never read past a row.
TEST_F(HostileInputs, OneBitPsdFilesOpenWithTheirPixels)
{
    const std::vector<fs::path> seeds = Seeds("psd_file");
    ASSERT_GE(seeds.size(), 2u);
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
        ASSERT_TRUE(paper);
        shown.clear();
        ASSERT_EQ(LoadPsdFile(seed.string(), *paper), 0);
        EXPECT_TRUE(shown.empty()) << shown.front();
        // The first bit of the first row is set in every plane of colour: black, opaque.
        const CBlockVMTC& img = *paper->getLayerData(0)->Image();
        EXPECT_EQ(img.getColor(0, 0), 0xFF000000u);
        EXPECT_EQ(img.getColor(1, 0), 0xFFFFFFFFu);
        EXPECT_LT(LayerBytes(*paper), kBytesBound);
    }
}

}  // namespace
