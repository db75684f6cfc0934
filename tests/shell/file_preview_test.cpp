/*
 * Checks the loader of file previews by writing pictures into a folder of the process's own and
 * asking for each one's preview. One test looks at size, proportion and colour after reduction,
 * one takes a recording from the test data, and one feeds damaged, oversized or absent files that
 * must yield no image within a time limit. Test pictures are arrays of 0xAARRGGBB pixels, written
 * by the program's encoders, by libpng for the interlaced form, or as raw bytes where a header has
 * to be wrong.
 */
#include "shell/file_preview.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "image/tmtc.h"
#include "platform/sablewick_image.h"

namespace fs = std::filesystem;

namespace {

std::string Dir()
{
    // The process id keeps test runs going on at the same time out of each other's files. Tests in
    // one process share the folder, so their file names must differ.
    const fs::path d = fs::temp_directory_path() / ("kestrova_preview_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d.string();
}

// Four quadrants: red, green, blue, white.
std::vector<uint32_t> Quadrants(int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // For 300 x 200 the right half starts at x = 150 and the bottom half at y = 100.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            px[size_t(y) * size_t(w) + size_t(x)] = !bottom ? (right ? 0xFF00FF00u : 0xFFFF0000u)
                                                            : (right ? 0xFFFFFFFFu : 0xFF0000FFu);
        }
    return px;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    // The stream is a temporary, so it is flushed and closed when the statement ends, before the
    // file is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteInterlacedPng(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& px)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A 0xAARRGGBB value lies in little-endian memory as the bytes B, G, R, A, so libpng has to
    // swap red and blue; without this the red and blue quadrants would change places.
    png_set_bgr(png);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(px.data() + size_t(y) * size_t(w)));
    // The row pointers lead straight into px, which must stay alive until png_write_png returns.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The quadrants of a reduced picture keep their colours; their borders may blend.
void ExpectQuadrants(const TMTC& img, int tolerance)
{
    const int32_t w = img.Width(), h = img.Height();
    struct Probe { int32_t x, y; uint32_t rgb; };
    // Each probe sits in the middle of its quadrant, as far as possible from the borders where
    // reduction may mix two colours.
    for (const Probe p : {Probe{w / 4, h / 4, 0xFF0000u}, Probe{3 * w / 4, h / 4, 0x00FF00u},
                          Probe{w / 4, 3 * h / 4, 0x0000FFu}, Probe{3 * w / 4, 3 * h / 4, 0xFFFFFFu}}) {
        const uint32_t c = img.pixelAt(p.x, p.y)->all;
        // Shifts 0, 8 and 16 compare blue, green and red one by one; alpha is left out.
        for (int s = 0; s < 24; s += 8)
            EXPECT_NEAR(int((c >> s) & 0xFF), int((p.rgb >> s) & 0xFF), tolerance) << p.x << "," << p.y;
    }
}

TEST(FilePreview, PicturesAreReducedToTheBox)
{
    const std::string dir = Dir();
    const std::vector<uint32_t> px = Quadrants(300, 200);
    ASSERT_EQ(sablewick::EncodePNG(dir + "/q.png", px.data(), 300, 200, 300, {}), 0);
    ASSERT_EQ(sablewick::EncodeJPEG(dir + "/q.jpg", px.data(), 300, 200, 300, {}), 0);
    WriteInterlacedPng(dir + "/qi.png", 300, 200, px);
    struct Case { const char* name; int tolerance; };
    // JPEG is lossy, so its channels may be off by 6; both PNG forms must give the exact colours.
    for (const Case c : {Case{"q.png", 0}, Case{"q.jpg", 6}, Case{"qi.png", 0}}) {
        SFilePreview p;
        ASSERT_TRUE(LoadFilePreview(dir + "/" + c.name, p)) << c.name;
        EXPECT_EQ(p.size, (sSize{300, 200})) << c.name;
        EXPECT_EQ(p.image->Width(), kPreviewEdge) << c.name;
        EXPECT_EQ(p.image->Height(), 84) << c.name;
        ExpectQuadrants(*p.image, c.tolerance);
    }
    // The reduction averages: a 2-pixel-wide stripe pattern reduces to its mean.
    std::vector<uint32_t> stripes(size_t(1000) * 10);
    // The width of 1000 is even, so every row starts with white and the columns line up as
    // vertical stripes. An odd width would turn them into a checkerboard.
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 2) ? 0xFF000000u : 0xFFFFFFFFu;
    ASSERT_EQ(sablewick::EncodePNG(dir + "/s.png", stripes.data(), 1000, 10, 1000, {}), 0);
    sSize full;
    const std::unique_ptr<TMTC> reduced = DecodeReducedImage(dir + "/s.png", full);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(full, (sSize{1000, 10}));
    EXPECT_EQ(reduced->Width(), 2 * kPreviewEdge);
    // The mean of 255 and 0 is 127.5, expected here as 127 or 0x7F. Picking single pixels instead
    // of averaging would give 0x00 or 0xFF.
    EXPECT_EQ(reduced->pixelAt(100, 1)->all & 0xFFFFFFu, 0x7F7F7Fu);
    // A small picture is not enlarged.
    ASSERT_EQ(sablewick::EncodePNG(dir + "/small.png", px.data(), 30, 20, 300, {}), 0);
    SFilePreview p;
    ASSERT_TRUE(LoadFilePreview(dir + "/small.png", p));
    // The small file was encoded with a row stride of 300 but a width of 30, so it holds the
    // top-left 30 x 20 pixels of the quadrant picture.
    EXPECT_EQ(p.image->Width(), 30);
}

