/*
 * Saves tone sets to disk and loads them back, both intact and with bytes altered on purpose.
 * FillSample builds the same three items for nearly every test, so indexes 0, 1 and 2 stand for
 * the dot pattern, the tone and the plain pattern. The damage and older-record tests first save a
 * good file, find the bytes to overwrite with WalkChunks, and load the altered copy, so a change
 * to the record layout also moves the offsets written out here.
 */
#include "brush/tone_set_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "brush/tone_mngr.h"
#include "tests/brush/preset_fixture.h"
#include "tests/platform/output_faults.h"

namespace {

using ToneSetFile = PresetFileTest;

// A dot pattern, a tone and a plain pattern with offset, zoom and the negative flag.
void FillSample(CToneMngr& m, int edge = 24, float degree = 45)
{
    // A failing ASSERT returns from this helper only, not from the calling test, which then goes
    // on with a shorter set. The expected values are the indexes the new items get: 0, 1, then 2.
    ASSERT_EQ(m.appendPattern(float(edge), float(edge), 8, 2), 0);
    m.changeName(0, "ドット");
    SToneAttr t;
    t.pattern = tptDiamond;
    t.dpi = 600;
    t.line = 50;
    t.percent = 35;
    t.degree = degree;
    t.band = 3;
    t.genName = false;
    // The layout test counts on this exact name: three UTF-16 characters give the 6 name bytes it
    // looks for.
    t.name = "abc";
    ASSERT_EQ(m.appendTone(t, true, nullptr), 1);
    m.getPattern(1)->setOffset({-5, 7});
    m.getPattern(1)->setZoom(150);
    static_cast<CPat8*>(m.getPattern(1))->setNega(true);
    // Whole-number division: edge 24 gives 12 x 8, 64 gives 32 x 21 and 9 gives 4 x 3. With edge
    // 64 the last pixel is 31 * 11 + 20 * 3 = 401, which the byte stores as 145.
    TChannel img(edge / 2, edge / 3);
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) *img.seek(x, y) = uint8_t(x * 11 + y * 3);
    const sPos ofs{2, 3};
    ASSERT_EQ(m.appendPattern(img, 80, &ofs), 2);
    // The tone is selected rather than item 0, so a loader that ignored the stored index and fell
    // back to the first item would be noticed.
    m.setCurPat(1);
}

TEST_F(ToneSetFile, RoundTripKeepsEveryItem)
{
    CToneMngr out;
    FillSample(out, 64);
    const std::string path = Path("set.kts");
    ASSERT_EQ(SaveToneSet(path, out), 0);
    EXPECT_FALSE(out.Modified());

    CToneMngr in;
    ASSERT_EQ(LoadToneSet(path, in, false), 0);
    ASSERT_EQ(in.Count(), 3);
    EXPECT_EQ(in.getCurIndex(), 1);
    EXPECT_EQ(in.LastPath(), path);
    EXPECT_FALSE(in.Modified());
    for (int i = 0; i < 3; ++i) {
        const auto& a = static_cast<const CPat8&>(*out.getPattern(i));
        const auto& b = static_cast<const CPat8&>(*in.getPattern(i));
        EXPECT_EQ(b.Name(), a.Name()) << i;
        EXPECT_EQ(b.getObjType(), a.getObjType()) << i;
        EXPECT_EQ(b.Zoom(), a.Zoom()) << i;
        EXPECT_EQ(b.Offset().x, a.Offset().x) << i;
        EXPECT_EQ(b.Offset().y, a.Offset().y) << i;
        EXPECT_EQ(b.Nega(), a.Nega()) << i;
        // The sizes are asserted, not just expected, because the memcmp below takes its length
        // from the saved picture and would read past the end of a smaller loaded one.
        ASSERT_EQ(b.Width(), a.Width()) << i;
        ASSERT_EQ(b.Height(), a.Height()) << i;
        EXPECT_EQ(0, std::memcmp(b.Image().Buffer(), a.Image().Buffer(), a.Image().getImageDataBytes())) << i;
    }
    const SToneAttr& t = in.getToneObj(1)->Tone();
    EXPECT_EQ(t.pattern, tptDiamond);
    EXPECT_EQ(t.dpi, 600.0f);
    EXPECT_EQ(t.line, 50.0f);
    EXPECT_EQ(t.percent, 35.0f);
    EXPECT_EQ(t.degree, 45.0f);
    EXPECT_EQ(t.band, 3);
    EXPECT_FALSE(t.genName);
    // The loaded tone paints as the saved one.
    for (int x = -10; x < 30; ++x) ASSERT_EQ(in.effectScreenTone(x, 5, 255), out.effectScreenTone(x, 5, 255)) << x;
}

