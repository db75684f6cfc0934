// Exact values of the algorithms against direct references on small images.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "brush/gradation.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/filter_samplers.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/algorithms/plasma.h"
#include "filters/core/filter_helpers.h"
#include "tests/filters/filter_fixture.h"

namespace {

// Drops the alpha byte, for comparisons where a filter's protect setting holds alpha back and the
// two sides may differ there.
uint32_t Colour(uint32_t c) { return c & 0x00FFFFFFu; }

TEST(FilterAlgorithms, PixelMovesAndTablesMatchDirectReferences)
{
    const int32_t w = 37, h = 29;  // crosses a block edge
    const std::vector<uint32_t> src = NoisePixels(w, h, 7, false);
    // ref computes the expected pixel from the untouched source, so a filter working in place
    // fails here if it reads pixels it has already overwritten.
    struct Case {
        const char* name;
        fptrFilter4 fn;
        uint32_t (*ref)(const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t h);
    };
    const Case cases[] = {
        {"invert", InvertFilter4,
         [](const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t) {
             // The XOR flips the three colour bytes and leaves alpha: 0xFF102030 becomes
             // 0xFFEFDFCF.
             return s[size_t(y * w + x)] ^ 0x00FFFFFFu;
         }},
        {"solarize", SolarizeFilter4,
         [](const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t) {
             const uint32_t c = s[size_t(y * w + x)];
             // Values above the middle fold back down: 100 stays 100, 200 becomes 55, and 127 and
             // 128 both give 127.
             auto f = [](uint32_t v) { return std::min(v, 255 - v); };
             return PackBGRA(f(ColB(c)), f(ColG(c)), f(ColR(c)), ColA(c));
         }},
        {"flip h", FlipHorizontalFilter4,
         [](const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t) {
             // Column x takes column w - 1 - x. With the odd width 37, column 0 reads column 36,
             // and column 18 reads itself.
             const uint32_t c = s[size_t(y * w + (w - 1 - x))];
             // A transparent source keeps the destination's colour: only alpha moves.
             return ColA(c) ? c : s[size_t(y * w + x)] & 0x00FFFFFFu;
         }},
        {"flip v", FlipVerticalFilter4,
         [](const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t h) {
             const uint32_t c = s[size_t((h - 1 - y) * w + x)];
             return ColA(c) ? c : s[size_t(y * w + x)] & 0x00FFFFFFu;
         }},
        {"rotate 180", Rotate180Filter4,
         [](const std::vector<uint32_t>& s, int32_t x, int32_t y, int32_t w, int32_t h) {
             const uint32_t c = s[size_t((h - 1 - y) * w + (w - 1 - x))];
             return ColA(c) ? c : s[size_t(y * w + x)] & 0x00FFFFFFu;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterBench b(w, h, src);
        // Filters without parameters take a null record with length 0. A non-zero length is
        // refused even though the pointer is null, and that refusal must leave the pixels
        // untouched.
        ASSERT_TRUE(c.fn(&b.p, nullptr, 0));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) ASSERT_EQ(b.at(x, y), c.ref(src, x, y, w, h)) << x << "," << y;
        // A record where none belongs is refused.
        FilterBench r(w, h, src);
        EXPECT_FALSE(c.fn(&r.p, nullptr, kFltObj2Size));
        EXPECT_EQ(r.pixels(), src);
    }
}

TEST(FilterAlgorithms, SharpenCustomWeights)
{
    EXPECT_EQ(SharpenCustomWeight(0.0f), 0);
    // The amount does not map to the weight in proportion: a linear scale up to 240 would give 72
    // for 0.3, not 107.
    EXPECT_EQ(SharpenCustomWeight(0.3f), 107);
    EXPECT_EQ(SharpenCustomWeight(1.0f), 240);
    // Amount 0 leaves only the centre: the image stays.
    const std::vector<uint32_t> src = NoisePixels(9, 7, 3, true);
    FilterBench b(9, 7, src);
    sFltObj2 r;
    r.data[0] = FloatWord(0.0f);
    ASSERT_TRUE(SharpenCustomFilter4(&b.p, &r, kFltObj2Size));
    EXPECT_EQ(b.pixels(), src);
}

TEST(FilterAlgorithms, BilinearBesideTransparency)
{
    // An opaque white pixel with a transparent right neighbour, half a pixel across.
    TMTC img(2, 1);
    img.pixelAt(0, 0)->all = 0xFFFFFFFFu;
    img.pixelAt(1, 0)->all = 0x00000000u;
    const SPixView v = MakeView(img, 2, 1);
    // Positions are in 1/65536 of a pixel, so 0x800 << 4 is 32768, halfway to the next column.
    // Both samplers halve alpha from 255 to 127. The Sat variant keeps the white of the visible
    // pixel, while the other one returns colour 0.
    EXPECT_EQ(SampleBilinearClampSat(v, 0x800 << 4, 0), 0x7FFFFFFFu);
    EXPECT_EQ(SampleBilinearClamp(v, 0x800 << 4, 0), 0x7F000000u);
    // On a pixel and just before the next one.
    TMTC two(2, 1);
    two.pixelAt(0, 0)->all = 0xFF102030u;
    two.pixelAt(1, 0)->all = 0xFF405060u;
    const SPixView t = MakeView(two, 2, 1);
    EXPECT_EQ(SampleBilinearClamp(t, 0, 0), 0xFF102030u);
    // 0xFFF0 is 65520, 16 units short of column 1, and already yields that column's exact colour.
    // In the wrapping case 0x1FFF0 lies just short of column 2, which wraps round to column 0.
    EXPECT_EQ(SampleBilinearClamp(t, 0xFFF0, 0), 0xFF405060u);
    EXPECT_EQ(SampleBilinearWrapSat(t, 0x1FFF0, 0), 0xFF102030u);
    TMTC clear(2, 2);
    clear.fillAll(0x00123456u);
    // With nothing visible to average, the Sat sampler returns transparent white, so the colour
    // 0x123456 hidden in the clear pixels does not come through.
    EXPECT_EQ(SampleBilinearClampSat(MakeView(clear, 2, 2), 0x8000, 0x8000), 0x00FFFFFFu);
}

TEST(FilterAlgorithms, GaussKernels)
{
    std::vector<int32_t> h, v;
    int32_t rh = 0, rv = 0;
    // A width as small as 0.05 leaves all the weight on the centre entry, length div 2: index 5 of
    // 10 and index 3 of 7. 65536 stands for a weight of 1.
    MakeGaussKernelsFixed(h, 10, v, 7, 0.05, rh, rv);
    EXPECT_EQ(rh, 1);
    EXPECT_EQ(rv, 1);
    EXPECT_EQ(h[5], 65536);
    EXPECT_EQ(v[3], 65536);
    // An even length has its centre at length div 2.
    MakeGaussKernelsFixed(h, 8, v, 8, 1.0, rh, rv);
    EXPECT_EQ(std::max_element(h.begin(), h.end()) - h.begin(), 4);
    EXPECT_EQ(h[3], h[5]);
    // With the centre at 4, entry 0 is four steps away and entry 7 three, so the two ends of an
    // even kernel differ, while entries 3 and 5 are both one step away and match.
    EXPECT_LT(h[0], h[7]);
}

// The median of a window read from both ends, as the filter defines it.
uint32_t MedianRef(const std::vector<uint32_t>& s, int32_t w, int32_t h, int32_t x, int32_t y, int32_t r)
{
    // Histograms 0 to 2 count blue, green and red of the visible pixels, n in number; histogram 3
    // counts the alpha of all N pixels. Coordinates are clamped, so border pixels repeat and N
    // stays (2r + 1) squared even in a corner.
    std::array<uint32_t, 256> hist[4] = {};
    uint32_t n = 0, N = 0;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
            const uint32_t c = s[size_t(std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1))];
            ++N;
            ++hist[3][ColA(c)];
            if (!ColA(c)) continue;
            ++n;
            ++hist[0][ColB(c)], ++hist[1][ColG(c)], ++hist[2][ColR(c)];
        }
    // Finds the value of rank t by walking inwards from 0 and from 255 at once, and the end that
    // gets there first wins. This matters for an even count: with values 10 and 200 and t = 1 the
    // low end stops at step 10 and gives 10, but with 100 and 250 the high end stops at step 5 and
    // gives 250.
    auto value = [](const std::array<uint32_t, 256>& hs, uint32_t t) {
        uint32_t lo = 0, hi = 0;
        for (int i = 0; i < 256; ++i) {
            lo += hs[size_t(i)];
            if (lo >= t) return uint32_t(i);
            hi += hs[size_t(255 - i)];
            if (hi >= t) return uint32_t(255 - i);
        }
        return 0u;
    };
    // N is odd, so N / 2 + 1 is the true middle: rank 5 of 9. The visible count can be even, and
    // (n + 1) / 2 then takes the lower rank, 2 of 4.
    const uint32_t a = value(hist[3], N / 2 + 1);
    if (n == 0) return PackBGRA(0, 0, 0, a);
    const uint32_t t = (n + 1) / 2;
    return PackBGRA(value(hist[0], t), value(hist[1], t), value(hist[2], t), a);
}

