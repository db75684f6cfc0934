// The older algorithms' defining values on small images.
#include <gtest/gtest.h>

#include "filters/legacy/legacy_filters.h"
#include "tests/filters/filter_fixture.h"

namespace {

// A layer image and its untouched copy of w x h pixels, no selection, unlocked.
struct LegacyBench {
    CBlockVMTC layer;
    std::unique_ptr<CBlockVMTC> backup;
    // Holds the addresses of layer and of the heap copy, so a bench has to stay where it was
    // built: moved, t.layer would still point at the old object.
    SLegacyTarget t;
    LegacyBench(int32_t w, int32_t h, const std::vector<uint32_t>& px) : layer(w, h)
    {
        for (int32_t y = 0; y < h; ++y) layer.writeRow(0, y, &px[size_t(y) * size_t(w)], w);
        // Taken only after the rows are written, so that the copy holds px and not a blank image.
        backup = CBlockVMTC::CreateCopy(layer);
        t.layer = &layer;
        t.backup = backup.get();
        t.rect = {0, 0, w, h};
    }
    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> out(size_t(layer.Width()) * size_t(layer.Height()));
        for (int32_t y = 0; y < layer.Height(); ++y) layer.readRow(0, y, &out[size_t(y) * size_t(layer.Width())], layer.Width());
        return out;
    }
};

// Pixel x of the 256 x 1 image has grey x, so an index into a result is also the input value.
std::vector<uint32_t> GreyRamp()
{
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = PackBGRA(i, i, i, 255);
    return ramp;
}

TEST(FilterLegacy, TablesKeepTheirBandEdges)
{
    LegacyBench post(256, 1, GreyRamp());
    ASSERT_TRUE(LegacyPosterizeFilter(post.t, 2));
    const std::vector<uint32_t> p = post.pixels();
    // Two levels split the ramp between 128 and 129: 128 still falls to 0, 129 is the first to
    // reach 255.
    EXPECT_EQ(ColB(p[128]), 0u);
    EXPECT_EQ(ColB(p[129]), 255u);
    LegacyBench lv(256, 1, GreyRamp());
    ASSERT_TRUE(LegacyLevelsFilter(lv.t, 0, 128, 255, 0, 255));
    // With the middle value at 128 and full ranges, input 128 gives 127, not 128.
    EXPECT_EQ(ColG(lv.pixels()[128]), 127u);
    // Refused or unchanged where the values have no sound result.
    LegacyBench bad(256, 1, GreyRamp());
    // One bench goes through all four calls, so a pixel changed by one of them shows in the
    // comparison at the end.
    EXPECT_FALSE(LegacyPosterizeFilter(bad.t, 1));
    EXPECT_FALSE(LegacyMosaicFilter(bad.t, 1));
    // Equal middle and upper inputs count as success without a change, unlike the two refusals
    // above.
    EXPECT_TRUE(LegacyLevelsFilter(bad.t, 0, 200, 200, 0, 255));
    EXPECT_TRUE(LegacyNoiseFilter(bad.t, 0, 0));
    EXPECT_EQ(bad.pixels(), GreyRamp());
}

TEST(FilterLegacy, SharpenLeavesFlatAndVerticalEdgesAlone)
{
    // Left half dark, right half light: a purely vertical edge.
    std::vector<uint32_t> px(8 * 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = x < 4 ? 0xFF202020u : 0xFFD0D0D0u;
    LegacyBench b(8, 6, px);
    ASSERT_TRUE(LegacySharpenFilter(b.t));
    EXPECT_EQ(b.pixels(), px);
    // A horizontal edge changes only the rows beside it.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = y < 3 ? 0xFF202020u : 0xFFD0D0D0u;
    LegacyBench h(8, 6, px);
    ASSERT_TRUE(LegacySharpenFilter(h.t));
    const std::vector<uint32_t> out = h.pixels();
    // Compares column 0 only, and both ways: rows 2 and 3, which meet at the edge, must differ
    // from the input, the others must equal it.
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(out[size_t(y * 8)] == px[size_t(y * 8)], y != 2 && y != 3) << y;
}

TEST(FilterLegacy, CloudTileRepeatsForItsSeed)
{
    std::vector<uint8_t> a, b, c;
    ASSERT_TRUE(MakeLegacyCloudTile(a, 40, 30, 7, 1.2f));
    ASSERT_TRUE(MakeLegacyCloudTile(b, 40, 30, 7, 1.2f));
    ASSERT_TRUE(MakeLegacyCloudTile(c, 40, 30, 8, 1.2f));
    EXPECT_EQ(a, b);
    // Only the seed differs, 8 against 7, so size and scale can't account for the difference.
    EXPECT_NE(a, c);
}

}  // namespace