// A set saved into a full disk leaves the set saved before, and the set still counts as unsaved.
TEST_F(ToneSetFile, ASaveIntoAFullDiskKeepsTheEarlierSet)
{
    CToneMngr m;
    FillSample(m, 64);
    const std::string path = Path("full.kts");
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes(path, earlier);
    int rc;
    {
        // The three records alone, at 72 bytes or more each, pass 200 bytes, so the save fails
        // however small the pictures are. The limit lasts only for this block.
        CFileSizeLimit full(200);
        rc = SaveToneSet(path, m);
    }
    EXPECT_EQ(rc, kKviShortWrite);
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(ReadBytes(path), earlier);
    // A failed save must not leave a hidden, half-written file beside the target either.
    EXPECT_TRUE(HiddenFiles(dir_.string()).empty());
}

TEST_F(ToneSetFile, LayoutAsAnIndependentReaderSeesIt)
{
    CToneMngr m;
    FillSample(m);
    const std::string path = Path("layout.kts");
    ASSERT_EQ(SaveToneSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> c = WalkChunks(b);
    // One header chunk, then a KPAT record and a KTNL picture for each item: 1 + 3 * 2 = 7. The
    // tone, item 1, is therefore in chunks 3 and 4.
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].tag, "PTST");
    // A chunk's body starts 8 bytes after its tag. The header's body holds four 16-bit values:
    // zero, the version, the item count and the selected index.
    EXPECT_EQ(Le16(b, 8), 0u);
    EXPECT_EQ(Le16(b, 10), 1u);
    EXPECT_EQ(Le16(b, 12), 3u);
    EXPECT_EQ(Le16(b, 14), 1u);
    EXPECT_EQ(c[3].tag, "KPAT");
    // The name starts 72 bytes into the record, so the size is 72 + 6 + 2 = 80.
    EXPECT_EQ(c[3].size, 80u);  // "abc": 6 bytes and 2 of padding
    const size_t r = c[3].at + 8;
    EXPECT_EQ(Le16(b, r), 8u);
    EXPECT_EQ(Le16(b, r + 2), 1u);
    EXPECT_EQ(Le16(b, r + 4), 6u);
    EXPECT_EQ(Le32(b, r + 8), uint32_t(kPatNega));
    EXPECT_EQ(Le32(b, r + 12), 150u);
    EXPECT_EQ(int32_t(Le32(b, r + 16)), -5);
    EXPECT_EQ(Le32(b, r + 40), uint32_t(tptDiamond));
    float dpi;
    const uint32_t bits = Le32(b, r + 44);
    std::memcpy(&dpi, &bits, 4);
    EXPECT_EQ(dpi, 600.0f);
    EXPECT_EQ(Le16(b, r + 72), uint32_t('a'));
    EXPECT_EQ(Le16(b, r + 78), 0u);
    EXPECT_EQ(c[4].tag, "KTNL");
    EXPECT_EQ(Le16(b, c[4].at + 8 + 2), 2u);  // a tone's picture
    EXPECT_EQ(Le16(b, c[2].at + 8 + 2), 4u);  // a plain pattern's
    EXPECT_EQ(Le32(b, c[1].at + 8 + 8), uint32_t(kPatPlain));
}

