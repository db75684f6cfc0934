/*
 * Checks the colour-range selection: picked colours, each adding or taking away with its own
 * tolerance, turn a picture into an 8-bit selection, and the picks can be stored as a byte record.
 * The small tests share a one-row picture whose results are worked out by hand. The two tests at
 * the end run Rendering and RenderingReference on identical input and demand equal results.
 * Wherever a CColorMask is used, setParam binds picture, destination and mask first, and the
 * counters are read after rendering.
 */
#include "aids/color_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/channel.h"

namespace {

constexpr uint32_t kPicked = 0xFF405060;  // A R G B = ff 40 50 60

// add is true for a colour that joins the selection, false for one taken out of it. The ramp
// receives range as L = 2 x range x range, so 50 gives 5000.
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
    // The ramp is (1.5 - d / L) x 512, truncated and held in 0..255: 6000 / 5000 gives 0.3 x 512 =
    // 153, 5000 / 5000 would be 256 and is capped, and from 1.5 x L on it is 0. With L = 0 there
    // is nothing to divide by, and only distance 0 matches.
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
    // Renders onto dest as it stands and returns its five values. Nothing here clears dest, so a
    // case that needs an empty start builds a new Source.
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
        // Taking the colour away last empties the faded pixels too. In the next block the removal
        // comes first, finds nothing to take and leaves the addition whole.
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
        // Room for 300 entries, so 300 and 257 are refused for the count itself and not for
        // missing bytes. The count is stored lowest byte first: 300 = 0x012C becomes 2C 01 00 00.
        std::vector<uint8_t> big(kColorMaskBytes + 300 * kPicColBytes, 0);
        big[0] = uint8_t(cnt), big[1] = uint8_t(cnt >> 8), big[2] = uint8_t(cnt >> 16), big[3] = uint8_t(cnt >> 24);
        EXPECT_FALSE(ReadColorRangeRecord(big.data(), big.size(), q, back)) << cnt;
    }
}

TEST(ColorRange, AntiAliasMarksTheRimWithTheSourceBrightness)
{
    Source s;
    // Range 0 selects pixel 0 alone, so pixel 1 is its only neighbour. It must become (74 x 19595
    // + 110 x 38469 + 166 x 7472) >> 16 = 105; the weights add up to 65536.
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

namespace {

// The cube-sorted engine equals trying every colour on every pixel: random pictures whose colours
// lie near the picked ones (so every part of each ramp is met), random ranges and signs, a
// selection that limits the work, and a result that already holds values.
TEST(ColorRange, SortedColoursEqualTheDefinition)
{
    uint32_t v = 99;
    // The fixed seed repeats the same pictures, so a failing round can be run again. The low 8
    // bits are dropped because they repeat soonest in such a generator. n must not be 0.
    auto next = [&](uint32_t n) {
        v = v * 1664525u + 1013904223u;
        return (v >> 8) % n;
    };
    for (int round = 0; round < 24; ++round) {
        const int32_t w = 40 + int32_t(next(50)), h = 20 + int32_t(next(30));
        std::vector<SPicCol> cols(size_t(1 + next(round < 4 ? 256 : 40)));
        for (SPicCol& c : cols) {
            const uint8_t range = uint8_t(next(4) == 0 ? next(256) : next(40));
            c = Pick(0xFF000000u | next(1u << 24), next(3) != 0, range);
        }
        auto img = std::make_unique<CBlockVMTC>(w, h);
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = cols[next(uint32_t(cols.size()))].col.all;
                const int32_t spread = int32_t(next(4) == 0 ? 120 : 30);
                for (int shift = 0; shift < 24; shift += 8) {
                    // Clamped before it is put back, since a value outside 0..255 would spill into
                    // the other channels. The loop ends before bit 24 and leaves alpha to the next
                    // step.
                    const int32_t ch = int32_t((c >> shift) & 0xFF) + int32_t(next(uint32_t(2 * spread + 1))) - spread;
                    c = (c & ~(0xFFu << shift)) | uint32_t(std::clamp(ch, 0, 255)) << shift;
                }
                const uint32_t alphas[] = {255, 255, 255, 0, 1, 2, 128, next(256)};
                row[size_t(x)] = (c & 0xFFFFFFu) | alphas[next(8)] << 24;
                if (x > 0 && next(3) == 0) row[size_t(x)] = row[size_t(x - 1)];
            }
            img->writeRow(0, y, row.data(), w);
        }
        // Larger than the picture by 8 each way, which leaves room for the offset {3, 5} given to
        // setParam.
        CBlockVCH mask(w + 8, h + 8);
        for (int32_t y = 0; y < h + 8; ++y)
            for (int32_t x = 0; x < w + 8; ++x) mask.setPixel(x, y, next(5) == 0 ? 0 : uint8_t(1 + next(255)));
        const bool masked = round % 3 == 0;
        TChannel start(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) *start.seek(x, y) = round % 2 ? uint8_t(next(256)) : 0;
        // Each engine gets a fresh object and its own copy of start, so a difference can come only
        // from the engine.
        auto run = [&](bool reference, TChannel& dest, uint32_t (&counts)[3]) {
            for (int32_t y = 0; y < h; ++y) std::memcpy(dest.seek(0, y), start.seek(0, y), size_t(w));
            CColorMask m;
            SColorMask p;
            p.cnt = int32_t(cols.size());
            m.setParam(p, img.get(), &dest, masked ? &mask : nullptr, {3, 5});
            if (reference) m.RenderingReference(cols.data(), p.cnt);
            else m.Rendering(cols.data(), p.cnt);
            counts[0] = m.SelectCount(), counts[1] = m.LowCount(), counts[2] = m.HighCount();
        };
        TChannel fast(w, h), plain(w, h);
        uint32_t fc[3], pc[3];
        run(false, fast, fc);
        run(true, plain, pc);
        int differ = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) differ += fast.getColor(x, y) != plain.getColor(x, y);
        EXPECT_EQ(differ, 0) << "round " << round;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fc[i], pc[i]) << "round " << round << " count " << i;
    }
}

}  // namespace

