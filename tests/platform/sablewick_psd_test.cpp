#include "platform/sablewick_psd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/sablewick_image.h"
#include "tests/platform/psd_builder.h"

namespace sw = sablewick;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Plane(int32_t w, int32_t h, uint32_t seed)
{
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i % 7 < 3 ? seed : (i * 37 + seed) >> 1);
    return p;
}

TEST(SablewickPsd, PackBitsRoundTripsAndRefusesOverruns)
{
    const std::vector<std::vector<uint8_t>> rows = {
        {}, {5}, {5, 5}, {1, 2}, std::vector<uint8_t>(300, 9), Plane(257, 1, 3), {1, 2, 2, 3, 3, 3, 4},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> packed;
        sw::PackBitsEncode(r.data(), r.size(), packed);
        std::vector<uint8_t> back(r.size());
        EXPECT_TRUE(sw::PackBitsDecode(packed.data(), packed.size(), back.data(), back.size())) << r.size();
        EXPECT_EQ(back, r);
    }
    // A run of 200 takes two packets: 128 is the longest.
    std::vector<uint8_t> packed;
    const std::vector<uint8_t> run(200, 7);
    sw::PackBitsEncode(run.data(), run.size(), packed);
    EXPECT_EQ(packed, (std::vector<uint8_t>{129, 7, 185, 7}));
    uint8_t out[4];
    const uint8_t literalPast[] = {4, 1, 2};            // five literals, two given
    const uint8_t runPast[] = {0xFB, 9};                // a run of 6 into 4
    const uint8_t runMissing[] = {0xFE};                // the run's byte is missing
    EXPECT_FALSE(sw::PackBitsDecode(literalPast, sizeof literalPast, out, 4));
    EXPECT_FALSE(sw::PackBitsDecode(runPast, sizeof runPast, out, 4));
    EXPECT_FALSE(sw::PackBitsDecode(runMissing, sizeof runMissing, out, 4));
    const uint8_t noop[] = {0x80, 0xFD, 1};
    EXPECT_TRUE(sw::PackBitsDecode(noop, sizeof noop, out, 4));
}

PsdTestFile TwoLayerFile()
{
    PsdTestFile f;
    f.width = 5, f.height = 4;
    f.composite = {Plane(5, 4, 1), Plane(5, 4, 2), Plane(5, 4, 3)};
    PsdTestLayer a{-2, 1, 3, 3, {{-1, Plane(5, 2, 200)}, {0, Plane(5, 2, 10)}, {1, Plane(5, 2, 20), kPsdRaw}, {2, Plane(5, 2, 30)}}};
    a.blend = "mul ";
    a.opacity = 128;
    a.clipping = 1;
    a.flags = 0x2;
    PsdTestLayer b{0, 0, 0, 0, {{-1, {}}, {0, {}}, {1, {}}, {2, {}}}};
    b.section = 3;
    b.name = "";
    f.layers = {b, a};
    return f;
}

TEST(SablewickPsd, ReadsRecordsPlanesAndComposite)
{
    const PsdTestFile f = TwoLayerFile();
    const auto bytes = f.bytes();
    sw::PsdReader r;
    ASSERT_EQ(r.openMemory(bytes.data(), bytes.size()), sw::kPsdOk);
    EXPECT_EQ(r.info().width, 5);
    EXPECT_EQ(r.info().colorMode, sw::kPsdModeRGB);
    EXPECT_EQ(r.info().bitsPerPixel, 24);
    ASSERT_EQ(r.info().layerCount, 2);
    sw::PsdLayerRecord rec;
    ASSERT_EQ(r.layerRecord(0, rec), sw::kPsdOk);
    EXPECT_EQ(rec.setRole, sw::kPsdSetDivider);
    ASSERT_EQ(r.layerRecord(1, rec), sw::kPsdOk);
    EXPECT_EQ(rec.left, -2);
    EXPECT_EQ(rec.width(), 5);
    EXPECT_EQ(std::string(rec.blendKey.data(), 4), "mul ");
    EXPECT_EQ(rec.opacity, 128);
    EXPECT_EQ(rec.clipping, 1);
    EXPECT_EQ(rec.flags, 0x2);
    EXPECT_EQ(rec.name, u"L");
    EXPECT_LT(rec.id, 0);
    sw::PsdPlane p;
    for (int ch = 0; ch < 4; ++ch) {
        ASSERT_EQ(r.layerChannel(1, ch, p), sw::kPsdOk) << ch;
        EXPECT_EQ(p.bytes, f.layers[1].channels[size_t(ch)].plane) << ch;
        EXPECT_EQ(p.x, -2);
        EXPECT_EQ(p.y, 1);
    }
    for (int ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(r.documentChannel(ch, p), sw::kPsdOk);
        EXPECT_EQ(p.bytes, f.composite[size_t(ch)]) << ch;
    }
    EXPECT_EQ(r.documentChannel(3, p), sw::kPsdNoSuchItem);
    EXPECT_EQ(r.layerRecord(2, rec), sw::kPsdNoSuchItem);
}

