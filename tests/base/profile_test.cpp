/*
 * Drives loading and saving of the program's settings against a settings file in a temporary
 * folder. Raw values are planted or inspected through registry keys, while LoadAppProfile and
 * SaveAppProfile move them between that store and a CAppProfile, so both the record and its stored
 * form are checked. The tests cover defaults, limits, wrong or damaged values, locales, preset
 * folders of other programs and files that cannot be used. The store's path, the warning log and
 * LC_ALL belong to the whole process, so they have to be set before the call that should see them.
 */
#include "base/profile.h"

#include "base/resource_strings.h"
#include "base/warning.h"
#include "platform/registry.h"
#include "tests/ordinary_user.h"
#include "tests/platform/output_faults.h"
#include "tests/process_locale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Gives a test its own settings file. The folder name joins the process id and the test name, so
// test programs running side by side do not write into the same store.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("kestrova_profile_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run may have had the same process id, and its leftovers would be read as
        // stored settings.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        platform::SetRegistryFile((dir_ / "Kestrova.ini").string());
    }
    void TearDown() override
    {
        // The path is replaced before the folder goes, so the process does not keep pointing at a
        // deleted file.
        platform::SetRegistryFile("");
        fs::remove_all(dir_);
    }
    // Opens one section below the settings key for reading and planting values. The caller owns
    // the handle; a temporary one, as in Key("fileIO")->ValueExists(...), closes at the end of its
    // statement.
    std::unique_ptr<platform::RegistryKey> Key(const char* subkey)
    {
        return platform::RegistryKey::Open(std::string(kProfileKey) + "\\" + subkey, true);
    }
    fs::path dir_;
};

