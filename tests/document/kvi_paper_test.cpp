#include "document/kvi_paper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "base/progress.h"
#include "base/resource_strings.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "image/tmtc.h"
#include "tools/sample_document.h"
#include "base/warning.h"
#include "tests/platform/output_faults.h"
#include "tests/document/kvi_test_doc.h"

namespace {

// Saves paper with flags as path and opens it into a new document; chunkCode receives the code of
// the chunk loop.
std::unique_ptr<TPaper> SaveAndReopen(TPaper& paper, const std::string& path, uint32_t flags, int& chunkCode)
{
    chunkCode = -1;
    if (SavePaperFile(path, paper, flags) != 0) return nullptr;
    std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
    if (!back || LoadPaperFile(path, *back, &chunkCode) != 0) return nullptr;
    return back;
}

TEST(KviPaper, DocumentSavesAndOpensThroughItsFile)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_TRUE(paper->setPaperSize(120, 90));
    paper->setPaperDPI(300);
    CLayerMngr& lm = *paper->__getLayerMngr();
    lm.deleteAll();
    ASSERT_EQ(lm.insertLayer(0, 120, 90, LM_STD, ltRaster, false, 255, true), 0);
    ASSERT_EQ(lm.insertLayer(1, 120, 90, LM_MUL, ltRaster, false, 180, true), 1);
    for (int32_t x = 0; x < 120; ++x) lm.getLayer(0)->Image()->setPixel(x, 45, 0xFF2040C0u);
    lm.getLayer(1)->title = "影";
    lm.setCurIndex(1);
    const std::string path = (std::filesystem::path(testing::TempDir()) / "paper.kvi").string();
    int chunkCode = -1;
    std::unique_ptr<TPaper> back = SaveAndReopen(*paper, path, kKviLayers | kKviMasks | kKviThumbnail, chunkCode);
    ASSERT_TRUE(back);
    EXPECT_EQ(chunkCode, 0);
    EXPECT_EQ(back->PaperSize(), (sSize{120, 90}));
    EXPECT_EQ(back->PaperDPI(), 300);
    const CLayerMngr& bl = *back->__getLayerMngr();
    ASSERT_EQ(bl.getLayerCount(), 2);
    EXPECT_EQ(bl.getCurIndex(), 1);
    EXPECT_EQ(bl.getLayer(1)->title, "影");
    EXPECT_EQ(bl.getLayer(1)->Trans(), 180);
    EXPECT_EQ(bl.getLayer(0)->Image()->getColor(60, 45), 0xFF2040C0u);
    EXPECT_EQ(back->__getMaskMngr()->getMaskCount(), paper->__getMaskMngr()->getMaskCount());
    // The merged image is composed from what was loaded.
    EXPECT_EQ(back->getMergedImage(0)->pixelAt(60, 45)->all & 0xFFFFFF, 0x2040C0u);
    // An opened document goes on recording: its next edit is a new event.
    EXPECT_TRUE(back->__getEventMngr()->isRecording());
    EXPECT_EQ(back->FlowImage().LayerIndex(), 1);
}

}  // namespace

namespace {

std::string KviPath(const std::string& name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<uint8_t> HeaderOnly(const SKviHeader& h)
{
    std::vector<uint8_t> b(kKviHeaderBytes);
    EncodeKviHeader(h, b.data());
    return b;
}

// Whether the stream of m holds a packet (group, code) among its events.
bool StreamHolds(const CEventMngr& m, uint8_t group, uint8_t code)
{
    uint32_t p = 0;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) return false;
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) return false;
        if (h[0] == group && h[1] == code) return true;
        p += 2 + uint32_t(len);
    }
    return false;
}

TEST(KviPaper, TextLayerShowsItsTextAfterLoad)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_TRUE(paper->eventEditCreate("text", paper->getActiveFlow(), 60, 40, 60, 40, 72, false, false));
    ASSERT_GE(AddSampleTextLayer(*paper, u"AB", {10, 25}, 0x2040C0), 0);
    paper->makeMergedImage();
    const TTC& saved = *paper->getMergedImage(0);
    int chunkCode = -1;
    std::unique_ptr<TPaper> back =
        SaveAndReopen(*paper, KviPath("text.kvi"), kKviLayers | kKviMasks | kKviThumbnail, chunkCode);
    ASSERT_TRUE(back);
    EXPECT_EQ(chunkCode, 0);
    const TTC& loaded = *back->getMergedImage(0);
    int differ = 0, inked = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            differ += loaded.pixelAt(x, y)->all != saved.pixelAt(x, y)->all;
            inked += (saved.pixelAt(x, y)->all & 0xFFFFFF) == 0x2040C0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 30);  // both characters are there to compare
}

