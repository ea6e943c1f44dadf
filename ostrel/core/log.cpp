#include "ostrel/core/log.h"

#include "ostrel/core/logdevice.h"
#include "ostrel/core/outputformat.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/time.h"
#include "ostrel/core/tokenizer.h"

#include <cstring>
#include <map>

namespace Ostrel {

namespace {

constexpr int kRetryLine = 270;

struct FlagName {
    const char* name;
    uint32_t value;
};

constexpr FlagName kFlagNames[] = {
    {"TRACE_NEVER", 0x0},
    {"TRACE_ALWAYS", 0x1},
    {"TRACE_INIT", 0x4},
    {"TRACE_UPDATE", 0x8},
    {"TRACE_OPERATION", 0x10},
    {"TRACE_FAULT", 0x20},
    {"TRACE_DUPSPACE", 0x40},
    {"TRACE_LOADBALANCING", 0x80},
    {"TRACE_PHBDR", 0x100},
    {"TRACE_DOPROTOCOL", 0x200},
    {"TRACE_SCHEDULER", 0x400},
    {"TRACE_USER", 0x800},
    {"TRACE_TEARDOWN", 0x1000},
    {"TRACE_SESSIONDISCOVERY", 0x2000},
    {"TRACE_CONNECTION", 0x4000},
    {"TRACE_SYNCSIM", 0x8000},
    {"TRACE_SERVICE_REQUESTS", 0x10000},
    {"TRACE_SYSTEM_STATE", 0x20000},
    {"TRACE_NAT", 0x40000},
    {"TRACE_CLUSTERING", 0x80000},
    {"TRACE_SPARK", 0x100000},
    {"TRACE_ALL", 0x47bfd},
    {"D_TRACE_DOPROTOCOL_LVL_2", 0x100000},
    {"D_TRACE_DEBUG", 0x200000},
    {"D_TRACE_WAIT", 0x400000},
    {"D_TRACE_TIME_SYNC", 0x800000},
    {"D_TRACE_TRANSPORT_CONNECT", 0x1000000},
    {"D_TRACE_TRANSPORT", 0x2000000},
    {"D_TRACE_TRANSPORT_PROTO", 0x4000000},
    {"D_TRACE_MESSAGE_BUNDLING", 0x8000000},
    {"D_TRACE_PROFILING", 0x10000000},
    {"D_TRACE_TEST", 0x20000000},
    {"D_TRACE_MIGRATION", 0x40000000},
    {"D_TRACE_ROUTING", 0x80000000},
    {"D_TRACE_ALL", 0xffffffff},
};

// Made on first use, looked up by exact name.
const std::map<String, uint32_t>& FlagTable() {
    static const std::map<String, uint32_t> table = [] {
        std::map<String, uint32_t> t;
        for (const FlagName& f : kFlagNames)
            t.emplace(String(f.name), f.value);
        return t;
    }();
    return table;
}

PerfCounter* MakeCounter(const char* name) {
    return new PerfCounter(name, Time(), true, true, "");
}

} // namespace

Log::Log() : m_device(new LogDeviceConsole()), m_format(new OutputFormat()), m_filter(nullptr) {
    if (m_device)
        m_device->AddReference();
}

Log::~Log() {
    if (m_device)
        m_device->DropReference(true);
    delete m_format;
    delete m_filter;
}

void Log::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Output(format, args, 0);
    va_end(args);
}

void Log::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Output(format, args, 0);
    va_end(args);
}

void Log::AddLevel(char*, size_t, int32_t) {}

void Log::BuildHeader(char* buffer, size_t capacity, int32_t level) {
    m_format->Clear(buffer, capacity);
    m_format->Open(buffer, capacity);
    AddLevel(buffer, capacity, level);
    m_format->AddFields(buffer, capacity);
    m_format->Close(buffer, capacity);
    m_format->Indent(buffer, capacity);
}

void Log::Output(const char* format, va_list args, int32_t level) {
    if (m_device == nullptr)
        return;
    if (m_filter != nullptr && !m_filter->ShouldPrint())
        return;
    if (m_format == nullptr)
        return;
    char stack[kLineSize] = {};
    char* buffer = stack;
    size_t size = kLineSize;
    char* heap = nullptr;
    BuildHeader(buffer, size - 2, level);
    va_list copy;
    va_copy(copy, args);
    bool fitted = m_format->AddMessage(buffer, size - 1, format, copy);
    va_end(copy);
    // Longer lines retry in doubled heap buffers, at most five times; the last cut line
    // is used when even that is not enough.
    for (int attempt = 0; !fitted && attempt < kRetries; ++attempt) {
        const size_t grown = size * 2;
        auto* block = static_cast<char*>(String::AllocateBlock(static_cast<uint32_t>(grown), 1, "Log", kRetryLine));
        if (block == nullptr)
            break;
        String::FreeBlock(heap);
        heap = buffer = block;
        size = grown;
        buffer[0] = '\0';
        buffer[size - 1] = '\0';
        BuildHeader(buffer, size - 2, level);
        va_copy(copy, args);
        fitted = m_format->AddMessage(buffer, size - 1, format, copy);
        va_end(copy);
    }
    m_format->End(buffer, size - 2);
    const String line(buffer);
    m_device->Output(line);
    String::FreeBlock(heap);
}

