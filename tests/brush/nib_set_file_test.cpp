/*
 * Checks that a set of pen nibs survives writing and reading, that its bytes lie where a separate
 * reader would look for them, and that a damaged set gives an error code or loses just the damaged
 * nib. FillSample fills a manager, WriteNibSet puts it on disk, and the damage tests patch the
 * bytes and hand them to ReadNibSet with a second manager. Their offsets largely repeat those the
 * layout test pins down, so a change of the record layout reaches into their tables too. The
 * loadDefault tests work through the global AppProfile instead, whose paths must be set before the
 * load.
 */
#include "brush/nib_set_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "brush/pen_shape.h"
#include "image/channel.h"
#include "tests/brush/preset_fixture.h"
#include "tests/earlier_copy.h"

namespace {

using NibSetFile = PresetFileTest;

// A standard nib with version-2 attributes and an image nib of w x h (100 x 60 at zoom 150).
void FillSample(CPenShapeMngr& m, int w = 100, int h = 60)
{
    SPenShapeData d;
    d.gradeMap = SGradeMapParam{GMAP_PINTOP, 250, 120};
    d.penParam = SPenParam{2345, 700, 333, 1234};
    SetAntiOff(d.penAttr, true);
    auto std = std::make_unique<CPenShapeObj>(d);
    std->setFormerData(TkV2PenAttr{ABMAP_CIRCLE, true});
    std->setName("Round");
    // The variable std does not hide the namespace: a name before :: is looked up among namespaces
    // and types only, so std::move(std) compiles. After the move the local pointer is null, and
    // the nib is reached through the manager.
    m.appendShape(std::move(std));

    TChannel ch(w, h);
    // Bytes that change along both axes make a shifted row or swapped sides show up in a
    // comparison. Sums above 255 wrap: at x = 99, y = 59 the value 198 + 59 = 257 is stored as 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *ch.seek(x, y) = uint8_t(x * 2 + y);
    auto img = std::make_unique<CPenShapeObj>();
    // A failing ASSERT leaves this helper alone, not the test that called it; the test would go on
    // with one nib in the list.
    ASSERT_TRUE(img->setImage(ch, true));
    img->changeZoom(150);
    img->setName("筆ペン");
    m.appendShape(std::move(img));
    // An index of 1 can be told apart from a reader that simply starts on the first nib.
    m.setCurIndex(1);
}

TEST_F(NibSetFile, RoundTripKeepsStandardAndImageNibs)
{
    CPenShapeMngr out;
    FillSample(out);
    // The flag is raised first so that its clearing can be credited to the successful write.
    out.setModified(true);
    const std::string path = Path("set.psh");
    ASSERT_EQ(WriteNibSet(path, out), 0);
    EXPECT_FALSE(out.Modified());
    EXPECT_EQ(out.LastPath(), path);

    CPenShapeMngr in;
    // These seven nibs must be gone after the load: with false as its last argument ReadNibSet
    // replaces the list, so the count is 2 and not 9.
    in.appendDefaultShapes();
    ASSERT_EQ(ReadNibSet(path, in, false), 0);
    ASSERT_EQ(in.Count(), 2);
    EXPECT_EQ(in.getCurIndex(), 1);
    EXPECT_FALSE(in.Modified());
    EXPECT_EQ(in.LastPath(), path);
    const CPenShapeObj& s = *in.getObj(0);
    EXPECT_EQ(s.Name(), "Round");
    EXPECT_FALSE(s.hasImage());
    EXPECT_TRUE(PenParamEqual(s.getPenParam(), out.getObj(0)->getPenParam()));
    EXPECT_TRUE(GradeMapParamEqual(s.getGradeMap(), out.getObj(0)->getGradeMap()));
    EXPECT_TRUE(s.isAntiOff());
    TkV2PenAttr v2;
    ASSERT_TRUE(s.getFormerData(v2));
    EXPECT_EQ(v2.AirMapType, ABMAP_CIRCLE);
    EXPECT_TRUE(v2.SmoothEdge);

    const CPenShapeObj& i = *in.getObj(1);
    EXPECT_EQ(i.Name(), "筆ペン");
    ASSERT_TRUE(i.hasImage());
    EXPECT_EQ(i.getZoomRate(), 150);
    EXPECT_EQ(i.ZoomRange().min, 6);
    EXPECT_EQ(i.ZoomRange().max, 500);
    // One byte for each pixel, 100 x 60 = 6000. The size is asserted before the comparison because
    // memcmp reads that many bytes from both buffers.
    ASSERT_EQ(i.Image()->getImageDataBytes(), 6000u);
    EXPECT_EQ(0, std::memcmp(i.Image()->Buffer(), out.getObj(1)->Image()->Buffer(), 6000));
}

TEST_F(NibSetFile, LayoutAsAnIndependentReaderSeesIt)
{
    CPenShapeMngr m;
    FillSample(m);
    // An odd number of characters is needed to see the padding: 5 x 2 = 10 bytes is no multiple of
    // four, while an even number of characters would fill up exactly.
    m.getObj(0)->setName("Fives");  // 5 UTF-16 characters
    const std::string path = Path("layout.psh");
    ASSERT_EQ(WriteNibSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> chunks = WalkChunks(b);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "PSST");
    EXPECT_EQ(chunks[0].size, 24u);
    EXPECT_EQ(Le16(b, 8), 1u);    // version
    EXPECT_EQ(Le16(b, 12), 2u);   // count
    EXPECT_EQ(Le16(b, 14), 1u);   // current
    EXPECT_EQ(chunks[1].tag, "PSHP");
    EXPECT_EQ(chunks[1].size, 132u);  // 120 + 10 name bytes + 2 padding
    // Offsets within a record count from behind the chunk's 8 bytes of tag and size. The first
    // record therefore starts at 32 + 8 = 40 and its name at 160.
    const size_t rec = chunks[1].at + 8;
    // The stored name length leaves the padding out, whereas the chunk size includes it.
    EXPECT_EQ(Le16(b, rec + 2), 10u);
    EXPECT_EQ(Le16(b, rec + 4), 2u);
    EXPECT_EQ(Le16(b, rec + 16), uint32_t(GMAP_PINTOP));
    EXPECT_EQ(Le16(b, rec + 40), 2345u);  // radius
    EXPECT_EQ(Le16(b, rec + 42), 1234u);  // minimum radius
    EXPECT_EQ(Le16(b, rec + 44), 700u);   // flatness
    EXPECT_EQ(Le16(b, rec + 46), 333u);   // rotation
    EXPECT_EQ(b[rec + 76], ABMAP_CIRCLE);
    EXPECT_EQ(Le16(b, rec + 120), uint32_t('F'));
    EXPECT_EQ(Le16(b, rec + 130), 0u);
    EXPECT_EQ(chunks[2].tag, "PSHP");
    EXPECT_EQ(Le16(b, chunks[2].at + 8), 1u);           // image nib
    EXPECT_EQ(Le16(b, chunks[2].at + 8 + 88), 150u);    // zoom
    EXPECT_EQ(chunks[3].tag, "KTNL");
    const size_t d = chunks[3].at + 8;
    EXPECT_EQ(Le16(b, d), 2u);  // compressed and scrambled
    EXPECT_EQ(Le16(b, d + 2), 4u);
    EXPECT_EQ(Le32(b, d + 8), 100u);
    EXPECT_EQ(Le32(b, d + 12), 60u);
    EXPECT_EQ(Le32(b, d + 28), 6000u);
    // The last chunk ends exactly at the end of the file, so nothing trails the set.
    EXPECT_EQ(chunks[3].at + 8 + chunks[3].size, b.size());
}

TEST_F(NibSetFile, DamagedFilesGiveTheirCodes)
{
    CPenShapeMngr m;
    FillSample(m);
    const std::string good = Path("good.psh");
    ASSERT_EQ(WriteNibSet(good, m), 0);
    const std::vector<uint8_t> b = ReadBytes(good);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int code;
    };
    // The header chunk takes 8 + 24 = 32 bytes.
    const size_t first = 32;                     // the first nib chunk
    // "Round" takes 10 bytes and 2 of padding, so the first chunk's size is 132 and the second
    // chunk starts at 32 + 8 + 132 = 172. Where the file breaks off decides the code: a head cut
    // short here gives 9, but the same cut at the first nib gives 37, since no nib has been read
    // by then.
    const size_t second = first + 8 + Le32(b, first + 4);  // the second, after one nib was read
    const Case cases[] = {
        {"short header", [](auto& v) { v.resize(20); }, 9},
        {"wrong tag", [](auto& v) { v[0] = 'X'; }, 16},
        {"size not 24", [](auto& v) { Put32(v, 4, 28); }, 17},
        {"version too new", [](auto& v) { Put16(v, 8, 2); }, 12},
        {"count 0", [](auto& v) { Put16(v, 12, 0); }, 37},
        {"chunk past the end", [&](auto& v) { Put32(v, second + 4, 100000); }, 10},
        {"file ends inside a head", [&](auto& v) { v.resize(second + 4); }, 9},
        {"nothing readable", [&](auto& v) { v.resize(first + 4); }, 37},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = b;
        c.damage(bad);
        WriteBytes(Path("bad.psh"), bad);
        CPenShapeMngr in;
        EXPECT_EQ(ReadNibSet(Path("bad.psh"), in, false), c.code) << c.what;
    }
    {  // a record shorter than a nib record
        // The stream holds a full 120 bytes, but the call is told 100: the size passed in decides
        // the refusal, not the bytes that happen to follow.
        CFixedMemStream rec(b.data() + first + 8, 120);
        int64_t consumed = 0;
        std::unique_ptr<CPenShapeObj> nib;
        EXPECT_EQ(ReadNibRecord(rec, 100, consumed, nib), 11);
        EXPECT_EQ(nib, nullptr);
    }
    CPenShapeMngr in;
    EXPECT_EQ(ReadNibSet(Path("missing.psh"), in, false), 4);
    CPenShapeMngr empty;
    EXPECT_EQ(WriteNibSet(Path("empty.psh"), empty), 37);
    // The refusal of an empty list must come before the file is created, or a failed save would
    // leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("empty.psh")));
}

