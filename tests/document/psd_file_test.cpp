#include "document/psd_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>

#include "base/warning.h"
#include "base/worker_pool.h"
#include "document/chunk_io.h"
#include "document/image_import.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/ttc.h"
#include "tests/document/layer_cmd_fixture.h"
#include "tests/platform/psd_builder.h"
#include "tests/process_locale.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kW = 24, kH = 16;

std::unique_ptr<TPaper> NewPaper()
{
    auto p = TPaper::Create(nullptr);
    if (p) p->startPaintModeKV5();
    return p;
}

std::string TempPath(const std::string& name)
{
    return (fs::temp_directory_path() / ("kestrova_psd_" + std::to_string(getpid()) + "_" + name)).string();
}

void Paint(CLayerData& ld, uint32_t seed)
{
    CBlockVMTC& img = *ld.Image();
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
            const uint32_t a = (x + y + seed) % 5 == 0 ? 0 : uint32_t((x * 40 + y * 13 + seed * 7) % 256);
            img.setPixel(x, y, a << 24 | ((x * 11 + seed) & 0xFF) << 16 | ((y * 17 + seed) & 0xFF) << 8 | (seed * 29 & 0xFF));
        }
}

// Bottom to top: background, an outer pass-through set holding a layer wider than the paper, an
// inner normal set (a hidden layer and a layer clipped to it) and a dithered layer; above the set
// a multiply layer with a 300-character name. Three masks, only the first with an image.
std::unique_ptr<TPaper> RichDocument()
{
    auto p = NewPaper();
    if (!p || !p->eventEditCreate("rich", p->FlowImage(), kW, kH, 72, false, false)) return nullptr;
    CLayerMngr& lm = *p->__getLayerMngr();
    struct L {
        eLayerType type;
        TLayerMode mode;
        int32_t w;
        const char* title;
    } layers[] = {
        {ltSetBegin, LM_PASSTHROUGH, kW, "outer"}, {ltRaster, LM_STD, kW + 6, "wide"},
        {ltSetBegin, LM_STD, kW, "inner"},        {ltRaster, LM_SCR, kW, "hidden"},
        {ltRaster, LM_OVLY, kW, "clipped"},       {ltSetEnd, LM_STD, kW, "inner"},
        {ltRaster, LM_STD, kW, "dithered"},       {ltSetEnd, LM_PASSTHROUGH, kW, "outer"},
        {ltRaster, LM_MUL, kW, ""},
    };
    Paint(*lm.getLayer(0), 3);
    lm.getLayer(0)->title = "背景";
    for (const L& l : layers) {
        const int32_t n = lm.insertLayer(lm.getLayerCount(), l.w, kH, l.mode, l.type, false, 255, true);
        if (n < 0) return nullptr;
        CLayerData& ld = *lm.getLayer(n);
        ld.title = l.title;
        ld.viewSize = {kW, kH};
        if (l.type == ltRaster) Paint(ld, uint32_t(n * 5));
    }
    lm.getLayer(2)->viewPos = {4, 0};
    lm.getLayer(4)->setVisible(false);
    lm.getLayer(5)->ChangeUnderLyrClip(true);
    lm.getLayer(6)->setIsExpand(false);
    lm.getLayer(7)->ditherEnable = true;
    lm.getLayer(7)->dither = 128;
    lm.getLayer(9)->setTrans(200);
    lm.getLayer(9)->setMaskProtected(true);
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += i % 2 ? "レ" : "a";
    lm.getLayer(9)->title = longName;
    p->setLayerSetPair();
    p->EventLayerActive(&p->FlowImage(), 5);
    // An imported document hides its canvas colour; so does this one, for one picture.
    p->switchVisCanvasColor(false, p->isVisBGPattern(), false);

    CMaskMngr& mm = *p->__getMaskMngr();
    mm.deleteAll();
    auto md = std::make_unique<CMaskData>(0, kW, kH);
    for (int32_t y = 0; y < kH; ++y) {
        uint8_t row[kW];
        for (int32_t x = 0; x < kW; ++x) row[x] = uint8_t(x * 10 + y);
        md->maskTC()->copyLine(0, y, row, kW);
    }
    md->title = "選択範囲";
    mm.insertMask(0, md);
    mm.insertMask(1);
    mm.insertMask(2);
    p->makeMergedImage();
    return p;
}

layer_cmd::SDocSnap Snap(const TPaper& p)
{
    layer_cmd::SDocSnap s = layer_cmd::Snapshot(p);
    for (auto& l : s.layers) l.uid = 0;
    s.maskViewPos.clear();
    return s;
}

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
    }
    return out;
}

