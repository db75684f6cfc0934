// The clipboard's formats as the document reads and writes them, on the process's own store (no
// display): layer attributes and clip boxes round-trip, pictures paste opaque unless their layer
// attributes came along, and damaged or hostile bytes are refused or clamped.
#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_fields.h"
#include "document/chunk_io.h"
#include "document/clipboard_exchange.h"
#include "document/layer_data.h"
#include "image/bmp_file.h"
#include "image/tmtc.h"
#include "platform/clipboard.h"
#include "tests/document/layer_cmd_fixture.h"

namespace {

using layer_cmd::Doc;

// Builds a layer attribute chunk: tag, size field, header, then the title in UTF-16 units with no
// closing zero. The size field is written as given, so a test can make it disagree with the data
// that follows.
std::vector<uint8_t> LayerAttrBytes(const SOlyHeader& h, const std::u16string& title, uint32_t sizeField)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKLYR);
    w.u32(sizeField);
    b.resize(b.size() + kOlyHeaderBytes);
    // The header starts after the 4-byte tag and the 4-byte size; the resize above made the room
    // for it.
    EncodeOlyHeader(h, b.data() + 8);
    for (char16_t c : title) EvWriter(b).u16(uint16_t(c));
    return b;
}

// A BMP file of w x h at 24 or 32 bits; height negative for a top-down file. Pixel (x, y) of the
// picture (y from the top) is x + 16 y in blue, 0x80 in green, y in red and 0x40 + x in alpha.
std::vector<uint8_t> BmpFile(int32_t w, int32_t h, int bits)
{
    const int32_t rows = h < 0 ? -h : h;
    const size_t rowBytes = BmpRowBytes(w, bits);
    // The vector starts zeroed, so the padding that fills each row up to a multiple of four bytes
    // is 0.
    std::vector<uint8_t> b(kBmpHeadersBytes + rowBytes * size_t(rows));
    BmpFileHeader fh;
    fh.bfSize = uint32_t(b.size());
    fh.bfOffBits = kBmpHeadersBytes;
    WriteBmpFileHeader(fh, b.data());
    // Zeroing the rest leaves the compression field at 0, which means plain uncompressed pixels.
    BitmapInfoHeader ih{};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = uint16_t(bits);
    ih.biSizeImage = uint32_t(rowBytes * size_t(rows));
    WriteBitmapInfoHeader(ih, b.data() + kBmpFileHeaderBytes);
    for (int32_t r = 0; r < rows; ++r) {
        // A positive height stores the bottom row first: with two rows, file row 0 is picture row
        // 1. A negative height stores them in picture order.
        const int32_t y = h < 0 ? r : rows - 1 - r;
        uint8_t* row = b.data() + kBmpHeadersBytes + rowBytes * size_t(r);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = row + size_t(x) * size_t(bits / 8);
            p[0] = uint8_t(x + 16 * y);
            p[1] = 0x80;
            p[2] = uint8_t(y);
            if (bits == 32) p[3] = uint8_t(0x40 + x);
        }
    }
    return b;
}

// A copy of bytes with a little-endian word written at `at`.
std::vector<uint8_t> WithLE32(const std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    std::vector<uint8_t> b = bytes;
    // A word that would not fit leaves the copy unchanged.
    if (at + 4 <= b.size())
        for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
}

// Puts one picture on the clipboard, with layer attributes beside it when attr is given. A failed
// assertion in here returns only from this helper, so the calling test carries on.
void Put(const std::string& mime, std::vector<uint8_t> bytes, const std::vector<uint8_t>* attr = nullptr)
{
    platform::ClipboardContent c;
    c.setData(mime, std::move(bytes));
    if (attr) c.setData(kMimeLayerAttr, *attr);
    ASSERT_TRUE(platform::ClipboardPut(std::move(c)));
}

