/*
 * Exercises reading and writing of BMP files through TMTC, SaveGray8Bmp, ParseBmpLayout and
 * ReadBmpPicture. Inputs come from three places: files the writers have just produced, fixtures
 * from the test data directory, and byte vectors assembled in memory and then damaged at fixed
 * offsets. The loader leaves the bottom row of the picture in row 0, so tests that compare with a
 * painted image flip the result first. Besides pixels, the checks cover resolution, row padding,
 * stream position and the refusal of broken input.
 */
#include "image/bmp_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "image/channel.h"
#include "image/streams.h"
#include "image/tmtc.h"
#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

namespace fs = std::filesystem;

// Yields an empty vector when the file can't be opened, so callers assert on the size or on
// emptiness before indexing.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Assembles the value byte by byte, low byte first, so the result doesn't depend on the host's
// byte order. There is no bounds check: at + 3 must lie inside b.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Overwrites four existing bytes, low byte first, and doesn't grow the vector, so at + 3 must
// already be inside it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP built field by field: the headers, `gap` bytes (masks, a palette), then the rows as
// given. Width and height are stored as they come, so damaged values can be written too.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t clrUsed,
                             const std::vector<uint8_t>& gap, const std::vector<uint8_t>& rows)
{
    BmpFileHeader fh;
    // Both sizes follow from the vectors passed in, so the file is consistent until a test patches
    // it. With a 12-byte gap and 8 bytes of rows, the pixels start at 66 and the file size is 74.
    fh.bfOffBits = uint32_t(kBmpHeadersBytes + gap.size());
    fh.bfSize = uint32_t(fh.bfOffBits + rows.size());
    // Zeroed first, so the fields not assigned below, such as biSizeImage, are written as 0.
    BitmapInfoHeader ih{};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = bits;
    ih.biCompression = compression;
    // 3779 pixels per metre is what the tests expect to read back as 96 dpi.
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3779;
    ih.biClrUsed = clrUsed;
    std::vector<uint8_t> out(kBmpHeadersBytes);
    WriteBmpFileHeader(fh, out.data());
    WriteBitmapInfoHeader(ih, out.data() + kBmpFileHeaderBytes);
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// Red, green, blue in that order, 12 bytes. Passed as the gap, they sit directly behind the
// 40-byte info header, at file offset 54.
std::vector<uint8_t> Masks(uint32_t r, uint32_t g, uint32_t b)
{
    std::vector<uint8_t> m(12);
    PutU32(m, 0, r);
    PutU32(m, 4, g);
    PutU32(m, 8, b);
    return m;
}

bool Load(TMTC& img, const std::vector<uint8_t>& file, int* dpi = nullptr)
{
    return img.loadBitmap(file.data(), uint32_t(file.size()), dpi);
}

// Gives each test a directory named after it, so that tests reusing a file name don't meet each
// other's output. The directory is removed after the test, also when an assertion fails.
class BmpFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kestrova_bmp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(BmpFiles, WrittenImagesReadBackIdentical)
{
    // The widths cover rows with and without padding at 24 bits: 4 pixels take 12 bytes and need
    // none, 5 take 15 and 33 take 99, each one short of a multiple of four.
    for (const sSize size : {sSize{4, 4}, sSize{5, 3}, sSize{33, 33}}) {
        TMTC img(size.x, size.y);
        PaintPattern(img);

        ASSERT_TRUE(img.saveBitmap32(m_dir / "a32.bmp", 96));
        TMTC back32;
        // Starts at a value no file would give, so the check fails if the loader leaves it
        // untouched.
        int dpi = -1;
        ASSERT_TRUE(back32.loadBitmap(m_dir / "a32.bmp", &dpi));
        EXPECT_EQ(dpi, 96);
        back32.flipTB();
        EXPECT_EQ(Pixels(back32), Pixels(img)) << size.x;

        ASSERT_TRUE(img.saveBitmap(m_dir / "a24.bmp", 300));
        TMTC fresh;  // new pixels of a 24-bit file are opaque
        ASSERT_TRUE(fresh.loadBitmap(m_dir / "a24.bmp", nullptr));
        EXPECT_EQ(fresh.getColor(0, 0) >> 24, 255u);
        // Created at the file's size beforehand, because existing fourth bytes are kept only if
        // the loader has pixels to write into; the empty image above gets 255 instead.
        TMTC back24(size.x, size.y);
        back24.fillAll(0x5A000000u);  // a 24-bit file leaves the fourth byte alone
        ASSERT_TRUE(back24.loadBitmap(m_dir / "a24.bmp", &dpi));
        EXPECT_EQ(dpi, 300);
        back24.flipTB();
        std::vector<uint32_t> expect = Pixels(img);
        // Expected pixels take colour from the source and the fourth byte from the earlier fill.
        for (uint32_t& p : expect) p = (p & 0x00FFFFFFu) | 0x5A000000u;
        EXPECT_EQ(Pixels(back24), expect) << size.x;
    }
}

TEST_F(BmpFiles, TwentyFourBitRowsArePaddedToFourBytes)
{
    TMTC img(3, 2);
    PaintPattern(img);
    ASSERT_TRUE(img.saveBitmap(m_dir / "p.bmp", 72));
    const std::vector<uint8_t> f = ReadFile(m_dir / "p.bmp");
    // 54 bytes of headers plus two rows of 12 bytes each: 3 pixels take 9 bytes, rounded up to 12.
    ASSERT_EQ(f.size(), 78u);
    EXPECT_EQ(U32(f, 2), 78u);   // bfSize
    EXPECT_EQ(U32(f, 10), 54u);  // bfOffBits
    // Horizontal pixels per metre, 24 bytes into the info header that starts at 14. For 72 dpi, 72
    // / 0.0254 = 2834.6 is cut to 2834.
    EXPECT_EQ(U32(f, 38), 2834u);
    // The first stored row is the bottom one, 9 bytes and 3 of padding.
    EXPECT_EQ(f[54], Pattern(0, 1) & 0xFF);
    EXPECT_EQ(f[54 + 11], 0);
    // The second stored row starts at 54 + 12 = 66 and is the top of the picture.
    EXPECT_EQ(f[66], Pattern(0, 0) & 0xFF);
}

// Files written by another program (tests/data/bmp/make_fixtures.py) hold the picture Pattern.
TEST(BmpRead, FilesOfAnotherProgramReadRightOrFailCleanly)
{
    // w and h are the picture's size, positive for top-down files too, and are not looked at when
    // ok is false. alpha tells whether the fourth byte is compared as well.
    struct Case {
        const char* name;
        int32_t w, h;
        bool alpha;
        bool ok;
    };
    const Case cases[] = {
        {"rgb24_5x3.bmp", 5, 3, false, true},          {"rgb24_33x33.bmp", 33, 33, false, true},
        {"rgba32_4x4.bmp", 4, 4, true, true},          {"rgb24_5x3_topdown.bmp", 5, 3, false, true},
        {"rgba32_4x4_topdown.bmp", 4, 4, true, true},  {"rgb24_5x3_gap.bmp", 5, 3, false, true},
        {"pal8_4x4.bmp", 0, 0, false, false},          {"rgb24_5x3_truncated.bmp", 0, 0, false, false},
        // Kinds that only pictures opened from files come in.
        {"pal8_9x6_rle8.bmp", 0, 0, false, false},     {"os2_rgb24_9x6.bmp", 0, 0, false, false},
        {"rgba32_9x6_v3.bmp", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        TMTC img(1, 1);
        img.fillAll(0xFF000000u);
        int dpi = 0;
        ASSERT_EQ(img.loadBitmap(fs::path(KESTROVA_TEST_DATA) / "bmp" / c.name, &dpi), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(dpi, 300) << c.name;
        ASSERT_EQ(img.Width(), c.w) << c.name;
        ASSERT_EQ(img.Height(), c.h) << c.name;
        img.flipTB();
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                // A 24-bit file carries no fourth byte, so that byte is left out of the comparison
                // with Pattern.
                const uint32_t mask = c.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
                ASSERT_EQ(img.getColor(x, y) & mask, Pattern(x, y) & mask) << c.name << " " << x << "," << y;
            }
    }
}

TEST(BmpRead, HeaderKindsAndMasks)
{
    const std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8};  // two 32-bit pixels
    TMTC img;
    int dpi = 0;

    // Bit-field masks are taken from a file that announces three of them.
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 0, Masks(0xFF0000, 0xFF00, 0xFF), row)));
    // Same bytes as the refused file above except for biClrUsed, which is 3 here instead of 0.
    ASSERT_TRUE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 3, Masks(0xFF0000, 0xFF00, 0xFF), row), &dpi));
    EXPECT_EQ(dpi, 96);
    EXPECT_EQ(img.getColor(0, 0), 0x04030201u);

    // Other masks are honoured; without an alpha mask the pixels are opaque.
    ASSERT_TRUE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 3, Masks(0xFF00, 0xFF0000, 0xFF000000), row)));
    // The stored pixel is 0x04030201. Red under 0xFF00 is 2, green under 0xFF0000 is 3 and blue
    // under 0xFF000000 is 4.
    EXPECT_EQ(img.getColor(0, 0), PackBGRA(4, 3, 2, 255));
    // Five-bit fields widen onto the whole byte range.
    std::vector<uint8_t> px565(8, 0);
    // The first pixel has all five red bits set, 31 of 31, and becomes 255. The second has blue 16
    // of 31, and 16 * 255 / 31 = 131.6 gives 132.
    PutU32(px565, 0, 0x1F << 10);
    PutU32(px565, 4, 0x10);
    ASSERT_TRUE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 3, Masks(0x7C00, 0x3E0, 0x1F), px565)));
    EXPECT_EQ(img.getColor(0, 0), PackBGRA(0, 0, 255, 255));
    EXPECT_EQ(img.getColor(1, 0), PackBGRA(132, 0, 0, 255));
    // Overlapping or empty masks and bit fields on 24 bits are refused.
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 3, Masks(0xFF00, 0xFFF0, 0xFF), row)));
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 32, kBI_BITFIELDS, 3, Masks(0, 0xFF00, 0xFF), row)));
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 24, kBI_BITFIELDS, 3, Masks(0xFF0000, 0xFF00, 0xFF), row)));
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 32, 1 /* run-length */, 0, {}, row)));
    EXPECT_FALSE(Load(img, MakeBmp(2, 1, 16, kBI_RGB, 0, {}, row)));

    // A larger header reports its resolution, then is refused.
    std::vector<uint8_t> v5 = MakeBmp(2, 1, 32, kBI_RGB, 0, std::vector<uint8_t>(84), row);
    // Offset 14 is the info header's own size: 40 bytes plus the 84 of the gap make 124. Offset 38
    // is the horizontal resolution, where 11811 stands for 300 dpi.
    PutU32(v5, 14, 124);
    PutU32(v5, 38, 11811);
    dpi = 0;
    EXPECT_FALSE(Load(img, v5, &dpi));
    EXPECT_EQ(dpi, 300);
}

