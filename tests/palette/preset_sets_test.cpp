// The palette's whole preset sets: each saved, reloaded and compared; appends; and the question at
// exit for each setting of the save-at-quit preference, including a set file that another
// program changed or deleted since the palette last read or wrote it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "base/message_boxes.h"
#include "base/warning.h"
#include "brush/gradation.h"
#include "brush/palette_file.h"
#include "base/profile.h"
#include "palette/tool_presets.h"
#include "tests/ordinary_user.h"
#include "tests/platform/output_faults.h"

namespace {

namespace fs = std::filesystem;

std::string Dir()
{
    const fs::path d = fs::temp_directory_path() / "preset_sets";
    fs::create_directories(d);
    return d.string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

void MakeAll(TToolPresets& p)
{
    ASSERT_TRUE(p.PenMtdMngr().makeDefault());
    ASSERT_TRUE(p.PenNibMngr().makeDefault());
    ASSERT_TRUE(p.SwtMngr().MakeDefault());
    ASSERT_TRUE(p.GradMngr().makeDefault());
    ASSERT_TRUE(p.ToneMngr().makeDefault());
}

const char* kExt[kPresetSetCount] = {".pmt", ".psh", ".kpl", ".kgs", ".kts"};

TEST(PresetSets, EachSetSavedAndReloadedAsItWas)
{
    TToolPresets a, b;
    MakeAll(a);
    a.PenMtdMngr().getObj(2)->setName("edited brush");
    // The grid a swatch list told its set.
    a.SwtMngr().ItemSize = sSize{12, 12};
    a.SwtMngr().RepeatSize = sSize{16, 4};
    for (int i = 0; i < kPresetSetCount; ++i) {
        const ePresetSet set = ePresetSet(i);
        SCOPED_TRACE(TToolPresets::SetName(set));
        const std::string path = Dir() + "/whole" + kExt[i];
        ASSERT_TRUE(a.SaveSet(set, path));
        EXPECT_FALSE(a.SetModified(set));
        EXPECT_EQ(a.SetPath(set), path);
        EXPECT_FALSE(a.ChangedOnDisk(set));
        ASSERT_TRUE(b.LoadSet(set, path, false));
        // Written again from what was read: the same bytes.
        const std::string again = Dir() + "/again" + kExt[i];
        ASSERT_TRUE(b.SaveSet(set, again));
        EXPECT_EQ(ReadAll(again), ReadAll(path));
    }
    ASSERT_EQ(b.PenMtdMngr().Count(), a.PenMtdMngr().Count());
    EXPECT_EQ(b.PenMtdMngr().getObj(2)->Name(), "edited brush");
    for (int i = 0; i < a.GradMngr().Count(); ++i)
        EXPECT_EQ(b.GradMngr().getGrad(i)->getColorSlotGroup().getName(), a.GradMngr().getGrad(i)->getColorSlotGroup().getName());
}

TEST(PresetSets, AppendingAPaletteTwiceDoublesItAndAnAcoIsAppended)
{
    TToolPresets p;
    const std::string kpl = Dir() + "/twice.kpl", aco = Dir() + "/four.aco";
    {
        TToolPresets src;
        ASSERT_TRUE(src.SwtMngr().MakeDefault());
        ASSERT_TRUE(src.SaveSet(psSwatches, kpl));
    }
    const std::vector<uint32_t> four = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x123456u};
    ASSERT_TRUE(WriteAcoSwatches(aco, four));
    ASSERT_TRUE(p.LoadSet(psSwatches, kpl, false));
    const int n = p.SwtMngr().ItemCount();
    ASSERT_TRUE(p.LoadSet(psSwatches, kpl, true));
    EXPECT_EQ(p.SwtMngr().ItemCount(), 2 * n);
    EXPECT_TRUE(p.SetModified(psSwatches));
    ASSERT_TRUE(p.LoadSet(psSwatches, aco, true));
    ASSERT_EQ(p.SwtMngr().ItemCount(), 2 * n + 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.SwtMngr().GetItem(2 * n + i).Color & 0xFFFFFFu, four[size_t(i)]);
}

struct SExitCase {
    const char* what;
    int saveAtQuit;
    enum { kept, touched, deleted } file;
    std::vector<int> answers;
    bool dialogGivesPath;
    bool closes;
    int questions;
    bool written;  // the set is saved (to its file or the dialog's path)
};

TEST(PresetSets, TheExitQuestionFollowsThePreference)
{
    const SExitCase cases[] = {
        {"never asks", 2, SExitCase::kept, {}, false, true, 0, false},
        {"overwrites silently", 1, SExitCase::kept, {}, false, true, 0, true},
        {"file changed on disk: asked, No keeps it", 1, SExitCase::touched, {mrNo}, false, true, 1, false},
        {"file changed on disk: asked, Yes saves where chosen", 1, SExitCase::touched, {mrYes}, true, true, 1, true},
        {"file deleted: asked, Yes and the dialog", 1, SExitCase::deleted, {mrYes}, true, true, 1, true},
        {"file deleted: dialog cancelled", 1, SExitCase::deleted, {mrYes}, false, false, 1, false},
        {"asks: No", 0, SExitCase::kept, {mrNo}, false, true, 1, false},
        {"asks: Cancel", 0, SExitCase::kept, {mrCancel}, false, false, 1, false},
    };
    for (const SExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TToolPresets p;
        MakeAll(p);
        const std::string path = Dir() + "/exit.pmt", other = Dir() + "/exit_other.pmt";
        fs::remove(other);
        ASSERT_TRUE(p.SaveSet(psBrushes, path));
        p.PenMtdMngr().getObj(0)->setName("changed");
        p.PenMtdMngr().setModified(true);
        if (c.file == SExitCase::touched) {
            // The preset-file dialog (or anyone) wrote the file meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ofstream(path, std::ios::app) << "x";
        } else if (c.file == SExitCase::deleted) {
            fs::remove(path);
        }
        const std::string before = fs::exists(path) ? ReadAll(path) : "";
        std::vector<int> answers = c.answers;
        int asked = 0;
        SPresetAsk ask;
        ask.confirm = [&](const std::string& q) {
            ++asked;
            EXPECT_EQ(q, "\"ブラシ集\" は変更されています。\r保存しますか？");
            if (answers.empty()) return int(mrCancel);
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        ask.savePath = [&](ePresetSet set, std::string& out) {
            EXPECT_EQ(set, psBrushes);
            EXPECT_EQ(out, path);
            if (!c.dialogGivesPath) return false;
            out = other;
            return true;
        };
        EXPECT_EQ(p.CanClose(c.saveAtQuit, ask), c.closes);
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(p.SetModified(psBrushes), !c.written);
        if (c.written) {
            const std::string where = c.dialogGivesPath ? other : path;
            TToolPresets back;
            ASSERT_TRUE(back.LoadSet(psBrushes, where, false));
            EXPECT_EQ(back.PenMtdMngr().getObj(0)->Name(), "changed");
        }
        // A file changed by someone else keeps what they wrote unless the person chose it.
        if (c.file == SExitCase::touched) {
            EXPECT_EQ(ReadAll(path), before);
        }
    }
}

// A changed set whose file cannot be written (here a file-size limit, which stops root as well as
// anyone) is told about once, naming the set, its file and the cause, and the person chooses: close
// without it, or stay. The program is never held open by a file it cannot write; the next set is
// still saved.
TEST(PresetSets, ASetThatCannotBeWrittenAtExitIsToldAboutOnceAndThePersonChooses)
{
    struct Case {
        const char* what;
        int saveAtQuit;
        bool closeWithout;
    } cases[] = {
        {"overwrites: closes without it", 1, true},
        {"overwrites: stays", 1, false},
        {"asks, Yes and the dialog: closes without it", 0, true},
        {"asks, Yes and the dialog: stays", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TToolPresets p;
        MakeAll(p);
        const std::string path = Dir() + "/unwritable.pmt", gradients = Dir() + "/next.kgs";
        ASSERT_TRUE(p.SaveSet(psBrushes, path));
        ASSERT_TRUE(p.SaveSet(psGradients, gradients));
        const std::string before = ReadAll(path);
        p.PenMtdMngr().getObj(0)->setName("changed");
        p.PenMtdMngr().setModified(true);
        p.GradMngr().setModified(true);
        std::vector<std::string> told;
        SPresetAsk ask;
        ask.confirm = [](const std::string&) { return int(mrYes); };
        ask.savePath = [&](ePresetSet, std::string& out) { return !out.empty(); };
        // The disk is full while the brush set is written, and has room again once the person
        // has been told.
        std::optional<CFileSizeLimit> full;
        ask.closeUnsaved = [&](const std::string& text) {
            told.push_back(text);
            full.reset();
            return c.closeWithout;
        };
        const int warningsBefore = WarningCount();
        full.emplace(64);
        EXPECT_EQ(p.CanClose(c.saveAtQuit, ask), c.closeWithout);
        full.reset();
        ASSERT_EQ(told.size(), 1u);
        const std::string head = "ブラシ集の保存に失敗しました (err=";
        const std::string tail = ")\r" + path + ": " + std::strerror(EFBIG) + "\r変更を保存せずに終了しますか？";
        ASSERT_GT(told[0].size(), head.size() + tail.size()) << told[0];
        EXPECT_EQ(told[0].substr(0, head.size()), head) << told[0];
        EXPECT_EQ(told[0].substr(told[0].size() - tail.size()), tail) << told[0];
        EXPECT_EQ(told[0].substr(head.size(), told[0].size() - head.size() - tail.size()).find_first_not_of("0123456789"),
                  std::string::npos)
            << told[0];
        EXPECT_EQ(WarningCount(), warningsBefore);
        EXPECT_TRUE(p.SetModified(psBrushes));
        EXPECT_EQ(ReadAll(path), before);
        // Past the set it could not write, the next changed set is saved (the limit is gone).
        EXPECT_EQ(p.SetModified(psGradients), !c.closeWithout);
    }
}

// A set whose file has become a pipe or a device since it was read (a revert from its pane's
// menu reads it again) is refused at once, with its file and why, and the set keeps its items:
// the pipe would hold the program until something wrote into it, the device be read without end.
TEST(PresetSets, ASetFileThatIsNoFileIsRefusedAtOnceAndTheSetStays)
{
    const std::string dir = Dir() + "/nofile";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string device = EndlessDevice(dir);
    TToolPresets p;
    MakeAll(p);
    // The grid a swatch list tells its set, which the set's file keeps.
    p.SwtMngr().ItemSize = sSize{12, 12};
    p.SwtMngr().RepeatSize = sSize{16, 4};
    for (int i = 0; i < kPresetSetCount; ++i) {
        const ePresetSet set = ePresetSet(i);
        const std::string path = dir + "/set" + kExt[i];
        ASSERT_TRUE(p.SaveSet(set, path));
        const std::string before = ReadAll(path);
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(TToolPresets::SetName(set)) + (pipe ? ", pipe" : ", device"));
            fs::remove(path);
            if (pipe) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            } else {
                fs::create_symlink(device, path);
            }
            CLateFifoPeer peer(path);
            ResetWarningLog();
            const auto start = std::chrono::steady_clock::now();
            p.LoadSet(set, path, false);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            EXPECT_GE(WarningCount(), 1);
            const std::string why = pipe ? "通常のファイルではありません (名前付きパイプ)" : "通常のファイルではありません (デバイス)";
            EXPECT_NE(LastWarningText().find("\r" + path + ": " + why), std::string::npos) << LastWarningText();
            // Written again, the set is the one saved before.
            const std::string again = dir + "/again" + kExt[i];
            ASSERT_TRUE(p.SaveSet(set, again));
            EXPECT_EQ(ReadAll(again), before);
            fs::remove(path);
            fs::rename(again, path);
            ASSERT_TRUE(p.LoadSet(set, path, false));
        }
    }
}