TEST_F(NibSetFile, ADamagedNibCostsOnlyItself)
{
    CPenShapeMngr m;
    m.appendDefaultShapes();  // seven standard nibs
    const std::string path = Path("seven.psh");
    ASSERT_EQ(WriteNibSet(path, m), 0);
    std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> chunks = WalkChunks(b);
    ASSERT_EQ(chunks.size(), 8u);
    struct Case {
        const char* what;
        size_t nib;
        size_t offset;  // inside the record
        uint32_t value;
    };
    // Values no nib has: each makes its nib fail alone.
    for (const Case& c : {Case{"record version 3", 1, 4, 3}, Case{"flatness above 1000", 2, 44, 5000},
                          Case{"grade map type", 3, 16, 77}, Case{"nib type 2", 4, 0, 2},
                          Case{"name beyond the record", 5, 2, 400}}) {
        std::vector<uint8_t> bad = b;
        // The header is chunk 0, so c.nib counts the nibs from 1. The chunk's own size stays
        // intact, which lets the reader step over the spoilt record to the next one.
        Put16(bad, chunks[c.nib].at + 8 + c.offset, c.value);
        WriteBytes(path, bad);
        ResetWarningLog();
        CPenShapeMngr in;
        // Losing a nib still counts as a successful load; the loss shows in the count and in the
        // warning text.
        EXPECT_EQ(ReadNibSet(path, in, false), 0) << c.what;
        EXPECT_EQ(in.Count(), 6) << c.what;
        EXPECT_EQ(LastWarningText(), "1個のペン先集が読み込めませんでした") << c.what;
    }
}

