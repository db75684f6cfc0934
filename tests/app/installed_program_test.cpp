// The program installed as a person installs it (cmake --install into a prefix), the prefix then
// made read-only as a system's folders are, and used by a new user with a home of its own: its
// desktop entry, a render, and the window started twice, the second time as the desktop entry
// starts it for a file manager with a picture. Nothing is ever written under the prefix; a
// shortcut and a brush changed in the window live in the user's own preset folder and are there
// at the next start. The user is an ordinary one, as the permissions stop only such a user: a test
// run by root runs the program as "nobody".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QString>

#include "base/resource_strings.h"
#include "brush/brush_set_file.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "base/profile.h"
#include "platform/registry.h"
#include "platform/virtual_keys.h"
#include "shell/shortcut_mngr.h"
#include "tests/earlier_copy.h"
#include "tests/ordinary_user.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Runs a shell command line; its exit status, with what it printed in out.
int Shell(const std::string& command, std::string* out = nullptr)
{
    std::string printed;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) printed.append(buf, n);
    const int status = ::pclose(p);
    if (out) *out = printed;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Everything under a folder as it stands: each entry's kind, size, time, permissions and bytes (a
// link's target), by its path below the folder.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::ostringstream e;
        e << st.st_mode << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' ';
        if (S_ISLNK(st.st_mode)) e << fs::read_symlink(it->path(), ec).string();
        else if (S_ISREG(st.st_mode)) e << std::hash<std::string>{}(ReadAll(it->path()));
        entries[fs::relative(it->path(), root).string()] = e.str();
    }
    return entries;
}

// The entries that differ between two snapshots, for the failure message.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string out;
    for (const auto& [path, entry] : after) {
        const auto was = before.find(path);
        if (was == before.end()) out += "added " + path + "\n";
        else if (was->second != entry) out += "changed " + path + "\n";
    }
    for (const auto& [path, entry] : before)
        if (!after.count(path)) out += "removed " + path + "\n";
    return out;
}

// The value of a key of the desktop entry's main group.
std::string EntryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

// The Exec key's arguments, unquoted and unescaped as a launcher reads them.
std::vector<std::string> ExecArguments(const std::string& exec)
{
    std::vector<std::string> args;
    std::string cur;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        // The string escapes of every value come first: "\\" is one backslash.
        if (c == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') {
            ++i;
            if (inQuotes && i + 1 < exec.size()) {
                // In quotes a backslash escapes the next character.
                if (exec[i + 1] == '\\' && i + 2 < exec.size() && exec[i + 2] == '\\') i += 2;
                else ++i;
                cur += exec[i];
            } else {
                cur += '\\';
            }
            any = true;
            continue;
        }
        if (c == '\\' && inQuotes && i + 1 < exec.size()) {
            cur += exec[++i];
            continue;
        }
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            cur += exec[++i];
            any = true;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
            continue;
        }
        if (c == ' ' && !inQuotes) {
            if (any) args.push_back(cur);
            cur.clear();
            any = false;
            continue;
        }
        cur += c;
        any = true;
    }
    if (any) args.push_back(cur);
    return args;
}

// The width and height a PNG file's header gives.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& path)
{
    const std::string b = ReadAll(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&b](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
               uint32_t(uint8_t(b[at + 3]));
    };
    return {be(16), be(20)};
}

struct SBrushes {
    int count = -1;  // -1: the set could not be read
    std::vector<long> spacings;  // in per cent, as the brush editor shows them
};

SBrushes ReadBrushes(const fs::path& path)
{
    SBrushes b;
    CPenMethodMngr set;
    if (ReadBrushSet(path.string(), set, false) != 0) return b;
    b.count = set.Count();
    for (int i = 0; i < set.Count(); ++i) {
        bool ok = false;
        const TPaintParam p(set.getObj(i), ok);
        if (ok) b.spacings.push_back(std::lround(p.Space() * 100));
    }
    return b;
}

constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

bool Has(const std::vector<long>& v, long x) { return std::find(v.begin(), v.end(), x) != v.end(); }

struct SRun {
    int status = -1;  // the exit status; -1 when it did not end by itself in time
    std::string output, errors;
};