TEST(BmpRead, TopDownFilesAreStoredLikeBottomUpOnes)
{
    // Rows as stored: a bottom-up file holds the bottom row first, a top-down file the top row.
    const std::vector<uint8_t> rows = {10, 0, 0, 0, 20, 0, 0, 0};  // 1 x 2 at 32 bits
    TMTC up, down;
    ASSERT_TRUE(Load(up, MakeBmp(1, 2, 32, kBI_RGB, 0, {}, rows)));
    // A negative height marks the file as top-down. The stored bytes are the same as for the other
    // image, so the two pictures must come out upside down to each other.
    ASSERT_TRUE(Load(down, MakeBmp(1, -2, 32, kBI_RGB, 0, {}, rows)));
    up.flipTB();
    down.flipTB();
    EXPECT_EQ(up.getColor(0, 0), 20u);  // picture top
    EXPECT_EQ(down.getColor(0, 0), 10u);
}

TEST(BmpRead, DamagedHeadersFailWithoutReadingPastTheData)
{
    const std::vector<uint8_t> rows(16, 7);  // 2 x 2 at 32 bits
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    // Each case starts from a valid 70-byte file and replaces one 32-bit word. Offsets 10, 18 and
    // 22 are the pixel offset, the width and the height.
    auto with = [&](const char* what, size_t at, uint32_t v) {
        std::vector<uint8_t> f = MakeBmp(2, 2, 32, kBI_RGB, 0, {}, rows);
        PutU32(f, at, v);
        cases.push_back({what, f});
    };
    with("offset beyond the end", 10, 1000);
    with("offset inside the headers", 10, 20);
    // Pixels starting at 60 leave 10 bytes of the 70, while the rows need 16.
    with("offset leaving too few rows", 10, 60);
    with("zero width", 18, 0);
    with("negative width", 18, uint32_t(-2));
    with("zero height", 22, 0);
    // The smallest 32-bit integer has no positive counterpart, so a loader that simply negates a
    // top-down height would overflow.
    with("smallest height", 22, 0x80000000u);
    // At 4 bytes a pixel this row would take 0x1FFFFFFFC bytes, more than 32 bits can hold.
    with("huge width", 18, 0x7FFFFFFFu);
    with("huge height", 22, 0x7FFFFFFFu);
    // Stored low byte first, this gives the letters "BA", and it also clears the low half of the
    // file size behind them.
    with("not BM", 0, 0x4142);
    for (const Case& c : cases) {
        TMTC img;
        EXPECT_FALSE(Load(img, c.file)) << c.what;
    }
    TMTC img;
    EXPECT_FALSE(img.loadBitmap(nullptr, 100, nullptr));
}

