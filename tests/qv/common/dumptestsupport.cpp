#include "tests/qv/common/dumptestsupport.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

std::string MakeTempFolder()
{
    char pattern[] = "/tmp/qvdumpXXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

extern "C" __attribute__((noinline)) void SleepingChildBody()
{
    for (;;)
        pause();
}

ChildProcess StartSleepingChild()
{
    ChildProcess child;
    int ready[2];
    if (pipe(ready) != 0)
        return child;
    child.pid = fork();
    if (child.pid == 0) {
        close(ready[0]);
        char one = 1;
        ssize_t n = write(ready[1], &one, 1);
        (void)n;
        SleepingChildBody();
        _exit(0);
    }
    close(ready[1]);
    char one = 0;
    ssize_t n = read(ready[0], &one, 1);
    (void)n;
    close(ready[0]);
    usleep(20000);  // into pause()
    return child;
}

void StopChild(ChildProcess& child)
{
    if (child.pid <= 0)
        return;
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    child.pid = -1;
}

std::string GdbBacktrace(const std::string& core)
{
    if (system("gdb --version > /dev/null 2>&1") != 0)
        return "";
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = 0;
    std::string command = "gdb -batch -nx -ex 'set debuginfod enabled off' -ex 'thread apply all bt' '" +
                          std::string(exe) + "' '" + core + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, got);
        pclose(p);
    }
    return out;
}
