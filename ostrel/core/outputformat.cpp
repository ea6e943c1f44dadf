#include "ostrel/core/outputformat.h"

#include "ostrel/core/datetime.h"
#include "ostrel/core/time.h"

#include "platform/thread/thread.h"

#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

std::atomic<ValueProvider> s_ti{nullptr};
std::atomic<ValueProvider> s_s{nullptr};
std::atomic<ValueProvider> s_cid{nullptr};
std::atomic<ValueProvider> s_pid{nullptr};
std::atomic<ValueProvider> s_co{nullptr};

uint32_t ClockLow32() {
    Time now;
    Time::GetTime(now);
    return static_cast<uint32_t>(now.GetValue());
}

// "<name>:%d|", or "<name>:unknown|" without a hook or for 0.
void AppendProvided(char* buffer, size_t capacity, const char* name, const char* format,
                    const std::atomic<ValueProvider>& hook) {
    char field[OutputFormat::kFieldSize];
    const ValueProvider provider = hook.load(std::memory_order_acquire);
    const uint32_t value = provider ? provider() : 0;
    if (value == 0)
        std::snprintf(field, sizeof field, "%s:unknown|", name);
    else
        std::snprintf(field, sizeof field, format, value);
    OutputFormat::Append(buffer, capacity, field);
}

} // namespace

OutputFormat::OutputFormat() : m_startTime(ClockLow32()) {}

void OutputFormat::Append(char* buffer, size_t capacity, const char* text) {
    const size_t length = std::strlen(buffer);
    if (length >= capacity)
        return;
    const size_t room = capacity - length;
    size_t n = std::strlen(text);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(buffer + length, text, n);
    buffer[length + n] = '\0';
}

void OutputFormat::Clear(char* buffer, size_t capacity) {
    if (capacity > 0)
        buffer[0] = '\0';
}

void OutputFormat::Open(char* buffer, size_t capacity) { Append(buffer, capacity, "("); }

void OutputFormat::AddFields(char* buffer, size_t capacity) {
    char field[kFieldSize];
    if (m_prefix != nullptr) {
        std::snprintf(field, sizeof field, "%s|", m_prefix);
        Append(buffer, capacity, field);
    }
    if (m_showProcess) {
        std::snprintf(field, sizeof field, "P:%x|", 0u);
        Append(buffer, capacity, field);
    }
    if (m_showThread) {
        std::snprintf(field, sizeof field, "%x,", ::Platform::GetCurrentThreadId());
        Append(buffer, capacity, field);
    }
    const uint32_t counter = m_lineCounter.load(std::memory_order_relaxed);
    if (counter != 0) {
        std::snprintf(field, sizeof field, "#:%d|", static_cast<int32_t>(counter));
        Append(buffer, capacity, field);
        m_lineCounter.fetch_add(1, std::memory_order_relaxed);
    }
    if (m_showDate) {
        DateTime now;
        now.GetTime();
        std::snprintf(field, sizeof field, "Da:%4d-%02d-%02d %02d:%02d:%02d|", now.GetYear(), now.GetMonth(),
                      now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
        Append(buffer, capacity, field);
    }
    if (m_showElapsedTime) {
        std::snprintf(field, sizeof field, "Ti:%d|", static_cast<int32_t>(ClockLow32() - m_startTime));
        Append(buffer, capacity, field);
    }
    if (m_showProviderTime) {
        if (const ValueProvider ti = s_ti.load(std::memory_order_acquire)) {
            std::snprintf(field, sizeof field, "Ti:%d|", static_cast<int32_t>(ti()));
            Append(buffer, capacity, field);
        }
    }
    if (m_showS)
        AppendProvided(buffer, capacity, "S", "S:%x|", s_s);
    if (m_showCid)
        AppendProvided(buffer, capacity, "CID", "CID:%d|", s_cid);
    if (m_showPid)
        AppendProvided(buffer, capacity, "PID", "PID:%d|", s_pid);
    if (m_showCo)
        AppendProvided(buffer, capacity, "Co", "Co:%d|", s_co);
}

void OutputFormat::Close(char* buffer, size_t capacity) {
    const size_t length = std::strlen(buffer);
    if (length == 1) {
        buffer[0] = '\0';
        return;
    }
    if (length == 0)
        return;
    buffer[length - 1] = '\0';
    Append(buffer, capacity, ") ");
}

void OutputFormat::Indent(char* buffer, size_t capacity) {
    uint32_t n = GetIndentation();
    if (n == 0)
        return;
    if (n > kMaxIndentation)
        n = kMaxIndentation;
    char spaces[kMaxIndentation + 1];
    std::memset(spaces, ' ', n);
    spaces[n] = '\0';
    Append(buffer, capacity, spaces);
}

bool OutputFormat::AddMessage(char* buffer, size_t capacity, const char* format, va_list args) {
    const size_t length = std::strlen(buffer);
    if (length >= capacity)
        return false;
    const size_t room = capacity - length;
    const int n = std::vsnprintf(buffer + length, room, format, args);
    return n >= 0 && static_cast<size_t>(n) < room;
}

void OutputFormat::End(char*, size_t) {}

void OutputFormat::AddIndentation(uint32_t n) { m_indentation.fetch_add(n, std::memory_order_relaxed); }

void OutputFormat::RemoveIndentation(uint32_t n) {
    uint32_t current = m_indentation.load(std::memory_order_relaxed);
    while (!m_indentation.compare_exchange_weak(current, n < current ? current - n : 0, std::memory_order_relaxed))
        ;
}

void OutputFormat::SetTiProvider(ValueProvider provider) { s_ti.store(provider, std::memory_order_release); }
void OutputFormat::SetSProvider(ValueProvider provider) { s_s.store(provider, std::memory_order_release); }
void OutputFormat::SetCidProvider(ValueProvider provider) { s_cid.store(provider, std::memory_order_release); }
void OutputFormat::SetPidProvider(ValueProvider provider) { s_pid.store(provider, std::memory_order_release); }
void OutputFormat::SetCoProvider(ValueProvider provider) { s_co.store(provider, std::memory_order_release); }

} // namespace Ostrel