// The settings file the program of that home keeps, as the program's own profile reads it.
std::string StoredSetting(const fs::path& home, const char* subkey, const char* name)
{
    platform::SetRegistryFile((home / ".config" / "Fernquill" / "Kestrova.ini").string());
    std::string value = "(none)";
    if (const auto key = platform::RegistryKey::Open(std::string(kProfileKey) + "\\" + subkey, false))
        value = key->ReadString(name).value_or("(none)");
    platform::SetRegistryFile("");
    return value;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kestrova_installed_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // A folder name with a space, which the desktop entry's command line must quote.
        prefix = dir / "the prefix";
        home = dir / "home";
        fs::create_directories(home);
        fs::create_directories(dir / "run");
        // The runtime folder of a session belongs to its user alone.
        ::chmod((dir / "run").c_str(), 0700);
        std::string log;
        ASSERT_EQ(Shell(Quoted(KESTROVA_CMAKE) + " --install " + Quoted(KESTROVA_BUILD_DIR) + " --prefix " +
                            Quoted(prefix.string()),
                        &log),
                  0)
            << log;
        program = prefix / KESTROVA_INSTALLED_BIN_DIR / "kestrova";
        entryPath = prefix / KESTROVA_INSTALLED_DATA_DIR / "applications" / "kestrova.desktop";
        ASSERT_TRUE(fs::exists(program)) << log;
        // As a system's folders are; the program runs as root here too, which the permissions do
        // not stop, so the snapshot is what tells whether anything was written.
        ASSERT_EQ(Shell("chmod -R a-w " + Quoted(prefix.string())), 0);
        installed = Snapshot(prefix);
        user = FindOrdinaryUser();
        if (user.change) {
            // The user reaches the prefix, and loads the robot from a folder it may read wherever
            // the build lies.
            passable.emplace(dir);
            fs::copy(KESTROVA_ROBOT_PLUGINS, dir / "plugins", fs::copy_options::recursive);
        }
    }
    void TearDown() override
    {
        passable.reset();
        Shell("chmod -R u+w " + Quoted(dir.string()));
        fs::remove_all(dir);
    }

    // The user's preset folder: below the documents folder, as the program's settings profile
    // places it when the program is installed.
    fs::path userPresets() const { return home / "Documents" / "ZVR" / "Kestrova5.5" / "preset"; }

    // The command the user's shortcut file binds to F12; 0 for none, -1 when the file cannot be read.
    int CommandOnF12() const
    {
        CShortCutMngr keys;
        keys.initShortCutAll();
        if (CShortCutMngr::load((userPresets() / "keyConfig.ksl").string(), keys) != 0) return -1;
        uint16_t command = 0;
        return keys.getCommandFromKey(platform::vkF12, false, false, false, command) ? command : 0;
    }

    // Starts args[0] as the user does, with a home of its own and nothing else of the user's
    // session, as the ordinary user where the test can have one (asUser); robot names the session
    // the robot plays in the window (empty for none). Waits up to two minutes for the end.
    SRun run(std::vector<std::string> args, const std::string& robot = {}, bool asUser = true)
    {
        const fs::path out = dir / "stdout.txt", errors = dir / "stderr.txt";
        const bool change = asUser && user.change;
        // The user's own: the home (with whatever the test put there), the session's runtime
        // folder and a temporary folder.
        fs::create_directories(dir / "tmp");
        if (change)
            for (const fs::path& mine : {home, dir / "run", dir / "tmp"}) ChownAll(mine, user.uid, user.gid);
        const std::string plugins = change ? (dir / "plugins").string() : std::string(KESTROVA_ROBOT_PLUGINS);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                    "XDG_DOCUMENTS_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_PLUGIN_PATH",
                                    "QT_QPA_GENERIC_PLUGINS"})
                ::unsetenv(var);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
            ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (!robot.empty()) {
                ::setenv("QT_PLUGIN_PATH", plugins.c_str(), 1);
                ::setenv("QT_QPA_GENERIC_PLUGINS", ("kestrovarobot:" + robot).c_str(), 1);
            }
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(errors.c_str(), "w", stderr)) ::_exit(126);
            if (change && !BecomeUser(user.uid, user.gid)) ::_exit(125);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        SRun r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        r.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = ReadAll(out);
        r.errors = ReadAll(errors);
        return r;
    }

    fs::path dir, prefix, home, program, entryPath;
    std::map<std::string, std::string> installed;
    SOrdinaryUser user;
    std::optional<CPassableFolders> passable;
};

