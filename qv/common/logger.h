#pragma once
// Process-wide logging with pluggable outputs, and the library's invariant check.
// QV_LOG formats only when the level is enabled; QV_ASSERT ends the process through the
// fatal path (every backend flushed, then a processor fault that the crash handler sees).

#include <cstdarg>
#include <vector>

#include "qv/common/mutex.h"

namespace qv::common {

enum LogLevel : int {
    LOG_FATAL = 0,
    LOG_ERROR = 1,
    LOG_WARN = 2,
    LOG_INFO = 3,
    LOG_DEBUG = 4,
    LOG_DEBUG2 = 5,
    LOG_DEBUG3 = 6,
    LOG_DEBUG4 = 7,
    LOG_DEBUG5 = 8,
};

class LoggerBackend {
public:
    explicit LoggerBackend(bool timestamps) : myTimestamps(timestamps) {}
    virtual ~LoggerBackend() = default;
    // Builds one line (time stamp, thread, level, location, message) and writes it.
    virtual void Log(int level, const char* file, int line, const char* message);
    virtual void Flush() = 0;
    virtual void Write(const char* line) = 0;

protected:
    bool myTimestamps;
    bool myLocation = true;
};

// Writes each line and a line feed to standard output.
class ConsoleBackend : public LoggerBackend {
public:
    ConsoleBackend() : LoggerBackend(true) {}
    void Flush() override;
    void Write(const char* line) override;
};

class Logger {
public:
    static constexpr int kLoggerCount = 5;

    void AddBackend(LoggerBackend* backend);
    void RemoveBackend(LoggerBackend* backend);
    void SetLevel(int level) { myLevel = level; }
    int GetLevel() const { return myLevel; }

    void Log(int level, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogV(int level, const char* file, int line, const char* format, va_list args);
    void Flush();

    // The five process-wide loggers; all logging goes to the first. Created on first
    // use and never destroyed, so logging works during start-up and exit.
    static Logger* GetLoggers();

private:
    Mutex myLock;
    std::vector<LoggerBackend*> myBackends;
    int myLevel = 0;
};

// The fatal path: flushes every logger, then raises a processor fault.
[[noreturn]] void FatalError(const char* file, int line, const char* expression);

} // namespace qv::common

#define QV_LOG(level, ...)                                                                   \
    do {                                                                                     \
        ::qv::common::Logger* qvLogger_ = ::qv::common::Logger::GetLoggers();                \
        if (qvLogger_->GetLevel() >= (level))                                                \
            qvLogger_->Log((level), __FILE__, __LINE__, __VA_ARGS__);                        \
    } while (0)

#define QV_ASSERT(condition)                                                                 \
    do {                                                                                     \
        if (!(condition))                                                                    \
            ::qv::common::FatalError(__FILE__, __LINE__, #condition);                        \
    } while (0)