TEST(PsdFile, ExportReimportsIdenticallyAndAnOutsideReaderAgrees)
{
    auto doc = RichDocument();
    ASSERT_TRUE(doc);
    const std::string path = TempPath("rich.psd");
    ASSERT_EQ(SavePsdFile(path, *doc, true, 1), 0);
    // scripts/check-psd-gimp asks for a copy to show to GIMP.
    if (const char* keep = std::getenv("KESTROVA_PSD_EXPORT")) fs::copy_file(path, keep, fs::copy_options::overwrite_existing);
    EXPECT_EQ(SavePsdFile(path, *doc, false, 1), 5) << "an existing file is kept unless overwriting is allowed";

    auto back = NewPaper();
    ASSERT_TRUE(back);
    ASSERT_EQ(LoadPsdFile(path, *back), 0);
    layer_cmd::SDocSnap want = Snap(*doc);
    // The file keeps 255 characters of a name.
    const std::u16string cut = Utf8ToUtf16(want.layers[9].caption).substr(0, 255);
    std::vector<uint8_t> le;
    for (char16_t c : cut) le.push_back(uint8_t(c)), le.push_back(uint8_t(c >> 8));
    want.layers[9].caption = DecodeTitle(le.data(), le.size(), 2);
    EXPECT_EQ(want.layers[9].caption.size(), 128u + 127u * 3u);
    const layer_cmd::SDocSnap got = Snap(*back);
    EXPECT_EQ(got, want) << layer_cmd::Diff(got, want);
    EXPECT_EQ(back->ActiveLayer(), 5);
    EXPECT_EQ(back->PaperSize(), (sSize{kW, kH}));
    // One extra channel (the only mask with an image), then the empty mask the import appends.
    const CMaskMngr& mm = *back->__getMaskMngr();
    ASSERT_EQ(mm.getMaskCount(), 2);
    EXPECT_EQ(mm.getMask(0)->title, "選択範囲");
    EXPECT_EQ(mm.getMask(0)->getMaskValue(7, 3), 73);
    EXPECT_FALSE(mm.getMask(1)->hasMask());

    // The re-imported document shows the same picture (the file has no place for the dither
    // pattern's seed).
    back->getLayerData(7)->setDitherState(doc->getLayerData(7)->DitherState().val);
    back->makeMergedImage();
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(back->getMergedImage(0)->getColor(x, y), doc->getMergedImage(0)->getColor(x, y)) << x << "," << y;

    // An outside reader sees the same structure and composite.
    const bool reader = std::system("/usr/bin/python3 -c 'import psd_tools' 2>/dev/null") == 0;
    if (reader) {
        const std::string raw = TempPath("merged.rgb");
        {
            const TTC& m = *doc->getMergedImage(0);
            std::ofstream out(raw, std::ios::binary);
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    const uint32_t c = m.getColor(x, y);
                    const char rgb[3] = {char(c >> 16), char(c >> 8), char(c)};
                    out.write(rgb, 3);
                }
        }
        const std::string got = RunCommand("/usr/bin/python3 " KESTROVA_TEST_DATA "/psd/describe_psd.py " + path + " " + raw);
        fs::remove(raw);
        const std::string longName = Utf8ToUtf16(want.layers[9].caption).size() == 255 ? want.layers[9].caption : "";
        std::string expect =
            "size 24x16 channels=4\n"
            "0 pixel '背景' visible=1 clip=0 mode=NORMAL opacity=255\n"
            "0 group 'outer' visible=1 clip=0 mode=PASS_THROUGH opacity=255\n"
            "1 pixel 'wide' visible=1 clip=0 mode=NORMAL opacity=255\n"
            "1 group 'inner' visible=1 clip=0 mode=NORMAL opacity=255\n"
            "2 pixel 'hidden' visible=0 clip=0 mode=SCREEN opacity=255\n"
            "2 pixel 'clipped' visible=1 clip=1 mode=OVERLAY opacity=255\n"
            "1 pixel 'dithered' visible=1 clip=0 mode=DISSOLVE opacity=128\n"
            "0 pixel '" + longName + "' visible=1 clip=0 mode=MULTIPLY opacity=200\n"
            "pascal names cut whole: True\n"
            "alpha names '選択範囲'\n"
            "alpha short names '選択範囲'\n"
            "thumbnail 24x16\n"
            "composite diff 0 0 0\n";
        EXPECT_EQ(got, expect);
    } else {
        std::printf("python3-psd-tools is missing: the outside reader's check was skipped\n");
    }
    fs::remove(path);
}

