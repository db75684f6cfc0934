#include "platform/sablewick_image.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace sablewick;
using namespace std::literals;

class ImageCodecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kestrova_codec_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Writes a 3 x 2 PNG of the given colour type and depth straight through libpng, so the decoder
// is checked against files it did not write itself.
void WritePng(const std::string& path, int colorType, int depth, bool trns, bool interlace)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    const int w = 3, h = 2;
    png_set_IHDR(png, info, w, h, depth, colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        png_set_PLTE(png, info, pal, std::min(4, 1 << depth));
        if (trns) {
            png_byte alpha[4] = {255, 128, 0, 255};
            png_set_tRNS(png, info, alpha, std::min(4, 1 << depth), nullptr);
        }
    } else if (trns) {
        png_color_16 key{};
        key.gray = 0;
        key.red = key.green = key.blue = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
    png_write_info(png, info);
    const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const int rowBytes = (w * channels * depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(size_t(rowBytes), 0));
    // Row 0: all samples at their maximum (palette index 1), row 1: zeros (index 0 or black).
    for (int i = 0; i < rowBytes; ++i)
        rows[0][size_t(i)] = colorType == PNG_COLOR_TYPE_PALETTE ? png_byte(depth == 8 ? 1 : (depth == 4 ? 0x11 : depth == 2 ? 0x55 : 0xFF)) : 0xFF;
    std::vector<png_bytep> ptrs = {rows[0].data(), rows[1].data()};
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST_F(ImageCodecTest, PngEveryColourTypeAndDepth)
{
    struct Case { int type, depth; bool trns; uint32_t top, bottom; bool alpha; };
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_GRAY, 2, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_GRAY, 4, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_GRAY, 8, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_GRAY, 16, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_GRAY, 8, true, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_RGB, 8, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_RGB, 16, false, 0xFFFFFFFF, 0xFF000000, false},
        {PNG_COLOR_TYPE_RGB, 8, true, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0xFFFFFFFF, 0x00000000, true},
        {PNG_COLOR_TYPE_PALETTE, 8, false, 0xFF00FF00, 0xFFFF0000, false},
        {PNG_COLOR_TYPE_PALETTE, 4, true, 0x8000FF00, 0xFFFF0000, true},
        {PNG_COLOR_TYPE_PALETTE, 2, true, 0x8000FF00, 0xFFFF0000, true},
        {PNG_COLOR_TYPE_PALETTE, 1, true, 0x8000FF00, 0xFFFF0000, true},
    };
    for (bool interlace : {false, true}) {
        for (const Case& c : cases) {
            const std::string path = Path("t.png");
            WritePng(path, c.type, c.depth, c.trns, interlace);
            DecodedImage img;
            ASSERT_EQ(DecodePNG(path, img), kImageOk) << c.type << '/' << c.depth;
            ASSERT_EQ(img.width, 3);
            ASSERT_EQ(img.height, 2);
            EXPECT_EQ(img.pixels[0], c.top) << std::hex << c.type << '/' << c.depth << '/' << c.trns;
            EXPECT_EQ(img.pixels[5], c.bottom) << std::hex << c.type << '/' << c.depth << '/' << c.trns;
            EXPECT_EQ(img.hasAlpha, c.alpha);
            EXPECT_EQ(img.dpiX, 300);
        }
    }
}

TEST_F(ImageCodecTest, PngRoundTripKeepsPixelsAndResolution)
{
    const uint32_t px[6] = {0x80112233, 0xFF445566, 0x00000000, 0xFFFFFFFF, 0x7F010203, 0xFFABCDEF};
    ASSERT_EQ(EncodePNG(Path("a.png"), px, 3, 2, 3, {true, 144}), kImageOk);
    DecodedImage img;
    ASSERT_EQ(DecodePNG(Path("a.png"), img), kImageOk);
    EXPECT_EQ(std::vector<uint32_t>(px, px + 6), img.pixels);
    EXPECT_EQ(img.dpiX, 144);

    ASSERT_EQ(EncodePNG(Path("b.png"), px, 2, 2, 3, {false, 0}), kImageOk);  // stride wider than the row
    ASSERT_EQ(DecodePNG(Path("b.png"), img), kImageOk);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xFF112233, 0xFF445566, 0xFFFFFFFF, 0xFF010203}));
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_EQ(img.dpiX, 0);
}

