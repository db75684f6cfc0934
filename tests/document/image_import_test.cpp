#include "document/image_import.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/tmtc.h"
#include "platform/sablewick_compress.h"
#include "platform/sablewick_image.h"
#include "tests/process_locale.h"
#include "tools/bmp_kinds.h"

namespace {

std::string TempPath(const std::string& name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void Be32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    Be32(png, uint32_t(data.size()));
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Be32(png, Crc32(png.data() + at, png.size() - at));
}

// A 2 x 2 PNG of the given colour type and depth from packed rows (filter 0 added here).
std::vector<uint8_t> MakePng(int colorType, int depth, const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<uint8_t>& plte = {}, const std::vector<uint8_t>& trns = {})
{
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, 2);
    Be32(ihdr, 2);
    ihdr.push_back(uint8_t(depth));
    ihdr.push_back(uint8_t(colorType));
    ihdr.insert(ihdr.end(), {0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (!plte.empty()) Chunk(png, "PLTE", plte);
    if (!trns.empty()) Chunk(png, "tRNS", trns);
    std::vector<uint8_t> raw;
    for (const auto& r : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> z;
    sablewick::CompressToMemory(raw.data(), raw.size(), z);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// The file opens as the very picture the reference file (another kind) opens as.
void ExpectOpensAs(const std::string& file, const std::string& reference)
{
    const std::unique_ptr<TMTC> ref = LoadImageFile(reference, nullptr);
    ASSERT_TRUE(ref) << reference;
    const std::unique_ptr<TMTC> img = LoadImageFile(file, nullptr);
    ASSERT_TRUE(img) << file;
    ASSERT_EQ(img->Width(), ref->Width());
    ASSERT_EQ(img->Height(), ref->Height());
    for (int32_t y = 0; y < ref->Height(); ++y)
        for (int32_t x = 0; x < ref->Width(); ++x)
            ASSERT_EQ(img->pixelAt(x, y)->all, ref->pixelAt(x, y)->all) << file << " at " << x << "," << y;
}

struct SPngCase {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t topLeft, bottomRight;  // expected BGRA words
};

TEST(ImageImport, PngOfEveryColourTypeAndDepth)
{
    const std::vector<uint8_t> plte{255, 0, 0, 0, 0, 255};
    const std::vector<SPngCase> cases = {
        {"grey1", MakePng(0, 1, {{0x80}, {0x40}}), 0xFFFFFFFF, 0xFFFFFFFF},
        {"grey2", MakePng(0, 2, {{0xC0}, {0x10}}), 0xFFFFFFFF, 0xFF555555},
        {"grey4", MakePng(0, 4, {{0xF0}, {0x0F}}), 0xFFFFFFFF, 0xFFFFFFFF},
        {"grey8", MakePng(0, 8, {{0x10, 0}, {0, 0x80}}), 0xFF101010, 0xFF808080},
        {"grey16", MakePng(0, 16, {{0x12, 0x34, 0, 0}, {0, 0, 0xFF, 0xFF}}), 0xFF121212, 0xFFFFFFFF},
        {"grey-alpha8", MakePng(4, 8, {{0x20, 0x80, 0, 0}, {0, 0, 0x40, 0xFF}}), 0x80202020, 0xFF404040},
        {"grey-alpha16", MakePng(4, 16, {{0x20, 0, 0x80, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0x40, 0, 0xFF, 0xFF}}), 0x80202020, 0xFF404040},
        {"rgb8", MakePng(2, 8, {{1, 2, 3, 0, 0, 0}, {0, 0, 0, 4, 5, 6}}), 0xFF010203, 0xFF040506},
        {"rgb16", MakePng(2, 16, {{1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 4, 0, 5, 0, 6, 0}}), 0xFF010203, 0xFF040506},
        {"rgba8", MakePng(6, 8, {{1, 2, 3, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 5, 6, 7, 0xFF}}), 0x04010203, 0xFF050607},
        {"rgba16", MakePng(6, 16, {{1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 0, 7, 0, 0xFF, 0xFF}}), 0x04010203, 0xFF050607},
        {"palette1", MakePng(3, 1, {{0x40}, {0x40}}, plte), 0xFFFF0000, 0xFF0000FF},
        {"palette8-trns", MakePng(3, 8, {{0, 1}, {1, 0}}, plte, {0}), 0x00FF0000 & 0x00FFFFFF, 0x00FF0000 & 0x00FFFFFF},
        {"rgb-trns", MakePng(2, 8, {{9, 9, 9, 1, 2, 3}, {1, 2, 3, 9, 9, 9}}, {}, {0, 9, 0, 9, 0, 9}), 0x00090909, 0x00090909},
    };
    for (const SPngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(std::string(c.name) + ".png");
        WriteAll(path, c.file);
        int dpi = -1;
        std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->Width(), 2);
        EXPECT_EQ(img->Height(), 2);
        EXPECT_EQ(dpi, 0);
        if (std::string(c.name).find("trns") != std::string::npos) {
            // Transparency from tRNS is kept: the keyed colour comes out with alpha 0.
            EXPECT_EQ(img->pixelAt(0, 0)->A, 0);
            EXPECT_EQ(img->pixelAt(1, 1)->A, 0);
            EXPECT_EQ(img->pixelAt(1, 0)->A, 255);
            continue;
        }
        EXPECT_EQ(img->pixelAt(0, 0)->all, c.topLeft);
        EXPECT_EQ(img->pixelAt(1, 1)->all, c.bottomRight);
    }
}

// The kind is the extension's in any case, also under a locale whose small letter of I is not i.
TEST(ImageImport, KindsOfExtensionsInCapitals)
{
    ProcessLocale locale(kTurkishLocale);
    ASSERT_TRUE(locale.Entered());
    EXPECT_EQ(ImportKindOfPath("/a.b/SCAN.JIF"), eImportKind::jpeg);
    EXPECT_EQ(ImportKindOfPath("x.JFI"), eImportKind::jpeg);
    EXPECT_EQ(ImportKindOfPath("x.Png"), eImportKind::png);
    EXPECT_EQ(ImportKindOfPath("x.KVI"), eImportKind::none);
}

TEST(ImageImport, JpegKindsBmpAndFailures)
{
    std::vector<uint32_t> px(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = y < 4 ? 0xFFFFFFFFu : 0xFF000000u;
    struct { const char* name; sablewick::JpegOptions opt; } jpegs[] = {
        {"base.jpg", {90, false, false, 0, 150}},
        {"PROG.JPEG", {90, true, false, 0, 0}},
        {"grey.jfif", {90, false, true, 0, 0}},
    };
    for (auto& j : jpegs) {
        SCOPED_TRACE(j.name);
        const std::string path = TempPath(j.name);
        ASSERT_EQ(sablewick::EncodeJPEG(path, px.data(), 16, 8, 16, j.opt), 0);
        int dpi = -1;
        std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->Width(), 16);
        EXPECT_EQ(dpi, j.opt.dpi);
        // The top half white, the bottom black: the picture is the right way up.
        EXPECT_GT(img->pixelAt(8, 0)->G, 200);
        EXPECT_LT(img->pixelAt(8, 7)->G, 50);
        EXPECT_EQ(img->pixelAt(8, 7)->A, 255);
    }
    // BMP: a 2 x 2 32-bit top-down file and a bottom-up 24-bit one, both the right way up.
    auto bmp = [](int bits, bool topDown, int32_t ppm) {
        std::vector<uint8_t> b;
        auto le = [&b](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
        };
        const uint32_t row = bits == 32 ? 8 : 8;  // 2 x 3 = 6 padded to 8
        b.push_back('B');
        b.push_back('M');
        le(54 + 2 * row, 4);
        le(0, 4);
        le(54, 4);
        le(40, 4);
        le(2, 4);
        le(uint32_t(topDown ? -2 : 2), 4);
        le(1, 2);
        le(uint32_t(bits), 2);
        le(0, 4);
        le(2 * row, 4);
        le(uint32_t(ppm), 4);
        le(uint32_t(ppm), 4);
        le(0, 4);
        le(0, 4);
        // stored rows: first the red row, then the blue one
        for (int r = 0; r < 2; ++r) {
            for (int x = 0; x < 2; ++x) {
                if (r == 0) b.insert(b.end(), {0, 0, 255});
                else b.insert(b.end(), {255, 0, 0});
                if (bits == 32) b.push_back(0);
            }
            if (bits == 24) b.insert(b.end(), {0, 0});
        }
        return b;
    };
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown);
        const std::string path = TempPath(topDown ? "td.bmp" : "bu.BMP");
        WriteAll(path, bmp(topDown ? 32 : 24, topDown, 5906));
        int dpi = -1;
        std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
        ASSERT_TRUE(img);
        EXPECT_EQ(dpi, 150);
        // top-down: the red row first stored is the top; bottom-up: the red row is the bottom
        EXPECT_EQ(img->pixelAt(0, 0)->all, topDown ? 0xFFFF0000u : 0xFF0000FFu);
        EXPECT_EQ(img->pixelAt(1, 1)->all, topDown ? 0xFF0000FFu : 0xFFFF0000u);
    }
    // A resolution beyond what a document holds is pulled in: none below 0, none above 65535.
    for (const auto& [ppm, expected] : {std::pair{INT32_MAX, 65535}, std::pair{-5906, 0}}) {
        WriteAll(TempPath("dense.bmp"), bmp(24, false, ppm));
        int dpi = -1;
        ASSERT_TRUE(LoadImageFile(TempPath("dense.bmp"), &dpi));
        EXPECT_EQ(dpi, expected) << ppm;
    }
    // Failures: unknown extension, damaged and missing files.
    const std::string png = TempPath("ok.png");
    ASSERT_EQ(sablewick::EncodePNG(png, px.data(), 16, 8, 16, {}), 0);
    EXPECT_TRUE(LoadImageFile(png, nullptr));
    std::filesystem::copy_file(png, TempPath("ok.gif"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(LoadImageFile(TempPath("ok.gif"), nullptr));
    EXPECT_FALSE(LoadImageFile(TempPath("missing.png"), nullptr));
    for (const char* name : {"cut.png", "cut.jpg", "cut.bmp"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> junk{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'};
        if (std::string(name) == "cut.jpg") junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
        if (std::string(name) == "cut.bmp") junk = bmp(24, false, 0), junk.resize(60);
        WriteAll(TempPath(name), junk);
        EXPECT_FALSE(LoadImageFile(TempPath(name), nullptr));
    }
}

// CMYK JPEG files as ImageMagick and Pillow write them (tests/data/jpeg/make_cmyk.py) open as the
// picture Pillow reads from them, kept beside each as a PNG: what the black leaves of each colour,
// rounded to the nearest step.
TEST(ImageImport, CmykJpegOpensAsOtherReadersShowIt)
{
    const std::string dir = KESTROVA_TEST_DATA "/jpeg/";
    for (const char* name : {"cmyk_imagemagick", "cmyk_pillow"}) ExpectOpensAs(dir + name + ".jpg", dir + name + ".png");
}

}  // namespace

namespace {

// Every BMP kind opens as the same picture its PNG opens as, with the resolution of its header.
TEST(ImageImportBmp, EveryKindOpensAsThePngPicture)
{
    // Colours that 5-6-5 keeps exactly, so one picture serves 16 bits too.
    const SPicture two{5, 3, {0xFF000000, 0xFFFFFFFF}};
    const SPicture many{7, 5, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF84C610, 0xFFFF00FF}};
    struct Case {
        const char* name;
        const SPicture* pic;
        SBmpSpec spec;
    };
    const Case cases[] = {
        {"1-bit", &two, {1, 40, false, false, 0}},
        {"1-bit top-down", &two, {1, 40, false, true, 2}},
        {"4-bit", &many, {4, 40, false, false, 0}},
        {"4-bit seven colours", &many, {4, 40, false, false, 7}},
        {"8-bit", &many, {8, 40, false, false, 0}},
        {"8-bit V5", &many, {8, 124, false, false, 7}},
        {"16-bit 5-5-5", &two, {16, 40, false, false, 0}},
        {"16-bit 5-6-5 V4", &many, {16, 108, true, false, 0}},
        {"24-bit V4", &many, {24, 108, false, false, 0}},
        {"24-bit V5 top-down", &many, {24, 124, false, true, 0}},
        {"32-bit masks after the header", &many, {32, 40, true, false, 0}},
        {"32-bit V5 masks without alpha", &many, {32, 124, true, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SPicture& pic = *c.pic;
        std::vector<uint32_t> px(size_t(pic.w) * size_t(pic.h));
        for (int32_t y = 0; y < pic.h; ++y)
            for (int32_t x = 0; x < pic.w; ++x) px[size_t(y * pic.w + x)] = pic.At(x, y);
        const std::string pngPath = TempPath("same.png");
        ASSERT_EQ(sablewick::EncodePNG(pngPath, px.data(), pic.w, pic.h, pic.w, {}), 0);
        const std::unique_ptr<TMTC> png = LoadImageFile(pngPath, nullptr);
        ASSERT_TRUE(png);
        const std::string bmpPath = TempPath("kind.bmp");
        WriteAll(bmpPath, MakeBmp(pic, c.spec));
        int dpi = -1;
        const std::unique_ptr<TMTC> bmp = LoadImageFile(bmpPath, &dpi);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(dpi, 300);
        ASSERT_EQ(bmp->Width(), png->Width());
        ASSERT_EQ(bmp->Height(), png->Height());
        for (int32_t y = 0; y < pic.h; ++y)
            for (int32_t x = 0; x < pic.w; ++x)
                ASSERT_EQ(bmp->pixelAt(x, y)->all, png->pixelAt(x, y)->all) << x << "," << y;
    }
}

// Bit fields that name no alpha make an opaque picture, whatever the fourth bytes hold: a 40-byte
// header with the three masks after it, whose fourth bytes are anything but all zero.
TEST(ImageImportBmp, BitFieldsWithoutAlphaAreOpaque)
{
    const SPicture many{7, 5, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF84C610, 0xFFFF00FF}};
    std::vector<uint8_t> file = MakeBmp(many, {32, 40, true, false, 0});
    const size_t off = 14 + 40 + 12;
    ASSERT_EQ(file.size(), off + 7 * 5 * 4);
    for (size_t k = 0; k < 35; ++k) file[off + 4 * k + 3] = uint8_t(k % 3 == 0 ? 0 : k * 37);
    const std::string path = TempPath("no_alpha_mask.bmp");
    WriteAll(path, file);
    const std::unique_ptr<TMTC> img = LoadImageFile(path, nullptr);
    ASSERT_TRUE(img);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(img->pixelAt(x, y)->all, many.At(x, y)) << x << "," << y;
    // A file written byte by byte with fourth bytes 0, 1, 128 and 255, and the opaque picture
    // ImageMagick reads from it (tests/data/bmp/make_bitfields_no_alpha.py).
    const std::string dir = KESTROVA_TEST_DATA "/bmp/";
    ExpectOpensAs(dir + "bitfields_no_alpha_9x6.bmp", dir + "bitfields_no_alpha_9x6.png");
}

// Damaged palettes, and counts or offsets beyond the file, give no picture.
TEST(ImageImportBmp, DamagedPalettesAndCountsAreRefused)
{
    const SPicture pic{5, 3, {0xFF000000, 0xFFFFFFFF, 0xFFFF0000}};
    const std::vector<uint8_t> good = MakeBmp(pic, {4, 40, false, false, 3});
    ASSERT_TRUE(LoadImageFile((WriteAll(TempPath("good.bmp"), good), TempPath("good.bmp")), nullptr));
    auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    const uint32_t off = 14 + 40 + 3 * 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"more colours than the depth holds", put32(good, 46, 17)},
        {"colours that run into the pixels", put32(good, 46, 16)},
        {"colours beyond the file", put32(std::vector<uint8_t>(good.begin(), good.begin() + 60), 46, 3)},
        {"a pixel naming a missing colour", put32(good, 46, 2)},
        {"pixels beyond the file", put32(good, 10, off + 8)},
        {"a height beyond the file", put32(good, 22, 4000000)},
        {"run-length compression of 24-bit pixels", put32(put32(good, 28, 24), 30, 1)},
        {"an unknown header kind", put32(good, 14, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(TempPath("bad.bmp"), c.file);
        EXPECT_FALSE(LoadImageFile(TempPath("bad.bmp"), nullptr));
    }
}

// Kinds that other programs write (tests/data/bmp/make_other_kinds.py): run-length pictures at 8
// and 4 bits, written as editors do and with moves over empty parts, the OS/2 header, and the
// 56-byte header with its masks. Each opens as the plain 40-byte file of the same picture.
TEST(ImageImportBmp, OtherProgramsKindsOpenAsThePlainFile)
{
    const std::string dir = KESTROVA_TEST_DATA "/bmp/";
    const struct {
        const char* name;
        const char* plain;
    } cases[] = {
        {"pal8_9x6_rle8.bmp", "pal8_9x6.bmp"},       {"pal8_9x6_rle8_moves.bmp", "pal8_9x6.bmp"},
        {"pal4_9x6_rle4.bmp", "pal4_9x6.bmp"},       {"pal4_9x6_rle4_moves.bmp", "pal4_9x6.bmp"},
        {"os2_pal8_9x6.bmp", "pal8_9x6.bmp"},        {"os2_rgb24_9x6.bmp", "pal8_9x6.bmp"},
        {"rgba32_9x6_v3.bmp", "rgba32_9x6.bmp"},
    };
    // The committed files are the script's.
    const std::string again = TempPath("other_kinds");
    std::filesystem::create_directories(again);
    const bool python = std::system("/usr/bin/python3 -c '' 2>/dev/null") == 0;
    if (python) {
        ASSERT_EQ(std::system(("/usr/bin/python3 " + dir + "make_other_kinds.py " + again).c_str()), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (python) {
            for (const char* f : {c.name, c.plain}) EXPECT_EQ(ReadAll(again + "/" + f), ReadAll(dir + f)) << f;
        }
        const std::unique_ptr<TMTC> plain = LoadImageFile(dir + c.plain, nullptr);
        ASSERT_TRUE(plain);
        const std::unique_ptr<TMTC> img = LoadImageFile(dir + c.name, nullptr);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->Width(), 9);
        ASSERT_EQ(img->Height(), 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(img->pixelAt(x, y)->all, plain->pixelAt(x, y)->all) << x << "," << y;
    }
    // The pictures hold what the script drew: its hole of colour 0, its translucent pixels.
    const std::unique_ptr<TMTC> rle = LoadImageFile(dir + "pal8_9x6_rle8_moves.bmp", nullptr);
    EXPECT_EQ(rle->pixelAt(4, 5)->all, 0xFF001FFFu) << "colour 0 under the hole";
    EXPECT_EQ(rle->pixelAt(0, 2)->all, rle->pixelAt(8, 2)->all) << "row 3 from the bottom is one run";
    const std::unique_ptr<TMTC> v3 = LoadImageFile(dir + "rgba32_9x6_v3.bmp", nullptr);
    EXPECT_EQ(v3->pixelAt(1, 5)->A, 28);
}

// A run-length file of w x h at `bits` (8 or 4), `colours` colours, the runs as given.
std::vector<uint8_t> RleBmp(int32_t w, int32_t h, int bits, uint32_t colours, const std::vector<uint8_t>& runs)
{
    std::vector<uint8_t> b{'B', 'M'};
    const uint32_t off = 14 + 40 + colours * 4;
    BmpPutLe(b, off + uint32_t(runs.size()), 4);
    BmpPutLe(b, 0, 4);
    BmpPutLe(b, off, 4);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) BmpPutLe(b, v, 4);
    BmpPutLe(b, 1, 2);
    BmpPutLe(b, uint32_t(bits), 2);
    for (uint32_t v : {bits == 8 ? 1u : 2u, uint32_t(runs.size()), 0u, 0u, colours, 0u}) BmpPutLe(b, v, 4);
    for (uint32_t i = 0; i < colours; ++i) BmpPutLe(b, 0x101010u * i, 4);
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

// Run-length files whose runs carry the padding of their rows (tests/data/bmp/make_padded_runs.py):
// ImageMagick's 8-bit files of widths 97 to 99 and a 4-bit file of width 97 whose last run of
// each row is a pair at x = 96. Each opens as the picture the reference PNG beside it holds.
TEST(ImageImportBmp, RunsThatHoldTheRowsPaddingOpenAsTheirPicture)
{
    const std::string dir = KESTROVA_TEST_DATA "/bmp/";
    for (const char* name : {"padded_rle8_97", "padded_rle8_98", "padded_rle8_99", "padded_rle4_97"})
        ExpectOpensAs(dir + name + ".bmp", dir + name + ".png");
}

// Runs are bounded by the picture and the data. A run or a literal stretch past the row's end is
// cut at the edge and the rest read as usual; anything else that leaves the picture or the data
// is refused, never written.
TEST(ImageImportBmp, RunsBeyondThePictureOrTheDataAreRefused)
{
    const std::string path = TempPath("runs.bmp");
    auto open = [&](const std::vector<uint8_t>& file) {
        WriteAll(path, file);
        return LoadImageFile(path, nullptr);
    };
    // 4 x 2 at 8 bits, 4 colours: a run, a literal stretch of three (padded), the row's end, a
    // move, a run, the end.
    const std::unique_ptr<TMTC> good = open(RleBmp(4, 2, 8, 4, {1, 3, 0, 3, 1, 2, 1, 0, 0, 0, 0, 2, 2, 0, 1, 2, 0, 1}));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->pixelAt(0, 1)->all, 0xFF303030u);
    EXPECT_EQ(good->pixelAt(3, 1)->all, 0xFF101010u);
    EXPECT_EQ(good->pixelAt(0, 0)->all, 0xFF000000u) << "moved over: colour 0";
    EXPECT_EQ(good->pixelAt(2, 0)->all, 0xFF202020u);
    ASSERT_TRUE(open(RleBmp(3, 1, 4, 4, {3, 0x12, 0, 0, 0, 1})));
    // Cut at the edge: a run straddling it (and one after it), a run wholly beyond it (naming a
    // colour the palette lacks, never used), a literal stretch straddling it; then the next row as
    // usual.
    const struct {
        const char* what;
        std::vector<uint8_t> runs;
        uint32_t bottom[4], top[4];
    } cut[] = {
        {"a run", {3, 1, 3, 2, 2, 3, 0, 0, 2, 3, 2, 1, 0, 1}, {1, 1, 1, 2}, {3, 3, 1, 1}},
        {"a run beyond the edge", {4, 2, 2, 9, 0, 0, 4, 1, 0, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}},
        {"a literal stretch", {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 4, 2, 0, 1}, {1, 1, 3, 2}, {2, 2, 2, 2}},
        {"a 4-bit run", {3, 0x21, 2, 0x30, 0, 0, 4, 0x12, 0, 1}, {2, 1, 2, 3}, {1, 2, 1, 2}},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.what);
        const bool four = std::string(c.what).find("4-bit") != std::string::npos;
        const std::unique_ptr<TMTC> img = open(RleBmp(4, 2, four ? 4 : 8, 4, c.runs));
        ASSERT_TRUE(img);
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(img->pixelAt(x, 1)->all, 0xFF000000u | 0x101010u * c.bottom[x]) << x;
            EXPECT_EQ(img->pixelAt(x, 0)->all, 0xFF000000u | 0x101010u * c.top[x]) << x;
        }
    }
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a run after the last row", RleBmp(4, 1, 8, 4, {4, 1, 0, 0, 1, 1, 0, 1})},
        {"a literal stretch after the last row", RleBmp(4, 1, 8, 4, {4, 1, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1})},
        {"a literal stretch past the data", RleBmp(4, 2, 8, 4, {0, 4, 1, 2})},
        {"a literal stretch without its padding", RleBmp(4, 2, 8, 4, {0, 3, 1, 2, 3})},
        {"a move past the right edge", RleBmp(4, 2, 8, 4, {0, 2, 5, 0, 0, 1})},
        {"a move past the top", RleBmp(4, 2, 8, 4, {0, 2, 0, 3, 0, 1})},
        {"a move cut short", RleBmp(4, 2, 8, 4, {0, 2, 1})},
        {"an end of row past the last row", RleBmp(4, 1, 8, 4, {0, 0, 0, 0})},
        {"data that ends with rows unended", RleBmp(4, 2, 8, 4, {4, 1, 0, 0, 4, 1})},
        {"a colour the palette lacks", RleBmp(4, 2, 8, 4, {2, 4, 0, 1})},
        {"a 4-bit run's second colour missing", RleBmp(4, 2, 4, 4, {2, 0x15, 0, 1})},
        {"a 4-bit literal colour missing", RleBmp(4, 2, 4, 4, {0, 3, 0x12, 0x50, 0, 1})},
        {"8-bit runs at 4 bits a pixel", [] {
             auto f = RleBmp(4, 2, 8, 4, {0, 1});
             f[30] = 2;
             return f;
         }()},
        {"top-down runs", [] {
             auto f = RleBmp(4, 2, 8, 4, {0, 1});
             f[22] = 0xFE, f[23] = f[24] = f[25] = 0xFF;
             return f;
         }()},
        {"a picture wider than any decoder gives", RleBmp(30001, 1, 8, 4, {0, 1})},
        {"no runs at all", RleBmp(4, 2, 8, 4, {})},
    };
    for (const auto& c : cases) EXPECT_FALSE(open(c.file)) << c.what;
}

}  // namespace

