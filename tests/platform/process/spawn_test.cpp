#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process/spawn.h"

namespace {

std::string SpawnTestBuildDir()
{
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    exe = exe.substr(0, exe.rfind('/'));   // .../tests
    return exe.substr(0, exe.rfind('/'));  // the build folder
}

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/spawntestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        game = SpawnTestBuildDir() + "/fakegame";
        ASSERT_EQ(access(game.c_str(), X_OK), 0) << game;
        setenv("FAKEGAME_RECORD", (folder + "/record.txt").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("FAKEGAME_RECORD");
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    std::string Record()
    {
        std::ifstream in(folder + "/record.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string folder;
    std::string game;
};

TEST_F(SpawnTest, ChildGetsItsArgumentsAndFolderButNoDescriptorAboveTwoAndIsReaped)
{
    // A descriptor without close-on-exec must still not reach the child.
    const int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    int error = -1;
    const int32_t pid = Platform::SpawnProcess(game, {"first", "two words", "3"}, folder, &error);
    close(leaky);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    std::atomic<bool> ended{false};
    std::atomic<int> status{-1};
    {
        Platform::ChildWaiter waiter;
        ASSERT_TRUE(waiter.Start(pid, [&](int code) {
            status = code;
            ended = true;
        }));
        EXPECT_FALSE(waiter.Start(pid, nullptr));
    }  // joins
    EXPECT_TRUE(ended.load());
    EXPECT_TRUE(WIFEXITED(status.load()));
    // Reaped: no zombie is left to wait for.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(Record(), "cwd=" + folder + "\nargv[0]=first\nargv[1]=two words\nargv[2]=3\n");
}

TEST_F(SpawnTest, MissingProgramOrFolderReportsTheError)
{
    int error = 0;
    EXPECT_EQ(Platform::SpawnProcess(folder + "/no-such-game", {"x"}, folder, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(Platform::SpawnProcess(game, {"x"}, folder + "/no-such-folder", &error), -1);
    EXPECT_NE(error, 0);
}

TEST_F(SpawnTest, InstanceLockWaitsForTheHolderAndTimesOut)
{
    const std::string path = folder + "/instance.lock";
    auto held = std::make_unique<Platform::InstanceLock>();
    ASSERT_EQ(held->Acquire(path, 0, 50), Platform::InstanceLock::Result::Acquired);
    Platform::InstanceLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(path, 150, 50), Platform::InstanceLock::Result::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.reset();
    });
    EXPECT_EQ(second.Acquire(path, 5000, 50), Platform::InstanceLock::Result::Acquired);
    release.join();
    Platform::InstanceLock denied;
    EXPECT_EQ(denied.Acquire(folder + "/missing/x.lock", 0, 50), Platform::InstanceLock::Result::AccessDenied);
}

} // namespace
