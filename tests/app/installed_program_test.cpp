// The program installed as a person installs it (cmake --install into a prefix), the prefix then
// made read-only as a system's folders are, and used by a new user with a home of its own: its
// desktop entry, a render, and the window started twice, the second time as the desktop entry
// starts it for a file manager with a picture. Nothing is ever written under the prefix; a
// shortcut and a brush changed in the window live in the user's own preset folder and are there
// at the next start.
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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
#include "platform/virtual_keys.h"
#include "shell/shortcut_mngr.h"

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

bool Has(const std::vector<long>& v, long x) { return std::find(v.begin(), v.end(), x) != v.end(); }

struct SRun {
    int status = -1;  // the exit status; -1 when it did not end by itself in time
    std::string output, errors;
};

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
    }
    void TearDown() override
    {
        Shell("chmod -R u+w " + Quoted(dir.string()));
        fs::remove_all(dir);
    }

    // The user's preset folder: below the documents folder, as the program's settings profile
    // places it when the program is installed.
    fs::path userPresets() const { return home / "Documents" / "ZVR" / "Kestrova5.5" / "preset"; }

    // Starts args[0] as the user does, with a home of its own and nothing else of the user's
    // session; robot names the session the robot plays in the window (empty for none). Waits up
    // to two minutes for the end.
    SRun run(std::vector<std::string> args, const std::string& robot = {})
    {
        const fs::path out = dir / "stdout.txt", errors = dir / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                    "XDG_DOCUMENTS_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_PLUGIN_PATH",
                                    "QT_QPA_GENERIC_PLUGINS"})
                ::unsetenv(var);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (!robot.empty()) {
                ::setenv("QT_PLUGIN_PATH", KESTROVA_ROBOT_PLUGINS, 1);
                ::setenv("QT_QPA_GENERIC_PLUGINS", ("kestrovarobot:" + robot).c_str(), 1);
            }
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(errors.c_str(), "w", stderr)) ::_exit(126);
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
    for (const char* set : {"default.pmt", "default.psh", "default.kts", "default.kgs", "default.kpl"})
        EXPECT_EQ(ReadAll(programDir / "preset" / set), ReadAll(fs::path(KESTROVA_PRESET_DIR) / set)) << set;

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

// A render by the installed program writes its picture and nothing under the prefix, and the
// picture is the one the program of the build folder renders.
TEST_F(InstalledProgram, ARenderWritesItsPictureAndNothingUnderThePrefix)
{
    const fs::path recording = dir / "first_strokes.ke5";
    fs::copy_file(fs::path(KESTROVA_SAMPLES_DIR) / "first_strokes.ke5", recording);
    const SRun r = run({program.string(), "-render", recording.string(), "-png", "-o", (dir / "out").string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    const SRun built = run({KESTROVA_PROGRAM, "-render", recording.string(), "-png", "-o", (dir / "built").string()});
    ASSERT_EQ(built.status, 0) << built.errors;
    const std::string picture = ReadAll(dir / "out" / "first_strokes.png");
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

    CShortCutMngr keys;
    keys.initShortCutAll();
    ASSERT_EQ(CShortCutMngr::load((userPresets() / "keyConfig.ksl").string(), keys), 0);
    uint16_t command = 0;
    EXPECT_TRUE(keys.getCommandFromKey(platform::vkF12, false, false, false, command));
    EXPECT_EQ(command, 16);
    SBrushes mine = ReadBrushes(userPresets() / "default.pmt");
    EXPECT_EQ(mine.count, shipped.count + 1);
    EXPECT_TRUE(Has(mine.spacings, 37));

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

}  // namespace