TEST(SablewickPsd, ModesDepthsAndDamage)
{
    auto with = [](auto change) {
        PsdTestFile f = TwoLayerFile();
        change(f);
        return f.bytes();
    };
    auto patched = [](size_t at, std::vector<uint8_t> v) {
        auto b = TwoLayerFile().bytes();
        std::copy(v.begin(), v.end(), b.begin() + ptrdiff_t(at));
        return b;
    };
    const auto good = TwoLayerFile().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int open;
    } cases[] = {
        {"16-bit", with([](PsdTestFile& f) { f.depth = 16, f.composite.clear(); }), sw::kPsdUnsupported},
        {"CMYK", with([](PsdTestFile& f) { f.mode = 4, f.channels = 4; }), sw::kPsdUnsupported},
        {"Lab", with([](PsdTestFile& f) { f.mode = 9; }), sw::kPsdUnsupported},
        {"indexed", with([](PsdTestFile& f) { f.mode = 2, f.channels = 1; }), sw::kPsdUnsupported},
        {"width 30001", with([](PsdTestFile& f) { f.width = 30001, f.composite.clear(); }), sw::kPsdDamaged},
        {"no signature", patched(0, {'8', 'B', 'P', 'T'}), sw::kPsdNotPsd},
        {"version 2", patched(4, {0, 2}), sw::kPsdNotPsd},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 40), sw::kPsdDamaged},
        {"resources past the end", patched(30, {0x7F, 0, 0, 0}), sw::kPsdDamaged},
        {"resource length past the end",
         with([](PsdTestFile& f) {
             f.resource(1006, {3, 'a', 'b', 'c'});
             f.resources[10] = 0x10;  // the block's size field, its high-order bytes
         }),
         sw::kPsdDamaged},
    };
    for (const Case& c : cases) {
        sw::PsdReader r;
        EXPECT_EQ(r.openMemory(c.bytes.data(), c.bytes.size()), c.open) << c.what;
        EXPECT_FALSE(r.valid()) << c.what;
    }

    // Damage inside a layer refuses that layer or channel only.
    sw::PsdLayerRecord rec;
    sw::PsdPlane p;
    {
        const auto b = with([](PsdTestFile& f) { std::swap(f.layers[1].left, f.layers[1].right); });
        sw::PsdReader r;
        ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
        EXPECT_EQ(r.layerRecord(1, rec), sw::kPsdDamaged) << "negative layer rectangle";
        EXPECT_EQ(r.layerRecord(0, rec), sw::kPsdOk);
    }
    {
        // A PackBits run that overruns its row.
        auto f = TwoLayerFile();
        const auto b0 = f.bytes();
        sw::PsdReader r0;
        ASSERT_EQ(r0.openMemory(b0.data(), b0.size()), sw::kPsdOk);
        ASSERT_EQ(r0.layerRecord(1, rec), sw::kPsdOk);
        auto b = b0;
        const uint64_t at = rec.channels[1].offset + 2 + 2 * 2;  // the first packet of red
        b[at] = 0x81;  // a run of 128 into a row of 5
        sw::PsdReader r;
        ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
        EXPECT_EQ(r.layerChannel(1, 1, p), sw::kPsdDamaged);
        EXPECT_EQ(r.layerChannel(1, 0, p), sw::kPsdOk);
    }
    {
        // A channel whose length reaches past the layer section.
        auto b = good;
        sw::PsdReader r0;
        ASSERT_EQ(r0.openMemory(b.data(), b.size()), sw::kPsdOk);
        // Header 26, three empty or fixed lengths, the layer info's lengths and count: the first
        // record at 44, 86 bytes long; the second record's first channel (-1) and its length.
        const size_t at = 44 + 86 + 16 + 2 + 2;
        ASSERT_EQ(b[at - 2], 0xFF);
        ASSERT_EQ(b[at - 1], 0xFF);
        b[at] = 0x10;
        sw::PsdReader r;
        EXPECT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdDamaged);
    }
}

// Raw, PackBits, deflated and predicted-then-deflated data give the same planes, in layers and in
// the composite (one stream for all its channels there).
TEST(SablewickPsd, EveryCompressionGivesTheSamePlanes)
{
    for (uint16_t comp : {kPsdRaw, kPsdPackBits, kPsdZip, kPsdZipPredicted}) {
        SCOPED_TRACE(comp);
        PsdTestFile f = TwoLayerFile();
        for (auto& ch : f.layers[1].channels) ch.compression = comp;
        f.compositeCompression = comp;
        const auto b = f.bytes();
        sw::PsdReader r;
        ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
        sw::PsdPlane p;
        for (int ch = 0; ch < 4; ++ch) {
            ASSERT_EQ(r.layerChannel(1, ch, p), sw::kPsdOk) << ch;
            EXPECT_EQ(p.bytes, f.layers[1].channels[size_t(ch)].plane) << ch;
        }
        for (int ch = 0; ch < 3; ++ch) {
            ASSERT_EQ(r.documentChannel(ch, p), sw::kPsdOk) << ch;
            EXPECT_EQ(p.bytes, f.composite[size_t(ch)]) << ch;
        }
    }
}

