/*
 * Checks loading and saving of colour palettes in the .kpl, .pcs, .txt and .aco formats, both
 * through TSwatchMngr and through the readers that work on raw bytes. Files are written into the
 * fixture's directory, loaded back, and compared by colour, cell size and repeat size. Other tests
 * feed hand-built or cut bytes to the readers, to pin down how counts, ranges and colour spaces
 * are treated. Warnings and confirmation questions pass through shared hooks, so a test that sets
 * or fills one also resets it where later checks depend on it.
 */
#include "brush/palette_file.h"

#include <gtest/gtest.h>

#include "base/message_boxes.h"
#include "brush/swatch.h"
#include "tests/brush/preset_fixture.h"
#include "tests/process_locale.h"
#include "tests/platform/output_faults.h"

namespace {

using PaletteFile = PresetFileTest;

// Packs a colour as 0xRRGGBB with an extra byte on top, so Rgb(255, 0, 10) is 0xFF000A. ACO
// results use that top byte to tell which colour space an entry came from. The cast before the
// 24-bit shift keeps a large fourth byte out of the sign bit of an int.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t fourth = 0) { return b | g << 8 | r << 16 | uint32_t(fourth) << 24; }

// Builds an ACO file in memory: version, count, then five words per entry, the colour space first
// and its components after it. Words go out high byte first. A non-negative announced replaces the
// real entry count in the header.
std::vector<uint8_t> Aco(uint16_t version, std::vector<std::array<uint16_t, 5>> entries, int announced = -1)
{
    std::vector<uint8_t> b;
    auto be = [&](uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    be(version);
    be(uint16_t(announced < 0 ? int(entries.size()) : announced));
    for (const auto& e : entries)
        for (uint16_t v : e) be(v);
    return b;
}

TEST_F(PaletteFile, SwatchDefaultsAndEditing)
{
    TSwatchMngr m;
    ASSERT_TRUE(m.MakeDefault());
    ASSERT_EQ(m.ItemCount(), 256);
    EXPECT_FALSE(m.Modified());
    EXPECT_EQ(m.GetItem(0).Color, Rgb(0, 0, 0));
    // The default palette is a grid of 8 reds, 8 greens and 4 blues with red moving fastest, so
    // the index is r + 8g + 64b. Item 7 is full red, 56 is full green, and 64 is the first blue
    // step, 255 / 3 = 85.
    EXPECT_EQ(m.GetItem(7).Color, Rgb(255, 0, 0));
    EXPECT_EQ(m.GetItem(56).Color, Rgb(0, 255, 0));
    EXPECT_EQ(m.GetItem(64).Color, Rgb(0, 0, 85));
    EXPECT_EQ(m.GetItem(255).Color, Rgb(255, 255, 255));
    EXPECT_EQ(m.GetItem(3).Name, "Undefined");
    // An index of -1 and an index equal to the count both append, so these two land at 256 and
    // 257.
    EXPECT_TRUE(m.InsertItem(-1, 0x123456u));
    EXPECT_TRUE(m.InsertItem(m.ItemCount(), 0x654321u));
    EXPECT_EQ(m.GetItem(256).Color, 0x123456u);
    EXPECT_EQ(m.GetItem(257).Color, 0x654321u);
    EXPECT_TRUE(m.InsertItem(1, TSwatchItem(0xABCDEFu, "mine")));
    EXPECT_EQ(m.GetItem(1).Name, "mine");
    EXPECT_TRUE(m.Modified());
    EXPECT_TRUE(m.DeleteItem(1));
    EXPECT_FALSE(m.DeleteItem(999));
}

TEST_F(PaletteFile, EveryFormatRoundTripsThroughTheSwatches)
{
    TSwatchMngr out;
    ASSERT_TRUE(out.MakeDefault());
    out.ItemSize = {12, 20};
    out.RepeatSize = {16, 9};
    for (const char* name : {"a.kpl", "a.pcs", "a.txt", "a.aco", "A.TXT"}) {
        ASSERT_TRUE(out.Save(Path(name))) << name;
        EXPECT_FALSE(out.Modified());
        TSwatchMngr in;
        // This item must vanish: loading with false replaces the contents, and a leftover would
        // make the count 257.
        in.InsertItem(-1, 1);
        ASSERT_TRUE(in.Load(Path(name), false)) << name;
        ASSERT_EQ(in.ItemCount(), 256) << name;
        // The mask drops the top byte, where an ACO load keeps the colour space mark.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(in.GetItem(i).Color & 0xFFFFFF, out.GetItem(i).Color) << name << " " << i;
        // An ACO file does not bring the cell and repeat sizes back, so only the other formats are
        // compared here.
        if (PaletteKindOfPath(name) != pkAco) {
            EXPECT_EQ(in.ItemSize.x, 12) << name;
            EXPECT_EQ(in.ItemSize.y, 20) << name;
            EXPECT_EQ(in.RepeatSize.x, 16) << name;
            EXPECT_EQ(in.RepeatSize.y, 9) << name;
        }
        EXPECT_FALSE(in.Modified());
        EXPECT_EQ(in.LastPath(), Path(name));
        // Loading with true appends, which doubles the count to 512 and marks the palette
        // modified, while a replacing load leaves it unmodified.
        ASSERT_TRUE(in.Load(Path(name), true));
        EXPECT_EQ(in.ItemCount(), 512);
        EXPECT_TRUE(in.Modified());
    }
    const std::vector<uint8_t> pcsBytes = ReadBytes(Path("a.pcs"));
    const std::string pcs(pcsBytes.begin(), pcsBytes.end());
    // ROWS carries RepeatSize.y and COLS carries RepeatSize.x. Lines in .pcs end in a lone
    // carriage return, whereas .txt uses carriage return and line feed.
    EXPECT_EQ(pcs.substr(0, 30), "ROWS 9\rCOLS 16\rWIDTH 12\rHEIGHT");
    EXPECT_NE(pcs.find("\rR:255, G:000, B:000\r"), std::string::npos);
    EXPECT_EQ(ReadBytes(Path("a.txt"))[6], '\r');
    EXPECT_EQ(ReadBytes(Path("a.txt"))[7], '\n');
    TSwatchMngr none;
    // These functions return 0 on success and an error code otherwise: 37 for an empty palette, 15
    // for an extension that is no palette format, 4 for a missing file.
    EXPECT_EQ(SaveSwatchPalette(none, Path("x.kpl")), 37);
    EXPECT_EQ(SaveSwatchPalette(out, Path("x.bmp")), 15);
    EXPECT_EQ(LoadSwatchPalette(none, Path("missing.kpl"), false), 4);
}

// A palette saved into a full disk leaves the palette saved before, in every format.
TEST_F(PaletteFile, ASaveIntoAFullDiskKeepsTheEarlierFile)
{
    TSwatchMngr out;
    ASSERT_TRUE(out.MakeDefault());
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const char* name : {"b.kpl", "b.pcs", "b.txt", "b.aco"}) {
        SCOPED_TRACE(name);
        WriteBytes(Path(name), earlier);
        {
            // The limit lasts only for this block, so writing the earlier file in the next round
            // is not cut short. 100 bytes is far too little for 256 colours in these formats.
            CFileSizeLimit full(100);
            EXPECT_FALSE(out.Save(Path(name)));
        }
        EXPECT_EQ(ReadBytes(Path(name)), earlier);
        // A failed save must not leave a hidden temporary file behind either.
        EXPECT_TRUE(HiddenFiles(dir_.string()).empty());
    }
}

TEST_F(PaletteFile, TextPalettesReadLooselyWritten)
{
    struct Case {
        const char* text;
        std::vector<uint32_t> colours;
        sSize item, repeat;
    };
    // Each line with at least one component value gives one colour, and components not named are
    // 0. Sizes not given default to 8 by 8 cells and a repeat of 1 by 1. In the fourth case HEIGHT
    // 999 is held to 64 and COLS 0 raised to 1, TEXTHEIGHT does not count as HEIGHT, and "R:"
    // without a number gives no colour.
    const Case cases[] = {
        {"ROWS 2\rCOLS 3\rR:012, G:034, B:056\rR:1,G:2,B:3\r", {Rgb(12, 34, 56), Rgb(1, 2, 3)}, {8, 8}, {3, 2}},
        {"WIDTH 20\r\nr:12, g:34, b:56\r\n  b: 7 junk\r\n", {Rgb(12, 34, 56), Rgb(0, 0, 7)}, {20, 8}, {1, 1}},
        // A last line without a break keeps its colour; components beyond a byte are held to it.
        {"R:300, G:-4, B:10\nG:9", {Rgb(255, 0, 10), Rgb(0, 9, 0)}, {8, 8}, {1, 1}},
        {"HEIGHT 999\nCOLS 0\nTEXTHEIGHT 5 SPACING\nR:\n", {}, {8, 64}, {1, 1}},
        {"width 12\nheight 9\nr:1, g:2, b:3\n", {Rgb(1, 2, 3)}, {12, 9}, {1, 1}},
    };
    // The keywords are the same words under a locale whose capital of i is not I.
    ProcessLocale locale(kTurkishLocale);
    // Without the Turkish locale in force the cases would pass without testing the keyword
    // comparison, so the test stops here.
    ASSERT_TRUE(locale.Entered());
    for (const Case& c : cases) {
        std::vector<uint32_t> colours;
        sSize item{}, repeat{};
        const std::string t = c.text;
        EXPECT_EQ(ReadTextPaletteBytes(std::vector<uint8_t>(t.begin(), t.end()), colours, item, repeat),
                  int(c.colours.size()))
            << c.text;
        EXPECT_EQ(colours, c.colours) << c.text;
        EXPECT_EQ(item.x, c.item.x) << c.text;
        EXPECT_EQ(item.y, c.item.y) << c.text;
        EXPECT_EQ(repeat.x, c.repeat.x) << c.text;
        EXPECT_EQ(repeat.y, c.repeat.y) << c.text;
    }
}

TEST_F(PaletteFile, ColourSwatchFilesConvertEachSpace)
{
    std::vector<uint32_t> colours;
    int64_t announced = 0;
    bool versionError = false;
    const auto bytes = Aco(1, {{0, 65535, 0, 0, 0}, {8, 10000, 0, 0, 0}, {8, 12000, 0, 0, 0}, {8, 5000, 0, 0, 0},
                               {1, 0, 65535, 65535, 0}, {2, 65535, 65535, 65535, 0}, {7, 1, 2, 3, 4}});
    // Seven entries are announced but space 7 is not converted, leaving six colours. Grey runs to
    // 10000: 12000 is held to white, and 5000 gives 127.5, cut to 127.
    EXPECT_EQ(ReadAcoBytes(bytes, colours, announced, versionError), 6);
    EXPECT_EQ(announced, 7);
    EXPECT_EQ(colours[0], Rgb(255, 0, 0, kAcoFromRgb));
    EXPECT_EQ(colours[1], Rgb(255, 255, 255, kAcoFromGrey));
    EXPECT_EQ(colours[2], Rgb(255, 255, 255, kAcoFromGrey));
    EXPECT_EQ(colours[3], Rgb(127, 127, 127, kAcoFromGrey));
    EXPECT_EQ(colours[4], Rgb(255, 0, 0, kAcoFromHsb));
    EXPECT_EQ(colours[5], Rgb(0, 0, 0, kAcoFromCmyk));  // 0 in the file is full ink

    // Version 2 alone is not readable: no colours are returned and versionError tells this apart
    // from an empty file.
    EXPECT_EQ(ReadAcoBytes(Aco(2, {{0, 1, 2, 3, 0}}), colours, announced, versionError), 0);
    EXPECT_TRUE(versionError);
    WriteBytes(Path("v2.aco"), Aco(2, {{0, 1, 2, 3, 0}}));
    TSwatchMngr m;
    EXPECT_EQ(LoadSwatchPalette(m, Path("v2.aco"), false), 37);
    EXPECT_EQ(WarningCount(), 2);
    ResetWarningLog();

    // CMYK colours: kept unless the user agrees to drop them.
    WriteBytes(Path("cmyk.aco"), Aco(1, {{2, 0, 65535, 65535, 65535}, {0, 0, 65535, 0, 0}}));
    // With no agreement given, the CMYK colour stays and both entries load.
    ASSERT_EQ(LoadSwatchPalette(m, Path("cmyk.aco"), false), 0);
    EXPECT_EQ(m.ItemCount(), 2);
    std::string asked;
    // Answering yes drops the entries marked as CMYK. The question counts them against the total,
    // here one of two, and only the green RGB entry remains.
    SetConfirmBox([&](std::string_view text, eConfirmButtons) {
        asked = text;
        return int(mrYes);
    });
    ASSERT_EQ(LoadSwatchPalette(m, Path("cmyk.aco"), false), 0);
    // The hook captures the local variable asked by reference, so it has to be removed before the
    // test ends.
    SetConfirmBox(nullptr);
    EXPECT_EQ(asked, "CMYKパレットは正常に色を変換できません\rCMYKパレットは破棄してよいですか？ (2色中1色)");
    ASSERT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.GetItem(0).Color, Rgb(0, 255, 0));
}