// The desktop entry passes the validator, starts the installed program (the link on the prefix's
// bin, to the program beside install.dat and the shipped presets), shows the program's icon and
// offers the program for the pictures and recordings it reads, the program's own types known to
// the prefix's type database.
TEST_F(InstalledProgram, TheDesktopEntryOpensThePicturesAndRecordingsWithTheProgram)
{
    std::string said;
    EXPECT_EQ(Shell("desktop-file-validate " + Quoted(entryPath.string()), &said), 0) << said;
    EXPECT_EQ(said, "");
    const std::string entry = ReadAll(entryPath);
    const std::vector<std::string> exec = ExecArguments(EntryValue(entry, "Exec"));
    ASSERT_EQ(exec.size(), 2u) << EntryValue(entry, "Exec");
    EXPECT_EQ(exec[0], program.string());
    // Several files at once, each a local path: a second start hands them all to the running program.
    EXPECT_EQ(exec[1], "%F");
    const fs::path programDir = prefix / KESTROVA_INSTALLED_PROGRAM_DIR;
    EXPECT_EQ(fs::canonical(program), fs::canonical(programDir / "kestrova"));
    EXPECT_TRUE(fs::is_regular_file(programDir / "install.dat"));
    // The sets as the build writes them, whatever the program run from the build folder has since
    // saved into the "preset" beside it.
    const fs::path shipped = dir / "shipped";
    ASSERT_EQ(Shell(Quoted(KESTROVA_MAKE_DEFAULT_PRESETS) + " " + Quoted(shipped.string())), 0);
    for (const char* set : {"default.pmt", "default.psh", "default.kts", "default.kgs", "default.kpl"})
        EXPECT_TRUE(ReadAll(programDir / "preset" / set) == ReadAll(shipped / set)) << set;

    EXPECT_EQ(EntryValue(entry, "Icon"), "kestrova");
    for (uint32_t side : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const auto [w, h] = PngSize(prefix / KESTROVA_INSTALLED_DATA_DIR / "icons/hicolor" / size / "apps/kestrova.png");
        EXPECT_EQ(w, side) << size;
        EXPECT_EQ(h, side) << size;
    }

    const std::string types = ";" + EntryValue(entry, "MimeType");
    const std::string globs = ReadAll(prefix / KESTROVA_INSTALLED_DATA_DIR / "mime/globs2");
    const struct {
        const char* type;
        std::vector<const char*> extensions;  // the program's own types: what the database knows them by
    } kTypes[] = {
        {"application/x-kestrova-document", {"kvi"}},
        {"application/x-kestrova-old-document", {"wpb"}},
        {"application/x-kestrova-recording", {"ke5", "jxe", "ke4", "jx4", "ke3", "jx3", "kes", "wpe"}},
        {"image/png", {}},
        {"image/jpeg", {}},
        {"image/bmp", {}},
        {"image/vnd.adobe.photoshop", {}},
    };
    for (const auto& t : kTypes) {
        EXPECT_NE(types.find(";" + std::string(t.type) + ";"), std::string::npos) << t.type;
        for (const char* ext : t.extensions)
            EXPECT_NE(globs.find(std::string(t.type) + ":*." + ext + "\n"), std::string::npos) << t.type << " " << ext;
    }
    EXPECT_EQ(Changes(installed, Snapshot(prefix)), "");
}