TEST(FilterAlgorithms, MedianMatchesABruteForceWindow)
{
    const int32_t w = 23, h = 19;
    std::vector<uint32_t> src = NoisePixels(w, h, 11, false);
    // Clearing just the alpha keeps the colour bytes in place, so a filter that counts hidden
    // colours produces a different median and fails.
    for (size_t i = 0; i < src.size(); i += 3) src[i] &= 0x00FFFFFFu;  // many transparent pixels
    // Radius 0 makes the window a single pixel. A visible one keeps its colour, but a transparent
    // one must come out with colour 0, since no visible pixel is left to count.
    for (const int32_t r : {0, 1, 3}) {
        SCOPED_TRACE(r);
        FilterBench b(w, h, src);
        sFltObj2 rec;
        // The shift binds tighter than the or, so radius 3 gives 0x103: the radius in the low byte
        // and 1 in the byte above it.
        rec.data[0] = uint32_t(r) | 1u << 8;  // colour and alpha written whole
        ASSERT_TRUE(MedianFilter4(&b.p, &rec, kFltObj2Size));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The protect byte keeps alpha: compare the colour.
                ASSERT_EQ(Colour(b.at(x, y)), Colour(MedianRef(src, w, h, x, y, r))) << x << "," << y;
            }
    }
}