TEST(ClipboardExchange, LayerAttributesAndClipBoxRoundTrip)
{
    Doc d;
    ASSERT_TRUE(d.build());
    CLayerData& src = d.at(1);
    src.setTrans(130);
    src.setCaption("線画");
    src.viewPos = {-7, 3};
    // Formats are gathered in the copy object first and reach the clipboard together at commit.
    TClipboardCopy copy;
    ASSERT_TRUE(copy.putLayerAttr(src));
    copy.putClipBox({5, -2, 30, 40});
    ASSERT_TRUE(copy.commit());

    SOlyHeader h;
    std::string title;
    ASSERT_TRUE(GetLayerAttrFromClipboard(h, title));
    EXPECT_EQ(title, "線画");
    EXPECT_EQ(h.trans, 130);
    EXPECT_EQ(h.viewPos, (sPos{-7, 3}));
    // The test never sets this flag on the layer; it comes with the copied attributes.
    EXPECT_TRUE(h.flags & kOlyClipboard);
    sBox box;
    ASSERT_TRUE(GetClipBoxFromClipboard(box));
    EXPECT_EQ(box, (sBox{5, -2, 30, 40}));

    // A copy holds exactly its own formats: the next one has no clip box left.
    TClipboardCopy next;
    ASSERT_TRUE(next.putLayerAttr(src));
    ASSERT_TRUE(next.commit());
    EXPECT_FALSE(GetClipBoxFromClipboard(box));
    EXPECT_TRUE(HasLayerAttrFormat());
}

TEST(ClipboardExchange, HostileLayerAttributesAndClipBoxes)
{
    SOlyHeader h;
    h.viewSize = {50000, -4};
    h.viewPos = {-90000, 12};
    h.imgSize = {1 << 30, 20};
    h.mode = 200;
    // The size field counts the 72 header bytes and the title. Here it claims 8 title bytes while
    // "abc" supplies 6, so the title has to end with the data.
    const std::vector<uint8_t> good = LayerAttrBytes(h, u"abc", 72 + 8);
    SOlyHeader out;
    std::string title;
    ASSERT_TRUE(ParseLayerAttr(good.data(), good.size(), out, title));
    EXPECT_EQ(title, "abc");
    // Out-of-range values are pulled to the nearest bound instead of failing the parse: 50000
    // becomes 10000, -4 becomes 1 and -90000 becomes -10000, while 12 is kept.
    EXPECT_EQ(out.viewSize, (sSize{10000, 1}));
    EXPECT_EQ(out.viewPos, (sPos{-10000, 12}));
    EXPECT_EQ(out.imgSize.x, kMaxStoredLayerEdge);

    // A title without its zero ends with the data (and with the chunk's size field).
    const std::vector<uint8_t> unterminated = LayerAttrBytes(h, u"abcdef", 72 + 6);
    ASSERT_TRUE(ParseLayerAttr(unterminated.data(), unterminated.size(), out, title));
    EXPECT_EQ(title, "abc");
    const std::vector<uint8_t> longField = LayerAttrBytes(h, u"ab", 0x7FFFFFF0);
    ASSERT_TRUE(ParseLayerAttr(longField.data(), longField.size(), out, title));
    EXPECT_EQ(title, "ab");

    // One byte less than the header needs, so the chunk is refused even though the data itself is
    // long enough.
    const std::vector<uint8_t> size71 = LayerAttrBytes(h, u"", 71);
    EXPECT_FALSE(ParseLayerAttr(size71.data(), size71.size(), out, title));
    std::vector<uint8_t> wrongTag = good;
    wrongTag[0] = 'X';
    EXPECT_FALSE(ParseLayerAttr(wrongTag.data(), wrongTag.size(), out, title));
    for (size_t n = 0; n < kLayerAttrTitleOffset; ++n) EXPECT_FALSE(ParseLayerAttr(good.data(), n, out, title)) << n;

    // Two 32-bit words, where a box needs four. The parser and the clipboard reader both have to
    // refuse them.
    const uint8_t eight[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    sBox box;
    EXPECT_FALSE(ParseClipBox(eight, sizeof eight, box));
    Put(kMimeClipBox, std::vector<uint8_t>(eight, eight + 8));
    EXPECT_FALSE(GetClipBoxFromClipboard(box));
}

TEST(ClipboardExchange, PicturesPasteOpaqueUnlessTheirAttributesCame)
{
    TMTC img(3, 2);
    // The alpha is 0x10, 0x20 or 0x30 by column and never 255, so a paste that keeps it can be
    // told from one that forces it opaque.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) img.pixelAt(x, y)->all = 0x10203040u * uint32_t(x + 1) + uint32_t(y);
    {
        TClipboardCopy c;
        // The box reaches past the 3 x 2 image and is cut to columns 1 and 2 of both rows, giving
        // a 2 x 2 picture.
        ASSERT_TRUE(c.putImage(img, {1, 0, 5, 5}, true));
        ASSERT_TRUE(c.commit());
    }
    std::unique_ptr<TMTC> got = GetClipboardImage();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), 2);
    ASSERT_EQ(got->Height(), 2);
    // Pasted pixel (0, 1) is source pixel (1, 1): 0x20406081 comes back as 0xFF406081.
    EXPECT_EQ(got->pixelAt(0, 1)->all, (img.pixelAt(1, 1)->all & 0x00FFFFFFu) | 0xFF000000u);

    Doc d;
    ASSERT_TRUE(d.build());
    {
        TClipboardCopy c;
        ASSERT_TRUE(c.putImage(img, {0, 0, 3, 2}, true));
        ASSERT_TRUE(c.putLayerAttr(d.at(1)));
        ASSERT_TRUE(c.commit());
    }
    got = GetClipboardImage();
    ASSERT_TRUE(got);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(got->pixelAt(x, y)->all, img.pixelAt(x, y)->all) << x << "," << y;

    // A 24-bit copy never carries the image's alpha.
    {
        TClipboardCopy c;
        ASSERT_TRUE(c.putImage(img, {0, 0, 3, 2}, false));
        ASSERT_TRUE(c.putLayerAttr(d.at(1)));
        ASSERT_TRUE(c.commit());
    }
    got = GetClipboardImage();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixelAt(2, 1)->A, 255);
    // Nothing to copy outside the image.
    TClipboardCopy none;
    EXPECT_FALSE(none.putImage(img, {10, 10, 4, 4}, false));
}

