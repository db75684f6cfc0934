// Viewer mode started as a person starts it: the program plays the recording in a window (on the
// offscreen platform here), writes what was asked, waits the seconds of "-t", reports the outcome
// on the socket of "-w" and ends with its exit status; a damaged recording ends with ".bad" and
// 10, a protected one plays and nothing is saved.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "events/event_file.h"
#include "events/event_mngr.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/player.h"
#include "playback/render_mode_run.h"
#include "tests/events/event_fixture.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

struct SProgramRun {
    int status = -1;
    std::string reported;
};

// Runs the program with args and a socket listening for its report; the exit status and what the
// socket received.
SProgramRun RunProgram(const std::string& dir, std::vector<std::string> args)
{
    const std::string sock = dir + "/report.sock";
    ::unlink(sock.c_str());
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    EXPECT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(server, 1), 0);
    args.push_back("-w:" + sock);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(KESTROVA_PROGRAM)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(KESTROVA_PROGRAM, argv.data());
        _exit(127);
    }
    SProgramRun r;
    // The report comes before the program ends; nobody may wait for it for ever.
    timeval tv{60, 0};
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int client = accept(server, nullptr, nullptr);
    if (client >= 0) {
        char buf[8] = {};
        if (read(client, buf, sizeof buf - 1) > 0) r.reported = buf;
        close(client);
    }
    close(server);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ViewerMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_viewer_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/out");
        fs::create_directories(dir + "/config");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Two strokes through a real document; protect sets the protect bit of the stream.
    std::string Record(const std::string& name, bool protect)
    {
        TPaper* paper = nullptr;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
        TStroke stroke(5);
        EXPECT_TRUE(BeginSampleDocument(*paper, stroke, name, 60, 40));
        EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x00C03020, 6.0f, 5, 10, 55, 12, 4}, 20));
        EXPECT_TRUE(PaintSampleStroke(*paper, stroke, {0x002090E0, 4.0f, 8, 30, 50, 20, -3}, 20));
        if (protect) {
            bool query = false;
            EXPECT_TRUE(SetEventStreamProtect(*paper->__getEventMngr(), true, query));
        }
        const std::string path = dir + "/" + name + ".ke5";
        EXPECT_TRUE(ExportEventFile(path, doc->fileDocument(), false, 0, -1, true));
        return path;
    }

    std::string dir;
};

TEST_F(ViewerMode, PlaysInAWindowAndReportsEight)
{
    const std::string path = Record("walk", false);
    const auto t0 = std::chrono::steady_clock::now();
    const SProgramRun r = RunProgram(dir, {"-viewer", path, "-t:0", "-png", "-o", dir + "/out"});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 30.0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.reported, "8");
    // The picture is render mode's; viewer mode saves no copy of the recording.
    SRenderOptions o;
    o.render = o.viewer = true;
    o.png = true;
    o.outDir = dir + "/render";
    fs::create_directories(o.outDir);
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
    sablewick::DecodedImage a, b;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/out/walk.png", a), 0);
    ASSERT_EQ(sablewick::DecodePNG(dir + "/render/walk.png", b), 0);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_FALSE(fs::exists(dir + "/out/walk.ke5"));
}

TEST_F(ViewerMode, ADamagedRecordingEndsWithItsMarkerAndTen)
{
    const std::string good = Record("good", false);
    std::string bytes;
    {
        FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_TRUE(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    const std::string damaged = dir + "/damaged.ke5";
    FILE* f = std::fopen(damaged.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size() / 2, f);
    std::fclose(f);
    const SProgramRun r = RunProgram(dir, {"-viewer", damaged, "-t:0", "-png", "-o", dir + "/out"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.reported, "10");
    EXPECT_TRUE(fs::exists(dir + "/out/damaged.bad"));
    EXPECT_FALSE(fs::exists(dir + "/out/damaged.png"));
}

TEST_F(ViewerMode, AProtectedRecordingPlaysAndNothingIsSaved)
{
    const std::string path = Record("locked", true);
    const SProgramRun r = RunProgram(dir, {"-viewer", path, "-t:0", "-o", dir + "/out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.reported, "8");
    EXPECT_TRUE(fs::is_empty(dir + "/out"));
}

}  // namespace
