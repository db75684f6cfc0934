/*
 * Checks 8-bit channel storage and the helpers beside it: row addressing, resizing, clipping,
 * bitmap headers and the image allocator. An image keeps its pixels in one buffer and a table with
 * a byte offset for each row, so a pixel is found from the buffer, the row's table entry and the
 * column. The expected values pin a bottom-up layout, in which row 0 lies last in memory. Refused
 * sizes and extreme coordinates recur through the tests, because offsets and box ends are 32-bit
 * and must not wrap. The allocator test depends on the order of its calls, since a freed block is
 * meant to reach a particular later request.
 */
#include "image/dib_core.h"

#include <gtest/gtest.h>

#include "base/build_kind.h"
#include "image/channel.h"
#include "image/ttc.h"

namespace {

// Two rows of 3 bytes give the table {3, 0}. Pixel (2, 0) is therefore byte 3 + 2 = 5, the last of
// the 6, and stepping down one image row moves 3 bytes back, which is why the line skip is
// negative.
TEST(DibCore, BottomUpChannelAddressesRowsThroughItsTable)
{
    TChannel ch(3, 2);
    ASSERT_TRUE(ch.isEnable());
    ASSERT_EQ(ch.YTable()[0], 3);
    ASSERT_EQ(ch.YTable()[1], 0);
    EXPECT_EQ(ch.seek(0, 0), ch.Buffer() + 3);
    EXPECT_EQ(ch.seek(0, 1), ch.Buffer());
    EXPECT_EQ(ch.seek(2, 1), ch.Buffer() + 2);
    EXPECT_EQ(TCSeek8(ch.TCDS(), 2, 0), ch.Buffer() + 5);
    EXPECT_EQ(ch.getSkipLineSize(), -3);
    EXPECT_FALSE(ch.isTopDown());
    EXPECT_EQ(ch.getImageDataBytes(), 6u);

    // The views are the object's own fields and follow a resize.
    const sSize* psz = ch.PSZ();
    // Both pointers are taken before the resize and read after it. They must show the new size and
    // buffer without being fetched again, and the new first row starts at (4 - 1) * 5 = 15.
    const TCDataStruct* tcds = ch.TCDS();
    ASSERT_TRUE(ch.Resize(5, 4));
    EXPECT_EQ(psz->x, 5);
    EXPECT_EQ(psz->y, 4);
    EXPECT_EQ(tcds->m_pBuffer, ch.Buffer());
    EXPECT_EQ(tcds->m_pTable[0], 15);
}

TEST(DibCore, Seek32StepsFourBytesPerPixel)
{
    uint32_t pixels[6] = {};
    // Table entries count bytes, not pixels: 3 pixels of 4 bytes make 12. Pixel (2, 1) is then at
    // 12 + 2 * 4 = 20 bytes, which is element 5 of the array.
    int32_t table[2] = {0, 12};  // top-down, 3 pixels a row
    TCDataStruct d{};
    d.m_dwWidth = 3;
    d.m_dwHeight = 2;
    d.m_pBuffer = reinterpret_cast<uint8_t*>(pixels);
    d.m_pTable = table;
    EXPECT_EQ(reinterpret_cast<uint32_t*>(TCSeek32(&d, 2, 1)), &pixels[5]);
    // The size was written through m_dwWidth and m_dwHeight and is read back through m_size, so
    // the two must stay views of the same values.
    EXPECT_EQ(d.m_size.x, 3);
    EXPECT_EQ(d.m_size.y, 2);
}

// Each coordinate is clamped by itself: (9, -2) on a 4 x 3 channel becomes (3, 0). An empty
// channel has no nearest pixel, so the result there is null and a caller has to expect it.
TEST(DibCore, SeekInsideClampsToTheNearestEdgePixel)
{
    TChannel ch(4, 3);
    EXPECT_EQ(ch.seekInside(-5, 1), ch.seek(0, 1));
    EXPECT_EQ(ch.seekInside(9, -2), ch.seek(3, 0));
    EXPECT_EQ(ch.seekInside(2, 7), ch.seek(2, 2));
    TChannel empty;
    EXPECT_EQ(empty.seekInside(0, 0), nullptr);
}

TEST(DibCore, ResizeThatCannotSucceedLeavesAnEmptyImage)
{
    struct Case {
        int32_t x, y;
        bool ok;
    };
    // A zero side counts as success and still leaves the image empty, so a true result from Resize
    // does not prove there are pixels. The last case is 65536 * 32768 = 2^31 bytes, one more than
    // an int32_t offset can hold.
    const Case cases[] = {
        {0, 0, true},        {0, 5, true},          {7, 0, true},         {-1, 4, false},
        {4, -1, false},      {100000, 100000, false}, {INT32_MAX, 2, false}, {65536, 32768, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a filled 3 x 3 channel, so the checks below also show that the old
        // buffer and table are given up when the new size is refused.
        TChannel ch(3, 3);
        ASSERT_TRUE(ch.isEnable());
        EXPECT_EQ(ch.Resize(c.x, c.y), c.ok) << c.x << " x " << c.y;
        EXPECT_FALSE(ch.isEnable());
        EXPECT_EQ(ch.Width(), 0);
        EXPECT_EQ(ch.Height(), 0);
        EXPECT_EQ(ch.Buffer(), nullptr);
        EXPECT_EQ(ch.YTable(), nullptr);
        EXPECT_FALSE(DibIsEnable(&ch));
    }
    EXPECT_FALSE(DibIsEnable(nullptr));
}

TEST(DibCore, ImageBytesAreRefusedBeyondWhatRowOffsetsAddress)
{
    // Starts at a nonzero value so that the zero stored for an empty image is visible.
    size_t bytes = 1;
    EXPECT_TRUE(DibImageBytes(1000, 1000, 4, bytes));
    EXPECT_EQ(bytes, 4000000u);
    EXPECT_TRUE(DibImageBytes(0, 5, 4, bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(DibImageBytes(INT32_MAX, 1, 1, bytes));
    // The limit applies to bytes and not to pixels: the same width passes at 1 byte per pixel and
    // is refused at 4.
    EXPECT_FALSE(DibImageBytes(INT32_MAX, 1, 4, bytes));
    EXPECT_FALSE(DibImageBytes(46341, 46341, 1, bytes));  // just above 2^31 bytes
    EXPECT_FALSE(DibImageBytes(-3, 2, 1, bytes));
    EXPECT_EQ(bytes, 0u);
}

TEST(DibCore, ClippingAndBox)
{
    TChannel ch(10, 8);
    sRect r{-3, 2, 20, 5};
    EXPECT_TRUE(ch.clipping(&r));
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 2);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y1, 5);
    // The right and bottom ends are exclusive, so a rectangle starting at x = 10 shares no pixel
    // with a channel 10 wide.
    sRect outside{10, 0, 12, 8};
    EXPECT_FALSE(ch.clipping(&outside));

    // The box spans x 8 to 13 and y -4 to 2. Cut to the 10 x 8 channel it keeps x 8 to 10 and y 0
    // to 2, so the height shrinks by the rows lost at the top.
    sBox b{8, -4, 5, 6};
    EXPECT_TRUE(ch.clipping(&b));
    EXPECT_EQ(b.x, 8);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.w, 2);
    EXPECT_EQ(b.h, 2);
    sBox huge{INT32_MAX - 1, 0, INT32_MAX, 3};  // its end must not wrap into the image
    EXPECT_FALSE(ch.clipping(&huge));

    sBox whole{};
    EXPECT_TRUE(ch.getBox(&whole));
    EXPECT_EQ(whole.w, 10);
    EXPECT_EQ(whole.h, 8);
    TChannel empty;
    EXPECT_FALSE(empty.getBox(&whole));
}

// Position and box are both changed in place and have to move together, or the copied pixels would
// land shifted. In the third case the destination starts at (-3, -1), so the box start moves from
// (2, 2) to (5, 3) and its size falls from 6 x 6 to 3 x 5.
TEST(DibCore, ClipBltBoxClipsSourceThenDestination)
{
    struct Case {
        sSize dst, src;
        sPos dpos;
        sBox box;
        bool ok;
        sPos wantPos;
        sBox wantBox;
    };
    const Case cases[] = {
        // the source's left end cut, the destination shifted by the same amount
        {{10, 1}, {4, 1}, {3, 0}, {-2, 0, 5, 1}, true, {5, 0}, {0, 0, 3, 1}},
        {{10, 1}, {4, 1}, {-10, 0}, {-2, 0, 5, 1}, false, {}, {}},
        // the destination's left end cut moves the source start
        {{10, 10}, {10, 10}, {-3, -1}, {2, 2, 6, 6}, true, {0, 0}, {5, 3, 3, 5}},
        // right and bottom ends cut by the destination
        {{6, 5}, {10, 10}, {4, 3}, {0, 0, 10, 10}, true, {4, 3}, {0, 0, 2, 2}},
        // box beyond the source
        {{10, 10}, {4, 4}, {0, 0}, {4, 0, 2, 2}, false, {}, {}},
        {{10, 10}, {4, 4}, {0, 0}, {0, -2, 2, 2}, false, {}, {}},
        // a negative width never passes
        {{10, 10}, {4, 4}, {0, 0}, {2, 0, -1, 2}, false, {}, {}},
        // extreme values do not wrap
        {{10, 10}, {10, 10}, {INT32_MAX, 0}, {-5, 0, 10, 1}, false, {}, {}},
        {{10, 10}, {10, 10}, {0, 0}, {INT32_MIN, 0, INT32_MAX, 1}, false, {}, {}},
    };
    for (const Case& c : cases) {
        sPos dpos = c.dpos;
        sBox box = c.box;
        ASSERT_EQ(ClipBltBox(&c.dst, &c.src, &dpos, &box), c.ok) << c.box.x << "," << c.dpos.x;
        // For a refused copy just the result is checked; what is left in the position and the box
        // is not part of the expectation.
        if (!c.ok)
            continue;
        EXPECT_EQ(dpos.x, c.wantPos.x);
        EXPECT_EQ(dpos.y, c.wantPos.y);
        EXPECT_EQ(box.x, c.wantBox.x);
        EXPECT_EQ(box.y, c.wantBox.y);
        EXPECT_EQ(box.w, c.wantBox.w);
        EXPECT_EQ(box.h, c.wantBox.h);
    }
}

TEST(DibCore, InfoHeadersPadRowsAndConvertDpi)
{
    TChannel ch(5, 3);
    BitmapInfoHeader h{};
    // The return value is the row length in bytes, padded to a multiple of 4 as bitmap rows
    // require: 5 * 3 = 15 becomes 16, and three rows give the 48 of biSizeImage.
    EXPECT_EQ(ch.setupInfoHeader24(h, 72), 16);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, kBiRgb);
    EXPECT_EQ(h.biSizeImage, 48u);
    // 72 dpi is 72 / 0.0254 = 2834.6 pixels per metre, and the fraction is dropped rather than
    // rounded.
    EXPECT_EQ(h.biXPelsPerMeter, 2834);
    EXPECT_EQ(h.biYPelsPerMeter, 2834);
    EXPECT_EQ(h.biClrUsed, 0u);