// A file with neither layers nor masks: an untitled standard layer, the stored layer caption
// counter, and a first mask numbered 1; the document is ready and its creation recorded.
TEST(KviPaper, PlaceholdersOfAnEmptyFile)
{
    SKviHeader h;
    h.width = 30;
    h.height = 20;
    h.flags = kKviLayerFields | kKviMaskFields;
    h.layerCaptionCounter = 7;
    h.maskCaptionCounter = 5;
    const std::string path = KviPath("empty.kvi");
    WriteBytes(path, HeaderOnly(h));
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_EQ(LoadPaperFile(path, *paper), 0);
    const CLayerMngr& lm = *paper->__getLayerMngr();
    ASSERT_EQ(lm.getLayerCount(), 1);
    EXPECT_EQ(lm.getLayer(0)->title, "");
    EXPECT_EQ(lm.TotalNumber(), 7);
    const CMaskMngr& mm = *paper->__getMaskMngr();
    ASSERT_EQ(mm.getMaskCount(), 1);
    EXPECT_EQ(mm.TotalNumber(), 1);
    EXPECT_EQ(mm.getMask(0)->title, std::string(LoadResString(rsMask)) + "1");
    EXPECT_TRUE(paper->Ready());
    const CEventMngr& em = *paper->__getEventMngr();
    EXPECT_TRUE(em.isRecording());
    EXPECT_TRUE(StreamHolds(em, 2, 8));
}

// The view stored with a layer is not trusted: a damaged one sizes nothing, and the layer is viewed
// at the paper like every other.
TEST(KviPaper, ALayerIsViewedAtThePaperWhateverItsStoredView)
{
    SKviHeader h;
    h.width = 64;
    h.height = 63;
    h.flags = kKviLayers | kKviLayerFields;
    h.layerCount = 1;
    std::vector<uint8_t> file = HeaderOnly(h);
    SOlyHeader oly;
    oly.flags = kOlyVisible;
    oly.mode = LM_STD;
    oly.trans = 255;
    oly.blkSize = {32, 32};
    oly.repSize = {2, 2};
    oly.imgSize = {64, 63};
    oly.viewSize = {0x7FFFFFF0, 63};
    oly.nameLength = 1;
    const std::vector<uint8_t> chunk = UntitledLayerChunk(oly, 4, 0xFF0000FFu);
    file.insert(file.end(), chunk.begin(), chunk.end());
    const std::string path = KviPath("view.kvi");
    WriteBytes(path, file);
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    int chunkCode = -1;
    ASSERT_EQ(LoadPaperFile(path, *paper, &chunkCode), 0);
    EXPECT_EQ(chunkCode, 0);
    const CLayerMngr& lm = *paper->__getLayerMngr();
    ASSERT_EQ(lm.getLayerCount(), 1);
    EXPECT_EQ(lm.getLayer(0)->viewSize, (sSize{64, 63}));
    EXPECT_EQ(lm.getLayer(0)->Image()->getColor(40, 40), 0xFF0000FFu);
}