// Every prefix of a valid file and a few thousand corrupted copies: the loader fails or loads,
// never reads outside the data (the sanitizer build checks that).
TEST(BmpRead, TruncatedAndCorruptedInputFuzz)
{
    // A row of 7 pixels takes 21 bytes, padded to 24, so the file is 54 + 120 = 174 bytes long.
    const std::vector<uint8_t> good = MakeBmp(7, 5, 24, kBI_RGB, 0, {}, std::vector<uint8_t>(5 * 24, 0x33));
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
        TMTC img;
        EXPECT_FALSE(img.loadBitmap(cut.data(), uint32_t(cut.size()), nullptr)) << n;
        // The same prefix goes through the stream overload too, which must refuse it just as the
        // memory overload does.
        CFixedMemStream stream(static_cast<const void*>(cut.data()), int64_t(cut.size()));
        EXPECT_FALSE(img.loadBitmap(stream, nullptr)) << n;
    }
    // The fixed seed repeats the same sequence of damaged files on each run, so a failing round
    // can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> f = good;
        const int flips = 1 + int(rng() % 4);
        // Damage is confined to the first 70 bytes, the 54 of headers and 16 of pixels, since it
        // is the headers that decide sizes and offsets.
        for (int k = 0; k < flips; ++k) f[rng() % 70] = uint8_t(rng());
        // Exact copies on the heap so that the sanitizer sees any read past the end.
        std::vector<uint8_t> exact(f.begin(), f.begin() + ptrdiff_t(rng() % (f.size() + 1)));
        TMTC img;
        BmpPixelLayout layout;
        const bool parsed = ParseBmpLayout(exact, layout, nullptr) == BmpParse::ok;
        // Loading must succeed exactly when the layout parser accepts the same bytes, so a check
        // added to one of them has to hold for the other.
        EXPECT_EQ(img.loadBitmap(exact.data(), uint32_t(exact.size()), nullptr), parsed);
        if (parsed) {
            // An accepted layout must keep its rows inside the data; undamaged, that is 54 + 24 *
            // 5 = 174.
            EXPECT_LE(layout.pixelOffset + layout.rowBytes * size_t(layout.height), exact.size());
        }
    }
}

