#include "platform/instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QLockFile>

#include "tests/ordinary_user.h"
#include "tests/platform/output_faults.h"
#include "tests/qt_app.h"
#include "tests/second_start.h"

using namespace platform;

namespace {

struct InstanceFolderFixture : ::testing::Test {
    std::string folder;
    void SetUp() override
    {
        TestApp();
        folder = (std::filesystem::temp_directory_path() / ("kestrova_instance_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(folder);
        SetInstanceFolder(folder);
    }
    void TearDown() override
    {
        SetInstanceFolder({});
        std::filesystem::remove_all(folder);
    }

    // A second start runs on its own thread while this one serves, as two processes would.
    static SHandOver handOver(const std::vector<std::string>& paths)
    {
        std::atomic<bool> ended{false};
        SHandOver result;
        std::thread t([&] {
            result = HandOverToRunningInstance(paths);
            ended = true;
        });
        while (!ended) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        return result;
    }
};

TEST(InstanceTags, FourBytesLowestFirst)
{
    EXPECT_EQ(InstanceTag(eInstanceKind::ordinary), 0x3034564Bu);  // "KV40"
    EXPECT_EQ(InstanceTag(eInstanceKind::viewer), 0x7756564Bu);    // "KVVw"
    EXPECT_EQ(InstanceTag(eInstanceKind::render), 0x6552564Bu);    // "KVRe"
}

TEST_F(InstanceFolderFixture, OneLockAtATime)
{
    TInstanceLock first, second;
    EXPECT_EQ(first.acquire(), 0);
    EXPECT_EQ(second.acquire(), 1);
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());
    first.release();
    EXPECT_EQ(second.acquire(), 0);
    // Render and viewer starts take no lock and hand nothing over.
    TInstanceLock third;
    std::vector<std::string> paths{"a.kvi"};
    EXPECT_EQ(StartSingleInstance(third, true, paths), 0);
    // The lock is held but its holder never listens.
    EXPECT_EQ(StartSingleInstance(third, false, paths), -2);
    EXPECT_EQ(paths, std::vector<std::string>{"a.kvi"});
}

// acquire() in a process of its own, ended after two seconds, so that a lock read without end
// cannot hold the test: "code|refusal", or nothing when it did not end in time.
std::optional<std::string> AcquireInTime()
{
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        TInstanceLock lock;
        const int rc = lock.acquire();
        const std::string said = std::to_string(rc) + "|" + lock.refusal();
        const bool written = ::write(out[1], said.data(), said.size()) == ssize_t(said.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    std::string said;
    char buf[512];
    for (ssize_t n = 1; n > 0 && ::poll(&p, 1, 2000) > 0;) {
        n = ::read(out[0], buf, sizeof buf);
        if (n > 0) said.append(buf, size_t(n));
    }
    ::close(out[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return said;
}

// What sits in the lock's place and is no lock file is never read for a holder: a pipe would hold
// the start until something wrote into it, a device behind a link would be read without end. The
// start goes on at once without the lock, saying which file and why, and leaves it as it was.
TEST_F(InstanceFolderFixture, NoLockFileInTheLocksPlaceIsToldAtOnce)
{
    namespace fs = std::filesystem;
    const std::string lock = folder + "/application.lock";
    const std::string devices = folder + "-devices";
    fs::create_directories(devices);
    const std::string endless = EndlessDevice(devices);
    const NoFileCase cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, fs::file_type::fifo,
         "not a regular file (a named pipe)"},
        {"link to a device", [&] { fs::create_symlink(endless, lock); }, fs::file_type::symlink,
         "a link, not the lock's own file"},
        {"folder", [&] { fs::create_directory(lock); }, fs::file_type::directory, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_NO_FATAL_FAILURE(c.make());
        const std::optional<std::string> said = AcquireInTime();
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(*said, "-1|cannot take the lock " + lock + ": " + c.cause);
        EXPECT_EQ(fs::symlink_status(lock).type(), c.type);
    }
    fs::remove_all(devices);
    // A folder that cannot be made is told as well.
    fs::remove_all(folder);
    std::ofstream(folder) << "a file where the folder goes";
    const std::optional<std::string> said = AcquireInTime();
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(said->substr(0, said->find(':')), "-1|cannot make the folder " + folder);
    fs::remove(folder);
}

// A lock left by a process that died, which the user may not read (its holder unknown) or not
// open to take over, is held by nobody who could answer: the start goes on without it and says
// which file and why, as for what is no lock file, and leaves it as it was.
TEST_F(InstanceFolderFixture, AStaleLockTheUserMayNotTakeIsTold)
{
    namespace fs = std::filesystem;
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const std::string lock = folder + "/application.lock";
    CPassableFolders passable(fs::path(folder).parent_path());
    for (const fs::perms mode : {fs::perms::none, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(int(mode));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The lock as a program leaves it that is killed while it holds it.
        const pid_t holder = ::fork();
        if (holder == 0) {
            QLockFile l(QString::fromStdString(lock));
            ::_exit(l.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        fs::permissions(lock, mode);
        ChownAll(folder, user.uid, user.gid);
        const std::optional<std::string> said = RunAsUser(user, [] {
            TInstanceLock l;
            const int rc = l.acquire();
            return std::to_string(rc) + "|" + l.refusal();
        });
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(*said, "-1|cannot take the lock " + lock + ": " + std::strerror(EACCES));
        EXPECT_EQ(fs::status(lock).permissions(), mode);
    }
    // A stale lock the user may take is taken over as before.
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    const std::optional<std::string> said = RunAsUser(user, [] {
        TInstanceLock l;
        return std::to_string(l.acquire()) + "|" + l.refusal();
    });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "0|");
}

TEST_F(InstanceFolderFixture, PathsGoWholeToTheOrdinaryInstance)
{
    std::vector<std::string> viewerGot, got;
    int raised = 0;
    // The viewer's socket sorts first; it must be passed over.
    TInstanceServer viewer(eInstanceKind::viewer, [&](const std::string& p) { viewerGot.push_back(p); return true; },
                           [] {});
    TInstanceServer render(eInstanceKind::render, [&](const std::string& p) { viewerGot.push_back(p); return true; },
                           [] {});
    auto first = std::make_unique<TInstanceServer>(
        eInstanceKind::ordinary, [&](const std::string& p) { got.push_back(p); return p != "missing"; },
        [&] { ++raised; });
    ASSERT_TRUE(viewer.listen());
    ASSERT_TRUE(render.listen("a"));
    ASSERT_TRUE(first->listen("b"));

    const std::string longPath = "/tmp/" + std::string(400, 'x') + "/絵.png";
    ASSERT_GT(longPath.size(), 400u);
    const SHandOver h = handOver({longPath, "", "missing", "/tmp/二つ目.kvi"});
    EXPECT_TRUE(h.answered);
    EXPECT_EQ(h.taken, 4u);
    EXPECT_TRUE(h.raised);
    EXPECT_EQ(got, (std::vector<std::string>{longPath, "missing", "/tmp/二つ目.kvi"}));
    EXPECT_TRUE(viewerGot.empty());
    EXPECT_EQ(raised, 3);  // after each opened file, and once at the end

    // Without an ordinary instance nobody takes the files.
    first.reset();
    got.clear();
    EXPECT_FALSE(handOver({"/tmp/a.kvi"}).answered);
    EXPECT_TRUE(got.empty());
}

TEST_F(InstanceFolderFixture, NobodyRunning)
{
    EXPECT_FALSE(handOver({"/tmp/a.kvi"}).answered);
}

// What arrives that is no record, or a record cut short by a start that went, opens nothing, and the
// program serves the next start as usual.
TEST_F(InstanceFolderFixture, BrokenRecordsOpenNothing)
{
    std::vector<std::string> got;
    TInstanceServer server(eInstanceKind::ordinary, [&](const std::string& p) { got.push_back(p); return true; }, [] {});
    ASSERT_TRUE(server.listen());
    const QByteArray cases[] = {
        QByteArray("X/tmp/a.kvi"),                    // no record's type
        QByteArray("P\xff\xff\xff\x7f/tmp/a", 10),      // a length past any path
        QByteArray("P\x10\0\0\0/tmp/cut", 12),          // cut short
        QByteArray("P\x0a", 2),                        // its length cut short
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        std::atomic<bool> sent{false};
        std::thread raw([&] {
            QLocalSocket s;
            s.connectToServer(QString::fromStdString(server.name()));
            bool ok = s.waitForConnected(2000);
            while (ok && s.bytesAvailable() < 4) ok = s.waitForReadyRead(2000);
            if (ok) s.write(bytes);
            if (ok) s.waitForBytesWritten(2000);
            s.abort();
            sent = true;
        });
        while (!sent) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        raw.join();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(handOver({"/tmp/next.kvi"}).raised);
    EXPECT_EQ(got, std::vector<std::string>{"/tmp/next.kvi"});
}

// The running program is busy longer than a start waits for anything else (a large picture
// opening): the start waits for its answer and hands its path over, never running beside it. Once
// it has waited a few seconds without an answer it says so, once, naming the program.
TEST_F(InstanceFolderFixture, AStartWaitsForABusyProgram)
{
    for (const int busyMs : {2500, kWaitNoticeMs + 1000}) {
        SCOPED_TRACE(busyMs);
        TInstanceLock programLock;
        ASSERT_EQ(programLock.acquire(), 0);
        std::vector<std::string> got;
        TInstanceServer server(eInstanceKind::ordinary, [&](const std::string& p) { got.push_back(p); return true; },
                               [] {});
        ASSERT_TRUE(server.listen());
        SecondStart start({"/tmp/busy.kvi"});
        // No event is taken meanwhile: the start's connection waits in the socket's queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        EXPECT_EQ(start.notices(), busyMs > kWaitNoticeMs ? 1 : 0);
        EXPECT_EQ(start.waitEnded(10000), 1);
        EXPECT_EQ(got, std::vector<std::string>{"/tmp/busy.kvi"});
        EXPECT_EQ(start.notices(), busyMs > kWaitNoticeMs ? 1 : 0);
        EXPECT_EQ(start.waitedFor(), busyMs > kWaitNoticeMs ? QCoreApplication::applicationPid() : 0);
    }
}

// A program that has begun to quit holds back what is handed over, and the start waits: when the
// quit is called off the held paths are taken; when the program ends instead they come back to
// their start, which then runs as the program with them.
TEST_F(InstanceFolderFixture, PathsHeldBackAreTakenLaterOrComeBackToTheirStart)
{
    for (const bool calledOff : {true, false}) {
        SCOPED_TRACE(calledOff ? "quit called off" : "program ended");
        TInstanceLock programLock;
        ASSERT_EQ(programLock.acquire(), 0);
        std::vector<std::string> got;
        auto server = std::make_unique<TInstanceServer>(eInstanceKind::ordinary);
        ASSERT_TRUE(server->listen());
        // The quit begins while the first path opens.
        server->setTaker(
            [&](const std::string& p) {
                got.push_back(p);
                if (got.size() == 1) server->holdBack(true);
                return true;
            },
            [] {});
        SecondStart start({"/tmp/a.kvi", "/tmp/b.kvi"});
        EXPECT_EQ(start.waitEnded(300), SecondStart::kWaiting);
        EXPECT_EQ(got, std::vector<std::string>{"/tmp/a.kvi"});
        if (calledOff) {
            server->holdBack(false);
            EXPECT_EQ(start.waitEnded(10000), 1);
            EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a.kvi", "/tmp/b.kvi"}));
            EXPECT_TRUE(start.paths().empty());
        } else {
            // As the program ends: its lock goes before its socket.
            programLock.release();
            server.reset();
            EXPECT_EQ(start.waitEnded(10000), 0);
            EXPECT_EQ(start.paths(), std::vector<std::string>{"/tmp/b.kvi"});
            EXPECT_EQ(programLock.acquire(), 1);
        }
    }
}

}  // namespace