TEST_F(ImageCodecTest, JpegBaselineProgressiveAndGrey)
{
    std::vector<uint32_t> px(16 * 16, 0xFF808080u);
    for (size_t i = 0; i < 16 * 8; ++i)
        px[i] = 0xFFFF0000u;  // top half red
    struct Case { bool progressive, grey; };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        JpegOptions o;
        o.quality = 95;
        o.progressive = c.progressive;
        o.grayscale = c.grey;
        o.dpi = 200;
        ASSERT_EQ(EncodeJPEG(Path("a.jpg"), px.data(), 16, 16, 16, o), kImageOk);
        // Into memory: the file's bytes; rows given bottom-up with a negative stride: the same.
        std::vector<uint8_t> mem, flipped;
        ASSERT_EQ(EncodeJPEGMemory(mem, px.data(), 16, 16, 16, o), kImageOk);
        std::vector<uint32_t> up(px.size());
        for (int y = 0; y < 16; ++y) std::copy_n(px.data() + y * 16, 16, up.data() + (15 - y) * 16);
        ASSERT_EQ(EncodeJPEGMemory(flipped, up.data() + 15 * 16, 16, 16, -16, o), kImageOk);
        std::ifstream f(Path("a.jpg"), std::ios::binary);
        EXPECT_EQ(mem, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
        EXPECT_EQ(flipped, mem);
        DecodedImage img;
        ASSERT_EQ(DecodeJPEG(Path("a.jpg"), img), kImageOk);
        EXPECT_EQ(img.width, 16);
        EXPECT_EQ(img.dpiX, 200);
        const uint32_t bottom = img.pixels[15 * 16 + 8];
        EXPECT_NEAR(int(bottom & 0xFF), 128, 3);
        EXPECT_EQ(bottom >> 24, 0xFFu);
        const uint32_t top = img.pixels[0];
        if (c.grey)
            EXPECT_EQ(top & 0xFF, (top >> 16) & 0xFF);
        else
            EXPECT_GT(int((top >> 16) & 0xFF), 240);
    }
}