// Every prefix and a few thousand corrupted copies of the run-length, OS/2 and 56-byte pictures:
// the picture reader fails or reads, never outside the data or the image (the sanitizer build
// checks that).
TEST(BmpRead, PictureKindsOfOtherProgramsSurviveTruncationAndCorruption)
{
    std::mt19937 rng(1113);
    for (const char* name : {"pal8_9x6_rle8_moves.bmp", "pal4_9x6_rle4_moves.bmp", "os2_pal8_9x6.bmp", "rgba32_9x6_v3.bmp"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> good = ReadFile(fs::path(KESTROVA_TEST_DATA) / "bmp" / name);
        // An unreadable fixture gives an empty vector; without this stop, the modulo by f.size()
        // below would divide by zero.
        ASSERT_FALSE(good.empty());
        auto read = [](const std::vector<uint8_t>& f) {
            CFixedMemStream stream(static_cast<const void*>(f.data()), int64_t(f.size()));
            TMTC img;
            return ReadBmpPicture(stream, img, nullptr);
        };
        ASSERT_TRUE(read(good));
        for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(read(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)))) << n;
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> f = good;
            // Unlike the header fuzz above, damage may fall anywhere, because run-length data is
            // itself a series of commands the reader has to follow.
            for (int k = 0, flips = 1 + int(rng() % 4); k < flips; ++k) f[rng() % f.size()] = uint8_t(rng());
            // The result is ignored, as a changed byte may leave a readable picture. What counts
            // is that no access goes out of bounds.
            read(f);
        }
    }
}