// A document the version before saved after two text layers were merged down: the merged layer's
// image holds the texts' boxes alone (249 x 217 from paper position 105, 88 on a 640 x 480 paper)
// and its stored view is that image's size. It opens whole, without a warning, its content where
// it was, and the layer covers the paper so that strokes keep what they paint anywhere on it.
TEST(KviPaper, AnEarlierDocumentWithTextLayersMergedDownOpensWhole)
{
    std::vector<std::string> shown;
    SetWarningBox([&shown](std::string_view t) { shown.emplace_back(t); });
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    int chunkCode = -1;
    ASSERT_EQ(LoadPaperFile(KESTROVA_TEST_DATA "/kvi/merged-texts-earlier.kvi", *paper, &chunkCode), 0);
    SetWarningBox({});
    EXPECT_EQ(chunkCode, 0);
    EXPECT_TRUE(shown.empty()) << shown.front();
    const CLayerMngr& lm = *paper->__getLayerMngr();
    ASSERT_EQ(lm.getLayerCount(), 2);
    const CLayerData& merged = *lm.getLayer(1);
    EXPECT_EQ(merged.viewSize, (sSize{640, 480}));
    sRect r;
    merged.getLayerRect(r);
    EXPECT_TRUE(r.x0 <= 0 && r.y0 <= 0 && r.x1 >= 640 && r.y1 >= 480) << r.x0 << "," << r.y0 << ".." << r.x1 << "," << r.y1;
    // The texts are drawn inside the box they were merged from and nowhere else.
    const TTC& shownImage = *paper->getMergedImage(0);
    int inked = 0, outside = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if ((shownImage.pixelAt(x, y)->all & 0xFFFFFF) != 0xFFFFFF) {
                ++inked;
                outside += x < 105 || x >= 105 + 249 || y < 88 || y >= 88 + 217;
            }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(outside, 0);
    // The content keeps its place on the paper.
    int32_t x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if ((shownImage.pixelAt(x, y)->all & 0xFFFFFF) != 0xFFFFFF)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // "Hello" at 105, 88 and "World" at 305, 288, as they were typed.
    EXPECT_EQ(x0, 107);
    EXPECT_EQ(y0, 90);
    EXPECT_EQ(x1, 351);
    EXPECT_EQ(y1, 303);
}

struct ProgressLog : IProgressView {
    int shows = 0;
    std::vector<int32_t> percents;
    void show(const TProgressDlg&) override { ++shows; }
    void repaint(const TProgressDlg& d) override
    {
        if (percents.empty() || percents.back() != d.barPosition()) percents.push_back(d.barPosition());
    }
};

// A save and a load of many layers show their progress window and advance it to the end.
TEST(KviPaper, SaveAndLoadAdvanceTheirProgress)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_TRUE(paper->eventEditCreate("many", paper->getActiveFlow(), 40, 30, 40, 30, 72, false, false));
    CLayerMngr& lm = *paper->__getLayerMngr();
    for (int i = 0; i < 11; ++i) ASSERT_GE(lm.insertLayer(lm.getLayerCount(), 40, 30, LM_STD, false, 255, true), 0);
    ProgressLog save, load;
    ProgressLog* current = &save;
    SetProgressViewFactory([&current](TProgressDlg&) { return current; });
    const std::string path = KviPath("many.kvi");
    EXPECT_EQ(SavePaperFile(path, *paper, kKviLayers | kKviThumbnail), 0);
    current = &load;
    std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(LoadPaperFile(path, *back), 0);
    SetProgressViewFactory(nullptr);
    for (const ProgressLog* log : {&save, &load}) {
        EXPECT_EQ(log->shows, 1);
        ASSERT_FALSE(log->percents.empty());
        EXPECT_TRUE(std::is_sorted(log->percents.begin(), log->percents.end()));
        EXPECT_GE(log->percents.size(), 10u);  // one step per layer
        EXPECT_EQ(log->percents.back(), 100);
    }
}

// A save that meets a full disk at its first layer goes no further: the layers after it are not
// compressed and written only to fail the same way, and the file is not made.
TEST(KviPaper, ASaveEndsAtItsFirstWriteError)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_TRUE(paper->eventEditCreate("full", paper->getActiveFlow(), 40, 30, 40, 30, 72, false, false));
    CLayerMngr& lm = *paper->__getLayerMngr();
    for (int i = 0; i < 11; ++i) ASSERT_GE(lm.insertLayer(lm.getLayerCount(), 40, 30, LM_STD, false, 255, true), 0);
    const std::string path = KviPath("full.kvi");
    ProgressLog log;
    SetProgressViewFactory([&log](TProgressDlg&) { return &log; });
    std::vector<std::string> shown;
    SetWarningBox([&shown](std::string_view t) { shown.emplace_back(t); });
    int rc;
    {
        CFileSizeLimit full(kKviHeaderBytes + 100);
        rc = SavePaperFile(path, *paper, kKviLayers);
    }
    SetWarningBox({});
    SetProgressViewFactory(nullptr);
    EXPECT_EQ(rc, kKviShortWrite);
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_FALSE(log.percents.empty());
    EXPECT_LT(log.percents.back(), 20) << "the first or second of twelve layers";
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
