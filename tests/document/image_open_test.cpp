#include "document/image_open.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/flow_image.h"
#include "document/image_import.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"

namespace {

std::string TempPath(const std::string& name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// A w x h picture of random colours and alphas written with libpng: RGBA (or grey), interlaced
// or not.
bool WritePng(const std::string& path, int32_t w, int32_t h, bool grey, bool interlaced, uint32_t seed,
              uint32_t pixelsPerMetre = 3780)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::mt19937 rng(seed);
    const int channels = grey ? 1 : 4;
    std::vector<std::vector<uint8_t>> rows(size_t(h), std::vector<uint8_t>(size_t(w) * channels));
    for (auto& r : rows)
        for (auto& b : r) b = uint8_t(rng());
    for (int p = 0; p < passes; ++p)
        for (auto& r : rows) png_write_row(png, r.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

std::unique_ptr<TPaper> NewPaper()
{
    auto p = TPaper::Create(nullptr);
    return p;
}

// The document as the window used to build it from a decoded picture: cut to the paper in a copy,
// packed into one array for the recording, then blitted into the layer.
bool FormerBuild(TPaper& paper, const std::string& name, const TMTC& image, int32_t dpi)
{
    const int32_t w = std::min(image.Width(), kMaxPaperEdge), h = std::min(image.Height(), kMaxPaperEdge);
    if (w <= 0 || h <= 0) return false;
    if (!paper.startPaintModeKV5()) return false;
    if (!paper.eventEditCreate(name, paper.getActiveFlow(), w, h, w, h, dpi, false, true)) return false;
    TMTC cut(w, h);
    const sBox all{0, 0, w, h};
    const sPos origin{0, 0};
    cut.copyArea(image, &origin, &all);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = cut.pixelAt(x, y)->all;
    if (CEventMngr* m = paper.__getEventMngr()) m->pushEventImage(uint16_t(paper.ActiveLayer()), w, h, px.data(), {}, u"", 5);
    paper.bltToLayer(paper.ActiveLayer(), cut, 0, 0, 255);
    paper.EventLayerActive(&paper.getActiveFlow(), paper.ActiveLayer());
    paper.updatePreviewAll();
    paper.makeMergedImage();
    return true;
}

std::vector<uint8_t> Recording(TPaper& p)
{
    CEventMngr& m = *p.__getEventMngr();
    std::vector<uint8_t> b(m.getCurLength());
    EXPECT_EQ(m.readData(0, b.data(), uint32_t(b.size())), b.size());
    return b;
}

// The recordings of two documents are the same bytes but for the clock time each was begun at:
// a 16-byte system time (year, month, day of week, day, hours, minutes, seconds, milliseconds).
void ExpectSameRecording(TPaper& a, TPaper& b)
{
    std::vector<uint8_t> x = Recording(a), y = Recording(b);
    ASSERT_EQ(x.size(), y.size());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint16_t year = uint16_t(local.tm_year + 1900);
    int blanked = 0;
    for (size_t o = 0; o + 16 <= x.size(); ++o) {
        auto isTime = [&](const std::vector<uint8_t>& r) {
            return (r[o] | r[o + 1] << 8) == year && r[o + 2] >= 1 && r[o + 2] <= 12 && r[o + 3] == 0;
        };
        if (isTime(x) && isTime(y)) {
            std::fill_n(x.begin() + ptrdiff_t(o), 16, uint8_t(0));
            std::fill_n(y.begin() + ptrdiff_t(o), 16, uint8_t(0));
            ++blanked;
        }
    }
    EXPECT_GE(blanked, 1);
    const auto m = std::mismatch(x.begin(), x.end(), y.begin());
    EXPECT_TRUE(m.first == x.end()) << "first difference at byte " << (m.first - x.begin()) << " of " << x.size();
}

// Block by block at every level: which blocks hold memory, their solid values and their bytes.
void ExpectSameLayer(const CLayerData& a, const CLayerData& b)
{
    for (int32_t k = 0; k <= kMaxLayerMip; ++k) {
        const CBlockVMTC& x = *a.mipImage(k);
        const CBlockVMTC& y = *b.mipImage(k);
        ASSERT_EQ(x.blockCount(), y.blockCount()) << "level " << k;
        ASSERT_EQ(*x.PSZ(), *y.PSZ());
        for (int32_t i = 0; i < x.blockCount(); ++i) {
            ASSERT_EQ(x.isCommitted(i), y.isCommitted(i)) << "level " << k << " block " << i;
            if (!x.isCommitted(i))
                ASSERT_EQ(x.blockColor(i), y.blockColor(i)) << "level " << k << " block " << i;
            else
                ASSERT_EQ(0, std::memcmp(x.blockMemory(i), y.blockMemory(i), x.BlockBytes())) << "level " << k << " block " << i;
        }
    }
}

void ExpectSameFlow(const TFlowImage& a, const TFlowImage& b)
{
    for (int32_t k = 0; k < kFlowLevels; ++k) {
        const TMTC& x = *a.getMipImage(k);
        const TMTC& y = *b.getMipImage(k);
        ASSERT_EQ(x.Width(), y.Width());
        ASSERT_EQ(x.Height(), y.Height());
        for (int32_t r = 0; r < x.Height(); ++r)
            ASSERT_EQ(0, std::memcmp(x.pixelAt(0, r), y.pixelAt(0, r), size_t(x.Width()) * 4)) << "level " << k << " row " << r;
    }
}

struct SOpenCase {
    int32_t w, h;
    bool grey, interlaced;
};

// The file opened straight into the layer gives the document, recording and working image that
// the former build gave from the decoded picture, for sizes off the block grid, interlaced files
// and a picture taller than the largest paper.
TEST(ImageOpen, PngOpensAsTheFormerBuildMadeIt)
{
    const SOpenCase cases[] = {{1, 1, false, false},  {33, 70, false, false}, {100, 65, true, false},
                               {64, 64, false, false}, {77, 41, false, true},  {3, kMaxPaperEdge + 3, false, false}};
    uint32_t seed = 1;
    for (const SOpenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.interlaced ? " interlaced" : ""));
        const std::string path = TempPath("open_case.png");
        ASSERT_TRUE(WritePng(path, c.w, c.h, c.grey, c.interlaced, seed++));
        auto opened = NewPaper();
        sSize picture{};
        ASSERT_TRUE(OpenImageFileAsDocument(*opened, path, "picture", &picture));
        EXPECT_EQ(picture, (sSize{c.w, c.h}));
        auto former = NewPaper();
        int dpi = 0;
        const std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
        ASSERT_TRUE(img);
        ASSERT_EQ(dpi, 96);
        ASSERT_TRUE(FormerBuild(*former, "picture", *img, dpi));
        EXPECT_EQ(opened->PaperSize(), former->PaperSize());
        EXPECT_EQ(opened->PaperDPI(), former->PaperDPI());
        ASSERT_EQ(opened->getLayerCount(), 1);
        ExpectSameLayer(*opened->getLayerData(0), *former->getLayerData(0));
        ExpectSameRecording(*opened, *former);
        ExpectSameFlow(opened->getActiveFlow(), former->getActiveFlow());
        // The decoded picture built the same way gives the same too.
        auto built = NewPaper();
        ASSERT_TRUE(BuildDocumentFromImage(*built, "picture", *img, dpi));
        ExpectSameLayer(*built->getLayerData(0), *former->getLayerData(0));
        ExpectSameRecording(*built, *former);
    }
}

// A file cut short anywhere, or with a damaged byte in its data, opens no document.
TEST(ImageOpen, DamagedPngOpensNothing)
{
    const std::string path = TempPath("whole.png");
    ASSERT_TRUE(WritePng(path, 90, 70, false, false, 7));
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = TempPath("cut.png");
    for (size_t n : {size_t(0), size_t(8), size_t(40), bytes.size() / 3, bytes.size() / 2, bytes.size() - 13}) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(n));
        auto p = NewPaper();
        EXPECT_FALSE(OpenImageFileAsDocument(*p, cut, "cut")) << n << " bytes";
    }
    std::vector<char> bad = bytes;
    bad[bad.size() / 2] ^= 0x5A;
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bad.data(), std::streamsize(bad.size()));
    auto p = NewPaper();
    EXPECT_FALSE(OpenImageFileAsDocument(*p, cut, "bad"));
    EXPECT_FALSE(OpenImageFileAsDocument(*p, TempPath("missing.png"), "missing"));
    EXPECT_FALSE(OpenImageFileAsDocument(*p, TempPath("whole.gif"), "gif"));
}