TEST_F(ProfileTest, FirstStartTakesDefaultsAndSaveWritesEveryValue)
{
    CAppProfile p;
    ASSERT_TRUE(LoadAppProfile(p));
    // Nothing is stored yet, so these paths start as copies of other paths in the record.
    EXPECT_EQ(p.loadPath, p.documentPath);
    EXPECT_EQ(p.gradPath, p.presetPath);
    EXPECT_EQ(p.FileIODir, 1);
    EXPECT_TRUE(p.silentFileIO);
    EXPECT_EQ(p.jpegQuality, 90);
    EXPECT_EQ(p.psdSaveVer, 6);
    EXPECT_EQ(p.gridSizeW, 32);
    EXPECT_EQ(p.undoMax, 100);
    EXPECT_EQ(p.opaquePaint, 1.0f);
    EXPECT_EQ(p.GridColor.all, 0x80000000u);
    EXPECT_EQ(p.colorBG.all, 0xFFFFFFu);
    EXPECT_EQ(p.paperSizeTbl[5].dpi, 72);
    EXPECT_EQ(p.paperSizeTbl[5].w, 640.0f);
    EXPECT_TRUE(p.paperSizeTbl[0].transparent);
    EXPECT_EQ(p.fontCharset, -1);
    EXPECT_EQ(p.mainWinSizeW, -1);
    EXPECT_TRUE(p.mainWinMax);
    EXPECT_EQ(p.ColorSampler, 0x20003);
    EXPECT_EQ(p.PenNibListType, 1);
    EXPECT_TRUE(p.LayerViewParam.Visible);
    EXPECT_EQ(p.LayerViewParam.Width, -1);
    EXPECT_TRUE(p.OptGammaCollapsed);
    EXPECT_TRUE(p.EnbLblDrag);
    // Settings without the tool state leave it to the palette.
    EXPECT_EQ(p.ToolMode, kToolValueNotStored);
    EXPECT_EQ(p.LastTool[1], kToolValueNotStored);
    EXPECT_EQ(p.LastTools, kToolValuesNotStored);
    EXPECT_EQ(p.ToolDensities, kToolValuesNotStored);

    // These values differ from the defaults checked above, so a load that ignored the store would
    // be noticed. 0.25 and 123.5 are exact in binary, which makes the equality checks after the
    // reload fair.
    p.undoMax = 42;
    p.ToolMode = 10;
    p.LastTool = {3, 1};
    p.LastTools[16] = 42;
    p.ToolDensities[3] = 80;
    p.opaqueLine = 0.25f;
    p.savePath = "/tmp/ü folder";
    p.paperSizeTbl[3].h = 123.5f;
    p.colorFG.all = 0xFF102030u;
    ASSERT_TRUE(SaveAppProfile(p));

    auto config = Key("config");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ReadInt("undoMax"), 42);
    EXPECT_EQ(config->ReadInt("lastCP"), int32_t(p.curCP));
    EXPECT_TRUE(config->ValueExists("ShortcutMode"));
    // The gradPath member is stored under the name gradPath2, and a save leaves no value under the
    // plain name.
    EXPECT_TRUE(Key("fileIO")->ValueExists("gradPath2"));
    EXPECT_FALSE(Key("fileIO")->ValueExists("gradPath"));
    EXPECT_FALSE(Key("fileIO")->ValueExists("psdSaveFlags"));
    EXPECT_TRUE(Key("window")->ValueExists("EventViewHeight"));
    // Stored names have to match letter for letter. With another spelling here, values already
    // saved would no longer be found.
    EXPECT_TRUE(Key("window")->ValueExists("InfomationViewVisible"));
    EXPECT_TRUE(Key("paper")->ValueExists("transparent5"));

    // A fresh record, so that what is checked below must have come from the store and not from p.
    CAppProfile q;
    ASSERT_TRUE(LoadAppProfile(q));
    EXPECT_EQ(q.undoMax, 42);
    EXPECT_EQ(q.opaqueLine, 0.25f);
    EXPECT_EQ(q.savePath, "/tmp/ü folder");
    EXPECT_EQ(q.paperSizeTbl[3].h, 123.5f);
    EXPECT_EQ(q.colorFG.all, 0xFF102030u);
    EXPECT_EQ(q.ToolMode, 10);
    EXPECT_EQ(q.LastTool, (std::array<int32_t, 2>{3, 1}));
    EXPECT_EQ(q.LastTools[16], 42);
    // Slots are stored one by one: writing 42 to slot 16 leaves its neighbour marked as not
    // stored.
    EXPECT_EQ(q.LastTools[15], kToolValueNotStored);
    EXPECT_EQ(q.ToolDensities[3], 80);
    // An array element's stored name is the array's name with the index appended, here index 3.
    EXPECT_EQ(config->ReadInt("ToolDensities3"), 80);
}