// Damaged channel data refuses that channel with kPsdDamaged, never reads or writes past either
// side; what cannot be undone (prediction of a bitmap, an unknown method) is unsupported.
TEST(SablewickPsd, DamagedChannelDataIsRefused)
{
    const std::vector<uint8_t> red = TwoLayerFile().layers[1].channels[1].plane;  // 5 x 2
    const std::vector<uint8_t> zip = PsdDeflate(red, 5, false);
    std::vector<uint8_t> flipped = zip;
    flipped[zip.size() / 2] ^= 0x55;
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
    struct Case {
        const char* what;
        uint16_t compression;
        std::vector<uint8_t> stored;
        int code;
    } cases[] = {
        {"deflated, cut short", kPsdZip, std::vector<uint8_t>(zip.begin(), zip.end() - 5), sw::kPsdDamaged},
        {"deflated, one byte short of the plane", kPsdZip, PsdDeflate(std::vector<uint8_t>(red.begin(), red.end() - 1), 5, false), sw::kPsdDamaged},
        {"deflated, one byte more than the plane", kPsdZip, PsdDeflate(cat(red, {7}), 5, false), sw::kPsdDamaged},
        {"deflated, bytes after the stream", kPsdZip, cat(zip, {0, 0}), sw::kPsdDamaged},
        {"deflated, a flipped byte", kPsdZip, flipped, sw::kPsdDamaged},
        {"deflated, not a stream", kPsdZipPredicted, {1, 2, 3, 4, 5, 6, 7, 8}, sw::kPsdDamaged},
        {"deflated, a bomb's claim", kPsdZip, {0x78}, sw::kPsdDamaged},
        {"PackBits, rows past the data", kPsdPackBits, {0, 3, 0, 3, 2, 1, 2}, sw::kPsdDamaged},
        {"PackBits, a row one byte short", kPsdPackBits, {0, 2, 0, 2, 0xFD, 1, 0xFD, 2}, sw::kPsdDamaged},
        {"PackBits, a run beyond the row", kPsdPackBits, {0, 2, 0, 2, 0xFB, 1, 0xFC, 2}, sw::kPsdDamaged},
        {"compression 4", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, sw::kPsdUnsupported},
    };
    for (const Case& c : cases) {
        PsdTestFile f = TwoLayerFile();
        f.layers[1].channels[1].compression = c.compression;
        f.layers[1].channels[1].stored = c.stored;
        const auto b = f.bytes();
        sw::PsdReader r;
        ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk) << c.what;
        sw::PsdPlane p;
        EXPECT_EQ(r.layerChannel(1, 1, p), c.code) << c.what;
        EXPECT_EQ(r.layerChannel(1, 2, p), sw::kPsdOk) << c.what;
    }

    // The composite's one stream: short, long, damaged.
    PsdTestFile f = TwoLayerFile();
    f.compositeCompression = kPsdZip;
    for (size_t cut : {size_t(1), size_t(6)}) {
        auto b = f.bytes();
        b.resize(b.size() - cut);
        sw::PsdReader r;
        ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
        sw::PsdPlane p;
        EXPECT_EQ(r.documentChannel(0, p), sw::kPsdDamaged) << cut;
        EXPECT_EQ(r.documentChannel(2, p), sw::kPsdDamaged) << cut;
    }
    f.composite.push_back(Plane(5, 4, 9));  // one plane more than the three channels
    auto b = f.bytes();
    sw::PsdReader r;
    ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
    sw::PsdPlane p;
    EXPECT_EQ(r.documentChannel(1, p), sw::kPsdDamaged);
    // Predicted rows of a bitmap have no pixels to predict from.
    PsdTestFile bits;
    bits.mode = 0, bits.depth = 1, bits.channels = 1, bits.width = 10, bits.height = 2;
    bits.composite = {{0xF0, 0x40, 0x01, 0xC0}};
    bits.compositeCompression = kPsdZip;
    b = bits.bytes();
    ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
    ASSERT_EQ(r.documentChannel(0, p), sw::kPsdOk);
    EXPECT_EQ(p.bytes, bits.composite[0]);
    bits.compositeCompression = kPsdZipPredicted;
    b = bits.bytes();
    ASSERT_EQ(r.openMemory(b.data(), b.size()), sw::kPsdOk);
    EXPECT_EQ(r.documentChannel(0, p), sw::kPsdUnsupported);
}