TEST(ClipboardExchange, BmpFromAnotherProgram)
{
    struct Case {
        int32_t w, h;
        int bits;
    };
    // Both row orders at both depths. Three pixels at 24 bits take 9 bytes, stored as 12, so a
    // reader that ignores the padding would drift from the second row on.
    for (const Case c : {Case{3, 2, 24}, Case{3, -2, 24}, Case{5, 3, 32}, Case{1, -4, 32}}) {
        std::vector<uint8_t> attr;
        Put(kMimeBmp, BmpFile(c.w, c.h, c.bits));
        std::unique_ptr<TMTC> img = GetClipboardImage();
        ASSERT_TRUE(img) << c.w << "x" << c.h << "@" << c.bits;
        const int32_t rows = c.h < 0 ? -c.h : c.h;
        ASSERT_EQ(img->Width(), c.w);
        ASSERT_EQ(img->Height(), rows);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const sBGRA p = *img->pixelAt(x, y);
                EXPECT_EQ(p.B, uint8_t(x + 16 * y));
                EXPECT_EQ(p.R, uint8_t(y));
                EXPECT_EQ(p.A, 255);  // no layer attributes: opaque
            }
    }
    // With the layer attributes a 32-bit picture keeps its alpha.
    Doc d;
    ASSERT_TRUE(d.build());
    const std::vector<uint8_t> attr = EncodeLayerAttr(d.at(1));
    Put(kMimeBmp, BmpFile(4, 2, 32), &attr);
    std::unique_ptr<TMTC> img = GetClipboardImage();
    ASSERT_TRUE(img);
    // Column 3 was written with alpha 0x40 + 3.
    EXPECT_EQ(img->pixelAt(3, 0)->A, 0x43);
}

TEST(ClipboardExchange, HostileBmpIsRefused)
{
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    std::vector<uint8_t> good = BmpFile(6, 4, 24);
    cases.push_back({"short rows", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    // 30 bytes end inside the info header, which starts at byte 14.
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
    cases.push_back({"huge width", WithLE32(good, kBmpFileHeaderBytes + 4, 0x7FFFFFF0u)});
    // Negating -2147483648 does not fit in 32 bits, so taking the absolute height cannot work
    // here.
    cases.push_back({"most negative height", WithLE32(good, kBmpFileHeaderBytes + 8, 0x80000000u)});
    cases.push_back({"zero width", WithLE32(good, kBmpFileHeaderBytes + 4, 0)});
    cases.push_back({"bit count 7", WithLE32(good, kBmpFileHeaderBytes + 14, 7)});
    // Byte 10 of the file header holds the offset of the pixels.
    cases.push_back({"pixels beyond the end", WithLE32(good, 10, 0xFFFFFF00u)});
    for (auto& [name, bytes] : cases) {
        Put(kMimeBmp, bytes);
        EXPECT_FALSE(GetClipboardImage()) << name;
    }
    // And every cut of a good file: refused or read, never beyond the data.
    for (size_t n = 0; n < good.size(); ++n) {
        Put(kMimeBmp, std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)));
        EXPECT_FALSE(GetClipboardImage()) << n;
    }
}

TEST(ClipboardExchange, TextRoundTrips)
{
    ASSERT_TRUE(SetClipboardText("テキスト abc"));
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), "テキスト abc");
    // Text alone must not be reported as a picture.
    EXPECT_FALSE(ClipboardHasImage());
}

}  // namespace