TEST(FilePreview, DocumentsAndRecordingsShowTheirThumbnails)
{
    SFilePreview p;
    ASSERT_TRUE(LoadFilePreview(std::string(KESTROVA_TEST_DATA) + "/fuzz/kvi_file/everything.kvi", p));
    EXPECT_GT(p.size.x, 0);
    EXPECT_LE(p.image->Width(), kPreviewEdge);
}

TEST(FilePreview, HostileFilesShowNothingAtOnce)
{
    const std::string dir = Dir();
    const std::vector<uint32_t> px = Quadrants(300, 200);
    ASSERT_EQ(sablewick::EncodePNG(dir + "/ok.png", px.data(), 300, 200, 300, {}), 0);
    ASSERT_EQ(sablewick::EncodeJPEG(dir + "/ok.jpg", px.data(), 300, 200, 300, {}), 0);
    std::vector<uint8_t> png = ReadBytes(dir + "/ok.png");
    std::vector<uint8_t> jpg = ReadBytes(dir + "/ok.jpg");

    // A header naming a picture of 30000 x 30000, and one of 10001 a side, with their CRCs right.
    auto resized = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = png;
        // After the 8-byte signature and the chunk's length and type, IHDR holds the width at
        // bytes 16 to 19 and the height at 20 to 23, high byte first: 30000 becomes 00 00 75 30.
        for (int i = 0; i < 4; ++i) {
            b[size_t(16 + i)] = uint8_t(w >> (24 - 8 * i));
            b[size_t(20 + i)] = uint8_t(h >> (24 - 8 * i));
        }
        // The CRC covers the 4-byte chunk type and the 13 data bytes, 17 from offset 12, and is
        // stored at 29. With a stale CRC the file would be refused for that and not for its size.
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), b.data() + 12, 17));
        for (int i = 0; i < 4; ++i) b[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
        return b;
    };
    WriteBytes(dir + "/huge.png", resized(30000, 30000));
    // 400 x 200 is a modest size, but the compressed rows are still those of a 300-pixel-wide
    // picture, so the fault shows only while decoding.
    WriteBytes(dir + "/disagree.png", resized(400, 200));
    // A whole, valid picture one pixel wider than a document may be.
    const std::vector<uint32_t> row(10001 * 2, 0xFF808080u);
    ASSERT_EQ(sablewick::EncodePNG(dir + "/wide.png", row.data(), 10001, 2, 10001, {}), 0);
    ASSERT_EQ(sablewick::EncodeJPEG(dir + "/wide.jpg", row.data(), 10001, 2, 10001, {}), 0);
    // Half a file keeps its header, so the size can still be read; the part that does decode must
    // not come back as a picture.
    WriteBytes(dir + "/cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    WriteBytes(dir + "/cut.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() / 2)));
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                0x20, 0x4E, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};  // 20000 wide
    // The 54 header bytes are followed by only 10 of pixels, where 20000 x 1 at 32 bits would need
    // 80000.
    bmp.resize(64, 0);
    WriteBytes(dir + "/wide.bmp", bmp);
    // PSD numbers are big-endian with the height before the width: 0x4E20 is 20000 high, then 10
    // wide.
    std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x4E, 0x20, 0, 0, 0, 10, 0, 8, 0, 3};
    WriteBytes(dir + "/tall.psd", psd);
    std::vector<uint8_t> kvi = ReadBytes(std::string(KESTROVA_TEST_DATA) + "/fuzz/kvi_file/everything.kvi");
    // XOR with a nonzero value changes every byte it touches: 40, 47, 54 and so on. The first 40
    // bytes stay as they were.
    for (size_t i = 40; i < kvi.size(); i += 7) kvi[i] ^= 0x5A;
    WriteBytes(dir + "/damaged.kvi", kvi);
    WriteBytes(dir + "/text.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    fs::create_directories(dir + "/folder.png");

    // The last two names are never written, so the loader finds no file there.
    for (const char* name : {"huge.png", "wide.png", "wide.jpg", "disagree.png", "cut.png", "cut.jpg", "wide.bmp", "tall.psd", "damaged.kvi",
                             "text.png", "folder.png", "missing.kvi", "notes.txt"}) {
        const auto start = std::chrono::steady_clock::now();
        SFilePreview p;
        EXPECT_FALSE(LoadFilePreview(dir + "/" + name, p)) << name;
        EXPECT_FALSE(p.image) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
    }
}

}  // namespace