// A prefix given relative to the folder the install runs in: the files go below that folder, and
// the desktop entry names the program by its absolute path, which a launcher starts from anywhere.
TEST_F(InstalledProgram, ARelativePrefixGivesTheDesktopEntryTheProgramsAbsolutePath)
{
    std::string log;
    ASSERT_EQ(Shell("cd " + Quoted(dir.string()) + " && " + Quoted(KESTROVA_CMAKE) + " --install " +
                        Quoted(KESTROVA_BUILD_DIR) + " --prefix relpfx",
                    &log),
              0)
        << log;
    const fs::path relative = dir / "relpfx";
    const std::string entry = ReadAll(relative / KESTROVA_INSTALLED_DATA_DIR / "applications" / "kestrova.desktop");
    const std::vector<std::string> exec = ExecArguments(EntryValue(entry, "Exec"));
    ASSERT_EQ(exec.size(), 2u) << entry;
    EXPECT_TRUE(fs::path(exec[0]).is_absolute()) << exec[0];
    ASSERT_TRUE(fs::exists(exec[0])) << exec[0];
    EXPECT_EQ(fs::canonical(exec[0]), fs::canonical(relative / KESTROVA_INSTALLED_BIN_DIR / "kestrova"));
    EXPECT_EQ(exec[1], "%F");
}

// Installed by a user who may not write the build folder, as another user's build or a read-only
// mount is: the install only reads that folder, and the prefix gets everything, the desktop entry
// and the refreshed type and entry databases among them.
TEST_F(InstalledProgram, AUserWhoCannotWriteTheBuildFolderInstallsItWhole)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    if (!user.change) GTEST_SKIP() << "the build folder is the test's own user's, who may write it";
    for (fs::path p = KESTROVA_BUILD_DIR; p.has_relative_path(); p = p.parent_path()) {
        struct stat st{};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        if ((st.st_mode & S_IXOTH) == 0) GTEST_SKIP() << p << " is closed to other users";
        if (p == KESTROVA_BUILD_DIR && (st.st_mode & S_IWOTH) != 0) GTEST_SKIP() << p << " is open to every user";
    }
    const fs::path own = dir / "own prefix";
    fs::create_directories(own);
    ChownAll(own, user.uid, user.gid);
    const SRun r = run({KESTROVA_CMAKE, "--install", KESTROVA_BUILD_DIR, "--prefix", own.string()});
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.errors.find("CMake Error"), std::string::npos) << r.errors;
    const fs::path data = own / KESTROVA_INSTALLED_DATA_DIR;
    const std::vector<std::string> exec =
        ExecArguments(EntryValue(ReadAll(data / "applications" / "kestrova.desktop"), "Exec"));
    ASSERT_EQ(exec.size(), 2u) << r.output << r.errors;
    EXPECT_EQ(exec[0], (own / KESTROVA_INSTALLED_BIN_DIR / "kestrova").string());
    EXPECT_TRUE(fs::exists(exec[0]));
    EXPECT_NE(ReadAll(data / "mime" / "globs2").find("application/x-kestrova-recording:*.ke5\n"), std::string::npos);
    EXPECT_NE(ReadAll(data / "applications" / "mimeinfo.cache").find("kestrova.desktop"), std::string::npos);
}