TEST(BmpRead, StreamsReadFromTheirPositionAndStopAfterTheLastRow)
{
    std::vector<uint8_t> data(7, 0xEE);  // what came before in the stream
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> bmp = MakeBmp(1, 2, 32, kBI_RGB, 0, {0xAB, 0xCD}, rows);
    data.insert(data.end(), bmp.begin(), bmp.end());
    data.insert(data.end(), {9, 9, 9});  // and after
    CFixedMemStream stream(static_cast<const void*>(data.data()), int64_t(data.size()));
    // The pixel offset in the file header counts from the start of the BMP, here stream position
    // 7, and not from the start of the stream. The two gap bytes make it 56.
    ASSERT_TRUE(stream.SetPosition(7));
    TMTC img;
    int dpi = 0;
    ASSERT_TRUE(img.loadBitmap(stream, &dpi));
    EXPECT_EQ(dpi, 96);
    EXPECT_EQ(img.getColor(0, 0), 0x04030201u);
    EXPECT_EQ(img.getColor(0, 1), 0x08070605u);
    // Reading ends right behind the last row, leaving the three trailing bytes for whoever reads
    // the stream next.
    EXPECT_EQ(stream.Position(), int64_t(data.size()) - 3);
}

TEST(BmpMake, BlocksAreBottomUpAndClipped)
{
    TMTC img(5, 3);
    PaintPattern(img);
    BitmapInfoHeader info{};
    std::unique_ptr<uint8_t[]> block;
    ASSERT_TRUE(img.makeBMP24(96, info, block));
    // 5 pixels take 15 bytes, padded to 16, times 3 rows.
    EXPECT_EQ(info.biSizeImage, 48u);
    EXPECT_EQ(block[0], Pattern(0, 2) & 0xFF);  // bottom row first
    EXPECT_EQ(block[15], 0);                     // padding is zero

    // Columns 3 to 7 are cut to 3 and 4, rows -1 to 1 to 0 and 1, which leaves 2 x 2 pixels. Being
    // bottom-up, the block starts with image row 1 and ends with row 0.
    sBox box{3, -1, 5, 3};
    ASSERT_TRUE(img.makeBMP32(96, &box, info, block));
    EXPECT_EQ(info.biWidth, 2);
    EXPECT_EQ(info.biHeight, 2);
    EXPECT_EQ(info.biSizeImage, 16u);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(block.get());
    EXPECT_EQ(px[0], Pattern(3, 1));
    EXPECT_EQ(px[3], Pattern(4, 0));

    sBox outside{6, 0, 2, 2};
    EXPECT_FALSE(img.makeBMP32(96, &outside, info, block));
    // The block of the previous call must not survive a failed one, so a caller can't mistake old
    // pixels for new.
    EXPECT_EQ(block, nullptr);
}