TEST_F(PaletteFile, KplCountsAreBoundedByTheFile)
{
    TSwatchMngr out;
    out.MakeDefault();
    // All four sizes lie outside the accepted ranges. After loading, cells are held to 8..64 and
    // repeats to 1..64, so 200, 3, 0 and 100 come back as 64, 8, 1 and 64.
    out.ItemSize = {200, 3};
    out.RepeatSize = {0, 100};
    ASSERT_TRUE(out.Save(Path("p.kpl")));
    std::vector<uint8_t> b = ReadBytes(Path("p.kpl"));
    EXPECT_EQ(TagAt(b, 0), "KPAL");
    EXPECT_EQ(Le32(b, 12), 256u);
    // The header takes 20 bytes and each colour 4, so 62 bytes hold ten whole colours and half of
    // another. The header still announces 256, hence the warning about 246 missing ones.
    b.resize(20 + 4 * 10 + 2);  // cut inside the eleventh colour
    WriteBytes(Path("cut.kpl"), b);
    TSwatchMngr in;
    ASSERT_TRUE(in.Load(Path("cut.kpl"), false));
    EXPECT_EQ(in.ItemCount(), 10);
    EXPECT_EQ(LastWarningText(), "246個のパレットが読み込めませんでした");
    EXPECT_EQ(in.ItemSize.x, 64);
    EXPECT_EQ(in.ItemSize.y, 8);
    EXPECT_EQ(in.RepeatSize.x, 1);
    EXPECT_EQ(in.RepeatSize.y, 64);
    // As a signed 32-bit number this count would be negative. It has to be reported as a positive
    // 64-bit value, while the bytes present still limit the reading to ten colours.
    Put32(b, 12, 0x80000000u);
    std::vector<uint32_t> colours;
    sSize item, repeat;
    int64_t announced;
    EXPECT_EQ(ReadKplBytes(b, colours, item, repeat, announced), 10);
    EXPECT_EQ(announced, 0x80000000LL);
    b[0] = 'X';
    // A wrong tag gives -1, which differs from 0 for a valid file without colours.
    EXPECT_EQ(ReadKplBytes(b, colours, item, repeat, announced), -1);
}