TEST_F(ToneSetFile, DamagedSetsLoadWhatTheyCan)
{
    CToneMngr m;
    FillSample(m);
    const std::string path = Path("set.kts");
    ASSERT_EQ(SaveToneSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> c = WalkChunks(b);
    // Overwrites the file at path on each call and clears the log first, so that LastWarningText
    // can only come from this load.
    auto load = [&](const std::vector<uint8_t>& bytes, CToneMngr& in, bool append = false) {
        WriteBytes(path, bytes);
        ResetWarningLog();
        return LoadToneSet(path, in, append);
    };
    {  // five announced, three readable
        std::vector<uint8_t> bad = b;
        // Only the announced count changes; the warning gives the difference, 5 - 3 = 2.
        Put16(bad, 12, 5);
        CToneMngr in;
        EXPECT_EQ(load(bad, in), 0);
        EXPECT_EQ(in.Count(), 3);
        EXPECT_EQ(LastWarningText(), "2個のトーン集が読み込めませんでした");
    }
    {  // a stored index of -1 selects the first; a foreign chunk between items is passed over
        std::vector<uint8_t> bad = b;
        Put16(bad, 14, 0xFFFF);
        // Tag, little-endian size 4 and four data bytes. It goes in behind the header, so the
        // index written at offset 14 stays in place.
        const std::vector<uint8_t> foreign = {'X', 'Y', 'Z', 'W', 4, 0, 0, 0, 1, 2, 3, 4};
        bad.insert(bad.begin() + long(c[3].at), foreign.begin(), foreign.end());
        CToneMngr in;
        EXPECT_EQ(load(bad, in), 0);
        EXPECT_EQ(in.Count(), 3);
        EXPECT_EQ(in.getCurIndex(), 0);
    }
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        bool wide;
    };
    // Each damages the tone alone: it is skipped, the two patterns load.
    const size_t r = c[3].at + 8;
    // Offsets from r lie in the tone's record, those from c[4] in its picture. A bad picture
    // behind an intact record still costs the whole item, and counts as one loss.
    for (const Case& k : {Case{"line 0", r + 48, 0, true}, Case{"dpi not a number", r + 44, 0x7FC00000u, true},
                          Case{"zoom 0", r + 12, 0, true}, Case{"marker", r, 9, false}, Case{"kind 2", r + 2, 2, false},
                          Case{"record version 3", r + 6, 3, false}, Case{"0 x 0 picture", c[4].at + 8 + 16, 0, true},
                          Case{"picture of 32-bit pixels", c[4].at + 10, 0, false}}) {
        std::vector<uint8_t> bad = b;
        if (k.wide) Put32(bad, k.at, k.value);
        else Put16(bad, k.at, k.value);
        CToneMngr in;
        EXPECT_EQ(load(bad, in), 0) << k.what;
        EXPECT_EQ(in.Count(), 2) << k.what;
        EXPECT_EQ(LastWarningText(), "1個のトーン集が読み込めませんでした") << k.what;
    }
    for (const Case& k : {Case{"header zero word", 8, 1, false}, Case{"version", 10, 2, false}, Case{"count", 12, 0, false}}) {
        std::vector<uint8_t> bad = b;
        Put16(bad, k.at, k.value);
        CToneMngr in;
        // The first letter of the label picks the code: 'h' 15, 'v' 12, otherwise 37, the code
        // that saving an empty set also gives.
        EXPECT_EQ(load(bad, in), k.what[0] == 'h' ? 15 : k.what[0] == 'v' ? 12 : 37) << k.what;
    }
    {  // appending keeps the selection and marks the set modified
        CToneMngr in;
        in.makeDefault();
        // The two default patterns plus three loaded make 5. The file's stored index is 1, yet the
        // selection stays at 0.
        EXPECT_EQ(load(b, in, true), 0);
        EXPECT_EQ(in.Count(), 5);
        EXPECT_EQ(in.getCurIndex(), 0);
        EXPECT_TRUE(in.Modified());
        EXPECT_TRUE(in.LastPath().empty());
    }
    CToneMngr empty;
    EXPECT_EQ(SaveToneSet(Path("none.kts"), empty), 37);
}

TEST_F(ToneSetFile, OlderRecordsHaveCp932Names)
{
    CToneMngr m;
    FillSample(m);
    const std::string path = Path("ansi.kts");
    ASSERT_EQ(SaveToneSet(path, m), 0);
    std::vector<uint8_t> b = ReadBytes(path);
    const size_t r = WalkChunks(b)[3].at + 8;
    // "abc" as a version-1 record: 3 bytes of CP932 ("ｱｲｳ" in half-width katakana).
    Put16(b, r + 6, 1);
    // The record keeps its size of 80; this length alone ends the name, so the bytes left over
    // from "abc" are not read as part of it.
    Put16(b, r + 4, 3);
    b[r + 72] = 0xB1;
    b[r + 73] = 0xB2;
    b[r + 74] = 0xB3;
    WriteBytes(path, b);
    CToneMngr in;
    ASSERT_EQ(LoadToneSet(path, in, false), 0);
    EXPECT_EQ(in.getPattern(1)->Name(), "ｱｲｳ");
}

TEST_F(ToneSetFile, SurvivesTruncationAndCorruption)
{
    CToneMngr m;
    FillSample(m, 9, 0);
    const std::string good = Path("good.kts");
    ASSERT_EQ(SaveToneSet(good, m), 0);
    CToneMngr in;
    // The same manager takes load after load, so each one starts from whatever the previous
    // damaged copy left behind.
    SweepDamagedFile(ReadBytes(good), [&](TStream& s) { return LoadToneSet(s, good, in, false); }, [&] {
        EXPECT_TRUE(in.getCurIndex() == -1 || in.isValidIndex(in.getCurIndex()));
        for (int x = 0; x < 4; ++x) in.effectScreenTone(x, x, 255);
    });
}

TEST_F(ToneSetFile, LoadDefaultMakesTheTwoDotPatterns)
{
    CAppProfile& prof = AppProfile();
    prof.presetPath = Path("user");
    prof.UseInstaller = false;
    // Nothing has written this file, so loading has to fall back to the built-in patterns and also
    // clear the setting that named it.
    prof.toneFile = Path("gone.kts");
    CToneMngr m;
    EXPECT_TRUE(m.loadDefault(true));
    EXPECT_EQ(m.Count(), 2);
    EXPECT_TRUE(prof.toneFile.empty());
    EXPECT_TRUE(m.LastPath().empty());
}

}  // namespace
