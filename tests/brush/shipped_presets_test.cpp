// The default sets that ship with the program load to the sets the managers make on a first run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "image/channel.h"
#include "brush/pen_shape.h"
#include "tests/brush/preset_fixture.h"
#include "tests/ordinary_user.h"
#include "tests/platform/output_faults.h"

namespace {

using ShippedPresets = PresetFileTest;

std::string Shipped(const char* name) { return (std::filesystem::path(KESTROVA_PRESET_DIR) / name).string(); }

TEST_F(ShippedPresets, LoadToTheFirstRunSets)
{
    // Each set is held twice, once made in memory and once read from the shipped file, and the two
    // are compared item by item. A change to what makeDefault builds therefore needs the shipped
    // file changed with it.
    CPenMethodMngr brushes, firstBrushes;
    ASSERT_TRUE(firstBrushes.makeDefault());
    ASSERT_TRUE(brushes.load(Shipped("default.pmt"), false));
    // The counts are asserted, not merely expected, because the loops below fetch items by index
    // and would run past the end of a shorter set.
    ASSERT_EQ(brushes.Count(), 21);
    for (int i = 0; i < 21; ++i) {
        const CPenMethodObj& a = *brushes.getObj(i);
        const CPenMethodObj& b = *firstBrushes.getObj(i);
        EXPECT_EQ(a.Name(), b.Name()) << i;
        EXPECT_TRUE(a.getRenderAttr() == b.getRenderAttr()) << i;
        EXPECT_EQ(a.getStrokeParam().spacing, b.getStrokeParam().spacing) << i;
        EXPECT_EQ(a.getStrokeParam().opaque, b.getStrokeParam().opaque) << i;
        EXPECT_TRUE(PenParamEqual(a.getShapeObj()->getPenParam(), b.getShapeObj()->getPenParam())) << i;
    }

    CPenShapeMngr nibs, firstNibs;
    ASSERT_TRUE(firstNibs.makeDefault());
    ASSERT_TRUE(nibs.load(Shipped("default.psh"), false));
    ASSERT_EQ(nibs.Count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(PenParamEqual(nibs.getObj(i)->getPenParam(), firstNibs.getObj(i)->getPenParam())) << i;
        EXPECT_TRUE(GradeMapParamEqual(nibs.getObj(i)->getGradeMap(), firstNibs.getObj(i)->getGradeMap())) << i;
    }

    CToneMngr tones, firstTones;
    ASSERT_TRUE(firstTones.makeDefault());
    ASSERT_TRUE(tones.load(Shipped("default.kts"), false));
    ASSERT_EQ(tones.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // The casts are unchecked: both default patterns have to be CPat8 for their images to be
        // read here.
        const TChannel& a = static_cast<const CPat8*>(tones.getPattern(i))->Image();
        const TChannel& b = static_cast<const CPat8*>(firstTones.getPattern(i))->Image();
        ASSERT_EQ(a.Width(), 64);
        // Compares 64 x 64 = 4096 bytes in one run, taking the rows to follow each other without
        // padding; the width check above guards the size.
        EXPECT_EQ(0, std::memcmp(a.Buffer(), b.Buffer(), 64 * 64)) << i;
    }

    CGradMngr gradients(false), firstGradients(false);
    ASSERT_TRUE(firstGradients.makeDefault());
    ASSERT_TRUE(gradients.load(Shipped("default.kgs"), false));
    ASSERT_EQ(gradients.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        // The names count from 1 while the index counts from 0, so item 0 is "untitled1" and item
        // 3 is "untitled4".
        EXPECT_EQ(gradients.getGrad(i)->getColorSlotGroup().getName(), "untitled" + std::to_string(i + 1));
        EXPECT_TRUE(gradients.getGrad(i)->getColorSlotGroup().compare(firstGradients.getGrad(i)->getColorSlotGroup()));
    }

    TSwatchMngr swatches, firstSwatches;
    ASSERT_TRUE(firstSwatches.MakeDefault());
    ASSERT_TRUE(swatches.Load(Shipped("default.kpl"), false));
    ASSERT_EQ(swatches.ItemCount(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(swatches.GetItem(i).Color, firstSwatches.GetItem(i).Color) << i;
    EXPECT_EQ(swatches.RepeatSize.x, 16);
    // Comes last so that a warning raised by any of the loads above is caught.
    EXPECT_EQ(WarningCount(), 0);
}

TEST_F(ShippedPresets, AnInstalledProgramCopiesThemForTheUser)
{
    CAppProfile& prof = AppProfile();
    // The program path is the parent of the shipped folder, so the shipped sets lie one folder
    // below it, as in an installation. The user's folder is a different one, under the test's own
    // directory.
    prof.appPath = std::filesystem::path(KESTROVA_PRESET_DIR).parent_path().string();
    prof.presetPath = Path("user/preset");
    prof.UseInstaller = true;
    // The profile is shared by all the managers and remembers the last file of each set. Emptying
    // the paths makes loadDefault work from the preset folder instead of a remembered file.
    prof.brushFile = prof.nibFile = prof.toneFile = prof.gradFile = prof.palFile = "";
    CPenMethodMngr brushes;
    CPenShapeMngr nibs;
    CToneMngr tones;
    CGradMngr gradients(false);
    TSwatchMngr swatches;
    EXPECT_TRUE(brushes.loadDefault(false));
    EXPECT_TRUE(nibs.loadDefault(false));
    EXPECT_TRUE(tones.loadDefault(false));
    EXPECT_TRUE(gradients.loadDefault(false));
    EXPECT_TRUE(swatches.LoadDefault(false));
    EXPECT_EQ(brushes.Count(), 21);
    EXPECT_EQ(nibs.Count(), 7);
    EXPECT_EQ(tones.Count(), 2);
    EXPECT_EQ(gradients.Count(), 4);
    EXPECT_EQ(swatches.ItemCount(), 256);
    for (const char* name : {"default.pmt", "default.psh", "default.kts", "default.kgs", "default.kpl"})
        EXPECT_TRUE(std::filesystem::exists(Path("user/preset") + "/" + name)) << name;
    // Loading writes the path of the user's copy back into the profile, not that of the shipped
    // file, so a later save goes with the user's own set.
    EXPECT_EQ(prof.toneFile, Path("user/preset/default.kts"));
    EXPECT_EQ(tones.LastPath(), prof.toneFile);
}

// A user's set file that is no file (a pipe, a folder, a link to a device or to itself) is not
// passed over in silence for the shipped set or a made one: its load says which file and why, at
// once, and leaves it as it is, as it does for a file the user may not read.
TEST_F(ShippedPresets, AUsersSetFileThatIsNoFileIsToldAtOnce)
{
    namespace fs = std::filesystem;
    CAppProfile& prof = AppProfile();
    prof.appPath = fs::path(KESTROVA_PRESET_DIR).parent_path().string();
    prof.presetPath = Path("user/preset");
    prof.UseInstaller = true;
    fs::create_directories(prof.presetPath);
    const std::string device = EndlessDevice(dir_.string());
    // Each kind pairs a way to put something other than a regular file at the path with the cause
    // the warning must give. The folder and the loop are told with the system's own error text,
    // the pipe and the device with the program's.
    const struct {
        const char* kind;
        std::function<void(const std::string&)> make;
        std::string why;
    } kinds[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "通常のファイルではありません (名前付きパイプ)"},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, std::strerror(EISDIR)},
        {"device", [&](const std::string& p) { fs::create_symlink(device, p); }, "通常のファイルではありません (デバイス)"},
        {"loop", [](const std::string& p) { fs::create_symlink(p, p); }, std::strerror(ELOOP)},
    };
    // Every call builds a new manager, so nothing loaded for one kind can satisfy the check for
    // the next.
    const struct {
        const char* file;
        std::function<bool()> load;
    } sets[] = {
        {"default.pmt", [] { return CPenMethodMngr().loadDefault(true); }},
        {"default.psh", [] { return CPenShapeMngr().loadDefault(true); }},
        {"default.kts", [] { return CToneMngr().loadDefault(true); }},
        {"default.kgs", [] { return CGradMngr(false).loadDefault(true); }},
        {"default.kpl", [] { return TSwatchMngr().LoadDefault(true); }},
    };
    for (const auto& k : kinds) {
        for (const auto& set : sets) {
            const std::string path = prof.presetPath + "/" + set.file;
            SCOPED_TRACE(std::string(k.kind) + " " + set.file);
            // remove_all takes away a link itself and not its target, and a path that does not
            // exist is no error.
            fs::remove_all(path);
            // A fatal failure inside the lambda leaves only the lambda; this wrapper makes it end
            // the test too.
            ASSERT_NO_FATAL_FAILURE(k.make(path));
            // symlink_status looks at the link and does not follow it. Following the loop would
            // fail, and following the device link would hide a link that had been replaced.
            const fs::file_type type = fs::symlink_status(path).type();
            // Cleared on every round, since a load may have stored a path in the profile.
            prof.brushFile = prof.nibFile = prof.toneFile = prof.gradFile = prof.palFile = "";
            CLateFifoPeer peer(path);
            ResetWarningLog();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(set.load());
            // Opening a pipe for reading normally waits for a writer, and an endless device never
            // comes to an end of file. The two seconds tell an immediate answer from such a wait.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            // The load returns true even so, which leaves the warning to show the refusal. The
            // file and its cause stand on a line of their own after the carriage return, as path,
            // colon, cause.
            EXPECT_NE(LastWarningText().find("\r" + path + ": " + k.why), std::string::npos) << LastWarningText();
            EXPECT_EQ(fs::symlink_status(path).type(), type);
            fs::remove_all(path);
        }
    }
}

// A preset folder its user may not read is not passed over for the shipped sets either: each set
// says which file and why, and the folder is left as it is.
TEST_F(ShippedPresets, APresetFolderTheUserMayNotReadIsTold)
{
    namespace fs = std::filesystem;
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    CAppProfile& prof = AppProfile();
    prof.appPath = fs::path(KESTROVA_PRESET_DIR).parent_path().string();
    prof.presetPath = Path("user/preset");
    prof.UseInstaller = true;
    prof.brushFile = prof.nibFile = prof.toneFile = prof.gradFile = prof.palFile = "";
    fs::create_directories(prof.presetPath);
    fs::permissions(prof.presetPath, fs::perms::none);
    const CPassableFolders passable(Path(""));
    // The loads run as the ordinary user, and what they report is gathered into one returned
    // string, a result and a warning for each set; the checks on it follow in the test itself.
    const std::optional<std::string> told = RunAsUser(user, [] {
        std::string said;
        for (const std::function<bool()>& load : std::vector<std::function<bool()>>{
                 [] { return CPenMethodMngr().loadDefault(true); }, [] { return TSwatchMngr().LoadDefault(true); }}) {
            ResetWarningLog();
            const bool loaded = load();
            said += std::to_string(loaded) + " " + LastWarningText() + "\n";
        }
        return said;
    });
    // Access is given back before the first assertion that can leave the test, as the folder could
    // otherwise stay closed to clean-up. The emptiness check at the end also has to read it.
    fs::permissions(prof.presetPath, fs::perms::owner_all);
    ASSERT_TRUE(told.has_value());
    const std::string why = std::string(": ") + std::strerror(EACCES);
    EXPECT_NE(told->find(prof.presetPath + "/default.pmt" + why), std::string::npos) << *told;
    EXPECT_NE(told->find(prof.presetPath + "/default.kpl" + why), std::string::npos) << *told;
    // The string opens with the brush set's result, where "1 " stands for true: the load succeeds
    // although the folder could not be read.
    EXPECT_EQ(told->substr(0, 2), "1 ") << *told;
    // A shipped set copied into the folder would show up here as a file.
    EXPECT_TRUE(fs::is_empty(prof.presetPath));
}

}  // namespace