TEST(FilterAlgorithms, CustomKernelMatchesADirectConvolution)
{
    const int32_t w = 15, h = 12;
    const std::vector<uint32_t> src = NoisePixels(w, h, 5, true);
    SFltCustom k;
    // The weights are not symmetric, so a mirrored or transposed kernel shows up as a mismatch.
    // They add up to 34, and 34 / 17 = 2, so a flat area of value 50 gives 1700 / 17 - 9 = 91.
    k.matrix = {1, -2, 3, 0, 0, 4, 5, -6, 0, 0, 0, 7, 8, 9, 0, 0, 0, 0, -1, 2, 1, 0, 0, 0, 3};
    k.scale = 17;
    k.offset = -9;
    sFltObjComplex rec;
    InitFltObjComplex(rec, 1, kFltCustomSize);
    rec.block = EncodeFltCustom(k);
    FilterBench b(w, h, src);
    ASSERT_TRUE(CustomFilter4(&b.p, &rec, kFltObjComplexSize));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int64_t s[3] = {0, 0, 0};
            for (int32_t j = 0; j < 5; ++j)
                for (int32_t i = 0; i < 5; ++i) {
                    const uint32_t c = src[size_t(std::clamp(y + j - 2, 0, h - 1) * w + std::clamp(x + i - 2, 0, w - 1))];
                    for (int q = 0; q < 3; ++q) s[q] += int64_t(k.matrix[size_t(j * 5 + i)]) * ((c >> (8 * q)) & 0xFF);
                }
            uint32_t want = 0xFF000000u;
            // The order is divide, add the offset, then clamp: a sum of 340 gives 20, then 11. A
            // negative sum ends at 0. Alpha is expected to be 255 at every pixel.
            for (int q = 0; q < 3; ++q) want |= uint32_t(std::clamp<int64_t>(-9 + s[q] / 17, 0, 255)) << (8 * q);
            ASSERT_EQ(b.at(x, y), want) << x << "," << y;
        }
    // A divisor of 0 is refused.
    k.scale = 0;
    // The record holds encoded bytes rather than a reference to k, so a change to k has no effect
    // until it is encoded again.
    rec.block = EncodeFltCustom(k);
    FilterBench z(w, h, src);
    EXPECT_FALSE(CustomFilter4(&z.p, &rec, kFltObjComplexSize));
}