namespace {

// A cube's far corner at exactly the first distance whose ramp is below 255: the corner pixel
// fades, it is not taken as fully selected.
TEST(ColorRange, CubeCornerAtTheEndOfTheFullZone)
{
    int checked = 0;
    for (int32_t range = 3; range < 60 && checked < 4; ++range) {
        // The loop below finds the first distance that no longer yields 255. For range 7, L = 98
        // and fullTo = 99, where the ramp is trunc(0.4898 x 512) = 250.
        const int32_t L = 2 * range * range;
        int32_t fullTo = 0;
        while (ColorRangeRamp(fullTo, L) == 255) ++fullTo;
        // The picked colour at (b, g, r) lies fullTo away from black, the far corner of its cube.
        for (int32_t b = 4; b < 256 && b * b <= fullTo; ++b)
            for (int32_t g = 4; g < 256 && b * b + g * g <= fullTo; ++g) {
                // Seeks a whole r that completes b, g and r to fullTo, each at least 4. Range 7
                // succeeds with 5, 5 and 7, as 25 + 25 + 49 = 99; a range without such a triple is
                // passed over.
                const int32_t rest = fullTo - b * b - g * g;
                int32_t r = 4;
                while (r * r < rest) ++r;
                if (r * r != rest || r > 255) continue;
                auto img = std::make_unique<CBlockVMTC>(1, 1);
                img->setPixel(0, 0, 0xFF000000u);
                const SPicCol col = Pick(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b), true, uint8_t(range));
                TChannel fast(1, 1), plain(1, 1);
                for (bool reference : {false, true}) {
                    CColorMask m;
                    SColorMask p;
                    p.cnt = 1;
                    m.setParam(p, img.get(), reference ? &plain : &fast, nullptr, {0, 0});
                    if (reference) m.RenderingReference(&col, 1);
                    else m.Rendering(&col, 1);
                }
                EXPECT_EQ(fast.getColor(0, 0), plain.getColor(0, 0)) << range;
                // Equality would also hold if both engines gave 255, so the reference itself must
                // show the fade.
                EXPECT_LT(plain.getColor(0, 0), 255u);
                ++checked;
                // Ends both inner loops, as one triple per range is enough.
                b = g = 256;
            }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
