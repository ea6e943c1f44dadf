#pragma once
// What the launcher's page and entry tests share: the build folder (the program, the
// stand-in game, the test service and the generated data live there), a log capture,
// UTF-16 text helpers, and the process runner with its bounded waits.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "qv/common/logger.h"

namespace LauncherPageTest {

std::string BuildDir();
// Links "data" and copies "lang.txt" of the generated data folder into folder.
void InstallLauncherData(const std::string& folder);
std::string ReadWholeFile(const std::string& path);
// Base64 of the UTF-16LE form of UTF-8 text.
std::string Base64Utf16(const std::string& text);

class LogCapture : public qv::common::LoggerBackend {
public:
    LogCapture();
    ~LogCapture() override;
    void Flush() override {}
    void Write(const char* line) override { lines.push_back(line); }
    bool Contains(const std::string& part) const;
    std::vector<std::string> lines;

private:
    int myPreviousLevel;
};

// A child process waited for with a bound and killed at tear-down if still alive.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment);
    // The exit code, or -1 when it did not end within the bound (it is killed then).
    int Wait(int milliseconds = 60000);
    bool IsRunning();
    pid_t GetPid() const { return myPid; }

private:
    pid_t myPid = -1;
};

// sorvane-fakesvc in a folder of its own, on a port of its choosing.
class FakeService {
public:
    explicit FakeService(const std::string& scenario);
    ~FakeService();
    bool IsUp() const { return myPort != 0; }
    std::string Address() const;
    std::vector<std::string> Record() const;

private:
    std::string myFolder;
    ChildProcess myProcess;
    unsigned myPort = 0;
};

} // namespace LauncherPageTest
