// The PNG writer: what it writes decodes (through libpng) to the pixels it was given, with the
// resolution it was given; every filter and every group boundary is crossed; and the file is the
// same bytes however its tasks are run, the bytes of the writer's plainest form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sablewick_image.h"
#include "platform/sablewick_png_filter.h"

namespace {

namespace fs = std::filesystem;
using namespace sablewick;

class PngWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kestrova_pngw_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Bands of noise, smooth ramps, rows that repeat the row above with a little noise and a tiled
// pattern whose period is no multiple of the pixel size: every filter has rows where it wins,
// and the compressor finds matches that reach back across group boundaries.
std::vector<uint32_t> Picture(int32_t w, int32_t h, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = px.data() + size_t(y) * size_t(w);
        const int band = (y / 7) % 5;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            switch (band) {
            case 0: v = rng(); break;
            case 1: v = uint32_t(x * 3) * 0x010101u + uint32_t(y) * 0x01000000u; break;
            case 2: v = y > 0 ? row[x - w] ^ (rng() & 0x03030303u) : rng(); break;
            case 3: v = (uint32_t((x % 37) * 7 + (y % 11)) * 0x00010203u) | ((uint32_t(x) * uint32_t(y)) << 24); break;
            default: v = (uint32_t(x + y) * 2u + (uint32_t(x) * uint32_t(x) + uint32_t(y) * uint32_t(y)) / 97u) * 0x01010101u; break;
            }
            row[x] = v;
        }
    }
    return px;
}

// Runs the tasks one at a time, last first, on three threads at once.
void BackwardsOnThreads(int32_t count, void (*body)(void*, int32_t, int32_t), void* ctx)
{
    std::atomic<int32_t> next{count};
    auto work = [&] {
        for (int32_t i; (i = --next) >= 0;)
            body(ctx, i, i + 1);
    };
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
}

struct SChunks {
    std::vector<std::string> types;
    std::vector<uint8_t> idat;  // the IDAT data laid end to end
};

SChunks Chunks(const std::vector<uint8_t>& file)
{
    SChunks out;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t len = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
                             file[at + 3];
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        out.types.push_back(type);
        if (type == "IDAT")
            out.idat.insert(out.idat.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + len));
        at += 12 + len;
    }
    return out;
}

// The rows of the stream inflated and unfiltered, for pictures wider than the decoder takes, and
// the filters they used.
std::vector<uint32_t> Unfiltered(const std::vector<uint8_t>& zlibStream, int32_t w, int32_t h, bool alpha,
                                 std::set<int>& filters)
{
    const size_t bpp = alpha ? 4 : 3, n = size_t(w) * bpp;
    std::vector<uint8_t> raw((n + 1) * size_t(h));
    uLongf len = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &len, zlibStream.data(), uLong(zlibStream.size())), Z_OK);
    EXPECT_EQ(len, raw.size());
    std::vector<uint8_t> prev(n, 0), cur(n);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* f = raw.data() + size_t(y) * (n + 1);
        filters.insert(f[0]);
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int pred[5] = {0, a, b, (a + b) / 2, paeth};
            cur[i] = uint8_t(f[1 + i] + (f[0] < 5 ? pred[f[0]] : 0));
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* q = cur.data() + size_t(x) * bpp;
            px[size_t(y) * size_t(w) + size_t(x)] =
                uint32_t(alpha ? q[3] : 0xFF) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
        }
        prev.swap(cur);
    }
    return px;
}