TEST(SablewickPsd, GreyBitmapRawAndChannelNames)
{
    PsdTestFile grey;
    grey.mode = 1, grey.channels = 2;
    grey.width = 3, grey.height = 2;
    grey.composite = {{1, 2, 3, 4, 5, 6}, {9, 9, 9, 0, 0, 0}};
    grey.compositeCompression = kPsdRaw;
    grey.resource(1006, {5, 'A', 'l', 'p', 'h', 'a', 0, 9, 'c', 'u', 't'});
    grey.resource(1005, {0, 150, 0, 0, 0, 1, 0, 1, 0, 150, 0, 0, 0, 1, 0, 1});
    const auto g = grey.bytes();
    sw::PsdReader r;
    ASSERT_EQ(r.openMemory(g.data(), g.size()), sw::kPsdOk);
    EXPECT_EQ(r.info().colorMode, sw::kPsdModeGrey);
    EXPECT_EQ(r.info().bitsPerPixel, 8);
    EXPECT_EQ(r.info().channelsAll, 2);
    EXPECT_EQ(r.info().dpiX, 150);
    sw::PsdPlane p;
    ASSERT_EQ(r.documentChannel(1, p), sw::kPsdOk);
    EXPECT_EQ(p.bytes, grey.composite[1]);
    std::vector<uint8_t> names;
    ASSERT_EQ(r.resource(1006, names), sw::kPsdOk);
    // The second name claims 9 bytes of 3: the list ends there.
    EXPECT_EQ(sw::ParsePsdChannelNames(names), (std::vector<std::u16string>{u"Alpha", u""}));

    PsdTestFile bits;
    bits.mode = 0, bits.depth = 1, bits.channels = 1;
    bits.width = 10, bits.height = 2;
    bits.composite = {{0xF0, 0x40, 0x01, 0xC0}};
    const auto bb = bits.bytes();
    ASSERT_EQ(r.openMemory(bb.data(), bb.size()), sw::kPsdOk);
    EXPECT_EQ(r.info().colorMode, sw::kPsdModeBitmap);
    EXPECT_EQ(r.info().bitsPerPixel, 1);
    ASSERT_EQ(r.documentChannel(0, p), sw::kPsdOk);
    EXPECT_EQ(p.rowBytes, 2);
    EXPECT_EQ(p.bytes, bits.composite[0]);
}

// Pascal names: UTF-8 cut on a character boundary within 255 bytes; and read back as UTF-8 when
// they are, byte for byte when not.
TEST(SablewickPsd, PascalNamesAreUtf8OfWholeCharacters)
{
    const std::u16string emoji = u"\U0001F3A8";  // a surrogate pair, four bytes of UTF-8
    const struct {
        std::u16string name;
        std::string pascal;
    } cases[] = {
        {u"", ""},
        {u"layer 1", "layer 1"},
        {u"背景", "\xE8\x83\x8C\xE6\x99\xAF"},
        {std::u16string(300, u'a'), std::string(255, 'a')},
        {std::u16string(100, u'レ'), [] {
             std::string s;
             for (int i = 0; i < 85; ++i) s += "\xE3\x83\xAC";
             return s;
         }()},
        {std::u16string(253, u'a') + emoji, std::string(253, 'a')},
        {std::u16string(251, u'a') + emoji + u"b", std::string(251, 'a') + "\xF0\x9F\x8E\xA8"},
        {u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sw::PsdPascalName(c.name), c.pascal) << c.pascal;
        std::vector<uint8_t> res(c.pascal.size() + 1, uint8_t(c.pascal.size()));
        std::copy(c.pascal.begin(), c.pascal.end(), res.begin() + 1);
        const auto back = sw::ParsePsdChannelNames(res);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(sw::PsdPascalName(back[0]), c.pascal);
    }
    // Bytes that are not UTF-8 (an older writer's code page) are one character each.
    const std::vector<uint8_t> latin{3, 'c', 0xE9, 'f', 2, 0xC3, 0x28};
    EXPECT_EQ(sw::ParsePsdChannelNames(latin), (std::vector<std::u16string>{u"c\u00E9f", u"\u00C3("}));
}

