// The colour-range dialog without its window: the previews it picks from, the limit of the list
// with its warning, and the settings it remembers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aids/ui/color_range_model.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "image/block_vmtc.h"
#include "tests/filters/filter_fixture.h"

namespace {

TEST(ColorRangeDialogModel, PicksFromThePreviewsAndWarnsWhenFull)
{
    ColorRangeMemory() = SColorRangeMemory{};
    FilterDoc d;
    ASSERT_TRUE(d.begin(300, 12, false));
    // A strip of many colours: the preview keeps its short side.
    CBlockVMTC& img = *d.layerData().Image();
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 300; ++x) img.setPixel(x, y, 0xFF000000u | uint32_t(x) << 8 | uint32_t(y * 20));
    d.layerData().updateMipmapCaches();
    d.paper->SetFlow(d.paper->getActiveFlow(), d.layer(), false);
    CColorRangeDialogModel m;
    std::vector<std::string> warnings;
    m.warn = [&](const std::string& t) { warnings.push_back(t); };
    ASSERT_TRUE(m.SetParams(d.paper, &d.paper->getActiveFlow(), d.layer(), 0x00000040u));
    const sBox b = m.PreviewBox();
    EXPECT_EQ(b.w, kColorRangePreviewSide);
    EXPECT_EQ(b.h, 12 * kColorRangePreviewSide / 300);
    // Opened with the drawing colour picked at the remembered tolerance.
    ASSERT_EQ(m.Picks().Count(), 1);
    EXPECT_EQ(m.Picks().Color(0).range, 50);
    // Shift held in new mode adds, up to 256 colours; past them each new colour is refused.
    m.SetKeys(true, false);
    for (int32_t y = 0; y < b.h; ++y)
        for (int32_t x = 0; x < b.w; ++x) m.PickInPreview(b.x + x, b.y + y);
    m.SetKeys(false, false);
    EXPECT_EQ(m.Picks().Count(), 256);
    ASSERT_FALSE(warnings.empty());
    for (const std::string& w : warnings) EXPECT_EQ(w, "これ以上色を追加できません");
    // Without keys a pick starts the list again.
    m.SetKeys(false, false);
    m.PickInPreview(b.x, b.y);
    EXPECT_EQ(m.Picks().Count(), 1);
    // Cancel (no OK) keeps the remembered tolerance; OK stores it.
    m.NumR.setValue(80);
    EXPECT_EQ(ColorRangeMemory().tolerance, 50);
    m.ButtonOK();
    EXPECT_EQ(ColorRangeMemory().tolerance, 80);
    ColorRangeMemory() = SColorRangeMemory{};
}

}  // namespace
