// Render mode started as a person starts it from a shell: what the program does with recordings
// that are no files, names as long as a folder allows, and the hidden files beside its outputs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/program_process.h"
#include "tests/process_locale.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct SProgramRun {
    int status = -1;  // the exit status; -1 when the program did not end by itself
    std::string errors;
};

// Runs the program with args, stderr into a file; a program that has not ended after a minute is
// ended, as nobody waits for it for ever.
SProgramRun RunProgram(const std::string& dir, std::vector<std::string> args,
                       const std::vector<std::pair<std::string, std::string>>& env = {})
{
    const std::string errors = dir + "/stderr.txt";
    const pid_t pid = StartProgram(dir, std::move(args), errors, env);
    SProgramRun r;
    r.status = WaitForExit(pid, 60000);
    if (r.status == kStillRunning) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (r.status < 0) r.status = -1;
    r.errors = ReadAll(errors);
    return r;
}

class RenderProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_render_program_" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/out");
        fs::create_directories(dir + "/config");
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stored recording, copied under name into the test's folder.
    std::string Recording(const std::string& name)
    {
        const std::string path = dir + "/" + name;
        fs::copy_file(std::string(KESTROVA_TEST_DATA) + "/recordings/mixed.ke5", path);
        return path;
    }

    std::string dir;
};