// A preset folder its user may not read fails every set at the start: each set's warning names its
// file and the cause, and every set is there as built in.
TEST(PresetSets, APresetFolderTheUserMayNotReadIsToldForEachSetAtTheStart)
{
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const std::string dir = Dir() + "/unreadable";
    fs::remove_all(dir);
    fs::create_directories(dir + "/preset");
    const CAppProfile saved = AppProfile();
    CAppProfile& prof = AppProfile();
    prof.presetPath = dir + "/preset";
    prof.UseInstaller = false;
    prof.brushFile = prof.nibFile = prof.toneFile = prof.gradFile = prof.palFile = "";
    fs::permissions(prof.presetPath, fs::perms::none);
    const CPassableFolders passable(dir);
    const std::optional<std::string> told = RunAsUser(user, [] {
        std::string said;
        SetWarningBox([&said](std::string_view text) { said += std::string(text) + "\n"; });
        TToolPresets p;
        p.LoadDefaults();
        const bool whole = p.PenMtdMngr().Count() > 0 && p.ToneMngr().Count() > 0 && p.SwtMngr().ItemCount() > 0;
        return std::string(whole ? "whole\n" : "not whole\n") + said;
    });
    fs::permissions(prof.presetPath, fs::perms::owner_all);
    AppProfile() = saved;
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->substr(0, told->find('\n')), "whole") << *told;
    for (const char* file : {"default.pmt", "default.psh", "default.kpl", "default.kgs", "default.kts"})
        EXPECT_NE(told->find(dir + "/preset/" + file + ": " + std::strerror(EACCES)), std::string::npos) << file;
}

TEST(PresetSets, TwoChangedSetsNoThenCancelKeepsTheProgramOpen)
{
    TToolPresets p;
    MakeAll(p);
    p.PenMtdMngr().setModified(true);
    p.GradMngr().setModified(true);
    for (const auto& [answers, closes] : {std::pair{std::vector<int>{mrNo, mrCancel}, false},
                                          std::pair{std::vector<int>{mrNo, mrNo}, true}}) {
        std::vector<int> left = answers;
        SPresetAsk ask;
        ask.confirm = [&](const std::string&) {
            const int a = left.front();
            left.erase(left.begin());
            return a;
        };
        EXPECT_EQ(p.CanClose(0, ask), closes);
        EXPECT_TRUE(left.empty());
    }
}

}  // namespace