TEST(SablewickPsd, WriterOutputReadsBackAndSurvivesDamage)
{
    const std::string path = (fs::temp_directory_path() / ("kestrova_psd_" + std::to_string(getpid()) + ".psd")).string();
    sw::PsdDocInfo info;
    info.width = 6, info.height = 5, info.channelsAll = 4, info.layerCount = 2, info.activeLayer = 1, info.dpiX = 300;
    info.dpiY = 300;
    std::u16string longName(300, u'レ');
    sw::PsdWriteCallbacks cb;
    cb.layerRecord = [&](int32_t i, sw::PsdLayerRecord& r) {
        r.left = i == 0 ? 0 : -3, r.top = 0, r.right = 6, r.bottom = i == 0 ? 5 : 2;
        r.blendKey = {'d', 'i', 's', 's'};
        r.opacity = uint8_t(100 + i);
        r.flags = uint8_t(0x8 | i * 2);
        r.id = 40 + i;
        r.name = i == 0 ? u"bottom" : longName;
        r.setRole = i;
        r.sectionKey = {'p', 'a', 's', 's'};
        return true;
    };
    cb.layerChannelId = [](int32_t, int32_t ch, int16_t& id) { return id = int16_t(ch - 1), true; };
    const std::u16string maskName = u"選択範囲 one";
    cb.extraChannel = [&](int32_t, std::u16string& n) { return n = maskName, true; };
    // 3 x 2, stored bottom-up: the picture's top row (white) is the second stored row.
    cb.thumbnail = [](sw::PsdThumbnail& t) {
        t.width = 3, t.height = 2;
        t.pixels = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        return true;
    };
    cb.layerChannelData = [](int32_t i, int32_t ch, int16_t, int32_t w, int32_t h, std::vector<uint8_t>& p) {
        p = Plane(w, h, uint32_t(i * 10 + ch));
        return true;
    };
    cb.documentChannelData = [](int32_t ch, std::vector<uint8_t>& p) { return p = Plane(6, 5, uint32_t(ch + 50)), true; };
    ASSERT_EQ(sw::WritePsd(path, info, cb), sw::kPsdOk);

    sw::PsdReader r;
    ASSERT_EQ(r.open(path), sw::kPsdOk);
    EXPECT_EQ(r.info().layerCount, 2);
    EXPECT_EQ(r.info().activeLayer, 1);
    EXPECT_EQ(r.info().dpiX, 300);
    EXPECT_EQ(r.info().channelsAll, 4);
    sw::PsdLayerRecord rec;
    ASSERT_EQ(r.layerRecord(1, rec), sw::kPsdOk);
    EXPECT_EQ(rec.left, -3);
    EXPECT_EQ(rec.id, 41);
    EXPECT_EQ(rec.opacity, 101);
    EXPECT_EQ(rec.flags, 0xA);
    EXPECT_EQ(rec.setRole, 1);
    EXPECT_EQ(rec.name, longName.substr(0, 255));
    EXPECT_EQ(std::string(rec.blendKey.data(), 4), "diss");
    EXPECT_EQ(std::string(rec.sectionKey.data(), 4), "pass");
    sw::PsdPlane p;
    for (int ch = 0; ch < 4; ++ch) {
        ASSERT_EQ(r.layerChannel(1, ch, p), sw::kPsdOk);
        EXPECT_EQ(p.id, ch - 1);
        EXPECT_EQ(p.bytes, Plane(9, 2, uint32_t(10 + ch)));
    }
    for (int ch = 0; ch < 4; ++ch) {
        ASSERT_EQ(r.documentChannel(ch, p), sw::kPsdOk);
        EXPECT_EQ(p.bytes, Plane(6, 5, uint32_t(ch + 50)));
    }
    // Mask names in full and as Pascal strings of UTF-8.
    std::vector<uint8_t> names;
    ASSERT_EQ(r.resource(1045, names), sw::kPsdOk);
    EXPECT_EQ(sw::ParsePsdUnicodeChannelNames(names), std::vector<std::u16string>{maskName});
    ASSERT_EQ(r.resource(1006, names), sw::kPsdOk);
    EXPECT_EQ(sw::ParsePsdChannelNames(names), std::vector<std::u16string>{maskName});
    EXPECT_EQ(names[0], 16);
    // The thumbnail: format 1 (JPEG), 3 x 2, rows of 12 bytes at 24 bits, one plane.
    std::vector<uint8_t> thumb;
    ASSERT_EQ(r.resource(1036, thumb), sw::kPsdOk);
    ASSERT_GT(thumb.size(), 28u);
    auto be32 = [&](size_t at) { return uint32_t(thumb[at]) << 24 | uint32_t(thumb[at + 1]) << 16 | uint32_t(thumb[at + 2]) << 8 | thumb[at + 3]; };
    EXPECT_EQ(be32(0), 1u);
    EXPECT_EQ(be32(4), 3u);
    EXPECT_EQ(be32(8), 2u);
    EXPECT_EQ(be32(12), 12u);
    EXPECT_EQ(be32(16), 24u);
    EXPECT_EQ(be32(20), thumb.size() - 28);
    EXPECT_EQ(thumb[24] << 8 | thumb[25], 24);
    EXPECT_EQ(thumb[26] << 8 | thumb[27], 1);
    sw::DecodedImage jpeg;
    ASSERT_EQ(sw::DecodeJPEGMemory(thumb.data() + 28, thumb.size() - 28, jpeg), sw::kImageOk);
    ASSERT_EQ(jpeg.width, 3);
    ASSERT_EQ(jpeg.height, 2);
    EXPECT_GT(jpeg.pixels[1] & 0xFF, 200u) << "white on top";
    EXPECT_LT(jpeg.pixels[4] & 0xFF, 50u) << "black below";

    // Without its Unicode block a layer's name is its Pascal string: UTF-8 of whole characters
    // within 255 bytes.
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t k = 0; k + 4 <= b.size(); ++k)
            if (std::memcmp(&b[k], "luni", 4) == 0) std::memcpy(&b[k], "xxxx", 4);
        sw::PsdReader bare;
        ASSERT_EQ(bare.openMemory(b.data(), b.size()), sw::kPsdOk);
        ASSERT_EQ(bare.layerRecord(1, rec), sw::kPsdOk);
        EXPECT_EQ(rec.name, longName.substr(0, 85));
        ASSERT_EQ(bare.layerRecord(0, rec), sw::kPsdOk);
        EXPECT_EQ(rec.name, u"bottom");
    }

    // A refused answer fails the write and leaves the file as it was.
    cb.documentChannelData = [](int32_t, std::vector<uint8_t>&) { return false; };
    EXPECT_EQ(sw::WritePsd(path, info, cb), sw::kPsdCallbackRefused);
    ASSERT_EQ(r.open(path), sw::kPsdOk);

    // Truncation and byte flips: every outcome is a code, every plane the size it claims.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    auto readAll = [](const std::vector<uint8_t>& b) {
        sw::PsdReader rr;
        if (rr.openMemory(b.data(), b.size()) != sw::kPsdOk) return;
        sw::PsdPlane pl;
        sw::PsdLayerRecord lr;
        for (int32_t i = 0; i < rr.info().layerCount; ++i) {
            if (rr.layerRecord(i, lr) != sw::kPsdOk) continue;
            for (int32_t ch = 0; ch < int32_t(lr.channels.size()); ++ch) {
                if (rr.layerChannel(i, ch, pl) == sw::kPsdOk) {
                    ASSERT_EQ(pl.bytes.size(), size_t(pl.rowBytes) * size_t(pl.height));
                }
            }
        }
        for (int32_t ch = 0; ch < rr.info().channelsAll; ++ch) {
            if (rr.documentChannel(ch, pl) == sw::kPsdOk) {
                ASSERT_EQ(pl.bytes.size(), size_t(pl.rowBytes) * size_t(pl.height));
            }
        }
        std::vector<uint8_t> res;
        if (rr.resource(1006, res) == sw::kPsdOk) sw::ParsePsdChannelNames(res);
        if (rr.resource(1045, res) == sw::kPsdOk) sw::ParsePsdUnicodeChannelNames(res);
    };
    for (size_t cut = 0; cut < good.size(); ++cut) readAll(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(cut)));
    std::mt19937 rng(138);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = good;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        readAll(b);
    }
}