// A JPEG larger than the memory encoder's first block grows it and still matches the file.
TEST_F(ImageCodecTest, JpegIntoMemoryGrowsPastItsFirstBlock)
{
    std::vector<uint32_t> px(200 * 200);
    std::mt19937 rng(7);
    for (uint32_t& p : px) p = rng() | 0xFF000000u;
    JpegOptions o;
    o.quality = 100;
    std::vector<uint8_t> mem;
    ASSERT_EQ(EncodeJPEGMemory(mem, px.data(), 200, 200, 200, o), kImageOk);
    ASSERT_GT(mem.size(), size_t(64) * 1024);
    ASSERT_EQ(EncodeJPEG(Path("noise.jpg"), px.data(), 200, 200, 200, o), kImageOk);
    std::ifstream f(Path("noise.jpg"), std::ios::binary);
    EXPECT_EQ(mem, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
    EXPECT_EQ(EncodeJPEGMemory(mem, px.data(), 200, 0, 200, o), kImageBadContent);
    EXPECT_TRUE(mem.empty());
}

TEST_F(ImageCodecTest, MissingWrongAndDamagedFilesFailCleanly)
{
    DecodedImage img;
    EXPECT_EQ(DecodePNG(Path("none.png"), img), kImageFileMissing);
    std::ofstream(Path("text.png")) << "not an image at all";
    EXPECT_EQ(DecodePNG(Path("text.png"), img), kImageWrongKind);
    EXPECT_EQ(DecodeJPEG(Path("text.png"), img), kImageBadContent);

    std::vector<uint32_t> px(32 * 32);
    std::mt19937 rng(7);
    for (auto& p : px)
        p = rng() | 0xFF000000u;
    ASSERT_EQ(EncodePNG(Path("g.png"), px.data(), 32, 32, 32, {false, 0}), kImageOk);
    JpegOptions o;
    ASSERT_EQ(EncodeJPEG(Path("g.jpg"), px.data(), 32, 32, 32, o), kImageOk);
    for (const char* name : {"g.png", "g.jpg"}) {
        const std::vector<uint8_t> good = ReadAll(Path(name));
        const bool isPng = name[2] == 'p';
        auto decode = [&](const std::vector<uint8_t>& bytes) {
            DecodedImage out;
            return isPng ? DecodePNGMemory(bytes.data(), bytes.size(), out)
                         : DecodeJPEGMemory(bytes.data(), bytes.size(), out);
        };
        ASSERT_EQ(decode(good), kImageOk);
        for (size_t len = 0; len < good.size(); len += 7) {
            const std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
            EXPECT_NE(decode(cut), kImageOk) << name << " cut at " << len;
        }
        for (int i = 0; i < 300; ++i) {
            std::vector<uint8_t> bad = good;
            bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
            decode(bad);  // any result but a crash
        }
    }
}

TEST_F(ImageCodecTest, AbsurdSizeIsRefused)
{
    // A valid PNG header claiming 30001 x 1 pixels.
    std::vector<uint32_t> px(1, 0);
    ASSERT_EQ(EncodePNG(Path("s.png"), px.data(), 1, 1, 1, {false, 0}), kImageOk);
    std::vector<uint8_t> bytes = ReadAll(Path("s.png"));
    bytes[16] = 0; bytes[17] = 0; bytes[18] = 0x75; bytes[19] = 0x31;  // width 30001
    DecodedImage img;
    EXPECT_NE(DecodePNGMemory(bytes.data(), bytes.size(), img), kImageOk);
}

// Counts what a decoder asks of its target: files whose data ends long before their claimed size
// are refused at the first row that is missing, not after a whole picture of filler.
struct CountingTarget final : IDecodeTarget {
    bool allocate(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
        row_.assign(size_t(w), 0);
        return true;
    }
    uint32_t* row(int32_t) override
    {
        ++rows;
        return row_.data();
    }
    int32_t width = 0, height = 0, rows = 0;
    std::vector<uint32_t> row_;
};

void PutBe(std::vector<uint8_t>& b, size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
}

TEST_F(ImageCodecTest, DataEndingBeforeTheClaimedSizeIsRefusedAtOnce)
{
    std::vector<uint32_t> px(16 * 16, 0xFF808080u);
    // A JPEG whose frame claims 16384 x 16384 while its scan holds 16 x 16 pixels.
    ASSERT_EQ(EncodeJPEG(Path("big.jpg"), px.data(), 16, 16, 16, {}), kImageOk);
    std::vector<uint8_t> jpg = ReadAll(Path("big.jpg"));
    const uint8_t sof0[] = {0xFF, 0xC0};
    const auto sof = std::search(jpg.begin(), jpg.end(), std::begin(sof0), std::end(sof0));
    ASSERT_NE(sof, jpg.end());
    const size_t at = size_t(sof - jpg.begin());
    PutBe(jpg, at + 5, 16384, 2);
    PutBe(jpg, at + 7, 16384, 2);
    // A PNG whose header claims 20000 x 13000 while its data holds one pixel (CRC kept right).
    ASSERT_EQ(EncodePNG(Path("big.png"), px.data(), 1, 1, 1, {}), kImageOk);
    std::vector<uint8_t> png = ReadAll(Path("big.png"));
    PutBe(png, 16, 20000, 4);
    PutBe(png, 20, 13000, 4);
    PutBe(png, 29, uint32_t(crc32(0, png.data() + 12, 17)), 4);
    for (bool isPng : {false, true}) {
        SCOPED_TRACE(isPng ? "png" : "jpeg");
        const std::string path = Path(isPng ? "cut.png" : "cut.jpg");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>((isPng ? png : jpg).data()),
                                                     std::streamsize((isPng ? png : jpg).size()));
        CountingTarget target;
        ImageInfo info;
        const int rc = isPng ? DecodePNG(path, target, info) : DecodeJPEG(path, target, info);
        EXPECT_EQ(rc, kImageBadContent);
        EXPECT_EQ(target.width, isPng ? 20000 : 16384);
        EXPECT_LE(target.rows, 16);
    }
}

// A chunk of the given type and data, its CRC right, put into an encoded PNG just after its
// header or just before its end.
enum class ChunkPlace { AfterHeader, BeforeEnd };