// An outside writer (psd-tools) stores the channels of an export again raw, PackBits, deflated
// and predicted-then-deflated: each file opens as the original does, pixel for pixel, and its
// composite opens as a flat picture.
TEST(PsdFile, TheSameFileUnderEveryLocale)
{
    auto doc = RichDocument();
    ASSERT_TRUE(doc);
    doc->setPaperDPI(350);
    const std::string in = TempPath("locale_in.psd"), out = TempPath("locale_out.psd");
    const auto bytesOf = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    ExpectTheSameFileUnderEveryLocale(
        [&] {
            EXPECT_EQ(SavePsdFile(out, *doc, true, 1), 0);
            return bytesOf(out);
        },
        [&](const std::vector<uint8_t>& bytes) {
            std::ofstream(in, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            auto back = NewPaper();
            EXPECT_EQ(LoadPsdFile(in, *back), 0);
            // The file has no place for the dither pattern's seed, which an import draws afresh, and
            // layers take their ids from a count that runs through the process.
            back->getLayerData(7)->setDitherState(doc->getLayerData(7)->DitherState().val);
            CLayerMngr& layers = *back->__getLayerMngr();
            for (int32_t i = 0; i < layers.getLayerCount(); ++i) layers.getLayer(i)->setUniqueID(i);
            EXPECT_EQ(SavePsdFile(out, *back, true, 1), 0);
            return bytesOf(out);
        });
    fs::remove(in);
    fs::remove(out);
}

TEST(PsdFile, OpensChannelsAnOutsideWriterCompressedEachWay)
{
    if (std::system("/usr/bin/python3 -c 'import psd_tools' 2>/dev/null") != 0) {
        std::printf("python3-psd-tools is missing: the files of an outside writer were not tried\n");
        return;
    }
    auto doc = RichDocument();
    ASSERT_TRUE(doc);
    const std::string path = TempPath("outside.psd");
    ASSERT_EQ(SavePsdFile(path, *doc, true, 1), 0);
    auto original = NewPaper();
    ASSERT_EQ(LoadPsdFile(path, *original), 0);
    const std::unique_ptr<TMTC> flat = LoadImageFile(path, nullptr);
    ASSERT_TRUE(flat);
    for (int compression : {0, 1, 2, 3}) {
        SCOPED_TRACE(compression);
        const std::string out = TempPath("outside_" + std::to_string(compression) + ".psd");
        const std::string cmd = "/usr/bin/python3 " KESTROVA_TEST_DATA "/psd/recompress_psd.py " + path + " " + out + " " +
                                std::to_string(compression);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        auto back = NewPaper();
        ASSERT_EQ(LoadPsdFile(out, *back), 0);
        EXPECT_EQ(Snap(*back), Snap(*original)) << layer_cmd::Diff(Snap(*back), Snap(*original));
        EXPECT_EQ(back->__getMaskMngr()->getMask(0)->getMaskValue(7, 3), 73);
        const std::unique_ptr<TMTC> composite = LoadImageFile(out, nullptr);
        ASSERT_TRUE(composite);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(composite->pixelAt(x, y)->all, flat->pixelAt(x, y)->all) << x << "," << y;
        fs::remove(out);
    }
    fs::remove(path);
}

TEST(PsdFile, ImportsCompositesLayersAndTheirAttributes)
{
    auto p = NewPaper();
    ASSERT_TRUE(p);
    const std::string path = TempPath("import.psd");
    auto load = [&](const PsdTestFile& f) {
        const auto b = f.bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return LoadPsdFile(path, *p);
    };
    auto px = [&](int32_t layer, int32_t x, int32_t y) { return p->getLayerData(layer)->Image()->getColor(x, y); };

    // Without layers: one opaque layer holding the composite.
    PsdTestFile rgb;
    rgb.width = 3, rgb.height = 2;
    rgb.composite = {{10, 20, 30, 40, 50, 60}, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 0, 0, 0}};
    ASSERT_EQ(load(rgb), 0);
    ASSERT_EQ(p->getLayerCount(), 1);
    EXPECT_EQ(p->getLayerData(0)->Caption(), "(背景)");
    EXPECT_EQ(px(0, 0, 0), 0xFF0A0107u);
    EXPECT_EQ(px(0, 2, 1), 0xFF3C0600u);
    EXPECT_EQ(p->__getMaskMngr()->getMaskCount(), 1) << "an empty mask is made for a file without masks";

    // The same composite as a flat picture, whatever the extension's case.
    const std::string upper = TempPath("FLAT.PSD");
    fs::copy_file(path, upper, fs::copy_options::overwrite_existing);
    int dpi = -1;
    const std::unique_ptr<TMTC> flat = LoadImageFile(upper, &dpi);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->pixelAt(0, 0)->all, 0xFF0A0107u);
    EXPECT_EQ(flat->pixelAt(2, 1)->all, 0xFF3C0600u);
    EXPECT_EQ(dpi, 72);
    EXPECT_TRUE(LoadPsdMergedImage(upper, nullptr));
    EXPECT_FALSE(LoadPsdMergedImage(TempPath("flat.png"), nullptr));
    fs::remove(upper);

    PsdTestFile grey = rgb;
    grey.mode = 1, grey.channels = 1;
    grey.composite.resize(1);
    ASSERT_EQ(load(grey), 0);
    EXPECT_EQ(px(0, 1, 0), 0xFF141414u);

    PsdTestFile bits;
    bits.mode = 0, bits.depth = 1, bits.channels = 1, bits.width = 9, bits.height = 1;
    bits.composite = {{0x81, 0x80}};
    ASSERT_EQ(load(bits), 0);
    EXPECT_EQ(px(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(px(0, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px(0, 8, 0), 0xFF000000u);

    // Layers: a dissolve layer that starts left of the paper, a grey-less layer without
    // transparency, names made for unnamed layers.
    PsdTestFile f;
    f.width = 4, f.height = 2;
    f.composite = {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(8, 2), std::vector<uint8_t>(8, 3)};
    PsdTestLayer bottom{0, 0, 4, 2, {{0, std::vector<uint8_t>(8, 200)}, {1, std::vector<uint8_t>(8, 100)}, {2, std::vector<uint8_t>(8, 50)}}};
    bottom.name = "";
    PsdTestLayer diss{-2, 1, 2, 2, {{-1, {9, 8, 7, 6}}, {0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}, {2, {0, 0, 0, 0}}, {-2, {}}}};
    diss.blend = "diss";
    diss.opacity = 128;
    diss.name = "";
    diss.flags = 0x1;
    f.layers = {bottom, diss};
    ASSERT_EQ(load(f), 0);
    ASSERT_EQ(p->getLayerCount(), 2);
    EXPECT_EQ(p->getLayerData(0)->Caption(), "(*背景)");
    EXPECT_EQ(p->getLayerData(1)->Caption(), "(*レイヤー 1)");
    EXPECT_EQ(px(0, 3, 1), 0xFFC86432u) << "a layer without transparency is opaque";
    const CLayerData& d = *p->getLayerData(1);
    EXPECT_EQ(d.Mode(), LM_STD);
    EXPECT_EQ(d.Trans(), 255);
    EXPECT_TRUE(d.ditherEnable);
    EXPECT_EQ(d.dither, 128);
    EXPECT_TRUE(d.MaskProtected());
    EXPECT_EQ(d.viewPos, (sPos{2, 0}));
    EXPECT_EQ(*d.Image()->PSZ(), (sSize{6, 2}));
    EXPECT_EQ(px(1, 0, 1), 0x09010500u);
    EXPECT_EQ(px(1, 3, 1), 0x06040800u);
    EXPECT_EQ(px(1, 4, 1) >> 24, 0u) << "outside the layer's rectangle";
    fs::remove(path);
}

// A 1-bit file keeps (width + 7) / 8 bytes a row in every plane, its layers' and its extra
// channels' as well as the composite's: each bit becomes a pixel (a set bit is ink, 0), and no
// row is read beyond its bytes.
TEST(PsdFile, OneBitPlanesSpreadTheirBitsInLayersAndMasks)
{
    auto p = NewPaper();
    ASSERT_TRUE(p);
    const std::string path = TempPath("bits.psd");
    PsdTestFile f;
    f.mode = 0, f.depth = 1, f.channels = 2, f.width = 9, f.height = 2;
    f.composite = {{0x81, 0x80, 0x00, 0x00}, {0x40, 0x00, 0x00, 0x80}};
    f.layers = {PsdTestLayer{0, 0, 9, 2, {{-1, {0x00, 0x00, 0x80, 0x00}}, {0, {0x81, 0x00, 0x00, 0x80}}}}};
    const auto b = f.bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    ASSERT_EQ(LoadPsdFile(path, *p), 0);
    ASSERT_EQ(p->getLayerCount(), 1);
    const CBlockVMTC& img = *p->getLayerData(0)->Image();
    struct Px {
        int32_t x, y;
        uint32_t want;
    } layer[] = {{0, 0, 0xFF000000u}, {1, 0, 0xFFFFFFFFu}, {7, 0, 0xFF000000u}, {8, 0, 0xFFFFFFFFu},
                 {0, 1, 0x00FFFFFFu}, {7, 1, 0xFFFFFFFFu}, {8, 1, 0xFF000000u}};
    for (const Px& c : layer) EXPECT_EQ(img.getColor(c.x, c.y), c.want) << c.x << "," << c.y;
    const CMaskMngr& mm = *p->__getMaskMngr();
    ASSERT_GE(mm.getMaskCount(), 1);
    const CBlockVCH& mask = *mm.getMask(0)->maskTC();
    Px masked[] = {{0, 0, 255}, {1, 0, 0}, {8, 0, 255}, {7, 1, 255}, {8, 1, 0}};
    for (const Px& c : masked) EXPECT_EQ(mask.getColor(c.x, c.y) & 0xFF, c.want) << c.x << "," << c.y;
    fs::remove(path);
}

// The thumbnail: the merged picture at 1:1 when it fits 128 x 128, else shrunk into it with its
// aspect kept, its width rounded up to a multiple of 4 with white, rows bottom-up; an outside
// reader shows it at that size.
TEST(PsdFile, ExportsAThumbnailOutsideReadersShow)
{
    const bool reader = std::system("/usr/bin/python3 -c 'import psd_tools' 2>/dev/null") == 0;
    const struct {
        int32_t w, h;
        int32_t tw, th;  // the thumbnail
        int32_t drawn;   // columns of picture, the rest white
    } cases[] = {{24, 16, 24, 16, 24}, {30, 7, 32, 7, 30}, {300, 130, 128, 55, 128}, {130, 300, 56, 128, 55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto p = NewPaper();
        ASSERT_TRUE(p && p->eventEditCreate("thumb", p->FlowImage(), c.w, c.h, 72, false, false));
        // The upper half red, the lower half blue, opaque.
        CBlockVMTC& img = *p->getLayerData(0)->Image();
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) img.setPixel(x, y, y < c.h / 2 ? 0xFFFF0000u : 0xFF0000FFu);
        p->makeMergedImage();
        const std::unique_ptr<TMTC> t = MakePsdThumbnail(*p);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->Width(), c.tw);
        ASSERT_EQ(t->Height(), c.th);
        for (int32_t x = 0; x < c.tw; ++x) {
            const uint32_t bottom = t->pixelAt(x, 0)->all & 0xFFFFFF, top = t->pixelAt(x, c.th - 1)->all & 0xFFFFFF;
            EXPECT_EQ(bottom, x < c.drawn ? 0x0000FFu : 0xFFFFFFu) << x;
            EXPECT_EQ(top, x < c.drawn ? 0xFF0000u : 0xFFFFFFu) << x;
        }
        if (c.w == c.tw) {
            const TTC& m = *p->getMergedImage(0);
            for (int32_t y = 0; y < c.h; ++y)
                for (int32_t x = 0; x < c.w; ++x)
                    ASSERT_EQ(t->pixelAt(x, c.h - 1 - y)->all & 0xFFFFFF, m.getColor(x, y) & 0xFFFFFF) << x << "," << y;
        }
        if (!reader) continue;
        const std::string path = TempPath("thumb.psd");
        ASSERT_EQ(SavePsdFile(path, *p, true, 1), 0);
        const std::string got = RunCommand("/usr/bin/python3 " KESTROVA_TEST_DATA "/psd/describe_psd.py " + path);
        EXPECT_NE(got.find("thumbnail " + std::to_string(c.tw) + "x" + std::to_string(c.th) + "\n"), std::string::npos) << got;
        fs::remove(path);
    }
}

// Mask names in full (resource 1045) win over the short ones (1006), which are read when alone.
TEST(PsdFile, MaskNamesInFullWinOverShortOnes)
{
    const std::string path = TempPath("names.psd");
    const std::string full = [] {
        std::string s;
        for (int i = 0; i < 90; ++i) s += "選";
        return s;
    }();
    {
        auto p = NewPaper();
        ASSERT_TRUE(p && p->eventEditCreate("names", p->FlowImage(), 4, 2, 72, false, false));
        CMaskMngr& mm = *p->__getMaskMngr();
        mm.deleteAll();
        auto md = std::make_unique<CMaskData>(0, 4, 2);
        const uint8_t row[4] = {1, 2, 3, 4};
        md->maskTC()->copyLine(0, 0, row, 4);
        md->title = full;
        mm.insertMask(0, md);
        ASSERT_EQ(SavePsdFile(path, *p, true, 1), 0);
        auto back = NewPaper();
        ASSERT_EQ(LoadPsdFile(path, *back), 0);
        EXPECT_EQ(back->__getMaskMngr()->getMask(0)->title, full) << "270 bytes: the short name holds 85 characters";
    }
    auto p = NewPaper();
    auto load = [&](const std::vector<std::vector<uint8_t>>& resources) {
        PsdTestFile f;
        f.mode = 1, f.channels = 2, f.width = 3, f.height = 1;
        f.composite = {{1, 2, 3}, {9, 9, 9}};
        for (size_t k = 0; k < resources.size(); k += 2) f.resource(resources[k][0] == 6 ? 1006 : 1045, resources[k + 1]);
        const auto b = f.bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        EXPECT_EQ(LoadPsdFile(path, *p), 0);
        return p->__getMaskMngr()->getMask(0)->title;
    };
    const std::vector<uint8_t> shortName{6, 0xE3, 0x83, 0x9E, 'a', 'b', 'c'};       // "マabc"
    const std::vector<uint8_t> fullName{0, 0, 0, 3, 0x30, 0xDE, 0x30, 0xB9, 0x30, 0xAF};  // "マスク"
    EXPECT_EQ(load({{6}, shortName}), "マabc");
    EXPECT_EQ(load({{6}, shortName, {45}, fullName}), "マスク");
    EXPECT_EQ(load({{45}, {0, 0, 0, 0}, {6}, shortName}), "マabc") << "an empty full name gives way";
    fs::remove(path);
}

// The file holds 21 extra channels besides red, green and blue: the masks beyond are reported.
TEST(PsdFile, MasksBeyondTheChannelLimitAreReported)
{
    auto p = NewPaper();
    ASSERT_TRUE(p && p->eventEditCreate("masks", p->FlowImage(), 8, 4, 72, false, false));
    CMaskMngr& mm = *p->__getMaskMngr();
    mm.deleteAll();
    for (int32_t i = 0; i < 23; ++i) {
        auto md = std::make_unique<CMaskData>(i, 8, 4);
        const uint8_t row[8] = {uint8_t(i), 1, 2, 3, 4, 5, 6, uint8_t(i + 100)};
        md->maskTC()->copyLine(0, 0, row, 8);
        md->title = "m" + std::to_string(i);
        ASSERT_GE(mm.insertMask(i, md), 0);
    }
    std::vector<std::string> warned;
    SetWarningBox([&](std::string_view t) { warned.emplace_back(t); });
    const std::string path = TempPath("masks.psd");
    ASSERT_EQ(SavePsdFile(path, *p, true, 1), 0);
    SetWarningBox({});
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find("21"), std::string::npos);
    EXPECT_NE(warned[0].find("(2 "), std::string::npos);
    auto back = NewPaper();
    ASSERT_EQ(LoadPsdFile(path, *back), 0);
    const CMaskMngr& bm = *back->__getMaskMngr();
    ASSERT_EQ(bm.getMaskCount(), 22);
    EXPECT_EQ(bm.getMask(20)->title, "m20");
    EXPECT_EQ(bm.getMask(20)->getMaskValue(7, 0), 120);
    fs::remove(path);
}