// A render by the installed program writes its picture and nothing under the prefix, and the
// picture is the one the program of the build folder renders.
TEST_F(InstalledProgram, ARenderWritesItsPictureAndNothingUnderThePrefix)
{
    const fs::path recording = dir / "first_strokes.ke5";
    fs::copy_file(fs::path(KESTROVA_SAMPLES_DIR) / "first_strokes.ke5", recording);
    const SRun r = run({program.string(), "-render", recording.string(), "-png", "-o", (home / "out").string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    // The build folder's program, which may lie where only the test's own user reaches.
    const SRun built =
        run({KESTROVA_PROGRAM, "-render", recording.string(), "-png", "-o", (dir / "built").string()}, {}, false);
    ASSERT_EQ(built.status, 0) << built.errors;
    const std::string picture = ReadAll(home / "out" / "first_strokes.png");
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(picture, ReadAll(dir / "built" / "first_strokes.png"));
    EXPECT_EQ(Changes(installed, Snapshot(prefix)), "");
}

// In the window a shortcut is rebound in the shortcut setup and a brush is added with the brush
// editor; both are saved in the user's preset folder at the close. Started again as the desktop
// entry starts it for a file manager, with a picture, the program opens the picture, the new key
// opens its dialog and the brush set holds the added brush: the second session's brush joins it.
TEST_F(InstalledProgram, TheWindowKeepsAChangedShortcutAndBrushAcrossARestart)
{
    const SBrushes shipped = ReadBrushes(fs::path(KESTROVA_PRESET_DIR) / "default.pmt");
    ASSERT_GT(shipped.count, 0);
    ASSERT_FALSE(Has(shipped.spacings, 37));
    ASSERT_FALSE(Has(shipped.spacings, 53));

    const SRun first = run({program.string()}, "change:37");
    EXPECT_EQ(first.status, 0) << first.output << first.errors;
    EXPECT_EQ(first.output, "shortcut: F12\nbrush: 37\ndone\n") << first.errors;
    EXPECT_EQ(Changes(installed, Snapshot(prefix)), "");

    // "新規作成" is on F12 in the user's shortcuts.
    EXPECT_EQ(CommandOnF12(), 16);
    SBrushes mine = ReadBrushes(userPresets() / "default.pmt");
    EXPECT_EQ(mine.count, shipped.count + 1);
    EXPECT_TRUE(Has(mine.spacings, 37));
    // The user's copies of the shipped sets are the user's to write, whatever the prefix's modes.
    for (const char* set : {"default.pmt", "default.psh", "default.kts", "default.kgs", "default.kpl"}) {
        struct stat st{};
        ASSERT_EQ(::stat((userPresets() / set).c_str(), &st), 0) << set;
        EXPECT_EQ(st.st_uid, user.uid) << set;
        EXPECT_TRUE(st.st_mode & S_IWUSR) << set;
    }
    EXPECT_EQ(StoredSetting(home, "fileIO", "brushFile"), (userPresets() / "default.pmt").string());

    // The file manager's "open with": the entry's command line with the picture for %F.
    const fs::path picture = home / "picture.png";
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(0x336699);
    ASSERT_TRUE(pixels.save(QString::fromStdString(picture.string()), "PNG"));
    std::vector<std::string> args = ExecArguments(EntryValue(ReadAll(entryPath), "Exec"));
    ASSERT_EQ(args.size(), 2u);
    args[1] = picture.string();
    const SRun second = run(args, "check:53");
    EXPECT_EQ(second.status, 0) << second.output << second.errors;
    EXPECT_EQ(second.output, "document: picture.png\nkeys: F12\ndialog: " +
                                 std::string(LoadResString(rsEvImageCreateNew)) + "\nbrush: 53\ndone\n")
        << second.errors;
    mine = ReadBrushes(userPresets() / "default.pmt");
    EXPECT_EQ(mine.count, shipped.count + 2);
    EXPECT_TRUE(Has(mine.spacings, 37));
    EXPECT_TRUE(Has(mine.spacings, 53));
    EXPECT_EQ(Changes(installed, Snapshot(prefix)), "");
}

// After the program has run from its build folder, the settings name that folder's shipped sets
// (and the folder of the program that wrote them). The installed program takes the user's own
// sets instead: the added brush goes into the user's copy and the build folder's sets stay as they
// were, and at the close the settings name the user's sets.
TEST_F(InstalledProgram, SetsTheBuildFolderLeftInTheSettingsGiveWayToTheUsersOwn)
{
    const fs::path build = dir / "build";
    fs::create_directories(build / "preset");
    const char* kSets[][2] = {{"brushFile", "default.pmt"}, {"nibFile", "default.psh"}, {"palFile", "default.kpl"},
                              {"gradFile2", "default.kgs"}, {"toneFile", "default.kts"}};
    platform::SetRegistryFile((home / ".config" / "Fernquill" / "Kestrova.ini").string());
    {
        const auto io = platform::RegistryKey::Open(std::string(kProfileKey) + "\\fileIO", true);
        ASSERT_TRUE(io);
        io->WriteString("appPath", build.string());
        for (const auto& [field, set] : kSets) {
            fs::copy_file(fs::path(KESTROVA_PRESET_DIR) / set, build / "preset" / set);
            io->WriteString(field, (build / "preset" / set).string());
        }
        for (const char* folder : {"penPath", "palPath", "gradPath2", "tonePath"})
            io->WriteString(folder, (build / "preset").string());
    }
    platform::SetRegistryFile("");
    // The build folder is the user's, as the user built it there.
    if (user.change) ChownAll(build, user.uid, user.gid);
    const auto built = Snapshot(build);

    const SRun r = run({program.string()}, "change:37");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.output, "shortcut: F12\nbrush: 37\ndone\n") << r.errors;
    EXPECT_EQ(Changes(built, Snapshot(build)), "");
    const SBrushes mine = ReadBrushes(userPresets() / "default.pmt");
    EXPECT_EQ(mine.count, ReadBrushes(fs::path(KESTROVA_PRESET_DIR) / "default.pmt").count + 1);
    EXPECT_TRUE(Has(mine.spacings, 37));
    for (const auto& [field, set] : kSets) EXPECT_EQ(StoredSetting(home, "fileIO", field), (userPresets() / set).string());
    EXPECT_EQ(StoredSetting(home, "fileIO", "penPath"), userPresets().string());
    EXPECT_EQ(fs::canonical(StoredSetting(home, "fileIO", "appPath")), fs::canonical(prefix / KESTROVA_INSTALLED_PROGRAM_DIR));
    EXPECT_EQ(Changes(installed, Snapshot(prefix)), "");
}

// The user's copy of the brush set as an earlier version of the program left it from a read-only
// install, r--r--r-- and still the shipped file: the program gives it its owner's write back, and
// the added brush is saved at the close.
TEST_F(InstalledProgram, AnOldReadOnlyCopyOfTheShippedBrushSetIsSavedAgain)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const fs::path mine = userPresets() / "default.pmt";
    const fs::path shipped = fs::path(KESTROVA_PRESET_DIR) / "default.pmt";
    fs::create_directories(userPresets());
    if (user.change) ChownAll(home, user.uid, user.gid);
    ASSERT_TRUE(user.change ? CopyAsEarlierVersionsDid(shipped, mine, user.uid, user.gid)
                            : CopyAsEarlierVersionsDid(shipped, mine));

    const SRun r = run({program.string()}, "change:37");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.output, "shortcut: F12\nbrush: 37\ndone\n") << r.errors;
    EXPECT_EQ(fs::status(mine).permissions(), kReadOnlyFile | fs::perms::owner_write);
    const SBrushes saved = ReadBrushes(mine);
    EXPECT_EQ(saved.count, ReadBrushes(shipped).count + 1);
    EXPECT_TRUE(Has(saved.spacings, 37));
}