// The file's zlib stream in its plainest form: every row unpacked and filtered by the reference
// filter; the rows deflated in groups of whole rows of about 1 MB, each group in one call of the
// compressor (level 6, filtered-data strategy) from the 32 KB of filtered bytes before it,
// ending in a sync flush, the last group ending the stream; behind the zlib header and before the
// Adler-32 of all the rows.
std::vector<uint8_t> PlainStream(const std::vector<uint32_t>& px, int32_t w, int32_t h, bool alpha)
{
    const size_t bpp = alpha ? 4 : 3, n = size_t(w) * bpp;
    std::vector<uint8_t> raw((n + 1) * size_t(h)), prev(n, 0), cur(n), scratch(4 * n);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = px[size_t(y) * size_t(w) + size_t(x)];
            const uint8_t channels[4] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
            std::memcpy(cur.data() + size_t(x) * bpp, channels, bpp);
        }
        png_filter::FilterRowReference(cur.data(), prev.data(), n, bpp, scratch.data(), raw.data() + size_t(y) * (n + 1));
        prev.swap(cur);
    }
    std::vector<uint8_t> out = {0x78, 0x9C};
    const int32_t groupRows = int32_t(std::clamp<int64_t>((int64_t(1) << 20) / int64_t(n + 1), 1, h));
    for (int32_t y0 = 0; y0 < h; y0 += groupRows) {
        const size_t at = size_t(y0) * (n + 1), len = size_t(std::min(h - y0, groupRows)) * (n + 1);
        const size_t dict = std::min<size_t>(at, 32768);
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_FILTERED), Z_OK);
        if (dict) {
            EXPECT_EQ(deflateSetDictionary(&z, raw.data() + at - dict, uInt(dict)), Z_OK);
        }
        std::vector<uint8_t> part(deflateBound(&z, uLong(len)) + 64);
        z.next_in = raw.data() + at;
        z.avail_in = uInt(len);
        z.next_out = part.data();
        z.avail_out = uInt(part.size());
        const bool last = at + len == raw.size();
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
        out.insert(out.end(), part.begin(), part.end() - long(z.avail_out));
        deflateEnd(&z);
    }
    const uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}

// pHYs holds numbers up to 2^31 - 1: a resolution beyond it is written as that.
TEST_F(PngWriteTest, AResolutionBeyondWhatPhysHoldsIsWrittenAsItsLargest)
{
    const std::vector<uint32_t> px = Picture(2, 2, 7);
    PngOptions o;
    o.dpi = INT32_MAX;
    ASSERT_EQ(EncodePNG(Path("dense.png"), px.data(), 2, 2, 2, o), kImageOk);
    const std::vector<uint8_t> bytes = ReadAll(Path("dense.png"));
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin("pHYs"), std::end("pHYs") - 1);
    ASSERT_NE(at, bytes.end());
    const std::vector<uint8_t> fields(at + 4, at + 13);
    EXPECT_EQ(fields, (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 1}));
}

