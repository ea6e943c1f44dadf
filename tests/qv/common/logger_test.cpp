#include "qv/common/logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qv/common/consolebackend.h"
#include "qv/common/nonrotfilebackend.h"
#include "qv/common/qvtesting.h"
#include "qv/common/vsdebugbackend.h"

using namespace qv::common;

namespace {

std::vector<std::string>* theDebugLines = nullptr;

void FixedStamp(char* out, size_t size)
{
    snprintf(out, size, "2026-01-02 03:04:05");
}
uint32_t FixedThread()
{
    return 1234;
}
void CaptureDebug(const char* line)
{
    theDebugLines->push_back(line);
}

class LineCapture : public LoggerBackend {
public:
    LineCapture() : LoggerBackend(true) {}
    void Flush() override { ++flushes; }
    void Write(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
    int flushes = 0;
};

using QvTesting::ReadAll;

// Installs the seams and three backends on the first logger for one test.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theDebugLines = &debugLines;
        LoggerBackend::SetStampSource(FixedStamp);
        LoggerBackend::SetThreadIdSource(FixedThread);
        VsDebugBackend::SetCaptureHook(CaptureDebug);
        path = ::testing::TempDir() + "qv_logger_test.txt";
        file = new NonRotFileBackend(path.c_str());
        logger = Logger::GetLoggers();
        oldLevel = logger->GetLevel();
        logger->SetLevel(LOG_DEBUG);
        logger->AddBackend(&debug);
        logger->AddBackend(&capture);
        logger->AddBackend(file);
    }
    void TearDown() override
    {
        logger->RemoveBackend(&debug);
        logger->RemoveBackend(&capture);
        logger->RemoveBackend(file);
        delete file;
        std::remove(path.c_str());
        logger->SetLevel(oldLevel);
        LoggerBackend::SetStampSource(nullptr);
        LoggerBackend::SetThreadIdSource(nullptr);
        VsDebugBackend::SetCaptureHook(nullptr);
        theDebugLines = nullptr;
    }

    std::vector<std::string> debugLines;
    VsDebugBackend debug;
    LineCapture capture;
    NonRotFileBackend* file = nullptr;
    std::string path;
    Logger* logger = nullptr;
    int oldLevel = 0;
};

} // namespace

TEST_F(LoggerTest, GoldenLinesOfTheThreeBackends)
{
    logger->Log(LOG_DEBUG, ".\\qv\\launcher\\main", 953, "started %d", 7);
    logger->Log(LOG_ERROR, "/src/qv/common/logger_test.cpp", 12, "bad");
    logger->Log(LOG_INFO, nullptr, 953, "no path");
    logger->Log(LOG_DEBUG5, "a\\b", 1, "short");

    ASSERT_EQ(capture.lines.size(), 4u);
    EXPECT_EQ(capture.lines[0], "2026-01-02 03:04:05 [1234] [DEBUG ] main (953) : started 7");
    EXPECT_EQ(capture.lines[1], "2026-01-02 03:04:05 [1234] [ERROR ] logger_test.cpp (12) : bad");
    EXPECT_EQ(capture.lines[2], "2026-01-02 03:04:05 [1234] [INFO  ]  (953) : no path");
    EXPECT_EQ(capture.lines[3], "2026-01-02 03:04:05 [1234] [DEBUG5] b (1) : short");

    ASSERT_EQ(debugLines.size(), 4u);
    EXPECT_EQ(debugLines[0], "qv\\launcher\\main (953): started 7\n");
    EXPECT_EQ(debugLines[1], "qv/common/logger_test.cpp (12): bad\n");
    EXPECT_EQ(debugLines[2], " (953): no path\n");
    EXPECT_EQ(debugLines[3], "b (1): short\n");

    EXPECT_EQ(ReadAll(path), "2026-01-02 03:04:05 [1234] [DEBUG ] main (953) : started 7\r\n"
                             "2026-01-02 03:04:05 [1234] [ERROR ] logger_test.cpp (12) : bad\r\n"
                             "2026-01-02 03:04:05 [1234] [INFO  ]  (953) : no path\r\n"
                             "2026-01-02 03:04:05 [1234] [DEBUG5] b (1) : short\r\n");
}

TEST_F(LoggerTest, DebuggerKeepsThreeComponents)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {".\\qv\\launcher\\main", "qv\\launcher\\main"},
        {"a/b/c/d/e.cpp", "c/d/e.cpp"},
        {"b/c.cpp", "c.cpp"},
        {"x\\b\\c.cpp", "b\\c.cpp"},
        {"plain.cpp", "plain.cpp"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VsDebugBackend::LastThreeComponents(c.path), c.expected) << c.path;
}

TEST_F(LoggerTest, MessageLimitAndLevels)
{
    std::string fits(Logger::kMessageSize - 1, 'm');
    std::string tooLong(Logger::kMessageSize, 'm');
    logger->Log(LOG_INFO, "f", 1, "%s", fits.c_str());
    logger->Log(LOG_DEBUG, "f", 2, "%s", tooLong.c_str());
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], "2026-01-02 03:04:05 [1234] [INFO  ] f (1) : " + fits);
    EXPECT_EQ(capture.lines[1], std::string("2026-01-02 03:04:05 [1234] [WARN  ] f (2) : ") + Logger::kRefusalText);

    int evaluated = 0;
    auto count = [&] { return ++evaluated; };
    QV_LOG(LOG_DEBUG2, "not written %d", count());
    EXPECT_EQ(evaluated, 0);
    QV_LOG(LOG_DEBUG, "written %d", count());
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(debugLines.size(), 3u);
}

TEST_F(LoggerTest, FlushAllReachesEveryLogger)
{
    LineCapture second;
    Logger::GetLoggers()[4].AddBackend(&second);
    Logger::FlushAll();
    EXPECT_EQ(capture.flushes, 1);
    EXPECT_EQ(second.flushes, 1);
    Logger::GetLoggers()[4].RemoveBackend(&second);
}

TEST(LoggerDeathTest, NullLineIsFatalForConsoleAndDebugger)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ConsoleBackend console;
    VsDebugBackend debug;
    EXPECT_DEATH(console.Write(nullptr), "invariant");
    EXPECT_DEATH(debug.Write(nullptr), "invariant");
}

TEST(NonRotFileBackend, UnopenableFileIsSilent)
{
    NonRotFileBackend file("/nonexistent-folder/launcher_log.txt");
    EXPECT_FALSE(file.IsOpen());
    file.Log(LOG_INFO, "f", 1, "dropped");
    file.Flush();
}
