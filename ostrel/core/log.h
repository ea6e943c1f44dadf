#pragma once
// The middleware's two logs. The trace log carries developer traces by category: callers
// print only when its flags share a bit with the message's categories. The event log
// carries leveled messages (1 Debug to 5 Fatal) printed from its threshold up, and counts
// every warning, error and fatal message whether printed or not. A line is the output
// format's header followed by the printf-formatted message, handed to the log's device.

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Ostrel {

class LogDevice;
class OutputFormat;
class PerfCounter;
class EventLog;

class LogFilter : public RootObject {
public:
    ~LogFilter() override = default;
    virtual bool ShouldPrint() = 0;
};

class Log : public RootObject {
public:
    enum Level : int32_t { kDebug = 1, kInfo = 2, kWarning = 3, kError = 4, kFatal = 5, kNotice = 6 };
    static constexpr size_t kLineSize = 4096;
    static constexpr int kRetries = 5;

    Log();
    ~Log() override;

    // Level 0, no threshold test.
    virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The level field of the header.
    virtual void AddLevel(char* buffer, size_t capacity, int32_t level);

    void Output(const char* format, va_list args, int32_t level);

    // The log holds a reference to the device; the old one is deleted when deleteOld is
    // set and no other log holds it, else it goes back to the caller.
    void SetLogDevice(LogDevice* device, bool deleteOld);
    LogDevice* GetLogDevice() const { return m_device; }
    void SetOutputFormat(OutputFormat* format);
    OutputFormat* GetOutputFormat() const { return m_format; }
    void SetFilter(LogFilter* filter);
    LogFilter* GetFilter() const { return m_filter; }

    // The event log and its threshold.
    static EventLog* GetInstance();
    static int32_t GetLevel();
    static void SetLevel(int32_t level);
    // Prints through the event log at level (counted first, then the threshold test).
    static void Print(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void PrintAtLevel(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void PrintEvent(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void PrintV(int32_t level, const char* format, va_list args);

    static PerfCounter* GetWarningCounter();
    static PerfCounter* GetErrorCounter();
    static PerfCounter* GetFatalCounter();

protected:
    void BuildHeader(char* buffer, size_t capacity, int32_t level);

private:
    LogDevice* m_device;
    OutputFormat* m_format;
    LogFilter* m_filter;
};

class TraceLog : public Log {
public:
    // Trace categories.
    static constexpr uint32_t TRACE_NEVER = 0x0;
    static constexpr uint32_t TRACE_ALWAYS = 0x1;
    static constexpr uint32_t TRACE_INIT = 0x4;
    static constexpr uint32_t TRACE_OPERATION = 0x10;
    static constexpr uint32_t TRACE_SCHEDULER = 0x400;
    static constexpr uint32_t TRACE_TEARDOWN = 0x1000;
    static constexpr uint32_t TRACE_CONNECTION = 0x4000;
    static constexpr uint32_t TRACE_SYSTEM_STATE = 0x20000;
    static constexpr uint32_t TRACE_ALL = 0x47bfd;
    static constexpr uint32_t D_TRACE_WAIT = 0x400000;
    static constexpr uint32_t D_TRACE_TRANSPORT_CONNECT = 0x1000000;
    static constexpr uint32_t D_TRACE_TRANSPORT = 0x2000000;
    static constexpr uint32_t D_TRACE_TRANSPORT_PROTO = 0x4000000;
    static constexpr uint32_t D_TRACE_ALL = 0xffffffff;

    static TraceLog* GetInstance();

    uint32_t GetFlags() const { return m_flags.load(std::memory_order_relaxed); }
    // True when every bit of mask is set (a mask of 0 answers true).
    bool HasFlags(uint32_t mask) const { return (GetFlags() & mask) == mask; }
    // The callers' test: true when the flags share a bit with the message's categories.
    bool HasAnyFlag(uint32_t mask) const { return (GetFlags() & mask) != 0; }
    void AddFlags(uint32_t mask);
    // Flags are only ever added, never removed, by name.
    void SetFlagsByNames(const char* text);
    // The value of a category name; false when the name is unknown.
    static bool LookupFlag(const char* name, uint32_t* value);
    // For tests: puts the flags back to a known value.
    void ResetFlags(uint32_t flags);

    class IndentScope {
    public:
        explicit IndentScope(uint32_t amount);
        ~IndentScope();
        IndentScope(const IndentScope&) = delete;
        IndentScope& operator=(const IndentScope&) = delete;

    private:
        uint32_t m_amount;
    };

private:
    friend class Log;
    TraceLog() = default;

    std::atomic<uint32_t> m_flags{TRACE_ALWAYS};
};

class EventLog : public Log {
public:
    void AddLevel(char* buffer, size_t capacity, int32_t level) override;
    // The level's name in the header; none for 6.
    static const char* GetLevelName(int32_t level);

    int32_t GetThreshold() const;
    void SetThreshold(int32_t level);
    bool GetEcho() const;
    // When on, every printed line is printed by the trace log as well.
    void SetEcho(bool on);

    class ThresholdScope {
    public:
        explicit ThresholdScope(int32_t level);
        ~ThresholdScope();
        ThresholdScope(const ThresholdScope&) = delete;
        ThresholdScope& operator=(const ThresholdScope&) = delete;

    private:
        int32_t m_saved;
    };

private:
    friend class Log;
    EventLog() = default;

    std::atomic<int32_t> m_threshold{kInfo};
    std::atomic<bool> m_echo{false};
};

} // namespace Ostrel
