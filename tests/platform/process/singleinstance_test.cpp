#include "platform/process/singleinstance.h"

#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Runs AcquireSingleInstance in a child process; its exit code is the answer. With
// holdFd set, the child keeps the lock until the parent writes to the pipe.
pid_t StartLockingChild(const std::string& name, int* readyFd, int* releaseFd) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        const char answer = char(Platform::AcquireSingleInstance(name.c_str()));
        (void)!write(ready[1], &answer, 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(answer);
    }
    close(ready[1]);
    close(release[0]);
    *readyFd = ready[0];
    *releaseFd = release[1];
    return pid;
}

int AnswerOf(int readyFd) {
    char answer = -1;
    if (read(readyFd, &answer, 1) != 1)
        return -1;
    return answer;
}

int Finish(pid_t pid, int readyFd, int releaseFd) {
    close(releaseFd);
    close(readyFd);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
    TestSupport::XdgFolders xdg;
    ASSERT_EQ(mkdir((xdg.root + "/run").c_str(), 0700), 0);
    const std::string name = "kv_single_" + std::to_string(getpid());
    char path[512];
    ASSERT_TRUE(Platform::GetSingleInstancePath(name.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), xdg.root + "/run/" + name + ".lock");

    int readyA, releaseA, readyB, releaseB, readyC, releaseC;
    const pid_t a = StartLockingChild(name, &readyA, &releaseA);
    ASSERT_GT(a, 0);
    EXPECT_EQ(AnswerOf(readyA), int(Platform::SingleInstance::kAcquired));
    const pid_t b = StartLockingChild(name, &readyB, &releaseB);
    ASSERT_GT(b, 0);
    EXPECT_EQ(AnswerOf(readyB), int(Platform::SingleInstance::kAlreadyRunning));
    Finish(b, readyB, releaseB);
    // The first holder ends (as a crash would: the lock goes with the process).
    EXPECT_EQ(Finish(a, readyA, releaseA), int(Platform::SingleInstance::kAcquired));
    const pid_t c = StartLockingChild(name, &readyC, &releaseC);
    ASSERT_GT(c, 0);
    EXPECT_EQ(AnswerOf(readyC), int(Platform::SingleInstance::kAcquired));
    Finish(c, readyC, releaseC);
    struct stat info;
    EXPECT_EQ(stat(path, &info), 0) << "the file stays; only the lock goes";
}

TEST(SingleInstance, MissingRuntimeFolderFallsBackToTmp) {
    TestSupport::XdgFolders xdg; // its run folder is not made
    const std::string name = "kv_single_fallback_" + std::to_string(getpid());
    int ready, release;
    const pid_t pid = StartLockingChild(name, &ready, &release);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(AnswerOf(ready), int(Platform::SingleInstance::kAcquired));
    Finish(pid, ready, release);
    const std::string fallback = "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
    EXPECT_EQ(unlink(fallback.c_str()), 0);
}

TEST(ProcessFolders, ChangeFolderAndPriority) {
    TestSupport::XdgFolders xdg;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    EXPECT_TRUE(Platform::SetCurrentDirectoryPath(xdg.root.c_str()));
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), xdg.root);
    EXPECT_FALSE(Platform::SetCurrentDirectoryPath((xdg.root + "/missing").c_str()));
    EXPECT_FALSE(Platform::SetCurrentDirectoryPath(""));
    EXPECT_EQ(chdir(old), 0);
    // Without the right to raise it the answer is false and nothing else happens.
    Platform::RaiseProcessPriority();
}

} // namespace