void Log::SetLogDevice(LogDevice* device, bool deleteOld) {
    if (device == m_device)
        return;
    if (device)
        device->AddReference();
    LogDevice* old = m_device;
    m_device = device;
    if (old)
        old->DropReference(deleteOld);
}

void Log::SetOutputFormat(OutputFormat* format) {
    if (format == m_format)
        return;
    delete m_format;
    m_format = format;
}

void Log::SetFilter(LogFilter* filter) {
    if (filter == m_filter)
        return;
    delete m_filter;
    m_filter = filter;
}

EventLog* Log::GetInstance() {
    static EventLog log;
    return &log;
}

int32_t Log::GetLevel() { return GetInstance()->GetThreshold(); }
void Log::SetLevel(int32_t level) { GetInstance()->SetThreshold(level); }

void Log::PrintV(int32_t level, const char* format, va_list args) {
    Time now;
    PerfCounter* counter = level == kWarning ? GetWarningCounter()
                           : level == kError ? GetErrorCounter()
                           : level == kFatal ? GetFatalCounter()
                                             : nullptr;
    if (counter) {
        Time::GetTime(now);
        counter->Add(1, now);
    }
    EventLog* events = GetInstance();
    if (level < events->GetThreshold())
        return;
    va_list copy;
    va_copy(copy, args);
    events->Output(format, copy, level);
    va_end(copy);
    if (events->GetEcho()) {
        va_copy(copy, args);
        TraceLog::GetInstance()->Output(format, copy, 0);
        va_end(copy);
    }
}

void Log::Print(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

void Log::PrintAtLevel(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

void Log::PrintEvent(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(level, format, args);
    va_end(args);
}

PerfCounter* Log::GetWarningCounter() {
    static PerfCounter* counter = MakeCounter("Warning Event");
    return counter;
}

PerfCounter* Log::GetErrorCounter() {
    static PerfCounter* counter = MakeCounter("Error Event");
    return counter;
}

PerfCounter* Log::GetFatalCounter() {
    static PerfCounter* counter = MakeCounter("Fatal Event");
    return counter;
}

TraceLog* TraceLog::GetInstance() {
    static TraceLog log;
    return &log;
}

void TraceLog::AddFlags(uint32_t mask) { m_flags.fetch_or(mask, std::memory_order_relaxed); }
void TraceLog::ResetFlags(uint32_t flags) { m_flags.store(flags, std::memory_order_relaxed); }

bool TraceLog::LookupFlag(const char* name, uint32_t* value) {
    const auto& table = FlagTable();
    const auto it = table.find(String(name));
    if (it == table.end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

void TraceLog::SetFlagsByNames(const char* text) {
    Tokenizer tokens(text, ',');
    uint32_t flags = 0;
    for (uint32_t i = 0; i < tokens.GetCount(); ++i) {
        uint32_t value = 0;
        if (LookupFlag(tokens.GetToken(i), &value)) {
            flags |= value;
        } else if (Log::GetLevel() <= kWarning) {
            StringStream line;
            line << "Ignoring unknown trace flag name \"" << tokens.GetToken(i) << "\".";
            Log::Print(kWarning, "%s", line.CStr());
        }
    }
    AddFlags(flags);
}

TraceLog::IndentScope::IndentScope(uint32_t amount) : m_amount(amount) {
    if (OutputFormat* format = TraceLog::GetInstance()->GetOutputFormat())
        format->AddIndentation(amount);
}

TraceLog::IndentScope::~IndentScope() {
    if (OutputFormat* format = TraceLog::GetInstance()->GetOutputFormat())
        format->RemoveIndentation(m_amount);
}

const char* EventLog::GetLevelName(int32_t level) {
    switch (level) {
    case kDebug: return "Debug";
    case kInfo: return "Info";
    case kWarning: return "Warning";
    case kError: return "Error";
    case kFatal: return "Fatal";
    case kNotice: return nullptr;
    default: return "Unknown";
    }
}

void EventLog::AddLevel(char* buffer, size_t capacity, int32_t level) {
    if (const char* name = GetLevelName(level)) {
        OutputFormat::Append(buffer, capacity, name);
        OutputFormat::Append(buffer, capacity, "|");
    }
}

int32_t EventLog::GetThreshold() const { return m_threshold.load(std::memory_order_relaxed); }
void EventLog::SetThreshold(int32_t level) { m_threshold.store(level, std::memory_order_relaxed); }
bool EventLog::GetEcho() const { return m_echo.load(std::memory_order_relaxed); }
void EventLog::SetEcho(bool on) { m_echo.store(on, std::memory_order_relaxed); }

EventLog::ThresholdScope::ThresholdScope(int32_t level) : m_saved(Log::GetLevel()) { Log::SetLevel(level); }
EventLog::ThresholdScope::~ThresholdScope() { Log::SetLevel(m_saved); }

} // namespace Ostrel