// Written by GIMP in batch mode (scripts/check-psd-gimp fixtures): a red background, a green
// layer at 50 %, a group holding a blue 4 x 3 square at (2, 1), a hidden white layer on top.
TEST(PsdFile, ImportsAFileAnotherProgramWrote)
{
    auto p = NewPaper();
    ASSERT_TRUE(p);
    ASSERT_EQ(LoadPsdFile(KESTROVA_TEST_DATA "/psd/gimp_layers.psd", *p), 0);
    EXPECT_EQ(p->PaperSize(), (sSize{8, 6}));
    struct Want {
        const char* title;
        eLayerType type;
        bool visible;
        uint8_t trans;
        uint32_t at00, at21;
    } want[] = {
        {"background", ltRaster, true, 255, 0xFFFF0000u, 0xFFFF0000u},
        {"green half", ltRaster, true, 128, 0xFF00FF00u, 0xFF00FF00u},
        {nullptr, ltSetBegin, true, 255, 0, 0},
        {"blue square", ltRaster, true, 255, 0, 0xFF0000FFu},
        {"group", ltSetEnd, true, 255, 0, 0},
        {"hidden white", ltRaster, false, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    ASSERT_EQ(p->getLayerCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CLayerData& ld = *p->getLayerData(i);
        const Want& w = want[i];
        if (w.title) {
            EXPECT_EQ(ld.Caption(), w.title);
        }
        EXPECT_EQ(ld.LayerType(), w.type);
        EXPECT_EQ(ld.Visible(), w.visible);
        EXPECT_EQ(ld.Trans(), w.trans);
        EXPECT_EQ(ld.Mode(), LM_STD);
        if (w.type != ltRaster) continue;
        EXPECT_EQ(*ld.Image()->PSZ(), (sSize{8, 6}));
        const uint32_t a = ld.Image()->getColor(0, 0), b = ld.Image()->getColor(2, 1);
        EXPECT_EQ(w.at00 ? a : a >> 24, w.at00);
        EXPECT_EQ(b, w.at21);
    }
    EXPECT_EQ(p->getLayerData(3)->Image()->getColor(5, 3), 0xFF0000FFu);
    EXPECT_EQ(p->getLayerData(3)->Image()->getColor(6, 3) >> 24, 0u);
    EXPECT_EQ(p->getLayerData(2)->LayerSetPair(), p->getLayerData(4));
}

TEST(PsdFile, DamagedFilesGiveTheirCodes)
{
    auto p = NewPaper();
    ASSERT_TRUE(p);
    SetWarningBox([](std::string_view) {});
    const std::string path = TempPath("damaged.psd");
    auto load = [&](const std::vector<uint8_t>& b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return LoadPsdFile(path, *p);
    };
    PsdTestFile base;
    base.width = 4, base.height = 2;
    base.composite = {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(8, 2), std::vector<uint8_t>(8, 3)};
    base.layers = {PsdTestLayer{0, 0, 4, 2, {{-1, std::vector<uint8_t>(8, 255)}, {0, std::vector<uint8_t>(8, 7)}}}};
    const auto good = base.bytes();
    ASSERT_EQ(load(good), 0);

    auto with = [&](auto change) {
        PsdTestFile f = base;
        change(f);
        return f.bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 20), 53},
        {"width 30000", with([](PsdTestFile& f) {
             f.width = 30000, f.layers.clear();
             f.composite.assign(3, std::vector<uint8_t>(60000, 0));
         }), kPsdTooLarge},
        {"16-bit", with([](PsdTestFile& f) { f.depth = 16, f.composite.clear(); }), 15},
        {"CMYK", with([](PsdTestFile& f) { f.mode = 4, f.channels = 4; }), 15},
        {"negative layer rectangle", with([](PsdTestFile& f) { std::swap(f.layers[0].top, f.layers[0].bottom); }), 57},
        {"layer beyond the largest layer", with([](PsdTestFile& f) {
             f.layers[0].left = 40000;
             f.layers[0].right = 40004;
         }), 57},
        {"1006 past the end", with([](PsdTestFile& f) {
             f.resource(1006, {2, 'a', 'b'});
             f.resources[8] = 0x40;
         }), 53},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.bytes), c.code) << c.what;
    EXPECT_EQ(LoadPsdFile(TempPath("missing.psd"), *p), 4);

    // A channel whose data cannot be decoded: the layer keeps its other channels, and the file
    // gets the warning even when a later layer reads whole; a file of that one layer fails.
    {
        std::vector<std::string> warned;
        SetWarningBox([&](std::string_view t) { warned.emplace_back(t); });
        const std::vector<uint8_t> zip = PsdDeflate(std::vector<uint8_t>(8, 7), 4, false);
        struct Damage {
            const char* what;
            uint16_t compression;
            std::vector<uint8_t> stored;
        } damages[] = {
            {"a PackBits run beyond the row", kPsdPackBits, {0, 2, 0, 2, 0x81, 7, 0xFD, 7}},
            {"a deflated plane cut short", kPsdZip, std::vector<uint8_t>(zip.begin(), zip.end() - 3)},
            {"a deflated plane of the wrong length", kPsdZipPredicted, PsdDeflate(std::vector<uint8_t>(9, 7), 4, true)},
        };
        for (const Damage& d : damages) {
            PsdTestFile f = base;
            f.layers[0].channels[1].compression = d.compression;
            f.layers[0].channels[1].stored = d.stored;
            PsdTestLayer whole = base.layers[0];
            whole.channels[1].compression = kPsdZip;
            f.layers.push_back(whole);
            warned.clear();
            EXPECT_EQ(load(f.bytes()), 0) << d.what;
            ASSERT_EQ(p->getLayerCount(), 2) << d.what;
            EXPECT_EQ(p->getLayerData(0)->Image()->getColor(0, 0), 0xFFFFFFFFu) << d.what << ": red as the new layer had it";
            EXPECT_EQ(p->getLayerData(1)->Image()->getColor(0, 0), 0xFF07FFFFu) << d.what;
            ASSERT_EQ(warned.size(), 1u) << d.what;
            EXPECT_NE(warned[0].find("(err=57)"), std::string::npos) << warned[0];
            f.layers.pop_back();
            EXPECT_EQ(load(f.bytes()), 57) << d.what;
        }
        SetWarningBox([](std::string_view) {});
    }

    // One PackBits row among several of a byte too few or too many fails the file of that one
    // layer as a damaged channel does; all rows whole, it opens.
    for (const uint8_t third : {uint8_t(0xFD), uint8_t(0xFE), uint8_t(0xFC)}) {  // runs of 4, 3 and 5 bytes
        PsdTestFile f = base;
        f.height = 6;
        f.composite.assign(3, std::vector<uint8_t>(24, 1));
        std::vector<uint8_t> stored;
        for (int y = 0; y < 6; ++y) stored.insert(stored.end(), {0, 2});
        for (int y = 0; y < 6; ++y) stored.insert(stored.end(), {y == 2 ? third : uint8_t(0xFD), 7});
        f.layers = {PsdTestLayer{0, 0, 4, 6, {{-1, std::vector<uint8_t>(24, 255)}, {0, std::vector<uint8_t>(24, 7)}}}};
        f.layers[0].channels[1].compression = kPsdPackBits;
        f.layers[0].channels[1].stored = stored;
        SetWarningBox([](std::string_view) {});
        EXPECT_EQ(load(f.bytes()), third == 0xFD ? 0 : 57) << int(third);
    }

    // Truncation and byte flips of an export: codes, never a crash.
    auto doc = RichDocument();
    ASSERT_TRUE(doc);
    ASSERT_EQ(SavePsdFile(path, *doc, true, 1), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t cut = 0; cut < file.size(); cut += file.size() / 150 + 1) load(std::vector<uint8_t>(file.begin(), file.begin() + ptrdiff_t(cut)));
    std::mt19937 rng(2138);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> b = file;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        if (load(b) == 0) {
            EXPECT_GE(p->getLayerCount(), 1);
        }
    }
    SetWarningBox({});
    fs::remove(path);
}