TEST_F(NibSetFile, ImageNibValuesAreCheckedBeforeUse)
{
    CPenShapeMngr m;
    FillSample(m);
    const std::string path = Path("img.psh");
    ASSERT_EQ(WriteNibSet(path, m), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> c = WalkChunks(b);
    ASSERT_EQ(c.size(), 4u);
    const size_t rec = c[2].at + 8, pic = c[3].at + 8;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int count;     // nibs loaded
        int zoom;      // of the image nib, when it loads
    };
    // A zoom the picture cannot take keeps the picture's own; a picture of no pixels or of an
    // absurd size costs its nib alone.
    for (const Case& k : {Case{"zoom 0", rec + 88, 0, 2, 100}, Case{"zoom 60000", rec + 88, 60000, 2, 100},
                          Case{"width 0", pic + 16, 0, 1, 0}, Case{"height 0", pic + 20, 0, 1, 0},
                          Case{"negative width", pic + 16, 0xFFFFFF9Cu, 1, 0},
                          Case{"huge height", pic + 20, 0x7FFFFFFFu, 1, 0}}) {
        std::vector<uint8_t> bad = b;
        // The zoom is a 16-bit field, and a 32-bit write would also overwrite the two bytes behind
        // it. The picture's sides take 32 bits, where 0xFFFFFF9C is -100.
        if (k.at == rec + 88) Put16(bad, k.at, k.value);
        else Put32(bad, k.at, k.value);
        WriteBytes(path, bad);
        ResetWarningLog();
        CPenShapeMngr in;
        EXPECT_EQ(ReadNibSet(path, in, false), 0) << k.what;
        ASSERT_EQ(in.Count(), k.count) << k.what;
        // Both nibs loaded means that the zoom was replaced without a warning; otherwise the
        // standard nib alone remains and the lost one is reported.
        if (k.count == 2) {
            ASSERT_TRUE(in.getObj(1)->hasImage()) << k.what;
            EXPECT_EQ(in.getObj(1)->getZoomRate(), k.zoom) << k.what;
            EXPECT_EQ(WarningCount(), 0) << k.what;
        } else {
            EXPECT_EQ(LastWarningText(), "1個のペン先集が読み込めませんでした") << k.what;
        }
    }
}

