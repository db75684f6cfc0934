#include "document/kvi_paper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/tmtc.h"

namespace {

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
    ASSERT_EQ(SavePaperFile(path, *paper, kKviLayers | kKviMasks | kKviThumbnail), 0);

    std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
    ASSERT_TRUE(back);
    int chunkCode = -1;
    ASSERT_EQ(LoadPaperFile(path, *back, &chunkCode), 0);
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
}

}  // namespace