// A file whose layer and whose mask both fail to read is one warning with a line for each, as a
// damaged document file is.
TEST(PsdFile, ALayerAndAMaskThatFailAreOneWarning)
{
    std::vector<std::string> warned;
    SetWarningBox([&](std::string_view t) { warned.emplace_back(t); });
    PsdTestFile f;
    f.width = 4, f.height = 2, f.channels = 4;
    f.composite = {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(8, 2), std::vector<uint8_t>(8, 3),
                   std::vector<uint8_t>(8, 9)};
    const PsdTestLayer whole{0, 0, 4, 2, {{-1, std::vector<uint8_t>(8, 255)}, {0, std::vector<uint8_t>(8, 7)}}};
    PsdTestLayer damaged = whole;
    damaged.channels[1].stored = {0, 2, 0, 2, 0x81, 7, 0xFD, 7};  // a PackBits run beyond the row
    f.layers = {damaged, whole};
    const std::string path = TempPath("two_failures.psd");
    std::vector<uint8_t> b = f.bytes();
    // The composite's last row, of the mask's plane, is a PackBits run of four: make it five.
    ASSERT_EQ(std::vector<uint8_t>(b.end() - 2, b.end()), (std::vector<uint8_t>{0xFD, 9}));
    b[b.size() - 2] = 0xFC;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    auto p = NewPaper();
    ASSERT_TRUE(p);
    EXPECT_EQ(LoadPsdFile(path, *p), 0);
    SetWarningBox({});
    EXPECT_EQ(p->getLayerCount(), 2);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find("(err=57)"), std::string::npos) << warned[0];
    EXPECT_NE(warned[0].find("(err=58)"), std::string::npos) << warned[0];
    fs::remove(path);
}

}  // namespace