    EXPECT_EQ(ch.setupInfoHeader8(h, 256, 96), 8);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biXPelsPerMeter, 3779);

    EXPECT_EQ(ch.setupInfoHeader32(h, 300), 20);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biSizeImage, 60u);
    EXPECT_EQ(h.biXPelsPerMeter, 11811);
    // The same header held 256 colours from the 8-bit call, so this shows that the field is
    // written again and not left over.
    EXPECT_EQ(h.biClrUsed, 0u);

    EXPECT_EQ(DpiToPelsPerMeter(0), 0);
    EXPECT_EQ(DpiToPelsPerMeter(254), 10000);
    // No resolution is negative, and none beyond the field's reach wraps.
    EXPECT_EQ(DpiToPelsPerMeter(-1900000000), 0);
    EXPECT_EQ(DpiToPelsPerMeter(603979848), INT32_MAX);
    EXPECT_EQ(DpiToPelsPerMeter(65535), 2580118);
}

// A large image's memory freed is handed to the next image of that size, not to another size or
// to memory that must start zeroed, and zeroed memory still starts zeroed after a reuse.
TEST(DibCore, LargeImageMemoryGoesToTheNextImageOfItsSize)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer build keeps freed memory out of use";
    constexpr size_t kBig = size_t(6) << 20;  // past the size from which memory is kept
    uint8_t* a = DibAllocBytes(kBig);
    ASSERT_NE(a, nullptr);
    // Marks both ends of the block, so stale contents would show up in the zero checks further
    // down.
    a[0] = 0x5A;
    a[kBig - 1] = 0xA5;
    DibFree(a);
    // The larger and the zeroed request come before the matching one on purpose: the freed block
    // is still available to them, and they must pass it over.
    uint8_t* other = DibAllocBytes(kBig + (size_t(1) << 20));
    uint8_t* zero = DibAllocZeroBytes(kBig);
    uint8_t* same = DibAllocBytes(kBig);
    EXPECT_NE(other, a);
    EXPECT_NE(zero, a);
    EXPECT_EQ(same, a);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero[0], 0);
    EXPECT_EQ(zero[kBig - 1], 0);
    DibFree(other);
    DibFree(zero);
    DibFree(same);
    // A composed picture's level takes the memory of the one freed before it, cleared.
    const uint8_t* before = nullptr;
    {
        TTC picture(1200, 1000, false);
        ASSERT_TRUE(picture.isEnable());
        // Filled with a nonzero pattern so that memory reused without clearing would be noticed.
        picture.fillAll(0x77777777);
        // Kept past the picture's lifetime for an address comparison; it must not be dereferenced
        // after the block ends.
        before = picture.Buffer();
    }
    TTC next(1200, 1000, false);
    EXPECT_EQ(next.Buffer(), before);
    for (int32_t y = 0; y < next.Height(); y += 7)
        for (int32_t x = 0; x < next.Width(); x += 13) ASSERT_EQ(next.PixelGet(x, y), 0u) << x << ", " << y;
    // The sampling steps of 13 and 7 miss the last pixel, so the end of the buffer is checked
    // separately.
    EXPECT_EQ(next.PixelGet(1199, 999), 0u);
    // Small images come from the heap as before.
    uint8_t* small = DibAllocBytes(4096);
    ASSERT_NE(small, nullptr);
    DibFree(small);
}

}  // namespace