// A recording that is no regular file is refused at once, in render and in viewer mode, with
// outcome 10, its marker and one line naming it and the cause; a pipe is never waited on.
TEST_F(RenderProgram, ARecordingThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = dir + "/pipe.ke5";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(dir + "/folder.ke5");
    const struct {
        std::string path, cause;
        bool viewer;
    } cases[] = {
        {fifo, "not a regular file (a named pipe)", false},
        {fifo, "not a regular file (a named pipe)", true},
        {"/dev/zero", "not a regular file (a device)", false},
        {dir + "/folder.ke5", "Is a directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.viewer ? " in viewer mode" : ""));
        fs::remove_all(dir + "/out");
        std::vector<std::string> args = {c.viewer ? "-viewer" : "-render", c.path, "-png", "-t:0", "-o", dir + "/out"};
        const SProgramRun r = RunProgram(dir, args);
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(r.errors, "kestrova: cannot open " + c.path + ": " + c.cause + "\n");
        EXPECT_TRUE(fs::exists(dir + "/out/" + fs::path(c.path).stem().string() + ".bad"));
        EXPECT_FALSE(fs::exists(dir + "/out/" + fs::path(c.path).stem().string() + ".png"));
    }
}

// A person whose desktop writes numbers with a decimal comma gets the picture and the count file
// that C gives, in render mode and in the viewer, which starts the toolkit and so takes the locale
// of the environment into the process.
TEST_F(RenderProgram, TheLocaleOfTheEnvironmentChangesNoOutput)
{
    {
        // The program itself fails later on a machine without them, but would not say why.
        ProcessLocale de(kGermanLocale), ru(kRussianLocale);
        ASSERT_TRUE(de.Entered());
        ASSERT_TRUE(ru.Entered());
    }
    const std::string recordings[] = {std::string(KESTROVA_TEST_DATA) + "/recordings/filters.ke5",
                                      std::string(KESTROVA_TEST_DATA) + "/recordings/mixed.ke5",
                                      std::string(KESTROVA_SAMPLES_DIR) + "/first_strokes.ke5"};
    for (const std::string& recording : recordings) {
        const std::string title = fs::path(recording).stem().string();
        const std::string path = dir + "/" + title + ".ke5";
        fs::copy_file(recording, path, fs::copy_options::overwrite_existing);
        for (const char* mode : {"-render", "-viewer"}) {
            std::string png, txt;
            for (const char* locale : {"C", kGermanLocale, kRussianLocale}) {
                SCOPED_TRACE(title + " " + mode + " under " + locale);
                fs::remove_all(dir + "/out");
                fs::create_directories(dir + "/out");
                const SProgramRun r = RunProgram(dir, {mode, path, "-png", "-txt", "-t:0", "-o", dir + "/out"},
                                                 {{"LC_ALL", locale}, {"LANG", locale}});
                EXPECT_EQ(r.status, 0) << r.errors;
                const std::string picture = ReadAll(dir + "/out/" + title + ".png");
                const std::string counts = ReadAll(dir + "/out/" + title + ".txt");
                ASSERT_FALSE(picture.empty());
                ASSERT_FALSE(counts.empty());
                if (png.empty()) {
                    png = picture;
                    txt = counts;
                    continue;
                }
                EXPECT_TRUE(picture == png);
                EXPECT_EQ(counts, txt);
            }
        }
    }
}

// A recording whose name is as long as its folder allows renders, its outputs named as long.
TEST_F(RenderProgram, ARecordingOfTheLongestNameRenders)
{
    const std::string title(NAME_MAX - 4, 'r');
    const std::string path = Recording(title + ".ke5");
    const SProgramRun r = RunProgram(dir, {"-render", path, "-png", "-bmp", "-txt", "-o", dir + "/out"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    for (const char* ext : {".png", ".bmp", ".txt", ".ke5"}) EXPECT_TRUE(fs::exists(dir + "/out/" + title + ext)) << ext;
}

// A recording whose name is as long as its folder allows renders into that folder too: the
// protected copy's free name is cut at a whole character to fit, its number and extension kept,
// and the played file keeps its bytes.
TEST_F(RenderProgram, ARecordingOfALongNameRendersBesideItselfWithItsCopy)
{
    const std::string a = "\xE3\x81\x82", e = "\xC3\xA9";  // three and two bytes
    const struct {
        std::string title, copyTitle;
    } cases[] = {
        {std::string(NAME_MAX - 7, 'r'), std::string(NAME_MAX - 8, 'r')},
        {std::string(NAME_MAX - 4, 'r'), std::string(NAME_MAX - 8, 'r')},
        {std::string(NAME_MAX - 9, 'r') + e + e, std::string(NAME_MAX - 9, 'r')},
        {std::string(NAME_MAX - 10, 'r') + a + a, std::string(NAME_MAX - 10, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.size() + 4);
        fs::remove_all(dir + "/own");
        fs::create_directories(dir + "/own");
        const std::string path = dir + "/own/" + c.title + ".ke5";
        fs::copy_file(std::string(KESTROVA_TEST_DATA) + "/recordings/mixed.ke5", path);
        const std::string original = ReadAll(path);
        const SProgramRun r = RunProgram(dir, {"-render", path, "-png"});
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors, "");
        EXPECT_TRUE(fs::is_regular_file(dir + "/own/" + c.title + ".png"));
        EXPECT_TRUE(fs::is_regular_file(dir + "/own/" + c.copyTitle + " (2).ke5"));
        EXPECT_EQ(ReadAll(path), original);
    }
}

// The hidden files beside the outputs are the user's, whatever their names, and stay; what a
// render killed half-way left is gone once the next one ran.
TEST_F(RenderProgram, TheUsersHiddenFilesBesideTheOutputsStay)
{
    const std::string path = Recording("rec.ke5");
    const std::vector<std::string> users = {".rec.png.backup", ".rec.ke5.orig01", ".rec.bmp.AbCd12"};
    for (const std::string& name : users) std::ofstream(dir + "/out/" + name) << "the user's";
    // Named as only this program names its fresh files, held by nobody: left by a killed render.
    std::ofstream(dir + "/out/.kestrova-fresh-00c0ffee00c0ffee") << "half a bitmap";
    const SProgramRun r = RunProgram(dir, {"-render", path, "-png", "-o", dir + "/out"});
    EXPECT_EQ(r.status, 0) << r.errors;
    for (const std::string& name : users) EXPECT_EQ(ReadAll(dir + "/out/" + name), "the user's") << name;
    EXPECT_FALSE(fs::exists(dir + "/out/.kestrova-fresh-00c0ffee00c0ffee"));
    EXPECT_TRUE(fs::exists(dir + "/out/rec.png"));
    EXPECT_TRUE(fs::exists(dir + "/out/rec.ke5"));
}

// An output whose name is a named pipe, or a link to one, is refused at once with one line naming it
// and what it is, and outcome 9; the other outputs and the protected copy are still written.
TEST_F(RenderProgram, AnOutputThatIsAPipeIsRefusedAtOnce)
{
    const std::string path = Recording("rec.ke5");
    ASSERT_EQ(::mkfifo((dir + "/out/rec.png").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
    fs::create_symlink(dir + "/pipe", dir + "/out/rec.txt");
    const SProgramRun r = RunProgram(dir, {"-render", path, "-png", "-bmp", "-txt", "-o", dir + "/out"});
    EXPECT_EQ(r.status, 9);
    EXPECT_EQ(r.errors, "kestrova: cannot write " + dir + "/out/rec.png: not a regular file (a named pipe)\n" +
                            "kestrova: cannot write " + dir + "/out/rec.txt: not a regular file (a named pipe)\n");
    EXPECT_TRUE(fs::is_fifo(dir + "/out/rec.png"));
    EXPECT_TRUE(fs::is_symlink(dir + "/out/rec.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/out/rec.bmp"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/out/rec.ke5"));
}

}  // namespace