// Opacities and a paper size in centimetres are fractions.
TEST_F(ProfileTest, TheSameSettingsUnderEveryLocale)
{
    const std::string in = (dir_ / "in.ini").string(), out = (dir_ / "out.ini").string();
    // Saves into a new file and returns its raw bytes for comparison. The old file is removed
    // first, because values left in it by an earlier call could end up in the result.
    const auto saved = [&](CAppProfile& p) {
        fs::remove(out);
        platform::SetRegistryFile(out);
        EXPECT_TRUE(SaveAppProfile(p));
        std::ifstream f(out, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    // The first function produces a file from known settings, the second loads given bytes and
    // saves them again, so both writing and reading are exercised. Under a locale with a decimal
    // comma, careless text conversion would write 0.375 as 0,375, or stop reading at the point and
    // give 0.
    ExpectTheSameFileUnderEveryLocale(
        [&] {
            CAppProfile p;
            EXPECT_TRUE(LoadAppProfile(p));
            p.opaquePaint = 0.375f;
            p.opaqueLine = 0.1f;
            // 18.2f has no exact binary form, so the exact comparison after loading also needs
            // enough digits in the store to give back the same float.
            p.paperSizeTbl[2] = {1, 350, 18.2f, 25.7f, true};
            return saved(p);
        },
        [&](const std::vector<uint8_t>& bytes) {
            // The stream is a temporary, closed and flushed at the end of this statement, so the
            // file is complete before the store is pointed at it.
            std::ofstream(in, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            platform::SetRegistryFile(in);
            CAppProfile p;
            EXPECT_TRUE(LoadAppProfile(p));
            EXPECT_EQ(p.opaquePaint, 0.375f);
            EXPECT_EQ(p.paperSizeTbl[2].w, 18.2f);
            return saved(p);
        });
}

// The settings record the desktop's locale at exit as the id and code page of its language and
// region, a Turkish or a Greek desktop among them, not as US English.
TEST_F(ProfileTest, TheDesktopsLocaleIsRecorded)
{
    // The "C" locale names no region and is recorded as US English, 0x0409 with code page 1252.
    const struct {
        const char* locale;
        int32_t lcid, codePage;
    } cases[] = {{"tr_TR.UTF-8", 0x041F, 1254}, {"el_GR.UTF-8", 0x0408, 1253}, {"zh_TW.UTF-8", 0x0404, 950},
                 {"de_DE.UTF-8", 0x0407, 1252}, {"C", 0x0409, 1252}};
    const char* before = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. Afterwards
    // the pointer serves only to tell a variable that was set from one that was not.
    const std::string was = before ? before : "";
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        CAppProfile p;
        // The locale is taken from the environment in this call, so it has to come after setenv.
        InitAppProfile(p);
        ASSERT_TRUE(LoadAppProfile(p));
        ASSERT_TRUE(SaveAppProfile(p));
        auto config = Key("config");
        EXPECT_EQ(config->ReadInt("lastLCID"), c.lcid) << c.locale;
        EXPECT_EQ(config->ReadInt("lastCP"), c.codePage) << c.locale;
    }
    if (before)
        ::setenv("LC_ALL", was.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST_F(ProfileTest, ClampsOnLoad)
{
    {
        // The handles live in a block of their own, so they are closed before the profile is
        // loaded.
        auto fileIO = Key("fileIO");
        fileIO->WriteInt("jpegQType", 9);
        fileIO->WriteInt("jpegQuality", -5);
        fileIO->WriteInt("psdSaveVer", 3);
        auto config = Key("config");
        config->WriteInt("mouseMBtnFunc", 11);
        config->WriteInt("undoMax", 100000);
        config->WriteInt("gridW", 0);
        auto window = Key("window");
        window->WriteInt("mainWinW", 50);
        window->WriteInt("mainWinH", 100000);
        window->WriteInt("mainWinX", -1);
    }
    CAppProfile p;
    LoadAppProfile(p);
    // Out-of-range numbers land on the nearer limit instead of falling back to the default:
    // quality -5 becomes 0 and not 90, and 100000 undo steps become 200 and not 100.
    EXPECT_EQ(p.jpegQType, 4);
    EXPECT_EQ(p.jpegQuality, 0);
    EXPECT_EQ(p.psdSaveVer, 6);
    EXPECT_EQ(p.mouseMBtnFunc, 10);
    EXPECT_EQ(p.undoMax, 200);
    // A grid width of 0 is raised to 1, so code dividing by the width never gets a zero from the
    // store.
    EXPECT_EQ(p.gridSizeW, 1);
    // The window size has a lower limit of 200 and is cut to the screen at the upper end, so 50 by
    // 100000 becomes 200 by 1080.
    EXPECT_EQ(p.mainWinSizeW, 200);
    EXPECT_EQ(p.mainWinSizeH, 1080);  // the headless primary screen
    // Positions are not limited like sizes: -1 comes through as stored.
    EXPECT_EQ(p.mainWinPosX, -1);
}

TEST_F(ProfileTest, ValuesOfAnotherKindGiveTheDefault)
{
    {
        auto config = Key("config");
        config->WriteString("undoMax", "lots");
        config->WriteBinary("opaquePaint", {0, 0, 0x80, 0x3F});  // a 4-byte float is not this value
        config->WriteInt("opaqueDraw", 1);
        auto fileIO = Key("fileIO");
        // A number where a path is expected.
        fileIO->WriteInt("loadPath", 7);
    }
    CAppProfile p;
    LoadAppProfile(p);
    // Text is neither converted nor clamped; the result is the default 100, the same as if the
    // value were absent.
    EXPECT_EQ(p.undoMax, 100);
    EXPECT_EQ(p.opaquePaint, 1.0f);
    EXPECT_EQ(p.opaqueDraw, 1.0f);
    // The fallback is the one of a first start, where loadPath copies documentPath.
    EXPECT_EQ(p.loadPath, p.documentPath);
}

TEST_F(ProfileTest, FloatingWindowsSkipFormsWithoutPaneCountAndSaveDropsStaleNumbers)
{
    {
        auto window = Key("window");
        // Two forms are announced, but form 0 has no pane count. Pane numbers run on across the
        // forms, so with form 0 holding none, the single pane of form 1 is pane 0, and pane 1
        // belongs to no form.
        window->WriteInt("FloatFormCount", 2);
        window->WriteInt("FloatForm1PaneCount", 1);
        window->WriteInt("FloatForm1X", 33);
        window->WriteInt("FloatPane0PaneIndex", 4);
        window->WriteInt("FloatPane1PaneIndex", 9);  // stale
    }
    CAppProfile p;
    LoadAppProfile(p);
    EXPECT_EQ(p.FloatFormCount, 2);
    // The form without a count keeps its place with 0 panes, so form 1 is still found at index 1.
    EXPECT_EQ(p.FloatForms[0].PaneCount, 0);
    EXPECT_EQ(p.FloatForms[1].X, 33);
    EXPECT_EQ(p.FloatPanes[0].PaneIndex, 4);

    // Now only form 0 counts, with one pane. Form 1 still has its data in the record but lies past
    // the count, so the save has to remove its old values, while pane 0 passes to form 0 and
    // stays.
    p.FloatFormCount = 1;
    p.FloatForms[0].PaneCount = 1;
    SaveAppProfile(p);
    auto window = Key("window");
    EXPECT_TRUE(window->ValueExists("FloatForm0PaneCount"));
    EXPECT_FALSE(window->ValueExists("FloatForm1PaneCount"));
    EXPECT_FALSE(window->ValueExists("FloatForm1X"));
    EXPECT_TRUE(window->ValueExists("FloatPane0PaneIndex"));
    EXPECT_FALSE(window->ValueExists("FloatPane1PaneIndex"));
}

TEST_F(ProfileTest, DamagedStoreLoadsWithinTheRecords)
{
    {
        auto window = Key("window");
        // Both the form count and the pane counts are far too large: 20 forms of 1000 panes ask
        // for 20000.
        window->WriteInt("FloatFormCount", 1000000);
        for (int i = 0; i < 20; ++i)
            window->WriteInt("FloatForm" + std::to_string(i) + "PaneCount", 1000);
    }
    // And text that no writer produced, edited by hand.
    {
        // Appended straight to the file once the key is closed: a section head without its
        // bracket, a line without an equals sign and one with an empty name.
        std::ofstream f(dir_ / "Kestrova.ini", std::ios::app);
        f << "\n[garbage\nnot a line\n=\n";
    }
    CAppProfile p;
    LoadAppProfile(p);
    EXPECT_EQ(p.FloatFormCount, kFloatFormMax);
    int panes = 0;
    // The forms share one array of pane records, so it is the sum of their counts that must stay
    // within kFloatPaneMax, not just the single counts.
    for (const auto& f : p.FloatForms)
        panes += f.PaneCount;
    EXPECT_LE(panes, kFloatPaneMax);
}

// The settings a program run from another folder left (its build folder) name that folder's
// shipped sets; a program loading them takes its own preset folder's instead. Sets and folders
// anywhere else stay as stored.
TEST_F(ProfileTest, SetsStoredFromAnotherProgramFolderGiveWayToThisProgramsOwn)
{
    // Three kinds of folder: build will be recorded as the last program's folder, named will hold
    // a file with this program's name, and stray is neither.
    const fs::path build = dir_ / "build", named = dir_ / "named", stray = dir_ / "stray";
    for (const fs::path& f : {build / "preset", named / "preset", stray / "preset"}) fs::create_directories(f);
    // Supplies this program's own preset folder and name, which the planted paths below are built
    // from.
    CAppProfile probe;
    InitAppProfile(probe);
    // A folder holding a program of this program's name is a program folder, whoever wrote last.
    std::ofstream(named / probe.appName) << "program";
    {
        auto io = Key("fileIO");
        // This recorded path alone marks build as a program folder; no program file is put into
        // it.
        io->WriteString("appPath", build.string());
        io->WriteString("brushFile", (build / "preset" / "default.pmt").string());
        io->WriteString("nibFile", (named / "preset" / "default.psh").string());
        io->WriteString("palFile", (stray / "preset" / "mine.kpl").string());
        io->WriteString("gradFile2", (fs::path(probe.presetPath) / "default.kgs").string());
        // In a program folder but outside its preset folder, so it is the user's own file and must
        // stay.
        io->WriteString("toneFile", (build / "mine.kts").string());
        // The trailing slash here and the detour through ".." in tonePath name the same folder as
        // build/preset, so a plain comparison of strings would miss them.
        io->WriteString("penPath", (build / "preset").string() + "/");
        io->WriteString("palPath", (named / "preset").string());
        io->WriteString("gradPath2", (stray / "preset").string());
        io->WriteString("tonePath", (build / "preset" / "..").string() + "/preset");
    }
    CAppProfile p;
    ASSERT_TRUE(LoadAppProfile(p));
    // A set that gives way leaves an empty file name, while a folder that gives way is replaced by
    // this program's preset folder.
    EXPECT_EQ(p.brushFile, "");
    EXPECT_EQ(p.nibFile, "");
    EXPECT_EQ(p.palFile, (stray / "preset" / "mine.kpl").string());
    EXPECT_EQ(p.gradFile, (fs::path(probe.presetPath) / "default.kgs").string());  // this program's own
    EXPECT_EQ(p.toneFile, (build / "mine.kts").string());
    EXPECT_EQ(p.penPath, p.presetPath);
    EXPECT_EQ(p.palPath, p.presetPath);
    EXPECT_EQ(p.gradPath, (stray / "preset").string());
    EXPECT_EQ(p.tonePath, p.presetPath);

    // Installed, the program's own shipped sets give way to the user's copies too.
    CAppProfile installed;
    installed.appPath = named.string();
    installed.appName = probe.appName;
    installed.presetPath = (dir_ / "home" / "preset").string();
    installed.brushFile = (named / "preset" / "default.pmt").string();
    installed.nibFile = (fs::path(installed.presetPath) / "default.psh").string();
    installed.penPath = (named / "preset").string();
    // Here the folder passed in is the program's own, and its presetPath lies elsewhere. So
    // default.pmt beside the program is forgotten, penPath moves to presetPath, and the nib file
    // already under presetPath stays.
    ForgetOtherProgramsPresets(installed, named.string());
    EXPECT_EQ(installed.brushFile, "");
    EXPECT_EQ(installed.nibFile, (fs::path(installed.presetPath) / "default.psh").string());
    EXPECT_EQ(installed.penPath, installed.presetPath);
}

// Settings made read-only (by the person, or an administrator for every user) are still the
// settings: they are read as stored, and a quit leaves them as they were. Settings the user may
// not read are told.
TEST_F(ProfileTest, ReadOnlySettingsAreReadAndUnreadableOnesAreTold)
{
    // File permissions do not hold back root, so the loads that depend on them run as an ordinary
    // user, and the test is skipped where none can be used.
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const fs::path ini = dir_ / "Kestrova.ini";
    {
        CAppProfile p;
        LoadAppProfile(p);
        p.undoMax = 42;
        p.loadPath = "/somewhere/else";
        SaveAppProfile(p);
    }
    const auto stored = fs::file_size(ini);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const CPassableFolders passable(dir_);
    const std::optional<std::string> read = RunAsUser(user, [] {
        CAppProfile p;
        LoadAppProfile(p);
        // What the user's run saw comes back as text: the undo count, then the path.
        const std::string seen = std::to_string(p.undoMax) + " " + p.loadPath;
        // If this change got through the read-only file, the reload at the end would give 9
        // instead of 42.
        p.undoMax = 9;
        SaveAppProfile(p);
        return seen;
    });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, "42 /somewhere/else");
    // Settings the user may not even read start at the defaults, and the user is told why.
    fs::permissions(ini, fs::perms::none);
    const std::optional<std::string> unread = RunAsUser(user, [] {
        // Cleared so that the text returned can only come from this load.
        ResetWarningLog();
        CAppProfile p;
        LoadAppProfile(p);
        return std::to_string(p.undoMax) + " " + LastWarningText();
    });
    ASSERT_TRUE(unread.has_value());
    EXPECT_EQ(*unread, "100 " + FileFailureText(rsLoadFailedFmt, kSettingsWord, kSettingsFileRefused, ini.string(),
                                                   std::string(std::strerror(EACCES))));
    // Readable again for the reload at the end, which would otherwise give an owner without read
    // permission the default of 100.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::file_size(ini), stored);
    CAppProfile again;
    LoadAppProfile(again);
    EXPECT_EQ(again.undoMax, 42);
}

// A settings file that is no file is never opened: a pipe would hold the start until something
// wrote into it, a device behind a link would be read without end. The program starts at once with
// its defaults, says which file and why, and leaves the file as it was at the quit.
TEST_F(ProfileTest, ASettingsFileThatIsNoFileGivesTheDefaultsAtOnceAndIsTold)
{
    const fs::path ini = dir_ / "Kestrova.ini";
    // Each case creates something other than a regular file at the settings path, with the type
    // that must still be there afterwards and the cause the user must be told.
    const NoFileCase cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }, fs::file_type::fifo,
         "通常のファイルではありません (名前付きパイプ)"},
        {"device", [&] { fs::create_symlink(EndlessDevice(dir_.string()), ini); }, fs::file_type::symlink,
         "通常のファイルではありません (デバイス)"},
        {"folder", [&] { fs::create_directory(ini); }, fs::file_type::directory, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Removes a link itself, not the device it points to.
        fs::remove_all(ini);
        // An ASSERT inside the lambda only leaves the lambda; this wrapper also ends the test when
        // the setup failed.
        ASSERT_NO_FATAL_FAILURE(c.make());
        CLateFifoPeer peer(ini.string());
        ResetWarningLog();
        const auto start = std::chrono::steady_clock::now();
        CAppProfile p;
        // Neither the default nor the value saved later, so a 100 after the load shows that the
        // load itself filled in the defaults.
        p.undoMax = 7;
        LoadAppProfile(p);
        EXPECT_EQ(p.undoMax, 100);  // the default
        p.undoMax = 9;
        SaveAppProfile(p);
        // One time limit covers both the load and the save, since opening the pipe could block
        // either of them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // One warning for load and save together: the quit does not repeat what the start has
        // already told.
        EXPECT_EQ(WarningCount(), 1);
        EXPECT_NE(LastWarningText().find("\r" + ini.string() + ": " + c.cause), std::string::npos)
            << LastWarningText();
        // symlink_status does not follow links, so the device case also fails if the save replaces
        // the link with a regular file.
        EXPECT_EQ(fs::symlink_status(ini).type(), c.type);
    }
}

TEST(ProfileStartup, LanguageFromLocale)
{
    CAppProfile p;
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    InitAppProfile(p);
    EXPECT_EQ(p.curCP, 932u);
    EXPECT_EQ(p.localeID, 1041u);
    EXPECT_EQ(p.langType, ltJapanese);
    ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
    // The same record is initialised again, so the language has to be worked out anew and not kept
    // from the Japanese run.
    InitAppProfile(p);
    EXPECT_EQ(p.langType, ltKorean);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    InitAppProfile(p);
    EXPECT_EQ(p.langType, ltEnglish);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(p.presetPath, p.appPath + "/preset");  // no install.dat beside the test program
}

}  // namespace