TEST_F(PaletteFile, ReadersSurviveDamage)
{
    TSwatchMngr out;
    out.MakeDefault();
    while (out.ItemCount() > 12) out.DeleteItem(0);
    for (const char* name : {"f.kpl", "f.txt", "f.aco"}) {
        ASSERT_TRUE(out.Save(Path(name)));
        const ePaletteKind kind = PaletteKindOfPath(name);
        // The sweep passes in damaged variants of the saved file; each is read whole into memory
        // and given to the reader of its format, whose count is returned.
        SweepDamagedFile(ReadBytes(Path(name)), [&](TStream& s) {
            std::vector<uint8_t> bytes(size_t(s.Size()));
            s.ReadBuffer(bytes.data(), int64_t(bytes.size()));
            std::vector<uint32_t> colours;
            sSize item{}, repeat{};
            int64_t announced = 0;
            bool versionError = false;
            if (kind == pkKpl) return ReadKplBytes(bytes, colours, item, repeat, announced);
            if (kind == pkAco) return ReadAcoBytes(bytes, colours, announced, versionError);
            const int n = ReadTextPaletteBytes(bytes, colours, item, repeat);
            // Sizes must stay in range even for damaged text. EXPECT is needed here because ASSERT
            // returns without a value, which a lambda returning a count does not allow.
            EXPECT_TRUE(item.x >= 8 && item.x <= 64 && repeat.y >= 1 && repeat.y <= 64);
            return n;
        });
    }
}

}  // namespace