TEST_F(PngWriteTest, DecodesToThePixelsAndResolutionAndIsTheSameBytesHoweverTheTasksRun)
{
    struct Case {
        int32_t w, h;
        bool alpha;
        int32_t dpi;
    };
    const Case cases[] = {
        {1, 1, false, 0},
        {33, 33, true, 144},
        {700, 700, false, 72},    // two groups of rows
        {1200, 1000, true, 0},    // the noise bands spill over several IDAT chunks
        {350001, 3, false, 350},  // one row is more than a group: the dictionary is part of a row
        {3, 120000, true, 96},    // rows of a few bytes: the dictionary spans thousands of rows
    };
    // The decoder refuses edges longer than this; such pictures are read back by hand.
    constexpr int32_t kDecoderEdge = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.alpha ? " rgba" : " rgb"));
        const std::vector<uint32_t> px = Picture(c.w, c.h, uint32_t(c.w * 31 + c.h));
        PngOptions o;
        o.withAlpha = c.alpha;
        o.dpi = c.dpi;
        ASSERT_EQ(EncodePNG(Path("inline.png"), px.data(), c.w, c.h, c.w, o), kImageOk);
        o.runTasks = &BackwardsOnThreads;
        ASSERT_EQ(EncodePNG(Path("threads.png"), px.data(), c.w, c.h, c.w, o), kImageOk);
        const std::vector<uint8_t> bytes = ReadAll(Path("inline.png"));
        EXPECT_TRUE(bytes == ReadAll(Path("threads.png")));

        const SChunks chunks = Chunks(bytes);
        ASSERT_GE(chunks.types.size(), 3u);
        EXPECT_EQ(chunks.types.front(), "IHDR");
        EXPECT_EQ(chunks.types.back(), "IEND");
        EXPECT_EQ(chunks.types[1], c.dpi > 0 ? "pHYs" : "IDAT");
        EXPECT_TRUE(chunks.idat == PlainStream(px, c.w, c.h, c.alpha));
        std::set<int> filters;
        std::vector<uint32_t> back = Unfiltered(chunks.idat, c.w, c.h, c.alpha, filters);
        if (c.w >= 700 && c.h >= 700) {
            EXPECT_EQ(filters, (std::set<int>{0, 1, 2, 3, 4}));
        }
        if (c.w == 1200) {
            EXPECT_GT(std::count(chunks.types.begin(), chunks.types.end(), "IDAT"), 1);
        }
        if (c.w <= kDecoderEdge && c.h <= kDecoderEdge) {
            DecodedImage img;
            ASSERT_EQ(DecodePNG(Path("threads.png"), img), kImageOk);
            ASSERT_EQ(img.width, c.w);
            ASSERT_EQ(img.height, c.h);
            EXPECT_EQ(img.hasAlpha, c.alpha);
            EXPECT_EQ(img.dpiX, c.dpi);
            EXPECT_EQ(img.dpiY, c.dpi);
            back = std::move(img.pixels);
        }
        size_t wrong = 0;
        for (size_t i = 0; i < px.size(); ++i)
            wrong += back[i] != (c.alpha ? px[i] : px[i] | 0xFF000000u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(PngFilter, RowsFilterAsTheReferenceDoes)
{
    std::mt19937 rng(11);
    // Rows of every length around the vector width, random and nearly flat, so that each filter
    // wins and every tie between filters and inside the Paeth predictor comes up.
    for (size_t bpp : {size_t(3), size_t(4)}) {
        for (size_t pixels = 1; pixels <= 40; ++pixels) {
            const size_t n = pixels * bpp;
            for (int trial = 0; trial < 60; ++trial) {
                std::vector<uint8_t> cur(n), prev(n);
                const uint32_t spread = trial % 3 == 0 ? 256 : trial % 3 == 1 ? 4 : 2;
                const uint8_t base = uint8_t(rng());
                for (size_t i = 0; i < n; ++i) {
                    cur[i] = uint8_t(base + rng() % spread);
                    prev[i] = trial % 5 == 0 ? 0 : uint8_t(base + rng() % spread);
                }
                std::vector<uint8_t> scratch(4 * n), a(n + 1), b(n + 1);
                png_filter::FilterRow(cur.data(), prev.data(), n, bpp, scratch.data(), a.data());
                png_filter::FilterRowReference(cur.data(), prev.data(), n, bpp, scratch.data(), b.data());
                ASSERT_EQ(a, b) << "bpp " << bpp << ", " << pixels << " pixels, trial " << trial;
            }
        }
    }
}

TEST_F(PngWriteTest, PicturesItCannotWriteAreRefused)
{
    const uint32_t px[4] = {};
    EXPECT_EQ(EncodePNG(Path("a.png"), px, 0, 1, 1, {}), kImageBadContent);
    EXPECT_EQ(EncodePNG(Path("a.png"), px, 2, 2, 1, {}), kImageBadContent);  // stride narrower than a row
    EXPECT_EQ(EncodePNG(Path("a.png"), nullptr, 1, 1, 1, {}), kImageBadContent);
    struct OneRow final : IEncodeSource {
        const uint32_t* row(int32_t) const override { return nullptr; }
    } never;
    EXPECT_EQ(EncodePNG(Path("a.png"), never, 1000001, 1, {}), kImageTooLarge);
    EXPECT_EQ(EncodePNG(Path("a.png"), never, 1, 1000001, {}), kImageTooLarge);
    EXPECT_FALSE(fs::exists(Path("a.png")));
    EXPECT_EQ(EncodePNG(Path("no/such/folder.png"), px, 1, 1, 1, {}), kImageCannotCreate);
}

}  // namespace