TEST(FilterAlgorithms, ToneTables)
{
    // Grey ramp, opaque.
    std::vector<uint32_t> ramp(256);
    // Pixel i has the value i, so output pixel i reads directly as entry i of the filter's tone
    // table.
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = PackBGRA(i, i, i, 255);
    // Builds a new image for each call, so the results of one filter do not feed the next.
    auto run = [&](fptrFilter4 fn, const void* rec, int32_t len) {
        FilterBench b(256, 1, ramp);
        EXPECT_TRUE(fn(&b.p, rec, len));
        return b.pixels();
    };
    // Levels at their defaults map every byte to itself in both modes.
    sFltObj6 lv;
    lv.data = {0, 0x64646464u, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
    EXPECT_EQ(run(LevelsFilter4, &lv, kFltObj6Size), ramp);
    lv.data[5] = 1;
    EXPECT_EQ(run(LevelsFilter4, &lv, kFltObj6Size), ramp);
    // Brightness 10 in linear mode raises every channel by 20.
    sFltObj4 bc;
    bc.data = {10, 0, 1, 0};
    const std::vector<uint32_t> up = run(BrightnessContrastFilter4, &bc, kFltObj4Size);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(ColB(up[i]), std::min(i + 20, 255u));
    // Contrast -100 in linear mode: every channel is brightness + 127.
    bc.data = {0, uint32_t(-100), 1, 0};
    // The cast stores -100 as a two's complement word, which the filter has to read back as
    // signed. At this contrast the input no longer matters: the whole ramp collapses to 0 + 127.
    for (uint32_t c : run(BrightnessContrastFilter4, &bc, kFltObj4Size)) EXPECT_EQ(ColR(c), 127u);
    // Posterize to two levels: 0 below 128, 255 from 128.
    sFltObj2 ps;
    ps.data[0] = 2;
    const std::vector<uint32_t> post = run(PosterizeFilter4, &ps, kFltObj2Size);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(ColG(post[i]), i < 128 ? 0u : 255u) << i;
    // Threshold 1 keeps only black black; 255 makes only white white.
    sFltObj2 th;
    th.data[0] = 1;
    std::vector<uint32_t> t1 = run(ThresholdFilter4, &th, kFltObj2Size);
    EXPECT_EQ(ColB(t1[0]), 0u);
    EXPECT_EQ(ColB(t1[1]), 255u);
    // The word is 0x1FF: the level 255 stays in the low byte and bit 8 is set beside it. A value
    // equal to the level counts as white, so 255 passes and 254 does not.
    th.data[0] = 255 | 1u << 8;
    t1 = run(ThresholdFilter4, &th, kFltObj2Size);
    EXPECT_EQ(ColB(t1[254]), 0u);
    EXPECT_EQ(ColB(t1[255]), 255u);
    // Hue 360 with nothing else copies the image.
    sFltObj4 hs;
    hs.data = {360, 0, 0, 0};
    EXPECT_EQ(run(HueSaturationFilter4, &hs, kFltObj4Size), ramp);
}

TEST(FilterAlgorithms, GradientMapLooksUpTheGradientByBrightness)
{
    // Two hard bands: opaque blue up to the middle, green of opacity 100 beyond it.
    CColorSlotGroup bands(16);
    sRGBA blue{}, green{};
    blue.B = 255, blue.A = kGradTagOwn;
    green.G = 255, green.A = kGradTagOwn;
    bands.setColor(0, blue, 32768, 255);
    bands.setColor(1, blue, 0, 255);
    bands.setColor(2, green, 32768, 100);
    bands.setColor(3, green, 65536, 100);
    ASSERT_TRUE(bands.refresh());
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = PackBGRA(i, i, i, 255);
    struct Case {
        bool reverse, protect;
    };
    // Reversed without protect is not in the list, so the alpha of 100 below is checked for the
    // forward direction alone.
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        sFltObjGradientMap g;
        g.crsg = &bands;
        g.reverse = c.reverse;
        g.protect = c.protect;
        FilterBench b(256, 1, ramp);
        ASSERT_TRUE(GradientMapFilter4(&b.p, &g, kFltObjGradientMapSize));
        const std::vector<uint32_t> out = b.pixels();
        for (uint32_t i = 0; i < 256; ++i) {
            // Reversing swaps the halves: grey 10 is in the blue band normally and in the green
            // band when reversed. The unprotected alpha is 100 even for blue, whose own stops have
            // opacity 255.
            const bool low = (i < 128) != c.reverse;
            // Without protect an opaque pixel takes the opacity the gradient has at its end.
            const uint32_t alpha = c.protect ? 255 : 100;
            EXPECT_EQ(out[i], low ? PackBGRA(255, 0, 0, alpha) : PackBGRA(0, 255, 0, alpha))
                << i << (c.reverse ? " reversed" : "") << (c.protect ? " protected" : "");
        }
    }
    // Black to white reads each grey at the middle of its step: the ramp maps onto itself.
    CColorSlotGroup grey(16);
    sRGBA black{}, white{};
    black.A = white.A = kGradTagOwn;
    white.R = white.G = white.B = 255;
    grey.setColor(0, black, 65536, 255);
    grey.setColor(1, white, 65536, 255);
    ASSERT_TRUE(grey.refresh());
    {
        sFltObjGradientMap g;
        g.crsg = &grey;
        FilterBench b(256, 1, ramp);
        ASSERT_TRUE(GradientMapFilter4(&b.p, &g, kFltObjGradientMapSize));
        EXPECT_EQ(b.pixels(), ramp);
    }
    // Without stops or with a record of another size nothing changes.
    sFltObjGradientMap none;
    // Both refused calls run on this one image, so the single comparison at the end covers the two
    // of them.
    FilterBench b(256, 1, ramp);
    EXPECT_FALSE(GradientMapFilter4(&b.p, &none, kFltObjGradientMapSize));
    none.crsg = &bands;
    EXPECT_FALSE(GradientMapFilter4(&b.p, &none, kFltObjGradientMapSize - 1));
    EXPECT_EQ(b.pixels(), ramp);
}