// A picture that states a resolution beyond what a document holds opens with the nearest one it
// holds and one warning naming both; a usual one opens without a word. The bitmap's pixels per
// metre are read as they are written (plus 0.41, truncated), the PNG's rounded.
TEST(ImageOpen, AResolutionADocumentCannotHoldIsPulledInWithAWarning)
{
    std::vector<std::string> warned;
    SetWarningBox([&](std::string_view t) { warned.emplace_back(t); });
    const auto bmp = [](const std::string& path, int32_t ppm) {
        // 2 x 1 pixels at 24 bits: one row of 6 bytes and 2 of padding.
        std::vector<uint8_t> b(14 + 40 + 8, 0);
        const auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        put(2, uint32_t(b.size())), put(10, 54), put(14, 40), put(18, 2), put(22, 1);
        b[26] = 1, b[28] = 24;
        put(34, 8), put(38, uint32_t(ppm)), put(42, uint32_t(ppm));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    const struct {
        const char* name;
        int64_t ppm;
        int32_t stated, held;
    } cases[] = {
        {"dense.bmp", INT32_MAX, 54546085, 65535},   {"negative.bmp", INT32_MIN, -54546084, 0},
        {"edge.bmp", 2580118, 65535, 65535},          {"past_edge.bmp", 2580157, 65536, 65535},
        {"usual.bmp", 3779, 96, 96},                  {"dense.png", INT32_MAX, 54546085, 65535},
        {"past_edge.png", 2580138, 65536, 65535},     {"usual.png", 3780, 96, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warned.clear();
        const std::string path = TempPath(c.name);
        if (std::string(c.name).ends_with(".bmp"))
            bmp(path, int32_t(c.ppm));
        else
            ASSERT_TRUE(WritePng(path, 3, 2, false, false, 5, uint32_t(c.ppm)));
        int stated = 0;
        ASSERT_TRUE(LoadImageFile(path, nullptr, &stated));
        EXPECT_EQ(stated, c.stated);
        auto p = NewPaper();
        ASSERT_TRUE(OpenImageFileAsDocument(*p, path, c.name));
        EXPECT_EQ(p->PaperDPI(), c.held);
        if (c.stated == c.held) {
            EXPECT_TRUE(warned.empty());
        } else {
            EXPECT_EQ(warned, std::vector<std::string>{FormatResString(rsResolutionPulledInFmt, c.stated, c.held, path.c_str())});
        }
    }
    SetWarningBox({});
}

}  // namespace
