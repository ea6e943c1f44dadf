#include "launcherpagetest.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gui2d/gui2d.h"
#include "qv/common/base64.h"

extern char** environ;

namespace LauncherPageTest {

std::string BuildDir()
{
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    exe = exe.substr(0, exe.rfind('/'));
    return exe.substr(0, exe.rfind('/'));
}

void InstallLauncherData(const std::string& folder)
{
    const std::string data = BuildDir() + "/launcher-data";
    ASSERT_EQ(symlink((data + "/data").c_str(), (folder + "/data").c_str()), 0);
    std::ofstream(folder + "/lang.txt") << ReadWholeFile(data + "/lang.txt");
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Base64Utf16(const std::string& text)
{
    const std::u16string wide = Platform::Gui2d::Utf8ToUtf16(text);
    std::string bytes;
    for (char16_t c : wide) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    std::string out(size_t(qv::common::Base64EncodedLength(int(bytes.size()))) + 1, '\0');
    const int n = qv::common::Base64Encode(bytes.data(), int(bytes.size()), out.data(), int(out.size()));
    out.resize(size_t(n));
    return out;
}

LogCapture::LogCapture() : LoggerBackend(false)
{
    qv::common::Logger* logger = qv::common::Logger::GetLoggers();
    myPreviousLevel = logger->GetLevel();
    logger->SetLevel(qv::common::LOG_DEBUG);
    logger->AddBackend(this);
}

LogCapture::~LogCapture()
{
    qv::common::Logger* logger = qv::common::Logger::GetLoggers();
    logger->RemoveBackend(this);
    logger->SetLevel(myPreviousLevel);
}

bool LogCapture::Contains(const std::string& part) const
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

ChildProcess::~ChildProcess()
{
    if (myPid > 0 && IsRunning()) {
        kill(myPid, SIGKILL);
        waitpid(myPid, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [key, value] : environment)
        merged[key] = value;
    std::vector<std::string> entries;
    for (const auto& [key, value] : merged)
        entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    return posix_spawn(&myPid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
}

int ChildProcess::Wait(int milliseconds)
{
    if (myPid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(myPid, &status, WNOHANG);
        if (done == myPid) {
            myPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(myPid, SIGKILL);
            waitpid(myPid, nullptr, 0);
            myPid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ChildProcess::IsRunning()
{
    if (myPid <= 0)
        return false;
    int status = 0;
    if (waitpid(myPid, &status, WNOHANG) == myPid) {
        myPid = -1;
        return false;
    }
    return true;
}

FakeService::FakeService(const std::string& scenario)
{
    char pattern[] = "/tmp/fakesvcXXXXXX";
    if (!mkdtemp(pattern))
        return;
    myFolder = pattern;
    std::ofstream(myFolder + "/scenario.txt") << scenario;
    if (!myProcess.Start(BuildDir() + "/sorvane-fakesvc",
                         {"--scenario", myFolder + "/scenario.txt", "--port-file", myFolder + "/port.txt", "--record",
                          myFolder + "/record.txt"},
                         {}))
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        const std::string port = ReadWholeFile(myFolder + "/port.txt");
        if (!port.empty()) {
            myPort = unsigned(std::strtoul(port.c_str(), nullptr, 10));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FakeService::~FakeService()
{
    if (myProcess.GetPid() > 0) {
        kill(myProcess.GetPid(), SIGTERM);
        myProcess.Wait(5000);
    }
    if (!myFolder.empty()) {
        EXPECT_EQ(std::system(("rm -rf '" + myFolder + "'").c_str()), 0);
    }
}

std::string FakeService::Address() const
{
    return "http://127.0.0.1:" + std::to_string(myPort);
}

std::vector<std::string> FakeService::Record() const
{
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(myFolder + "/record.txt"));
    std::string line;
    while (std::getline(text, line))
        lines.push_back(line);
    return lines;
}

} // namespace LauncherPageTest