TEST(FilterAlgorithms, ValuesWithoutASoundResultChangeNothing)
{
    const std::vector<uint32_t> src = NoisePixels(20, 16, 9, false);
    // Parameters that are well formed but give no usable result count as success and leave the
    // image as it was. That differs from a record of the wrong size, which returns false.
    auto unchanged = [&](fptrFilter4 fn, const void* rec, int32_t len) {
        FilterBench b(20, 16, src);
        EXPECT_TRUE(fn(&b.p, rec, len));
        EXPECT_EQ(b.pixels(), src);
    };
    sFltObj6 lv;
    lv.data = {0x10101010u, 0x64646464u, 0x10101010u, 0, 0xFFFFFFFFu, 0};  // low = high
    unchanged(LevelsFilter4, &lv, kFltObj6Size);
    // Only one of the four midtone bytes is 0, and that is enough to leave the whole image alone,
    // not just the channel concerned.
    lv.data = {0, 0x64006464u, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 1};  // a midtone of 0
    unchanged(LevelsFilter4, &lv, kFltObj6Size);
    sFltObj4 hs;
    // The two hue and saturation records have one bad word each, so neither check can hide behind
    // the other.
    hs.data = {0, 0, uint32_t(-200), 0};
    unchanged(HueSaturationFilter4, &hs, kFltObj4Size);
    hs.data = {0, 101, 0, 0};
    unchanged(HueSaturationFilter4, &hs, kFltObj4Size);
    sFltObj2 mo;
    mo.data = {0, 0};
    unchanged(MosaicFilter4, &mo, kFltObj2Size);
    sFltObj4 ht;
    ht.data = {0, 10, 20, 30};
    unchanged(ColorHalftoneFilter4, &ht, kFltObj4Size);
    sFltObj4 cl;
    cl.data = {0xFF000000u, 0xFFFFFFFFu, 1, PackBytes(0, 1, 127, 255)};  // blend mode 127
    unchanged(CloudsFilter4, &cl, kFltObj4Size);
    sFltObj4 pl;
    pl.data = {1, 256u << 16, PackBytes(255, 255, 0, 0), 0};
    unchanged(PlasmaFilter4, &pl, kFltObj4Size);
    sFltObj4 tl;
    tl.data = {PackBytes(1, 198, 16, 0), 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};  // 200 colours
    unchanged(TilesFilter4, &tl, kFltObj4Size);
    sFltObj6 rk;
    rk.data = {0xFF000000u, 0xFFFFFFFFu, 3, 0, 100, 0};  // tile 0 x 0
    unchanged(CloudsRocksFilter4, &rk, kFltObj6Size);
    // Wave over a box one pixel wide.
    FilterBench b(20, 16, src);
    // Right and bottom are exclusive, so the box is column 4, rows 2 to 13. The lambda above
    // cannot be used here because it builds its own image with the default rectangles.
    b.p.maskRect = b.p.dstRect = {4, 2, 5, 14};
    sFltObj2 wv;
    wv.data = {0x04040303u, FloatWord(0.3f)};
    EXPECT_TRUE(WaveFilter4(&b.p, &wv, kFltObj2Size));
    EXPECT_EQ(b.pixels(), src);
    // Polar coordinates made for a locked layer refuse an unlocked one.
    sFltObj2 pc;
    pc.data = {0x0100, 0};
    FilterBench c(20, 16, src);
    EXPECT_FALSE(PolarCoordinatesFilter4(&c.p, &pc, kFltObj2Size));
    EXPECT_EQ(c.pixels(), src);
}

