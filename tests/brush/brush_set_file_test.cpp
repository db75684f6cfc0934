/*
 * Writes brush sets to temporary files, reads them back and checks both the brushes and the bytes
 * in between. Sample brushes go from TPaintParam into CPenMethodObj, are collected in a
 * CPenMethodMngr and pass through WriteBrushSet and ReadBrushSet. Tests of the format then change
 * single bytes at offsets found by walking the chunks, to see how older or damaged records are
 * taken. The later tests cover the manager's default set and the fitting of icons.
 */
#include "brush/brush_set_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "tests/brush/preset_fixture.h"

namespace {

using BrushSetFile = PresetFileTest;

// Makes an opaque picture whose pixels vary with x and y, so shifted or swapped rows show up. At
// the largest width used, 300, x * 7 reaches 2093; shifted by 8 it still stays below the alpha
// byte.
std::unique_ptr<TMTC> Picture(int w, int h)
{
    auto img = std::make_unique<TMTC>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 7) << 8 | uint32_t(y * 5);
    return img;
}

// A watercolour brush with an icon and an image nib, then a pencil without icon.
void FillSample(CPenMethodMngr& m, int nibEdge = 24)
{
    TPaintParam wc{uint8_t(pmWaterColor5)};
    wc.FItemName = "にじみ";
    // One value on either side of the rounding limit: 20.4 is stored as 20 and 20.5 as 21.
    wc.FEffect1 = 20.4f;
    wc.FEffect2 = 20.5f;
    wc.FUseTone = true;
    auto icon = Picture(40, 30);
    wc.SetIconImage(icon.get());
    TChannel nib(nibEdge, nibEdge / 2);
    for (int y = 0; y < nib.Height(); ++y)
        for (int x = 0; x < nib.Width(); ++x) *nib.seek(x, y) = uint8_t(x * 9 + y);
    wc.SetShapeImage(&nib);
    auto a = std::make_unique<CPenMethodObj>();
    a->attachShape(std::make_unique<CPenShapeObj>());
    ASSERT_TRUE(wc.Write(a.get()));
    m.appendMethod(std::move(a));

    TPaintParam pen{uint8_t(pmPencil4)};
    auto b = std::make_unique<CPenMethodObj>();
    b->attachShape(std::make_unique<CPenShapeObj>());
    ASSERT_TRUE(pen.Write(b.get()));
    m.appendMethod(std::move(b));
    // The second brush is current, so an index that was not stored cannot pass as a plain 0.
    m.setCurIndex(1);
}