TEST_F(NibSetFile, OlderRecordsHaveCp932Names)
{
    CPenShapeMngr m;
    m.appendDefaultShapes();
    const std::string path = Path("ansi.psh");
    ASSERT_EQ(WriteNibSet(path, m), 0);
    std::vector<uint8_t> b = ReadBytes(path);
    // Rewrite the first nib as a version-1 record named "テスト" in CP932 (6 bytes + 2 padding).
    const size_t at = 32;
    const std::vector<uint8_t> name = {0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0, 0};
    // The new size counts the padded name, while the length written at offset 2 is the 6 bytes of
    // text.
    Put32(b, at + 4, 120 + 8);
    Put16(b, at + 8 + 2, 6);
    Put16(b, at + 8 + 4, 1);
    // The bytes go in right behind the 120 of the record, and the later chunks move back by 8. The
    // next head is then found at 32 + 8 + 128 = 168, which holds only because this default nib's
    // chunk carried no name bytes before.
    b.insert(b.begin() + at + 8 + 120, name.begin(), name.end());
    WriteBytes(path, b);
    CPenShapeMngr in;
    ASSERT_EQ(ReadNibSet(path, in, false), 0);
    ASSERT_EQ(in.Count(), 7);
    EXPECT_EQ(in.getObj(0)->Name(), "テスト");
}

TEST_F(NibSetFile, AppendingKeepsSelectionAndPathAndMarksModified)
{
    CPenShapeMngr m;
    FillSample(m);
    const std::string path = Path("a.psh");
    ASSERT_EQ(WriteNibSet(path, m), 0);
    CPenShapeMngr in;
    in.appendDefaultShapes();
    in.setCurIndex(3);
    in.setLastPath("elsewhere.psh");
    ASSERT_EQ(ReadNibSet(path, in, true), 0);
    EXPECT_EQ(in.Count(), 9);
    // The file stores a current index of 1, which an appending load ignores.
    EXPECT_EQ(in.getCurIndex(), 3);
    EXPECT_EQ(in.LastPath(), "elsewhere.psh");
    // Appending changes the list against its own file, so the set needs saving, unlike after a
    // replacing load.
    EXPECT_TRUE(in.Modified());
}

