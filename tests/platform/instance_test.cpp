#include "platform/instance.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/qt_app.h"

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
    static bool handOver(const std::vector<std::string>& paths)
    {
        std::atomic<int> result{-1};
        std::thread t([&] { result = HandOverToRunningInstance(paths) ? 1 : 0; });
        while (result < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        return result == 1;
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
    first.release();
    EXPECT_EQ(second.acquire(), 0);
    // Render and viewer starts take no lock and hand nothing over.
    TInstanceLock third;
    EXPECT_EQ(StartSingleInstance(third, true, {"a.kvi"}), 0);
    // The lock is held but nobody answers.
    EXPECT_EQ(StartSingleInstance(third, false, {"a.kvi"}), -2);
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
    EXPECT_TRUE(handOver({longPath, "", "missing", "/tmp/二つ目.kvi"}));
    EXPECT_EQ(got, (std::vector<std::string>{longPath, "missing", "/tmp/二つ目.kvi"}));
    EXPECT_TRUE(viewerGot.empty());
    EXPECT_EQ(raised, 3);  // after each opened file, and once at the end

    // Without an ordinary instance nobody takes the files.
    first.reset();
    got.clear();
    EXPECT_FALSE(handOver({"/tmp/a.kvi"}));
    EXPECT_TRUE(got.empty());
}

TEST_F(InstanceFolderFixture, NobodyRunning)
{
    EXPECT_FALSE(handOver({"/tmp/a.kvi"}));
}

}  // namespace
