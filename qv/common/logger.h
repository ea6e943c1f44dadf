#pragma once
// Process-wide logging with pluggable outputs, and the library's invariant check.
// QV_LOG formats only when the level is enabled (the arguments are not evaluated
// otherwise); QV_ASSERT ends the process through the fatal path (every logger flushed,
// then a processor fault that the crash handler sees).
//
// The backends live in their own sources (consolebackend, nonrotfilebackend,
// vsdebugbackend) so that a program may link the logger table and the fatal check alone.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "qv/common/assert.h"
#include "qv/common/hybridarray.h"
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
    static constexpr int kLevelCount = 9;
    static constexpr size_t kStampSize = 40;
    static constexpr size_t kLocationSize = 256;
    // Room for time stamp, thread, level and location around the message.
    static constexpr size_t kLineExtra = 150;

    explicit LoggerBackend(bool timestamps) : myTimestamps(timestamps) {}
    virtual ~LoggerBackend() = default;
    // Builds one line (time stamp, thread, level, location, message) and writes it.
    virtual void Log(int level, const char* file, int line, const char* message);
    virtual void Flush() = 0;
    virtual void Write(const char* line) = 0;
    // Returns the formatter's result; a line longer than size is cut.
    virtual int FormatLine(char* out, size_t size, const char* stamp, uint32_t threadId, const char* levelName,
                           const char* location, const char* message);

    const char* GetLevelName(int level) const;

    // Test seams: a fixed time stamp writer and thread id in place of the clock and the
    // calling thread (null restores them). Set while no thread logs.
    using StampSource = void (*)(char* out, size_t size);
    using ThreadIdSource = uint32_t (*)();
    static void SetStampSource(StampSource source);
    static void SetThreadIdSource(ThreadIdSource source);

protected:
    // The path after its last separator ('/' or '\'), or "" for a null path.
    static const char* FileName(const char* path);
    void WriteLine(int level, const char* stamp, const char* levelName, const char* location, const char* message);

    bool myTimestamps;
    bool myLocation = true;
    const char* myLevelNames[kLevelCount] = {"FATAL ", "ERROR ", "WARN  ", "INFO  ", "DEBUG ",
                                             "DEBUG2", "DEBUG3", "DEBUG4", "DEBUG5"};
};

class Logger {
public:
    static constexpr int kLoggerCount = 5;
    // Messages of this many characters or more are refused (replaced by kRefusalText).
    static constexpr size_t kMessageSize = 32768;
    static constexpr const char* kRefusalText =
        "Got logging request for something larger than buffer, refusing to log it";

    // The logger does not own its backends.
    void AddBackend(LoggerBackend* backend);
    void RemoveBackend(LoggerBackend* backend);
    void SetLevel(int level) { myLevel.store(level, std::memory_order_relaxed); }
    int GetLevel() const { return myLevel.load(std::memory_order_relaxed); }

    void Log(int level, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogV(int level, const char* file, int line, const char* format, va_list args);
    void Flush();
    // Flush on each of the five loggers in order.
    static void FlushAll();

    // The five process-wide loggers; all logging goes to the first, the others only
    // take part in flushing. Created on first use and never destroyed, so logging works
    // during start-up and exit.
    static Logger* GetLoggers();

private:
    Mutex myLock;
    HybridArray<LoggerBackend*, 2> myBackends;
    std::atomic<int> myLevel{0};
};

} // namespace qv::common

#define QV_LOG(level, ...)                                                                   \
    do {                                                                                     \
        ::qv::common::Logger* qvLogger_ = ::qv::common::Logger::GetLoggers();                \
        if (qvLogger_->GetLevel() >= (level))                                                \
            qvLogger_->Log((level), __FILE__, __LINE__, __VA_ARGS__);                        \
    } while (0)