TEST_F(BmpFiles, WritersReportFailedWrites)
{
    TMTC img(4, 4);
    PaintPattern(img);
    EXPECT_FALSE(img.saveBitmap(m_dir / "missing" / "x.bmp", 96));
    EXPECT_FALSE(img.saveBitmap32(m_dir / "missing" / "x.bmp", 96));
    // Opening this Linux device works but writes to it fail with a full-disk error. So small a
    // file may fit in an output buffer, in which case the error shows up only on flush or close.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(img.saveBitmap("/dev/full", 96));
        EXPECT_FALSE(img.saveBitmap32("/dev/full", 96));
        TChannel ch(3, 3);
        EXPECT_FALSE(SaveGray8Bmp(ch, "/dev/full", 96));
    }
    TMTC empty;
    EXPECT_FALSE(empty.saveBitmap(m_dir / "e.bmp", 96));
}

TEST_F(BmpFiles, GreyChannelFileHasPaletteAndPaddedRows)
{
    TChannel ch(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) *ch.seek(x, y) = uint8_t(10 * y + x + 1);
    ASSERT_TRUE(SaveGray8Bmp(ch, m_dir / "g.bmp", 72));
    const std::vector<uint8_t> f = ReadFile(m_dir / "g.bmp");
    // 14 + 40 bytes of headers and 256 palette entries of 4 bytes make 1078; two rows of 3 bytes
    // padded to 4 add 8.
    ASSERT_EQ(f.size(), 1078u + 8);
    EXPECT_EQ(U32(f, 2), 1086u);
    EXPECT_EQ(U32(f, 10), 1078u);
    EXPECT_EQ(U32(f, 14 + 32), 256u);      // colours used
    // Palette entry 200 holds 200 (0xC8) in blue, green and red and 0 in the fourth byte.
    EXPECT_EQ(U32(f, 54 + 4 * 200), 0x00C8C8C8u);
    const std::vector<uint8_t> rows(f.begin() + 1078, f.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{11, 12, 13, 0, 1, 2, 3, 0}));
}

TEST(BmpDpi, PelsPerMetreRoundTrip)
{
    struct Case {
        uint32_t headerSize;
        int32_t pels;
        int dpi;
    };
    // The last two header sizes, 12 and 64, must report 0 even though the resolution field is
    // filled in.
    const Case cases[] = {{40, 2834, 72}, {40, 3779, 96}, {108, 11811, 300}, {124, 13779, 350}, {12, 2834, 0}, {64, 3779, 0}};
    for (const Case& c : cases) {
        BitmapInfoHeader h{};
        h.biSize = c.headerSize;
        h.biXPelsPerMeter = c.pels;
        EXPECT_EQ(GetBitmapDpi(h), c.dpi) << c.pels;
        if (c.dpi) {
            // Turning dpi into pixels per metre drops the fraction, 96 / 0.0254 = 3779.5 giving
            // 3779, so the way back has to round: 3779 * 0.0254 = 95.99 must give 96.
            EXPECT_EQ(DpiToPelsPerMeter(c.dpi), c.pels);
        }
    }
}

}  // namespace
