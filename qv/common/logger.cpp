#include "qv/common/logger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/crash/crash.h"
#include "platform/thread/thread.h"

namespace qv::common {

namespace {

const char* const kLevelNames[] = {"FATAL ", "ERROR ", "WARN  ", "INFO  ", "DEBUG ",
                                   "DEBUG2", "DEBUG3", "DEBUG4", "DEBUG5"};

const char* LevelName(int level)
{
    if (level < 0 || level > LOG_DEBUG5)
        return "      ";
    return kLevelNames[level];
}

} // namespace

void LoggerBackend::Log(int level, const char* file, int line, const char* message)
{
    char stamp[32] = "";
    if (myTimestamps) {
        time_t now = time(nullptr);
        struct tm local;
        if (localtime_r(&now, &local))
            strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    }
    char location[300] = "";
    if (myLocation && file)
        snprintf(location, sizeof location, "%s(%d)", file, line);
    char text[4096];
    // A line longer than the buffer is cut.
    if (snprintf(text, sizeof text, "%s [%4u] [%-5s] %s : %s", stamp, Platform::GetCurrentThreadId(),
                 LevelName(level), location, message) < 0)
        text[0] = 0;
    Write(text);
}

void ConsoleBackend::Flush()
{
    fflush(stdout);
}

void ConsoleBackend::Write(const char* line)
{
    puts(line);
}

void Logger::AddBackend(LoggerBackend* backend)
{
    MutexLock lock(myLock);
    myBackends.push_back(backend);
}

void Logger::RemoveBackend(LoggerBackend* backend)
{
    MutexLock lock(myLock);
    myBackends.erase(std::remove(myBackends.begin(), myBackends.end(), backend), myBackends.end());
}

void Logger::Log(int level, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, file, line, format, args);
    va_end(args);
}

void Logger::LogV(int level, const char* file, int line, const char* format, va_list args)
{
    char message[4096];
    vsnprintf(message, sizeof message, format, args);
    MutexLock lock(myLock);
    for (LoggerBackend* backend : myBackends)
        backend->Log(level, file, line, message);
}

void Logger::Flush()
{
    MutexLock lock(myLock);
    for (LoggerBackend* backend : myBackends)
        backend->Flush();
}

Logger* Logger::GetLoggers()
{
    static Logger* loggers = new Logger[kLoggerCount];
    return loggers;
}

void FatalError(const char* file, int line, const char* expression)
{
    Logger* loggers = Logger::GetLoggers();
    loggers[0].Log(LOG_FATAL, file, line, "invariant violated: %s", expression);
    for (int i = 0; i < Logger::kLoggerCount; ++i)
        loggers[i].Flush();
    fprintf(stderr, "%s(%d): invariant violated: %s\n", file, line, expression);
    Platform::RaiseProcessorFault();
}

} // namespace qv::common