TEST(FilterAlgorithms, SeededPatternsRepeatAndPreviewsShowTheFinalPixels)
{
    const std::vector<uint32_t> src = NoisePixels(31, 27, 2, true);
    sFltObj4 noise;
    noise.data = {50, 0, 4242, 0};
    FilterBench whole(31, 27, src);
    ASSERT_TRUE(NoiseFilter4(&whole.p, &noise, kFltObj4Size));
    FilterBench part(31, 27, src);
    // The preview covers 15 x 7 pixels from (5, 9). Its noise has to follow from the record and
    // the pixel's position; random values drawn in visiting order would shift with the rectangle
    // and differ from the full run.
    part.p.dstRect = {5, 9, 20, 16};
    ASSERT_TRUE(NoiseFilter4(&part.p, &noise, kFltObj4Size));
    for (int32_t y = 9; y < 16; ++y)
        for (int32_t x = 5; x < 20; ++x) EXPECT_EQ(part.at(x, y), whole.at(x, y));
    noise.data[0] = 0;
    FilterBench none(31, 27, src);
    ASSERT_TRUE(NoiseFilter4(&none.p, &noise, kFltObj4Size));
    EXPECT_EQ(none.pixels(), src);
    // Diffuse over no distance puts every pixel back where it was.
    sFltObj4 diff;
    diff.data = {0, 0, 8, 0};
    FilterBench d(31, 27, src);
    ASSERT_TRUE(DiffuseFilter4(&d.p, &diff, kFltObj4Size));
    EXPECT_EQ(d.pixels(), src);
}

TEST(FilterAlgorithms, PlasmaGrid)
{
    TPlasma a, b;
    ASSERT_TRUE(a.Generate(300, 200, 77, 1.0f));
    ASSERT_TRUE(b.Generate(300, 200, 77, 1.0f));
    // The grid sides are rounded up to a power of two: 300 to 512 and 200 to 256. A side of 1 is
    // already one and stays.
    EXPECT_EQ(a.Channel1().w, 512);
    EXPECT_EQ(a.Channel1().h, 256);
    EXPECT_EQ(a.Channel1().px, b.Channel1().px);
    TPlasma c;
    // Just the third argument differs from the first grid, 78 instead of 77, and that alone has to
    // change the pattern.
    ASSERT_TRUE(c.Generate(300, 200, 78, 1.0f));
    EXPECT_NE(a.Channel1().px, c.Channel1().px);
    // One pixel has nothing to displace: the start point stays.
    TPlasma one;
    ASSERT_TRUE(one.Generate(1, 1, 5, 2.0f));
    EXPECT_EQ(one.Channel1().w, 1);
    // A roughness far above the dialog's keeps the start points in range.
    TPlasma3 wild;
    ASSERT_TRUE(wild.Generate(4, 4, 9, 250.0f));
}

}  // namespace