// A PackBits row of width bytes from items chosen at random, and what laid each byte: its value
// where a run laid it, -1 where a literal did. Runs of one value often follow one another, long
// stretches come as many 128-byte runs (as writers store them), some literals repeat one byte, and
// no-op headers turn up between items.
struct SStoredRow {
    std::vector<uint8_t> stored;
    std::vector<int> from;
};

SStoredRow RandomStoredRow(std::mt19937& rng, int32_t width, uint8_t flat)
{
    SStoredRow r;
    while (int32_t(r.from.size()) < width) {
        const int32_t left = width - int32_t(r.from.size());
        const uint32_t kind = rng() % 9;
        const uint8_t v = rng() % 3 ? flat : uint8_t(rng());
        if (kind == 0) {
            r.stored.push_back(0x80);
        } else if (kind <= 2 && left >= 128) {
            for (uint32_t k = 0, n = 1 + rng() % std::min(20, left / 128); k < n; ++k) {
                r.stored.insert(r.stored.end(), {0x81, v});
                r.from.insert(r.from.end(), 128, v);
            }
        } else {
            const int32_t len = 1 + int32_t(rng() % uint32_t(std::min(left, kind == 3 ? 128 : 40)));
            if (kind <= 6 && len >= 2) {
                r.stored.insert(r.stored.end(), {uint8_t(1 - len), v});
                r.from.insert(r.from.end(), size_t(len), v);
            } else {
                r.stored.push_back(uint8_t(len - 1));
                for (int32_t k = 0; k < len; ++k) r.stored.push_back(rng() % 2 ? v : uint8_t(rng()));
                r.from.insert(r.from.end(), size_t(len), -1);
            }
        }
    }
    return r;
}