TEST_F(BrushSetFile, RoundTripKeepsDataIconAndNib)
{
    CPenMethodMngr out;
    FillSample(out);
    const std::string path = Path("set.pmt");
    // Both functions return 0 on success.
    ASSERT_EQ(WriteBrushSet(path, out), 0);

    CPenMethodMngr in;
    ASSERT_EQ(ReadBrushSet(path, in, false), 0);
    ASSERT_EQ(in.Count(), 2);
    EXPECT_EQ(in.getCurIndex(), 1);
    bool ok = false;
    // The constructor reports through ok whether the object could be turned back into brush
    // settings, so ok is checked before the fields are used.
    TPaintParam wc(in.getObj(0), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(wc.Mode(), pmWaterColor5);
    EXPECT_EQ(wc.FItemName, "にじみ");
    EXPECT_EQ(wc.FEffect1, 20.0f);  // effects are stored as whole numbers
    EXPECT_EQ(wc.FEffect2, 21.0f);
    EXPECT_TRUE(wc.FUseTone);
    ASSERT_TRUE(wc.UseShapeImage());
    EXPECT_EQ(wc.ShapeImageWidth(), 24);
    ASSERT_NE(wc.IconImage(), nullptr);
    EXPECT_EQ(wc.IconImage()->Width(), 40);
    // Compares all the pixels, 40 by 30 at 4 bytes each; the nib below has one byte per pixel.
    EXPECT_EQ(0, std::memcmp(wc.IconImage()->Buffer(), out.getObj(0)->getOrgIconTC()->Buffer(), 40 * 30 * 4));
    const SPenRenderAttr& a = in.getObj(0)->getRenderAttr();
    EXPECT_TRUE(a == out.getObj(0)->getRenderAttr());
    const SStrokeParam& p = in.getObj(0)->getStrokeParam();
    const SStrokeParam& q = out.getObj(0)->getStrokeParam();
    EXPECT_EQ(p.opaque, q.opaque);
    EXPECT_EQ(p.spacing, q.spacing);
    EXPECT_EQ(p.smooth, q.smooth);
    EXPECT_EQ(p.interpolateType, q.interpolateType);
    EXPECT_EQ(p.enbPrsRadius, q.enbPrsRadius);
    EXPECT_EQ(0, std::memcmp(in.getObj(0)->getShapeObj()->Image()->Buffer(),
                             out.getObj(0)->getShapeObj()->Image()->Buffer(), 24 * 12));
    EXPECT_FALSE(in.getObj(1)->hasIcon());
    EXPECT_TRUE(in.getObj(1)->hasShape());
}

TEST_F(BrushSetFile, ChunksFollowEachOtherInOrder)
{
    CPenMethodMngr m;
    FillSample(m);
    m.getObj(1)->setName("Fives");
    const std::string path = Path("layout.pmt");
    ASSERT_EQ(WriteBrushSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    std::vector<std::string> tags;
    for (const SChunkAt& c : WalkChunks(b)) tags.push_back(c.tag);
    // The set's header comes first. The first brush has its icon directly after its record and the
    // nib after that, while the second has no icon and goes straight to PSHP.
    EXPECT_EQ(tags, (std::vector<std::string>{"PMST", "PMTD", "KTNL", "PSHP", "KTNL", "PMTD", "PSHP"}));
    const std::vector<SChunkAt> chunks = WalkChunks(b);
    EXPECT_EQ(Le16(b, 12), 2u);
    // The record begins after the chunk's 8-byte head, and the offsets below count from there.
    const size_t rec = chunks[1].at + 8;
    EXPECT_EQ(Le16(b, rec + 4), 4u);  // record version
    const uint32_t flags = Le32(b, rec + 8);
    // kBrushGradient is in the mask but not in the expected value, so the check also demands that
    // this bit is clear.
    EXPECT_EQ(flags & (kBrushHasNib | kBrushHasIcon | kBrushTone | kBrushGradient), kBrushHasNib | kBrushHasIcon | kBrushTone);
    EXPECT_EQ(b[rec + 16], PRMODE_WC);
    EXPECT_EQ(b[rec + 19], prVersion5);
    EXPECT_EQ(Le16(b, rec + 20), 20u);  // Effect1 in the low word
    EXPECT_EQ(Le16(b, rec + 22), 21u);
    EXPECT_EQ(Le16(b, chunks[2].at + 8 + 2), 3u);  // the icon as 32-bit pixels
    EXPECT_EQ(chunks[5].size, 72u + 12u);          // a 5-character name and its padding
}

TEST_F(BrushSetFile, OlderRecordsTakeTheRenderVersionFromTheirFlags)
{
    CPenMethodMngr m;
    FillSample(m);
    // Leaves only the pencil, so its record follows directly on the set's header chunk at a fixed
    // place.
    m.deleteMethod(0);
    const std::string path = Path("old.pmt");
    ASSERT_EQ(WriteBrushSet(path, m), 0);
    std::vector<uint8_t> b = ReadBytes(path);
    const size_t rec = 32 + 8;
    Put16(b, rec + 4, 3);
    for (const bool v5 : {true, false}) {
        // The bit is cleared before it is set as needed, because b is reused and would otherwise
        // carry the flag from the first pass into the second.
        Put32(b, rec + 8, (Le32(b, rec + 8) & ~kBrushOldVersion5) | (v5 ? uint32_t(kBrushOldVersion5) : 0u));
        b[rec + 19] = 0;  // no render-version byte before version 4
        WriteBytes(path, b);
        CPenMethodMngr in;
        ASSERT_EQ(ReadBrushSet(path, in, false), 0);
        EXPECT_EQ(in.getObj(0)->getRenderAttr().renderVersion, uint8_t(v5 ? prVersion5 : prVersion4));
    }
}

TEST_F(BrushSetFile, BadBrushesAreSkippedWithTheCountWarning)
{
    CPenMethodMngr m;
    ASSERT_TRUE(m.makeDefault());
    const std::string path = Path("all.pmt");
    ASSERT_EQ(WriteBrushSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> chunks = WalkChunks(b);
    std::vector<size_t> brushes;  // record starts
    size_t fourthNib = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].tag != "PMTD") continue;
        brushes.push_back(chunks[i].at + 8);
        // The chunk after the fourth brush's record is the one that the last damage case gives a
        // wrong tag.
        if (brushes.size() == 4) fourthNib = chunks[i + 1].at;
    }
    ASSERT_EQ(brushes.size(), 21u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case spoils only the fourth brush, by its record or by the chunk after it, so the other
    // 20 must still load.
    const Case cases[] = {
        {"render mode 200", [&](auto& v) { v[brushes[3] + 16] = 200; }},
        {"spacing 0", [&](auto& v) { Put16(v, brushes[3] + 44, 0); }},
        {"record version 5", [&](auto& v) { Put16(v, brushes[3] + 4, 5); }},
        {"nib chunk with a wrong tag", [&](auto& v) { v[fourthNib] = 'X'; }},
    };
    for (const Case& c : cases) {
        // Starts from the undamaged bytes again, so the damages do not add up.
        std::vector<uint8_t> bad = b;
        c.damage(bad);
        WriteBytes(path, bad);
        ResetWarningLog();
        CPenMethodMngr in;
        // Leaving out a bad brush is not a failure: the result is still 0, and only the warning
        // tells of it.
        EXPECT_EQ(ReadBrushSet(path, in, false), 0) << c.what;
        EXPECT_EQ(in.Count(), 20) << c.what;
        EXPECT_EQ(LastWarningText(), "1個のブラシ集が読み込めませんでした") << c.what;
        // Loading through the manager fills the missing mode in again, at the end.
        ASSERT_TRUE(in.load(path, false)) << c.what;
        EXPECT_EQ(in.Count(), 21) << c.what;
        uint8_t mode;
        // The default set holds modes 1 to 21 in order, so the fourth brush is mode 4. Its
        // replacement is appended after the 20 that survived, at index 20.
        ASSERT_TRUE(PenMethodObjToPaintMode(*in.getObj(20), mode));
        EXPECT_EQ(mode, 4) << c.what;
    }
    CPenMethodMngr empty;
    // A set without brushes is refused with a non-zero result.
    EXPECT_EQ(WriteBrushSet(Path("empty.pmt"), empty), 37);
}

TEST_F(BrushSetFile, SurvivesTruncationAndCorruption)
{
    CPenMethodMngr m;
    FillSample(m, 6);
    const std::string good = Path("good.pmt");
    ASSERT_EQ(WriteBrushSet(good, m), 0);
    CPenMethodMngr in;
    // The same manager takes the result of one damaged read after another, so after each of them
    // its current index must be -1 or point to a brush that exists.
    SweepDamagedFile(ReadBytes(good), [&](TStream& s) { return ReadBrushSet(s, good, in, false); },
                     [&] { EXPECT_TRUE(in.getCurIndex() == -1 || in.isValid(in.getCurIndex())); });
}

using BrushPresets = PresetFileTest;

TEST_F(BrushPresets, DefaultsOfferEveryModeInOrder)
{
    CPenMethodMngr m;
    int events = 0;
    m.setOnChange([&] { ++events; });
    ASSERT_TRUE(m.makeDefault());
    ASSERT_EQ(m.Count(), 21);
    EXPECT_EQ(m.getCurIndex(), 0);
    // Filling in the defaults sends change events but does not count as an edit by the user.
    EXPECT_FALSE(m.Modified());
    EXPECT_TRUE(m.check());
    for (int i = 0; i < 21; ++i) {
        uint8_t mode;
        ASSERT_TRUE(PenMethodObjToPaintMode(*m.getObj(i), mode));
        EXPECT_EQ(mode, i + 1);
        EXPECT_EQ(m.getObj(i)->Name(), PaintModeDefaultName(mode));
        EXPECT_TRUE(m.getObj(i)->hasShape());
    }
    EXPECT_EQ(m.getObj(pmSpread4 - 1)->Name(), "のばし");
    EXPECT_GT(events, 0);
    const int32_t id = m.getObj(5)->ID();
    // An ID finds its brush whatever its position, and gives -1 once that brush is gone.
    EXPECT_EQ(m.findIndex(id), 5);
    m.deleteMethod(5);
    EXPECT_EQ(m.findIndex(id), -1);
    // With one mode deleted the set is no longer complete.
    EXPECT_FALSE(m.check());
}

TEST_F(BrushPresets, LoadDefaultCompletesAMissingSetAndKeepsTheFileName)
{
    // The profile is shared by the process. Its folders are pointed into the test's own, where no
    // brush set exists yet.
    CAppProfile& prof = AppProfile();
    prof.presetPath = Path("user");
    prof.appPath = Path("app");
    prof.UseInstaller = false;
    prof.brushFile.clear();
    CPenMethodMngr m;
    // With false a missing set stays missing and the manager stays empty; with true the defaults
    // are made and their file name goes into the profile.
    EXPECT_FALSE(m.loadDefault(false));
    EXPECT_EQ(m.Count(), 0);
    EXPECT_TRUE(m.loadDefault(true));
    EXPECT_EQ(m.Count(), 21);
    EXPECT_EQ(prof.brushFile, Path("user/default.pmt"));
}

TEST_F(BrushPresets, IconsAreFittedAndCentred)
{
    CPenMethodObj p;
    auto wide = Picture(300, 150);
    ASSERT_TRUE(p.setIcon(wide.get()));
    ASSERT_TRUE(p.hasIcon());
    // The longer side is cut to 128 and the other follows: 150 * 128 / 300 = 64.
    EXPECT_EQ(p.getOrgIconTC()->Width(), 128);
    EXPECT_EQ(p.getOrgIconTC()->Height(), 64);
    const TMTC& list = *p.getIconTC();
    EXPECT_EQ(list.Width(), 32);
    EXPECT_EQ(list.Height(), 32);
    // In the 32 by 32 list icon the picture is 16 rows high, leaving (32 - 16) / 2 = 8 empty rows
    // above and below, so it fills rows 8 to 23.
    EXPECT_EQ(list.pixelAt(16, 7)->all, 0u);  // above the 32 x 16 band: transparent black
    EXPECT_EQ(list.pixelAt(16, 8)->A, 255);
    EXPECT_EQ(list.pixelAt(16, 23)->A, 255);
    EXPECT_EQ(list.pixelAt(16, 24)->all, 0u);

    auto small = Picture(20, 20);
    ASSERT_TRUE(p.setIcon(small.get()));
    EXPECT_EQ(p.getOrgIconTC()->Width(), 20);
    // A picture that already fits is not enlarged, only centred: (32 - 20) / 2 = 6, so its first
    // pixel lands at 6, 6.
    EXPECT_EQ(p.getIconTC()->pixelAt(6, 6)->all, small->pixelAt(0, 0)->all);
    EXPECT_EQ(p.getIconTC()->pixelAt(5, 6)->all, 0u);
    // Setting a null picture succeeds and removes the icon.
    ASSERT_TRUE(p.setIcon(nullptr));
    EXPECT_FALSE(p.hasIcon());
}

}  // namespace