TEST_F(NibSetFile, LoadDefaultFollowsTheProfile)
{
    CAppProfile& prof = AppProfile();
    prof.presetPath = Path("user");
    prof.appPath = Path("app");
    prof.UseInstaller = false;
    // A stored path that leads to no file is expected to be cleared from the profile, even though
    // this load fails.
    prof.nibFile = Path("nowhere.psh");
    CPenShapeMngr none;
    EXPECT_FALSE(none.loadDefault(false));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(prof.nibFile.empty());

    CPenShapeMngr made;
    // With true, the built-in nibs stand in when no file can be loaded, and they do not count as a
    // change to be saved.
    EXPECT_TRUE(made.loadDefault(true));
    EXPECT_EQ(made.Count(), 7);
    EXPECT_FALSE(made.Modified());

    // An installed program copies the shipped set into the user's preset folder once.
    std::filesystem::create_directories(Path("app/preset"));
    CPenShapeMngr shipped;
    // Two nibs tell the shipped set from the seven built-in ones in the count below.
    FillSample(shipped);
    ASSERT_EQ(WriteNibSet(Path("app/preset/default.psh"), shipped), 0);
    // As an install into a read-only store leaves the shipped files.
    namespace fs = std::filesystem;
    fs::permissions(Path("app/preset/default.psh"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    prof.UseInstaller = true;
    CPenShapeMngr loaded;
    EXPECT_TRUE(loaded.loadDefault(true));
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(prof.nibFile, Path("user/default.psh"));
    EXPECT_TRUE(fs::exists(prof.nibFile));
    // The user's copy is the user's to save over.
    EXPECT_EQ(fs::status(prof.nibFile).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Copies an earlier version made from a read-only install are r--r--r--: one still the shipped
// file byte for byte, its mode unchanged since, gets its owner's write back at the load; one the
// person changed and then locked, or locked as it was, stays as the person left it.
TEST_F(NibSetFile, AnOldReadOnlyCopyOfTheShippedSetIsTheUsersToWriteAgain)
{
    namespace fs = std::filesystem;
    constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    CAppProfile& prof = AppProfile();
    prof.presetPath = Path("user");
    prof.appPath = Path("app");
    prof.UseInstaller = true;
    fs::create_directories(Path("app/preset"));
    fs::create_directories(Path("user"));
    const std::string shipped = Path("app/preset/default.psh");
    CPenShapeMngr set;
    FillSample(set);
    ASSERT_EQ(WriteNibSet(shipped, set), 0);
    fs::permissions(shipped, kReadOnly);
    CPenShapeMngr own;
    // A picture 3 pixels wide instead of 100 makes this set differ from the shipped one in its
    // bytes.
    FillSample(own, 3);
    const std::string copy = Path("user/default.psh");
    enum eCopy { earlierVersion, changedAndLocked, lockedAsShipped };
    for (const eCopy kind : {earlierVersion, changedAndLocked, lockedAsShipped}) {
        // Each kind of copy is tried with a profile that names no file and with one that already
        // names the copy; both must end on the same path and mode.
        for (const std::string& stored : {std::string(), copy}) {
            SCOPED_TRACE(std::to_string(kind) + " " + stored);
            // The copy left by the previous round has to go first, since fs::copy_file throws when
            // its target exists.
            fs::remove(copy);
            if (kind == earlierVersion) {
                ASSERT_TRUE(CopyAsEarlierVersionsDid(shipped, copy));
            } else {
                if (kind == changedAndLocked)
                    ASSERT_EQ(WriteNibSet(copy, own), 0);
                else
                    fs::copy_file(shipped, copy);
                // Made at an earlier start, locked today.
                fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(30));
                // The lock comes last, after the content is written. With the write time set 30
                // hours back, the change of mode is plainly later than the write, which marks it
                // as the person's own doing even when the bytes equal the shipped ones.
                fs::permissions(copy, kReadOnly);
            }
            prof.nibFile = stored;
            CPenShapeMngr loaded;
            EXPECT_TRUE(loaded.loadDefault(true));
            EXPECT_EQ(prof.nibFile, copy);
            // Only the first kind gains the owner's write permission; the two locked copies load
            // normally and keep their mode.
            EXPECT_EQ(fs::status(copy).permissions(), kind == earlierVersion ? kReadOnly | fs::perms::owner_write : kReadOnly);
        }
    }
}

TEST_F(NibSetFile, SurvivesTruncationAndCorruption)
{
    CPenShapeMngr m;
    // A picture of 9 x 7 = 63 pixels keeps the file short for the sweep over its damaged forms.
    FillSample(m, 9, 7);
    const std::string good = Path("good.psh");
    ASSERT_EQ(WriteNibSet(good, m), 0);
    // One manager serves every load of the sweep, so whatever a failed load leaves behind is the
    // starting state of the next. The check therefore accepts an empty selection of -1 or an index
    // that exists, and nothing else.
    CPenShapeMngr in;
    SweepDamagedFile(ReadBytes(good), [&](TStream& s) { return ReadNibSet(s, good, in, false); },
                     [&] { EXPECT_TRUE(in.getCurIndex() == -1 || in.isValid(in.getCurIndex())); });
}

}  // namespace
