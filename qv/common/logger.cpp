#include "qv/common/logger.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/crash/crash.h"
#include "platform/thread/thread.h"

namespace qv::common {

namespace {

std::atomic<LoggerBackend::StampSource> theStampSource{nullptr};
std::atomic<LoggerBackend::ThreadIdSource> theThreadIdSource{nullptr};

void LocalStamp(char* out, size_t size)
{
    out[0] = 0;
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        strftime(out, size, "%Y-%m-%d %H:%M:%S", &local);
}

} // namespace

void LoggerBackend::SetStampSource(StampSource source)
{
    theStampSource.store(source, std::memory_order_release);
}

void LoggerBackend::SetThreadIdSource(ThreadIdSource source)
{
    theThreadIdSource.store(source, std::memory_order_release);
}

const char* LoggerBackend::GetLevelName(int level) const
{
    if (level < 0 || level >= kLevelCount)
        return "      ";
    return myLevelNames[level];
}

const char* LoggerBackend::FileName(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

void LoggerBackend::Log(int level, const char* file, int line, const char* message)
{
    char stamp[kStampSize] = "";
    if (myTimestamps) {
        StampSource source = theStampSource.load(std::memory_order_acquire);
        (source ? source : LocalStamp)(stamp, sizeof stamp);
    }
    char location[kLocationSize] = "";
    if (myLocation)
        snprintf(location, sizeof location, "%s (%d)", FileName(file), line);
    WriteLine(level, stamp, GetLevelName(level), location, message);
}

void LoggerBackend::WriteLine(int, const char* stamp, const char* levelName, const char* location,
                              const char* message)
{
    // The message is at most Logger::kMessageSize - 1 characters.
    char text[Logger::kMessageSize + kLineExtra];
    size_t size = strnlen(message, Logger::kMessageSize) + kLineExtra;
    ThreadIdSource source = theThreadIdSource.load(std::memory_order_acquire);
    uint32_t threadId = source ? source() : Platform::GetCurrentThreadId();
    if (FormatLine(text, size, stamp, threadId, levelName, location, message) < 0)
        text[0] = 0;
    Write(text);
}

int LoggerBackend::FormatLine(char* out, size_t size, const char* stamp, uint32_t threadId, const char* levelName,
                              const char* location, const char* message)
{
    return snprintf(out, size, "%s [%4u] [%-5s] %s : %s", stamp, threadId, levelName ? levelName : "", location,
                    message);
}

void Logger::AddBackend(LoggerBackend* backend)
{
    MutexLock lock(myLock);
    myBackends.Add(backend);
}

void Logger::RemoveBackend(LoggerBackend* backend)
{
    MutexLock lock(myLock);
    myBackends.RemoveItem(backend);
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
    char message[kMessageSize];
    int length = vsnprintf(message, sizeof message, format, args);
    if (length < 0 || static_cast<size_t>(length) >= sizeof message) {
        snprintf(message, sizeof message, "%s", kRefusalText);
        level = LOG_WARN;
    }
    MutexLock lock(myLock);
    for (int i = 0; i < myBackends.Count(); ++i)
        myBackends[i]->Log(level, file, line, message);
}

void Logger::Flush()
{
    MutexLock lock(myLock);
    for (int i = 0; i < myBackends.Count(); ++i)
        myBackends[i]->Flush();
}

void Logger::FlushAll()
{
    Logger* loggers = GetLoggers();
    for (int i = 0; i < kLoggerCount; ++i)
        loggers[i].Flush();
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
    Logger::FlushAll();
    fprintf(stderr, "%s(%d): invariant violated: %s\n", file, line, expression);
    Platform::RaiseProcessorFault();
}

} // namespace qv::common
