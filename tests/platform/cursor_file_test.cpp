/*
 * Builds small cursor files byte by byte in memory and checks what DecodeCursor makes of them,
 * whole and broken. MonochromeCursor yields a plain cursor file and Animated wraps such bytes in
 * nested chunks, so both forms carry the same picture and share one set of expectations. The
 * refusal tests cut, patch or scramble those same bytes.
 */
#include "platform/cursor_file.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A 32 x 32 two-colour cursor, hot spot (5, 7): a black square of 8 x 8 at the top left on a
// transparent ground, with a white pixel at (1, 1).
std::vector<uint8_t> MonochromeCursor()
{
    std::vector<uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, 32);
    // Twice the picture's height, since colour rows and mask rows are counted together: 2 x 32.
    Put32(dib, 64);
    Put16(dib, 1);
    Put16(dib, 1);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    Put32(dib, 0x00000000);  // palette: black, white
    Put32(dib, 0x00FFFFFF);
    // One bit a pixel, leftmost in the high bit, so 0x40 picks palette entry 1 at x = 1; 32 pixels
    // fill four bytes, so rows need no padding.
    for (int y = 31; y >= 0; --y)  // colour rows, bottom-up
        for (int byte = 0; byte < 4; ++byte) dib.push_back(y == 1 && byte == 0 ? 0x40 : 0x00);
    for (int y = 31; y >= 0; --y)  // mask rows: 0 where the square is
        for (int byte = 0; byte < 4; ++byte) dib.push_back(y < 8 && byte == 0 ? 0x00 : 0xFF);
    std::vector<uint8_t> f;
    Put16(f, 0);
    Put16(f, 2);
    Put16(f, 1);
    f.push_back(32);
    f.push_back(32);
    f.push_back(2);
    f.push_back(0);
    Put16(f, 5);
    Put16(f, 7);
    Put32(f, uint32_t(dib.size()));
    // The bitmap starts after the 6-byte header and one 16-byte directory entry: 6 + 16 = 22.
    Put32(f, 22);
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> c(tag, tag + 4);
    Put32(c, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    // An odd body gets a pad byte that the size above leaves out: 5 bytes are stored as size 5 and
    // take 6.
    if (body.size() % 2) c.push_back(0);
    return c;
}

std::vector<uint8_t> Animated(const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> fram = {'f', 'r', 'a', 'm'};
    const std::vector<uint8_t> icon = Chunk("icon", frame);
    fram.insert(fram.end(), icon.begin(), icon.end());
    std::vector<uint8_t> body = {'A', 'C', 'O', 'N'};
    const std::vector<uint8_t> anih = Chunk("anih", std::vector<uint8_t>(36, 0));
    const std::vector<uint8_t> list = Chunk("LIST", fram);
    body.insert(body.end(), anih.begin(), anih.end());
    body.insert(body.end(), list.begin(), list.end());
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'};
    Put32(riff, uint32_t(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

TEST(CursorFile, ReadsCursorsAndAnimatedCursors)
{
    for (const std::vector<uint8_t>& file : {MonochromeCursor(), Animated(MonochromeCursor())}) {
        SCursorImage c;
        ASSERT_TRUE(DecodeCursor(file.data(), file.size(), c));
        EXPECT_EQ(c.width, 32);
        EXPECT_EQ(c.height, 32);
        EXPECT_EQ(c.hotX, 5);
        EXPECT_EQ(c.hotY, 7);
        // Decoded rows run top-down though the file's run bottom-up; the top byte is opacity,
        // which comes from the mask, as the palette entries hold 0 there.
        EXPECT_EQ(c.pixels[0], 0xFF000000u);            // the square, black
        EXPECT_EQ(c.pixels[1 * 32 + 1], 0xFFFFFFFFu);   // its white pixel
        EXPECT_EQ(c.pixels[10 * 32 + 10], 0u);          // transparent ground
    }
}

TEST(CursorFile, TruncatedAndDamagedFilesAreRefused)
{
    for (const std::vector<uint8_t>& whole : {MonochromeCursor(), Animated(MonochromeCursor())}) {
        // Every proper prefix must fail, the empty one included; the 326-byte cursor is even, so
        // the animated file has no trailing pad byte whose loss would not matter.
        for (size_t n = 0; n < whole.size(); ++n) {
            SCursorImage c;
            EXPECT_FALSE(DecodeCursor(whole.data(), n, c)) << n << " of " << whole.size();
        }
    }
    struct Patch { size_t at; uint8_t value; const char* what; };
    for (const Patch p : {Patch{4, 0xFF, "count beyond the directory"}, Patch{21, 0x7F, "offset beyond the end"},
                          Patch{16, 0x00, "size 0... with offset kept"}, Patch{2, 3, "not a cursor"},
                          Patch{6 + 16 + 8, 65, "odd doubled height"}, Patch{6 + 16 + 14, 7, "bad depth"},
                          Patch{6 + 4, 40, "hot spot outside"}}) {
        std::vector<uint8_t> f = MonochromeCursor();
        f[p.at] = p.value;
        // The size field spans bytes 14 to 17 and holds 304, in hex 30 01 00 00, so zeroing byte
        // 16 alone would change nothing.
        if (p.at == 16) f[15] = f[14] = f[17] = 0;
        SCursorImage c;
        EXPECT_FALSE(DecodeCursor(f.data(), f.size(), c)) << p.what;
    }
    // Frames nested in frames end at the first level.
    SCursorImage c;
    const std::vector<uint8_t> nested = Animated(Animated(Animated(MonochromeCursor())));
    EXPECT_FALSE(DecodeCursor(nested.data(), nested.size(), c));
    // Random damage never reads outside the file (the sanitizer build checks).
    std::mt19937 rng(7);
    const std::vector<uint8_t> base = Animated(MonochromeCursor());
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> f = base;
        for (int k = 0; k < 3; ++k) f[rng() % f.size()] = uint8_t(rng());
        SCursorImage out;
        // The result is not asserted, because a changed pixel byte still leaves a valid cursor.
        DecodeCursor(f.data(), f.size(), out);
    }
}

}  // namespace
