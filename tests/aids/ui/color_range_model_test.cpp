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

// A tolerance change shows once half a second has passed since the last change, not before.
TEST(ColorRangeDialogModel, ToleranceShowsHalfASecondAfterTheLastChange)
{
    ColorRangeMemory() = SColorRangeMemory{};
    FilterDoc d;
    ASSERT_TRUE(d.begin(256, 4, false));
    CBlockVMTC& img = *d.layerData().Image();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 256; ++x) img.setPixel(x, y, 0xFF000000u | uint32_t(x) << 16);
    d.layerData().updateMipmapCaches();
    d.paper->SetFlow(d.paper->getActiveFlow(), d.layer(), false);
    uint32_t now = 1000;
    CColorRangeDialogModel m;
    m.SetClock([&] { return now; });
    ASSERT_TRUE(m.SetParams(d.paper, &d.paper->getActiveFlow(), d.layer(), 0x00800000u));
    const auto selected = [&] {
        int32_t n = 0;
        for (int32_t x = 0; x < m.PreviewBox().w; ++x) n += *m.Selection().seek(x, 0) != 0;
        return n;
    };
    const int32_t wide = selected();
    ASSERT_GT(wide, 0);
    m.NumR.setValue(5);
    EXPECT_TRUE(m.TimerRunning());
    now += 300;
    m.NumR.setValue(4);  // the wait starts again
    now += kColorRangeUpdateMs - 1;
    m.TimerTick();
    EXPECT_EQ(selected(), wide);
    now += 1;
    m.TimerTick();
    EXPECT_FALSE(m.TimerRunning());
    EXPECT_GT(selected(), 0);
    EXPECT_LT(selected(), wide);
    ColorRangeMemory() = SColorRangeMemory{};
}

// A selection narrower than the document: the preview shows only its bounds, on the layer and on
// the visible image alike, so a colour found only there fills the whole preview.
TEST(ColorRangeDialogModel, PreviewSourceIsTheSelectionsBounds)
{
    ColorRangeMemory() = SColorRangeMemory{};
    FilterDoc d;
    ASSERT_TRUE(d.begin(300, 200, false));
    const sBox sel{40, 30, 60, 30};
    CBlockVMTC& img = *d.layerData().Image();
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const bool in = x >= sel.x && y >= sel.y && x < sel.x + sel.w && y < sel.y + sel.h;
            img.setPixel(x, y, in ? 0xFFFF0000u : 0xFF0000FFu);
        }
    d.layerData().updateMipmapCaches();
    d.paper->SetFlow(d.paper->getActiveFlow(), d.layer(), false);
    for (const int target : {0, 1}) {
        SCOPED_TRACE(target);
        ColorRangeMemory().target = target;
        {
            // Without a selection the whole paper is the source.
            CColorRangeDialogModel m;
            ASSERT_TRUE(m.SetParams(d.paper, &d.paper->getActiveFlow(), d.layer(), 0x00FF0000u));
            EXPECT_EQ(m.SourceArea(), (sBox{0, 0, 300, 200}));
        }
        const sSize size = d.paper->PaperSize();
        TChannel ch(size.x, size.y);
        ch.PixelFill(0);
        for (int32_t y = sel.y; y < sel.y + sel.h; ++y)
            for (int32_t x = sel.x; x < sel.x + sel.w; ++x) *ch.seek(x, y) = 255;
        CMaskDataPtr old;
        ASSERT_TRUE(d.paper->__getMaskMngr()->replaceMask(d.paper->__getMaskMngr()->ActiveIndex(), ch, size, {0, 0}, old,
                                                          matNew));
        CColorRangeDialogModel m;
        ASSERT_TRUE(m.SetParams(d.paper, &d.paper->getActiveFlow(), d.layer(), 0x00FF0000u));
        EXPECT_EQ(m.SourceArea(), sel);
        const sBox b = m.PreviewBox();
        EXPECT_EQ(b, (sBox{0, 48, 192, 96}));
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x) ASSERT_EQ(*m.Selection().seek(x, y), 255) << x << "," << y;
        // The selection before it comes back for the next target.
        ASSERT_TRUE(d.paper->__getMaskMngr()->replaceMask(d.paper->__getMaskMngr()->ActiveIndex(), old));
    }
    ColorRangeMemory() = SColorRangeMemory{};
}

}  // namespace