// A brush set the person changed and then locked: the close says once which file could not be
// saved and why, and asks; the person agrees to close without it, and the program ends, its
// settings and shortcuts written.
TEST_F(InstalledProgram, ABrushSetTheUserCannotWriteIsToldAboutOnceAndTheProgramCloses)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const fs::path mine = userPresets() / "default.pmt";
    fs::create_directories(userPresets());
    // The person's own set, one brush fewer than the shipped one.
    CPenMethodMngr own;
    ASSERT_EQ(ReadBrushSet((fs::path(KESTROVA_PRESET_DIR) / "default.pmt").string(), own, false), 0);
    ASSERT_TRUE(own.deleteMethod(own.Count() - 1));
    ASSERT_EQ(WriteBrushSet(mine.string(), own), 0);
    fs::permissions(mine, kReadOnlyFile);
    if (user.change) ChownAll(userPresets(), user.uid, user.gid);
    const std::string before = ReadAll(mine);

    const SRun r = run({program.string()}, "change:37+yes");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    const std::string told = "unexpected: ブラシ集の保存に失敗しました (err=";
    const std::string asked = " 変更を保存せずに終了しますか？\n";
    const size_t at = r.output.find(told);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(0, at), "shortcut: F12\nbrush: 37\ndone\n");
    // Its file and the cause, in the system's words.
    EXPECT_NE(r.output.find(") " + mine.string() + ": ", at), std::string::npos) << r.output;
    ASSERT_GE(r.output.size(), asked.size());
    EXPECT_EQ(r.output.substr(r.output.size() - asked.size()), asked) << r.output;
    EXPECT_EQ(r.output.find("unexpected:", at + 1), std::string::npos) << r.output;
    EXPECT_EQ(ReadAll(mine), before);

    EXPECT_EQ(StoredSetting(home, "fileIO", "brushFile"), mine.string());
    // "新規作成" is on F12 in the user's shortcuts.
    EXPECT_EQ(CommandOnF12(), 16);
}