void InsertChunk(std::vector<uint8_t>& png, std::string_view type, const std::vector<uint8_t>& data,
                 ChunkPlace place, uint32_t claimedLength)
{
    std::vector<uint8_t> chunk(12 + data.size());
    PutBe(chunk, 0, claimedLength, 4);
    std::copy(type.begin(), type.end(), chunk.begin() + 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    PutBe(chunk, 8 + data.size(), uint32_t(crc32(0, chunk.data() + 4, uInt(4 + data.size()))), 4);
    const size_t at = place == ChunkPlace::AfterHeader ? 8 + 12 + 13 : png.size() - 12;
    png.insert(png.begin() + long(at), chunk.begin(), chunk.end());
}

void InsertChunk(std::vector<uint8_t>& png, std::string_view type, const std::vector<uint8_t>& data,
                 ChunkPlace place = ChunkPlace::AfterHeader)
{
    InsertChunk(png, type, data, place, uint32_t(data.size()));
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), uLong(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// What decoding a file from its path and from its bytes gave in a process of its own, and how far
// that process's resident memory grew meanwhile: a fresh child's high-water mark starts at what
// it holds, so the growth is the decoders' alone, whatever the tests before left behind.
struct IsolatedDecode {
    int fileRc = -1;
    int memoryRc = -1;
    long grownKb = -1;
};

IsolatedDecode DecodeInChild(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadAll(path);
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        IsolatedDecode r;
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        {
            DecodedImage fromFile, fromMemory;
            r.fileRc = DecodePNG(path, fromFile);
            r.memoryRc = DecodePNGMemory(bytes.data(), bytes.size(), fromMemory);
        }
        ::getrusage(RUSAGE_SELF, &after);
        r.grownKb = after.ru_maxrss - before.ru_maxrss;
        const bool sent = ::write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    IsolatedDecode r;
    if (pid > 0 && ::read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return r;
}

// Chunks whose length fields claim up to 2^31-1 bytes in files of a few hundred: each file is
// refused as damaged, having cost a few megabytes at most, from a path and from memory alike.
TEST_F(ImageCodecTest, ChunksClaimingGigabytesAreRefusedWithinAFewMegabytes)
{
    std::vector<std::string> paths;
    for (const char* name : {"text_chunk_2g.png", "chunk_2g_204B.png", "splt_1g_267B.png"})
        paths.push_back(KESTROVA_TEST_DATA "/png/" + std::string(name));
    std::vector<uint32_t> px(4 * 4, 0xFF336699u);
    ASSERT_EQ(EncodePNG(Path("small.png"), px.data(), 4, 4, 4, {}), kImageOk);
    const std::vector<uint8_t> small = ReadAll(Path("small.png"));
    for (const char* type : {"zTXt", "iTXt"}) {
        std::vector<uint8_t> png = small;
        InsertChunk(png, type, Bytes("key"), ChunkPlace::AfterHeader, 0x7FFFFFFFu);
        paths.push_back(Path((std::string(type) + ".png").c_str()));
        std::ofstream(paths.back(), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                           std::streamsize(png.size()));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const IsolatedDecode r = DecodeInChild(path);
        EXPECT_EQ(r.fileRc, kImageBadContent);
        EXPECT_EQ(r.memoryRc, kImageBadContent);
        ASSERT_GE(r.grownKb, 0);
        EXPECT_LT(r.grownKb, 64 * 1024);
    }
}

// The chunks real files carry beside their pixels, a text of several megabytes among them,
// leave the picture, its transparency and its resolution as the plain file gives them.
TEST_F(ImageCodecTest, LargeAncillaryChunksLeaveThePictureAsItWas)
{
    std::vector<uint32_t> px(33 * 33);
    std::mt19937 rng(11);
    for (uint32_t& p : px) p = rng();
    ASSERT_EQ(EncodePNG(Path("plain.png"), px.data(), 33, 33, 33, {true, 144}), kImageOk);
    std::vector<uint8_t> png = ReadAll(Path("plain.png"));
    std::vector<uint8_t> text = Bytes("Comment\0"sv);
    text.resize(text.size() + (size_t(9) << 20), 'x');
    InsertChunk(png, "tEXt", text);
    std::vector<uint8_t> ztxt = Bytes("Description\0\0"sv);
    const std::vector<uint8_t> z = Deflated(std::vector<uint8_t>(size_t(1) << 20, 'y'));
    ztxt.insert(ztxt.end(), z.begin(), z.end());
    InsertChunk(png, "zTXt", ztxt);
    std::vector<uint8_t> profile(3000);
    for (uint8_t& b : profile) b = uint8_t(rng());
    std::vector<uint8_t> iccp = Bytes("ICC profile\0\0"sv);
    const std::vector<uint8_t> zp = Deflated(profile);
    iccp.insert(iccp.end(), zp.begin(), zp.end());
    InsertChunk(png, "iCCP", iccp);
    InsertChunk(png, "iTXt", Bytes("XML:com.adobe.xmp\0\0\0\0\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"sv));
    InsertChunk(png, "eXIf", Bytes("MM\0*\0\0\0\x08\0\0"sv));
    InsertChunk(png, "tEXt", Bytes("Software\0Kestrova"sv), ChunkPlace::BeforeEnd);

    DecodedImage plain, rich;
    ASSERT_EQ(DecodePNG(Path("plain.png"), plain), kImageOk);
    ASSERT_EQ(DecodePNGMemory(png.data(), png.size(), rich), kImageOk);
    EXPECT_EQ(rich.width, 33);
    EXPECT_EQ(rich.height, 33);
    EXPECT_TRUE(rich.hasAlpha);
    EXPECT_EQ(rich.dpiX, 144);
    EXPECT_EQ(rich.pixels, plain.pixels);
}

// A 1 x 1 RGB PNG (0x123456) whose image data goes on past its row with mib MiB of zeros in the
// same stream, a file of about a KiB per MiB: each MiB is a block that starts afresh (a full
// flush), so the bytes of one serve for all.
std::vector<uint8_t> PngWithZerosPastTheRow(size_t mib, bool interlaced)
{
    const uint8_t row[] = {0, 0x12, 0x34, 0x56};  // no filter, then R, G, B
    const std::vector<uint8_t> zeros(size_t(1) << 20, 0);
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    auto deflated = [&](const uint8_t* in, size_t n, int flush) {
        std::vector<uint8_t> out(deflateBound(&z, uLong(n)) + 64);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = uInt(n);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::vector<uint8_t> data = {0x78, 0xDA};
    auto append = [&](const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); };
    append(deflated(row, sizeof row, Z_FULL_FLUSH));
    const std::vector<uint8_t> block = deflated(zeros.data(), zeros.size(), Z_FULL_FLUSH);
    for (size_t i = 0; i < mib; ++i) append(block);
    append(deflated(nullptr, 0, Z_FINISH));
    deflateEnd(&z);
    uLong adler = adler32(1, row, sizeof row);
    const uLong zerosAdler = adler32(1, zeros.data(), uInt(zeros.size()));
    for (size_t i = 0; i < mib; ++i) adler = adler32_combine(adler, zerosAdler, z_off_t(zeros.size()));
    data.resize(data.size() + 4);
    PutBe(data, data.size() - 4, uint32_t(adler), 4);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](std::string_view type, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> c(12 + body.size());
        PutBe(c, 0, uint32_t(body.size()), 4);
        std::copy(type.begin(), type.end(), c.begin() + 4);
        std::copy(body.begin(), body.end(), c.begin() + 8);
        PutBe(c, 8 + body.size(), uint32_t(crc32(0, c.data() + 4, uInt(4 + body.size()))), 4);
        png.insert(png.end(), c.begin(), c.end());
    };
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, uint8_t(interlaced ? 1 : 0)});
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

double ThreadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 1 x 1 picture whose image data inflates to a gigabyte of zeros past its row opens as the
// picture it is at about the cost of its row, from a path and from memory: the data past the rows
// is read only a little way, so that the file still opens when cut anywhere in it.
TEST_F(ImageCodecTest, ImageDataPastTheRowsIsReadOnlyALittleWay)
{
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        const std::vector<uint8_t> png = PngWithZerosPastTheRow(1024, interlaced);
        const std::string path = Path("zeros.png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        DecodedImage fromFile, fromMemory, cut;
        const double start = ThreadSeconds();
        ASSERT_EQ(DecodePNG(path, fromFile), kImageOk);
        ASSERT_EQ(DecodePNGMemory(png.data(), png.size(), fromMemory), kImageOk);
        // The whole gigabyte costs seconds; the decodes, a few milliseconds.
        EXPECT_LT(ThreadSeconds() - start, 1.0);
        EXPECT_EQ(fromFile.pixels, std::vector<uint32_t>{0xFF123456u});
        EXPECT_EQ(fromMemory.pixels, fromFile.pixels);
        ASSERT_EQ(DecodePNGMemory(png.data(), png.size() / 2, cut), kImageOk);
        EXPECT_EQ(cut.pixels, fromFile.pixels);
    }
}

}  // namespace
