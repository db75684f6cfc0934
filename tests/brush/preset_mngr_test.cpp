#include "brush/preset_mngr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "tests/brush/preset_fixture.h"
#include "tests/ordinary_user.h"

namespace fs = std::filesystem;

namespace {

using PresetMngr = PresetFileTest;

// A set file its user may not read (mode 000, the user an ordinary one, as the mode stops no other):
// each set's load says which file and why, as the close's box does for a set it cannot write. The
// swatches' palette reader has said before that it could not read a palette file.
TEST_F(PresetMngr, ASetFileTheUserMayNotReadIsToldWithItsFileAndCause)
{
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const struct {
        const char* file;
        const char* told;
        std::function<bool(const std::string&)> load;
    } sets[] = {
        {"default.pmt", "ブラシ集の読み込みに失敗しました (err=6)",
         [](const std::string& p) { return CPenMethodMngr().load(p, false); }},
        {"default.psh", "ペン先集の読み込みに失敗しました (err=6)",
         [](const std::string& p) { return CPenShapeMngr().load(p, false); }},
        {"default.kpl", "色見本の読み込みに失敗しました (err=37)",
         [](const std::string& p) { return TSwatchMngr().Load(p, false); }},
        {"default.kgs", "グラデーション集の読み込みに失敗しました (err=6)",
         [](const std::string& p) { return CGradMngr(false).load(p, false); }},
        {"default.kts", "トーン集の読み込みに失敗しました (err=6)",
         [](const std::string& p) { return CToneMngr().load(p, false); }},
    };
    for (const auto& set : sets) {
        fs::copy_file(fs::path(KESTROVA_PRESET_DIR) / set.file, Path(set.file));
        fs::permissions(Path(set.file), fs::perms::none);
    }
    const CPassableFolders passable(Path(""));
    const std::optional<std::string> told = RunAsUser(user, [&] {
        // A box runs the event loop, which leaves errno as it likes.
        SetWarningBox([](std::string_view) { errno = ENOTTY; });
        std::string said;
        for (const auto& set : sets) {
            ResetWarningLog();
            set.load(Path(set.file));
            said += LastWarningText() + "\n";
        }
        return said;
    });
    ASSERT_TRUE(told.has_value());
    std::string expected;
    for (const auto& set : sets) expected += std::string(set.told) + "\r" + Path(set.file) + ": " + std::strerror(EACCES) + "\n";
    EXPECT_EQ(*told, expected);
}

}  // namespace
