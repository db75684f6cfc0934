#include "platform/atomic_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/platform/output_faults.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A writer of n bytes through stdio, as the image writers write.
bool WriteBytes(const std::string& path, size_t n)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::string bytes(n, 'n');
    const bool ok = std::fwrite(bytes.data(), 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs twice: with fresh files that start unnamed where the filesystem allows, and with
// the named fresh files every filesystem takes.
class AtomicOutput : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        platform::AllowUnnamedFreshFiles(GetParam());
        dir = (fs::path(testing::TempDir()) / "atomic").string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/elsewhere");
        target = dir + "/out.bin";
        std::ofstream(target) << "earlier";
        ::chmod(target.c_str(), 0640);
    }
    void TearDown() override
    {
        platform::AllowUnnamedFreshFiles(true);
        fs::remove_all(dir);
    }

    bool unnamed() const { return GetParam(); }

    std::string dir, target;
};

INSTANTIATE_TEST_SUITE_P(FreshFiles, AtomicOutput, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });

// A writer killed half-way leaves nothing where fresh files start unnamed, and elsewhere a fresh
// file that the next write into the folder removes, whatever its target. Only fresh files are ever
// removed: the user's hidden files stay, those named as fresh files of other programs are named
// too, and the fresh file of a write still at work is left to it.
TEST_P(AtomicOutput, AWriteRemovesOnlyWhatAKilledWriterLeft)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::WriteAtomically(dir + "/other.bmp", [](const std::string& f) {
            WriteBytes(f, 100);
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = HiddenFiles(dir);
    ASSERT_EQ(left.size(), unnamed() ? 0u : 1u);
    if (!unnamed()) {
        EXPECT_TRUE(platform::IsFreshFileName(left[0])) << left[0];
    }
    EXPECT_EQ(ReadAll(target), "earlier");
    const std::vector<std::string> users = {
        ".out.bin.AbC123", ".out.bin.backup", ".other.bmp.orig01", ".kestrova-fresh-0123456789ABCDEF",
        ".kestrova-fresh-0123456789abcde", ".kestrova-fresh-0123456789abcdef0", ".kestrova-fresh-0123456789abcdeg",
    };
    for (const std::string& name : users) std::ofstream(dir + "/" + name) << "the user's";

    // The outer write clears the killed writer's file; the inner one, of the same target while the
    // outer's fresh file is written and waits to be placed, leaves it.
    bool inner = false;
    ASSERT_TRUE(platform::WriteAtomically(target, [&](const std::string& f) {
        if (!WriteBytes(f, 5)) return false;
        inner = platform::WriteAtomically(target, [](const std::string& g) { return WriteBytes(g, 3); });
        return true;
    }));
    EXPECT_TRUE(inner);
    EXPECT_EQ(ReadAll(target), "nnnnn");
    EXPECT_EQ(Sorted(HiddenFiles(dir)), Sorted(users));
    for (const std::string& name : users) EXPECT_EQ(ReadAll(dir + "/" + name), "the user's") << name;
    EXPECT_FALSE(fs::exists(dir + "/other.bmp"));
}

// A target whose name is as long as a folder allows is written like any other: a fresh file's
// name is never longer than its own.
TEST_P(AtomicOutput, ATargetOfTheLongestNameIsWritten)
{
    const std::string longest = dir + "/" + std::string(NAME_MAX - 4, 'r') + ".png";
    for (size_t n : {4u, 6u}) {
        errno = 0;
        EXPECT_TRUE(platform::WriteAtomically(longest, [n](const std::string& f) { return WriteBytes(f, n); }))
            << std::strerror(errno);
        EXPECT_EQ(ReadAll(longest), std::string(n, 'n'));
    }
    EXPECT_TRUE(HiddenFiles(dir).empty());
}

// A new file takes the first name that is free when it is placed, never another file's place: not
// a file's, not a link's (dangling or not), not one that a name was given while it was written.
// Where every name is taken, nothing is written and the cause is EEXIST.
TEST_P(AtomicOutput, ANewFileTakesTheFirstFreeNameAndNeverReplacesOne)
{
    const std::string base = dir + "/copy";
    auto names = [&](int count) {
        return [=, n = 0]() mutable { return ++n > count ? std::string() : base + " (" + std::to_string(n) + ").bin"; };
    };
    std::ofstream(base + " (1).bin") << "first";
    fs::create_symlink(dir + "/elsewhere/nothing", base + " (2).bin");
    std::string placed;
    ASSERT_TRUE(platform::WriteAtomically({names(10), placed}, [&](const std::string& f) {
        // Another process takes the next free name while this file is written.
        std::ofstream(base + " (3).bin") << "taken meanwhile";
        return WriteBytes(f, 4);
    }));
    EXPECT_EQ(placed, base + " (4).bin");
    EXPECT_EQ(ReadAll(placed), "nnnn");
    EXPECT_EQ(ReadAll(base + " (1).bin"), "first");
    EXPECT_EQ(ReadAll(base + " (3).bin"), "taken meanwhile");
    EXPECT_TRUE(fs::is_symlink(base + " (2).bin"));
    EXPECT_FALSE(fs::exists(dir + "/elsewhere/nothing"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(placed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    errno = 0;
    EXPECT_FALSE(platform::WriteAtomically({names(4), placed}, [](const std::string& f) { return WriteBytes(f, 2); }));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(placed, base + " (4).bin");
    EXPECT_EQ(ReadAll(base + " (4).bin"), "nnnn");
    EXPECT_TRUE(HiddenFiles(dir).empty());
}

// Whatever stops a write half-way, the earlier file keeps its bytes, no fresh file stays beside it,
// and errno says why.
TEST_P(AtomicOutput, AFailedWriteLeavesTheEarlierFileAndNothingElse)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> write;
        int cause;
        bool limit, readOnly;
    } cases[] = {
        {"the writer fails", [](const std::string& f) { return WriteBytes(f, 10) && false; }, EIO, false, false},
        {"the writer throws", [](const std::string&) -> bool { throw std::runtime_error("no"); }, EIO, false, false},
        {"a file-size limit", [](const std::string& f) { return WriteBytes(f, 100000); }, EFBIG, true, false},
        {"a read-only folder", [](const std::string& f) { return WriteBytes(f, 10); }, EACCES, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        bool ok;
        {
            std::unique_ptr<CFileSizeLimit> limit = c.limit ? std::make_unique<CFileSizeLimit>(4096) : nullptr;
            std::unique_ptr<CReadOnlyFolder> locked = c.readOnly ? std::make_unique<CReadOnlyFolder>(dir) : nullptr;
            ok = platform::WriteAtomically(target, c.write);
        }
        const int cause = errno;
        EXPECT_FALSE(ok);
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(ReadAll(target), "earlier");
        EXPECT_TRUE(HiddenFiles(dir).empty());
    }
}

// A written file takes the place of the earlier one with its permissions; a link at the target is
// replaced, never written through; a folder is refused.
TEST_P(AtomicOutput, TheFreshFileTakesThePlaceOfTheTargetButNeverOfAFolder)
{
    ASSERT_TRUE(platform::WriteAtomically(target, [](const std::string& f) { return WriteBytes(f, 5); }));
    EXPECT_EQ(ReadAll(target), "nnnnn");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string victim = dir + "/elsewhere/victim";
    std::ofstream(victim) << "keep me";
    const std::string link = dir + "/link.bin";
    fs::create_symlink(victim, link);
    ASSERT_TRUE(platform::WriteAtomically(link, [](const std::string& f) { return WriteBytes(f, 3); }));
    EXPECT_EQ(ReadAll(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(link), "nnn");

    fs::create_directories(dir + "/folder");
    errno = 0;
    EXPECT_FALSE(platform::WriteAtomically(dir + "/folder", [](const std::string& f) { return WriteBytes(f, 3); }));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    EXPECT_TRUE(HiddenFiles(dir).empty());
}

// A pipe, a socket or a device at the target, or behind a link there, is refused at once, left
// as it is and never opened: a pipe nobody reads would hold the write for ever.
TEST_P(AtomicOutput, APipeASocketOrADeviceIsRefusedAtOnce)
{
    const std::string fifo = dir + "/pipe.png", socketPath = dir + "/socket.png", linked = dir + "/linked.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, linked);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    CLateFifoReader reader(fifo);
    const struct {
        std::string path;
        fs::file_type kind;
    } cases[] = {
        {fifo, fs::file_type::fifo},
        {linked, fs::file_type::symlink},
        {socketPath, fs::file_type::socket},
        {"/dev/null", fs::file_type::character},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        errno = 0;
        EXPECT_FALSE(platform::WriteAtomically(c.path, [](const std::string& f) { return WriteBytes(f, 3); }));
        EXPECT_EQ(errno, platform::kNotAFileTarget);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.kind);
    }
    EXPECT_EQ(reader.read, 0u);
    EXPECT_TRUE(HiddenFiles(dir).empty());
    ::close(sock);
}

}  // namespace
