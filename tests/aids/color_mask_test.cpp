#include "aids/color_mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/channel.h"

namespace {

constexpr uint32_t kPicked = 0xFF405060;  // A R G B = ff 40 50 60

SPicCol Pick(uint32_t col, bool add, uint8_t range)
{
    SPicCol p;
    p.col.all = col;
    p.sign = add;
    p.range = range;
    return p;
}

TEST(ColorRange, RampTable)
{
    struct Case {
        int32_t d, L;
        uint32_t v;
    };
    for (const Case& c : {Case{4900, 5000, 255}, Case{6000, 5000, 153}, Case{7500, 5000, 0}, Case{9000, 5000, 0},
                          Case{5000, 5000, 255}, Case{0, 0, 255}, Case{1, 0, 0}})
        EXPECT_EQ(ColorRangeRamp(c.d, c.L), c.v) << c.d << " / " << c.L;
}

// A one-row source: the picked colour itself, the colour at squared distance 5900 (blue +70,
// green +30, red +10) opaque and half transparent, an almost transparent pixel, a far colour.
struct Source {
    std::unique_ptr<CBlockVMTC> img = std::make_unique<CBlockVMTC>(5, 1);
    TChannel dest{5, 1};
    Source()
    {
        const uint32_t px[] = {kPicked, 0xFF4A6EA6, 0x804A6EA6, 0x01405060, 0xFFFFFFFF};
        img->writeRow(0, 0, px, 5);
    }
    std::vector<int> run(const std::vector<SPicCol>& cols, const CBlockVCH* mask = nullptr, uint32_t* selected = nullptr)
    {
        CColorMask m;
        SColorMask p;
        p.cnt = int32_t(cols.size());
        m.setParam(p, img.get(), &dest, mask, {0, 0});
        EXPECT_TRUE(m.Rendering(cols.data(), p.cnt));
        if (selected)
            *selected = m.SelectCount();
        std::vector<int> v;
        for (int32_t x = 0; x < 5; ++x)
            v.push_back(int(dest.getColor(x, 0)));
        return v;
    }
};

TEST(ColorRange, RenderingAppliesColoursInOrder)
{
    {
        Source s;
        uint32_t n = 0;
        // 5900 / 5000: trunc((1.5 - 1.18) x 512) = 163; at alpha 128, 163 + trunc(163 x 127 / 255) = 244.
        EXPECT_EQ(s.run({Pick(kPicked, true, 50)}, nullptr, &n), (std::vector<int>{255, 163, 244, 0, 0}));
        EXPECT_EQ(n, 3u);
    }
    {
        Source s;
        EXPECT_EQ(s.run({Pick(kPicked, true, 50), Pick(kPicked, false, 50)}), (std::vector<int>{0, 0, 0, 0, 0}));
    }
    {
        Source s;
        EXPECT_EQ(s.run({Pick(kPicked, false, 50), Pick(kPicked, true, 50)}), (std::vector<int>{255, 163, 244, 0, 0}));
    }
    {
        Source s;  // range 0: only the exact colour
        EXPECT_EQ(s.run({Pick(kPicked, true, 0)}), (std::vector<int>{255, 0, 0, 0, 0}));
    }
    {
        Source s;  // outside an existing selection nothing changes
        CBlockVCH sel(5, 1);
        sel.setPixel(1, 0, 255);
        EXPECT_EQ(s.run({Pick(kPicked, true, 50)}, &sel), (std::vector<int>{0, 163, 0, 0, 0}));
    }
}

TEST(ColorRange, RecordRoundTripAndDamagedRecords)
{
    SColorMask p;
    p.cnt = 2;
    p.isVRAM = true;
    const SPicCol cols[] = {Pick(0x11223344, true, 7), Pick(0x55667788, false, 200)};
    std::vector<uint8_t> bytes;
    WriteColorRangeRecord(p, cols, bytes);
    ASSERT_EQ(bytes.size(), kColorMaskBytes + 2 * kPicColBytes);
    SColorMask q;
    std::vector<SPicCol> back;
    ASSERT_TRUE(ReadColorRangeRecord(bytes.data(), bytes.size(), q, back));
    EXPECT_EQ(q.cnt, 2);
    EXPECT_TRUE(q.isVRAM);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].col.all, 0x55667788u);
    EXPECT_FALSE(back[1].sign);
    EXPECT_EQ(back[1].range, 200);
    // Every truncation is refused, and so is a count beyond 256 or below 0.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadColorRangeRecord(bytes.data(), n, q, back)) << n;
    for (int32_t cnt : {300, 257, -1}) {
        std::vector<uint8_t> big(kColorMaskBytes + 300 * kPicColBytes, 0);
        big[0] = uint8_t(cnt), big[1] = uint8_t(cnt >> 8), big[2] = uint8_t(cnt >> 16), big[3] = uint8_t(cnt >> 24);
        EXPECT_FALSE(ReadColorRangeRecord(big.data(), big.size(), q, back)) << cnt;
    }
}

TEST(ColorRange, AntiAliasMarksTheRimWithTheSourceBrightness)
{
    Source s;
    s.run({Pick(kPicked, true, 0)});
    CColorMask m;
    m.setParam({}, s.img.get(), &s.dest, nullptr, {0, 0});
    ASSERT_TRUE(m.effectAntiAlias());
    EXPECT_EQ(s.dest.getColor(0, 0), 255u);
    // Pixel 1 lies next to the selection and takes the luminance of its opaque colour.
    EXPECT_EQ(s.dest.getColor(1, 0), (0x4Au * 19595 + 0x6Eu * 38469 + 0xA6u * 7472) >> 16);
    EXPECT_EQ(s.dest.getColor(2, 0), 0u);
    TChannel empty(3, 3);
    m.setParam({}, s.img.get(), &empty, nullptr, {0, 0});
    EXPECT_FALSE(m.effectAntiAlias());
}

}  // namespace