// The rows of a PackBits channel decoded one by one, from any byte to any other, give the plain
// decoder's bytes, and those stored as the row above are told; the check of the rows refuses the
// channel exactly when the plain decoder refuses a row; and the grid noted in the same walk marks
// exactly the blocks inside the plane whose every byte a run of one value laid (stored raw or
// deflated: whose bytes are one value). Random rows, many repeating the row before them (or all
// but its last byte), and grids of several units placed at and across the plane's edges.
TEST(SablewickPsd, ChannelRowsAndRunGridEqualTheirPlainForms)
{
    std::mt19937 rng(4510);
    for (int round = 0; round < 300; ++round) {
        const int32_t width = round % 10 == 0 ? 1000 + int32_t(rng() % 3000) : 1 + int32_t(rng() % 300);
        const int32_t height = 1 + int32_t(rng() % 40);
        const uint8_t flat = rng() % 2 ? 0 : uint8_t(rng());
        const bool damaged = round % 5 == 4;
        std::vector<SStoredRow> rows;
        bool whole = true;
        for (int32_t y = 0; y < height; ++y) {
            if (y > 0 && rng() % 3 == 0) {
                rows.push_back(rows.back());
                // Or nearly: its last literal byte differs.
                if (rows.back().from.back() < 0 && rng() % 2) rows.back().stored.back() ^= 1;
                continue;
            }
            // A damaged row makes a little more or less than the width, or a long stretch past it.
            const int32_t made = damaged && rng() % 8 == 0 ? std::max<int32_t>(1, width + int32_t(rng() % 3) - 1 + (rng() % 4 == 0 ? 1024 : 0)) : width;
            rows.push_back(RandomStoredRow(rng, made, flat));
        }
        std::vector<uint8_t> stored;
        for (const SStoredRow& r : rows) stored.insert(stored.end(), {uint8_t(r.stored.size() >> 8), uint8_t(r.stored.size())});
        std::vector<std::vector<uint8_t>> plain;
        for (const SStoredRow& r : rows) {
            stored.insert(stored.end(), r.stored.begin(), r.stored.end());
            plain.emplace_back(size_t(width));
            whole = sw::PackBitsDecode(r.stored.data(), r.stored.size(), plain.back().data(), size_t(width)) && whole;
        }
        // Some whole channels are stored raw or deflated instead.
        const uint16_t compression = whole && round % 4 == 1 ? kPsdRaw : whole && round % 4 == 2 ? kPsdZip : kPsdPackBits;
        std::vector<uint8_t> plane;
        for (const auto& row : plain) plane.insert(plane.end(), row.begin(), row.end());
        PsdTestFile f;
        f.width = width, f.height = height;
        f.composite.assign(3, std::vector<uint8_t>(size_t(width) * size_t(height)));
        f.layers = {PsdTestLayer{0, 0, width, height, {{0, plane, compression, compression == kPsdPackBits ? stored : std::vector<uint8_t>{}}}}};
        const auto bytes = f.bytes();
        sw::PsdReader reader;
        ASSERT_EQ(reader.openMemory(bytes.data(), bytes.size()), sw::kPsdOk);

        sw::PsdRunGrid grid;
        grid.unit = 1 << (2 + rng() % 4);
        grid.x = int32_t(rng() % uint32_t(2 * grid.unit)) - grid.unit;
        grid.y = int32_t(rng() % uint32_t(2 * grid.unit)) - grid.unit;
        grid.cols = (width - grid.x) / grid.unit + int32_t(rng() % 3);
        grid.rows = (height - grid.y) / grid.unit + int32_t(rng() % 3);
        sw::PsdChannelRows channel;
        const int rc = reader.layerChannelRows(0, 0, channel, &grid);
        ASSERT_EQ(rc, whole ? sw::kPsdOk : sw::kPsdDamaged) << "round " << round;

        // Checked in stretches, the rows give the same answers: each stretch whole exactly when
        // its rows are (the first of them walked even where it repeats the row before), and
        // stretches cut at the grid's block rows fill the same cells.
        {
            sw::PsdChannelRows pieces;
            ASSERT_EQ(reader.openChannelRows(0, 0, pieces), sw::kPsdOk) << "round " << round;
            for (int32_t y0 = 0; y0 < height;) {
                const int32_t y1 = std::min(height, y0 + 1 + int32_t(rng() % 6));
                bool want = true;
                for (int32_t y = y0; y < y1; ++y)
                    want = want && sw::PackBitsDecode(rows[size_t(y)].stored.data(), rows[size_t(y)].stored.size(),
                                                      std::vector<uint8_t>(size_t(width)).data(), size_t(width));
                ASSERT_EQ(pieces.checkRows(y0, y1), want || compression != kPsdPackBits) << "round " << round << ", rows " << y0 << " to " << y1;
                y0 = y1;
            }
            sw::PsdRunGrid cut = grid;
            std::fill(cut.cells.begin(), cut.cells.end(), uint16_t(0));
            int32_t b = -1;
            bool all = pieces.checkRows(0, cut.y + b * cut.unit, &cut);
            for (int32_t n; b <= cut.rows; b += n) {
                n = 1 + int32_t(rng() % 2);
                all = pieces.checkRows(cut.y + b * cut.unit, cut.y + (b + n) * cut.unit, &cut) && all;
            }
            all = pieces.checkRows(cut.y + b * cut.unit, height, &cut) && all;
            EXPECT_EQ(all, whole) << "round " << round;
            if (whole) {
                EXPECT_TRUE(cut.cells == grid.cells) << "round " << round;
                for (int32_t y = 0; y < height; ++y) ASSERT_EQ(pieces.sameAsAbove(y), channel.sameAsAbove(y)) << "round " << round << ", row " << y;
            }
        }
        if (!whole) continue;

        for (int32_t y = 0; y < height; ++y) {
            if (compression == kPsdPackBits) {
                EXPECT_EQ(channel.sameAsAbove(y), y > 0 && rows[size_t(y)].stored == rows[size_t(y) - 1].stored) << "round " << round << ", row " << y;
            }
            std::vector<uint8_t> row(size_t(width) + sw::PsdChannelRows::kRowSlack, 0xA5);
            channel.row(y, row.data());
            ASSERT_TRUE(std::equal(plain[size_t(y)].begin(), plain[size_t(y)].end(), row.begin())) << "round " << round << ", row " << y;
            const int32_t a = int32_t(rng() % uint32_t(width)), b = a + 1 + int32_t(rng() % uint32_t(width - a));
            std::fill(row.begin(), row.end(), 0xA5);
            channel.row(y, row.data(), a, b);
            ASSERT_TRUE(std::equal(plain[size_t(y)].begin() + a, plain[size_t(y)].begin() + b, row.begin() + a))
                << "round " << round << ", row " << y << ", bytes " << a << " to " << b;
        }
        for (int32_t b = 0; b < grid.rows; ++b)
            for (int32_t c = 0; c < grid.cols; ++c) {
                const int32_t bx = grid.x + c * grid.unit, by = grid.y + b * grid.unit;
                int v = -1;
                // What laid each byte tells for PackBits, the bytes themselves otherwise.
                auto of = [&](int32_t x, int32_t y) {
                    return compression == kPsdPackBits ? rows[size_t(y)].from[size_t(x)] : int(plain[size_t(y)][size_t(x)]);
                };
                if (bx >= 0 && by >= 0 && bx + grid.unit <= width && by + grid.unit <= height) {
                    v = of(bx, by);
                    for (int32_t y = by; y < by + grid.unit; ++y)
                        for (int32_t x = bx; x < bx + grid.unit; ++x)
                            if (of(x, y) != v) v = -1;
                }
                const uint16_t want = v < 0 ? 0 : uint16_t(sw::PsdRunGrid::kOneValue | v);
                ASSERT_EQ(grid.cells[size_t(b) * size_t(grid.cols) + size_t(c)], want)
                    << "round " << round << ", unit " << grid.unit << ", block " << c << ", " << b;
            }
    }

    // A block one byte past the plane's right edge is not one value, whatever follows the row.
    for (const uint16_t compression : {uint16_t(kPsdRaw), uint16_t(kPsdZip), uint16_t(kPsdPackBits)}) {
        PsdTestFile f;
        f.width = 5, f.height = 8;
        f.composite.assign(3, std::vector<uint8_t>(40));
        f.layers = {PsdTestLayer{0, 0, 5, 8, {{0, std::vector<uint8_t>(40, 7), compression}}}};
        const auto bytes = f.bytes();
        sw::PsdReader reader;
        ASSERT_EQ(reader.openMemory(bytes.data(), bytes.size()), sw::kPsdOk);
        for (const int32_t x : {1, 2}) {
            sw::PsdRunGrid grid;
            grid.unit = 4, grid.x = x, grid.cols = 1, grid.rows = 1;
            sw::PsdChannelRows channel;
            ASSERT_EQ(reader.layerChannelRows(0, 0, channel, &grid), sw::kPsdOk);
            EXPECT_EQ(grid.cells[0], x == 1 ? sw::PsdRunGrid::kOneValue | 7 : 0) << compression << ", " << x;
        }
    }

    // Eight 128-byte runs taken at once never carry a row past its width or leave it short.
    for (const auto& [width, pairs] : std::vector<std::pair<int32_t, int>>{{1024, 8}, {1023, 8}, {1025, 8}, {1151, 9}, {1152, 9}, {2176, 17}, {2175, 17}}) {
        std::vector<uint8_t> stored = {0, uint8_t(2 * pairs)};
        for (int k = 0; k < pairs; ++k) stored.insert(stored.end(), {0x81, 3});
        PsdTestFile f;
        f.width = width, f.height = 1;
        f.composite.assign(3, std::vector<uint8_t>(size_t(width)));
        f.layers = {PsdTestLayer{0, 0, width, 1, {{0, {}, kPsdPackBits, stored}}}};
        const auto bytes = f.bytes();
        sw::PsdReader reader;
        ASSERT_EQ(reader.openMemory(bytes.data(), bytes.size()), sw::kPsdOk);
        sw::PsdChannelRows channel;
        EXPECT_EQ(reader.layerChannelRows(0, 0, channel), width == 128 * pairs ? sw::kPsdOk : sw::kPsdDamaged) << width;
    }
}

}  // namespace