// Every set the person locked, each still the shipped file byte for byte: the start leaves their
// r--r--r-- as the person gave it, and the close says which set it could not save and why.
TEST_F(InstalledProgram, SetsTheUserLockedKeepTheirMode)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    fs::create_directories(userPresets());
    const char* kSets[] = {"default.pmt", "default.psh", "default.kpl", "default.kgs", "default.kts"};
    for (const char* set : kSets) {
        const fs::path mine = userPresets() / set;
        fs::copy_file(fs::path(KESTROVA_PRESET_DIR) / set, mine);
        // Copied at an earlier start, locked today.
        fs::last_write_time(mine, fs::file_time_type::clock::now() - std::chrono::hours(30));
        fs::permissions(mine, kReadOnlyFile);
    }
    const SRun r = run({program.string()}, "change:37+yes");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    const std::string told = "unexpected: ブラシ集の保存に失敗しました (err=";
    EXPECT_NE(r.output.find(told), std::string::npos) << r.output;
    for (const char* set : kSets) {
        EXPECT_EQ(fs::status(userPresets() / set).permissions(), kReadOnlyFile) << set;
        EXPECT_EQ(ReadAll(userPresets() / set), ReadAll(fs::path(KESTROVA_PRESET_DIR) / set)) << set;
    }
}

// The user's shortcut file at mode 000, as a person started from the desktop entry meets it: the
// start tells it in a box with the file and the cause, as it tells of a set it cannot read, and
// nothing of it goes to a terminal nobody sees; the window then works with the built-in keys. The
// file stays the person's: a changed shortcut is not written over it, and that is told alike. (A
// first start, without the file, says nothing: the restart test above sees no box.)
TEST_F(InstalledProgram, AShortcutFileTheUserMayNotReadIsToldInABoxAtTheStart)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const fs::path keys = userPresets() / "keyConfig.ksl";
    fs::create_directories(userPresets());
    CShortCutMngr defaults;
    defaults.initShortCutAll();
    ASSERT_EQ(CShortCutMngr::save(keys.string(), defaults), 0);
    fs::permissions(keys, fs::perms::none);
    if (user.change) ChownAll(userPresets(), user.uid, user.gid);
    const std::string before = ReadAll(keys);

    const SRun r = run({program.string()}, "change:37");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    const std::string cause = " " + keys.string() + ": " + std::strerror(EACCES) + "\n";
    EXPECT_EQ(r.output, "unexpected: ショートカット集の読み込みに失敗しました (err=9)" + cause + "shortcut: F12\n" +
                            "unexpected: ショートカット集の保存に失敗しました (err=8)" + cause + "brush: 37\ndone\n")
        << r.errors;
    EXPECT_EQ(r.errors.find(keys.string()), std::string::npos) << r.errors;
    EXPECT_EQ(fs::status(keys).permissions(), fs::perms::none);
    EXPECT_EQ(ReadAll(keys), before);
}

}  // namespace

namespace {

// Settings the user may not read, as a person started from the desktop entry meets them: the start
// tells it in a box with the file and the cause, and nothing of it goes to a terminal nobody sees.
TEST_F(InstalledProgram, SettingsTheUserMayNotReadAreToldInABoxAtTheStart)
{
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const fs::path settings = home / ".config" / "Fernquill" / "Kestrova.ini";
    fs::create_directories(settings.parent_path());
    {
        std::ofstream f(settings);
        f << "[Software]\n";
    }
    fs::permissions(settings, fs::perms::none);
    if (user.change) ChownAll(home / ".config", user.uid, user.gid);

    const SRun r = run({program.string()}, "change:37");
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(r.output, "unexpected: 環境設定の読み込みに失敗しました (err=1) " + settings.string() + ": " +
                            std::strerror(EACCES) + "\nshortcut: F12\nbrush: 37\ndone\n")
        << r.errors;
    EXPECT_EQ(r.errors.find(settings.string()), std::string::npos) << r.errors;
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::none);
}

}  // namespace