namespace {

// Block by block: committed or not, the solid value of the others, the bytes of the committed.
void ExpectSameLayerBlocks(const CBlockVMTC& a, const CBlockVMTC& b, const std::string& what)
{
    ASSERT_EQ(*a.PSZ(), *b.PSZ()) << what;
    for (int32_t i = 0; i < a.blockCount(); ++i) {
        ASSERT_EQ(a.isCommitted(i), b.isCommitted(i)) << what << ", block " << i;
        if (a.isCommitted(i))
            ASSERT_EQ(0, std::memcmp(a.blockMemory(i), b.blockMemory(i), a.BlockBytes())) << what << ", block " << i;
        else
            ASSERT_EQ(a.blockColor(i), b.blockColor(i)) << what << ", block " << i;
    }
}

// A plane of runs and noise, as painted pictures and PackBits meet them.
std::vector<uint8_t> RandomPlane(std::mt19937& rng, int32_t w, int32_t h)
{
    std::vector<uint8_t> p(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    // Some planes are one value, so that whole blocks come out uniform.
    if (rng() % 3 == 0) return std::vector<uint8_t>(p.size(), uint8_t(rng() % 2 ? 255 : rng()));
    for (size_t i = 0; i < p.size();) {
        const size_t run = 1 + rng() % 70;
        const uint8_t v = uint8_t(rng() % 3 == 0 ? 255 : rng() % 3 == 0 ? 0 : rng());
        const bool noisy = rng() % 4 == 0;
        for (size_t k = 0; k < run && i < p.size(); ++k, ++i) p[i] = noisy ? uint8_t(rng()) : v;
    }
    // Some rows repeat the one above, as flat parts of a picture do.
    for (int32_t y = 1; y < h; ++y)
        if (rng() % 3 == 0) std::copy_n(p.begin() + ptrdiff_t(y - 1) * w, w, p.begin() + ptrdiff_t(y) * w);
    return p;
}

}  // namespace

// Layers read a block row at a time from rows decoded on demand, on any number of threads, are
// block for block the layers the plain form makes of whole decoded planes: random rectangles in
// and beyond the paper, some wider than a band of decoded rows, channels of every compression,
// missing or repeated, a damaged channel, RGB and grey files.
TEST(PsdFile, LayersReadByRowsEqualThePlainForm)
{
    SetWarningBox([](std::string_view) {});
    std::mt19937 rng(4242);
    const std::string path = TempPath("rows.psd");
    const uint16_t compressions[] = {kPsdRaw, kPsdPackBits, kPsdZip, kPsdZipPredicted};
    for (int round = 0; round < 40; ++round) {
        PsdTestFile f;
        f.width = 20 + int32_t(rng() % 110), f.height = 10 + int32_t(rng() % 90);
        const bool grey = round % 4 == 3;
        const bool fixed = round == 0;  // first: two colours meeting inside a whole block
        if (fixed) f.width = 100, f.height = 70;
        // Some layers are wider than the rows decoded at once cover a block row with.
        const bool wide = round % 10 == 5;
        if (wide) f.width = 2500 + int32_t(rng() % 1000);
        if (grey) f.mode = 1, f.channels = 1;
        for (int32_t c = 0; c < f.channels; ++c) f.composite.push_back(RandomPlane(rng, f.width, f.height));
        const int layers = fixed ? 1 : 1 + int(rng() % 4);
        for (int l = 0; l < layers; ++l) {
            PsdTestLayer layer{};
            layer.left = int32_t(rng() % (f.width + 40)) - 30;
            layer.top = int32_t(rng() % (f.height + 40)) - 30;
            layer.right = layer.left + 1 + int32_t(rng() % (wide ? 3500 : 90));
            layer.bottom = layer.top + 1 + int32_t(rng() % 80);
            if (fixed) layer = PsdTestLayer{0, 0, 100, 70, {}};
            const int32_t w = layer.right - layer.left, h = layer.bottom - layer.top;
            std::vector<int16_t> ids = grey ? std::vector<int16_t>{0, -1} : std::vector<int16_t>{0, 1, 2, -1};
            if (!fixed && rng() % 3 == 0) ids.erase(ids.begin() + int(rng() % ids.size()));  // a channel missing
            if (!fixed && rng() % 4 == 0) ids.push_back(ids[rng() % ids.size()]);              // one stored twice
            std::shuffle(ids.begin(), ids.end(), rng);
            // Some layers are one colour, or two side by side, throughout: their whole blocks of
            // one colour stay solid, and those across the edge do not.
            const bool flat = fixed || rng() % 3 == 0;
            const int32_t edge = fixed ? 45 : rng() % 2 ? w : int32_t(rng() % uint32_t(w));
            auto flatPlane = [&](int16_t id) {
                std::vector<uint8_t> p(size_t(w) * size_t(h), uint8_t(id * 40 + 90));
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = edge; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = uint8_t(id * 40 + 91);
                return p;
            };
            for (int16_t id : ids) {
                // Flat planes stored raw are one value where no run says so.
                const uint16_t flatCompression = fixed || rng() % 2 ? kPsdPackBits : kPsdRaw;
                PsdTestChannel c{id, flat ? flatPlane(id) : RandomPlane(rng, w, h), flat ? flatCompression : compressions[rng() % 4]};
                if (!fixed && rng() % 9 == 0) c.stored = {0, 2, 0, 2, 0x81, 7, 0xFD, 7};  // damaged
                layer.channels.push_back(c);
            }
            f.layers.push_back(layer);
        }
        const auto b = f.bytes();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        SetPsdPlainLayerReading(true);
        auto plain = NewPaper();
        const int plainCode = LoadPsdFile(path, *plain);
        SetPsdPlainLayerReading(false);
        for (int32_t threads : {1, 3}) {
            worker_pool::SetThreadCount(threads);
            auto rows = NewPaper();
            ASSERT_EQ(LoadPsdFile(path, *rows), plainCode) << "round " << round;
            ASSERT_EQ(rows->getLayerCount(), plain->getLayerCount()) << "round " << round;
            for (int32_t i = 0; i < rows->getLayerCount(); ++i)
                for (int32_t k = 0; k <= kMaxLayerMip; ++k)
                    ExpectSameLayerBlocks(*rows->getLayerData(i)->mipImage(k), *plain->getLayerData(i)->mipImage(k),
                                          "round " + std::to_string(round) + ", layer " + std::to_string(i) + ", level " +
                                              std::to_string(k));
        }
        worker_pool::SetThreadCount(0);
    }
    fs::remove(path);
}

// A row found damaged once the rows above it are laid (far down a tall layer, above or below the
// paper, in a channel that replaced an earlier one of its byte) leaves the layer as the plain
// form leaves it, which refuses that channel whole before laying anything.
TEST(PsdFile, ARowDamagedFarDownLeavesTheLayerAsARefusedChannel)
{
    SetWarningBox([](std::string_view) {});
    const std::string path = TempPath("far.psd");
    constexpr int32_t kPaperW = 90, kPaperH = 600, kTop = -20, kLayerH = 700;
    struct SDamage {
        size_t channel;  // in the order stored: red, green, blue, alpha, red again
        int32_t row;     // of the layer's plane
    };
    const std::vector<std::vector<SDamage>> cases = {
        {{0, 0}}, {{1, 25}}, {{3, 400}}, {{2, 690}}, {{4, 500}}, {{1, 300}, {3, 650}}, {{0, 599}, {4, 599}},
    };
    std::mt19937 rng(77);
    for (size_t n = 0; n < cases.size(); ++n) {
        PsdTestFile f;
        f.width = kPaperW, f.height = kPaperH;
        for (int32_t c = 0; c < f.channels; ++c) f.composite.push_back(RandomPlane(rng, f.width, f.height));
        PsdTestLayer layer{-5, kTop, kPaperW + 5, kTop + kLayerH, {}};
        for (int16_t id : {0, 1, 2, -1, 0}) {
            PsdTestChannel c{id, RandomPlane(rng, 100, kLayerH)};
            layer.channels.push_back(c);
        }
        for (const SDamage& d : cases[n]) {
            // The row keeps its stored length; every byte of it a run of 128, past any row.
            PsdTestChannel& c = layer.channels[d.channel];
            std::vector<uint8_t> b = PsdChannelBytes(c.plane, 100, kLayerH, kPsdPackBits);
            size_t at = 2 + 2 * size_t(kLayerH);
            for (int32_t y = 0; y < d.row; ++y) at += size_t(b[2 + 2 * size_t(y)] << 8 | b[3 + 2 * size_t(y)]);
            std::fill_n(b.begin() + ptrdiff_t(at), b[2 + 2 * size_t(d.row)] << 8 | b[3 + 2 * size_t(d.row)], uint8_t(0x81));
            c.stored.assign(b.begin() + 2, b.end());
        }
        f.layers.push_back(layer);
        const auto b = f.bytes();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        SetPsdPlainLayerReading(true);
        auto plain = NewPaper();
        const int plainCode = LoadPsdFile(path, *plain);
        SetPsdPlainLayerReading(false);
        ASSERT_EQ(plain->getLayerCount(), 1) << "case " << n;
        for (int32_t threads : {1, 3}) {
            worker_pool::SetThreadCount(threads);
            auto rows = NewPaper();
            ASSERT_EQ(LoadPsdFile(path, *rows), plainCode) << "case " << n;
            ASSERT_EQ(rows->getLayerCount(), 1) << "case " << n;
            for (int32_t k = 0; k <= kMaxLayerMip; ++k)
                ExpectSameLayerBlocks(*rows->getLayerData(0)->mipImage(k), *plain->getLayerData(0)->mipImage(k),
                                      "case " + std::to_string(n) + ", level " + std::to_string(k));
        }
        worker_pool::SetThreadCount(0);
    }
    SetWarningBox({});
    fs::remove(path);
}
