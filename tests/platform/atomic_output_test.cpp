#include "platform/atomic_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

class AtomicOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::path(testing::TempDir()) / "atomic").string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/elsewhere");
        target = dir + "/out.bin";
        std::ofstream(target) << "earlier";
        ::chmod(target.c_str(), 0640);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string dir, target;
};

// A fresh file left by a writer killed half-way is removed by the next write of its target. The
// fresh file of a write still at work is left to it, and so are fresh files of other targets.
TEST_F(AtomicOutput, AWriteRemovesWhatAKilledWriterLeftOfItsTarget)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::WriteAtomically(target, [](const std::string& f) {
            WriteBytes(f, 100);
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(HiddenFiles(dir).size(), 1u);
    EXPECT_EQ(ReadAll(target), "earlier");
    std::ofstream(dir + "/.other.bin.AbC123") << "another target's";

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
    EXPECT_EQ(HiddenFiles(dir), std::vector<std::string>{".other.bin.AbC123"});
}

// Whatever stops a write half-way, the earlier file keeps its bytes, no fresh file stays beside it,
// and errno says why.
TEST_F(AtomicOutput, AFailedWriteLeavesTheEarlierFileAndNothingElse)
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
// replaced, never written through; a device is written into, never replaced; a folder is refused.
TEST_F(AtomicOutput, TheFreshFileTakesThePlaceOfTheTargetButNeverOfAFolderOrADevice)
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

    EXPECT_TRUE(platform::WriteAtomically("/dev/null", [](const std::string& f) { return WriteBytes(f, 3); }));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (fs::is_character_file("/dev/full")) {
        errno = 0;
        EXPECT_FALSE(platform::WriteAtomically("/dev/full", [](const std::string& f) { return WriteBytes(f, 3); }));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }

    fs::create_directories(dir + "/folder");
    errno = 0;
    EXPECT_FALSE(platform::WriteAtomically(dir + "/folder", [](const std::string& f) { return WriteBytes(f, 3); }));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    EXPECT_TRUE(HiddenFiles(dir).empty());
}

}  // namespace
