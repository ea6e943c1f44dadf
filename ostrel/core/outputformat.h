#pragma once
// Builds the header in front of every log line: "(" + the chosen fields, each closed by
// a separator + ") ", then the indentation. With every switch off a line has no header.
// Every step appends behind the text in the buffer and never writes past capacity
// bytes (terminator included).

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Ostrel {

using ValueProvider = uint32_t (*)();

class OutputFormat : public RootObject {
public:
    static constexpr uint32_t kMaxIndentation = 25;
    // Each field is formatted into a scratch text of at most this many characters.
    static constexpr size_t kFieldSize = 256;

    OutputFormat();
    ~OutputFormat() override = default;

    virtual void Clear(char* buffer, size_t capacity);
    virtual void Open(char* buffer, size_t capacity);
    virtual void AddFields(char* buffer, size_t capacity);
    virtual void Close(char* buffer, size_t capacity);
    virtual void Indent(char* buffer, size_t capacity);
    // True when the whole message fitted.
    virtual bool AddMessage(char* buffer, size_t capacity, const char* format, va_list args);
    virtual void End(char* buffer, size_t capacity);

    // On restarts the counter at 1; off removes the counter field.
    void SetLineCounter(bool on) { m_lineCounter.store(on ? 1 : 0, std::memory_order_relaxed); }
    void ShowThread(bool on) { m_showThread = on; }
    void ShowProcess(bool on) { m_showProcess = on; }
    void ShowElapsedTime(bool on) { m_showElapsedTime = on; }
    void ShowDate(bool on) { m_showDate = on; }
    void ShowProviderTime(bool on) { m_showProviderTime = on; }
    void SetSpareSwitch(bool on) { m_spareSwitch = on; }
    void ShowS(bool on) { m_showS = on; }
    void ShowCo(bool on) { m_showCo = on; }
    void ShowCid(bool on) { m_showCid = on; }
    void ShowPid(bool on) { m_showPid = on; }
    // Not owned; must outlive the format.
    void SetPrefix(const char* prefix) { m_prefix = prefix; }

    void AddIndentation(uint32_t n);
    // Never below 0.
    void RemoveIndentation(uint32_t n);
    uint32_t GetIndentation() const { return m_indentation.load(std::memory_order_relaxed); }
    uint32_t GetLineCounter() const { return m_lineCounter.load(std::memory_order_relaxed); }
    bool GetSpareSwitch() const { return m_spareSwitch; }

    // Process-wide value hooks; none until installed.
    static void SetTiProvider(ValueProvider provider);
    static void SetSProvider(ValueProvider provider);
    static void SetCidProvider(ValueProvider provider);
    static void SetPidProvider(ValueProvider provider);
    static void SetCoProvider(ValueProvider provider);

    // Appends text behind the buffer's text, cut to fit.
    static void Append(char* buffer, size_t capacity, const char* text);

private:
    std::atomic<uint32_t> m_indentation{0};
    std::atomic<uint32_t> m_lineCounter{0};
    bool m_showThread = false;
    bool m_showProcess = false;
    bool m_showElapsedTime = false;
    bool m_showDate = false;
    bool m_showProviderTime = false;
    bool m_spareSwitch = false;
    bool m_showS = false;
    bool m_showCo = false;
    bool m_showCid = false;
    bool m_showPid = false;
    const char* m_prefix = nullptr;
    uint32_t m_startTime;
};

} // namespace Ostrel
