#include "vesk/system/diagnostics.h"

#include "platform/debug/debug.h"
#include "platform/debug/process_self.h"
#include "vesk/system/format.h"

#include <atomic>

namespace Vesk {

namespace {

struct DiagnosticState {
    std::atomic<int32_t> assertsEnabled{1};
    std::atomic<AssertHandler> handler{nullptr};
    DebugSettings settings{{}, kOutputOn, 1};
    uint32_t lastError = 0;
    std::atomic<TextSink> console{nullptr};
    std::atomic<TextSink> debug{nullptr};
    std::atomic<VeskSystem::BreakFunction> breaker{nullptr};
};

DiagnosticState& State() {
    static DiagnosticState state;
    return state;
}

const char* const kErrorNames[] = {
    "Ok", "BadParameter", "OutOfRange", "Overflow", "Unsupported", "NotFound", "DeviceNotFound",
    "FileNotFound", "PathNotFound", "Conflict", "LowLevelError", "Corrupted", "Processing", "AlreadyExist",
    "AccessDenied", "DeviceFull", "DeviceNotReady", "NotInitialized", "WrongVersion", "OutOfMemory",
    "TimeOut", "InputError", "OutputError", "OutOfMBufs", "OutOfRequests", "OperationAborted",
    "SharingViolation", "Unknown",
};

// Reads or writes the last-error code: direction 1 copies it out, 0 stores.
void AccessLastError(uint32_t* place, int direction) {
    if (direction == 1)
        *place = State().lastError;
    else
        State().lastError = *place;
}

void WriteConsole(const char* text) {
    if (TextSink sink = State().console.load())
        sink(text);
    else
        Platform::WriteStandardOutput(text);
}

void WriteDebugger(const char* text) {
    if (TextSink sink = State().debug.load())
        sink(text);
    else
        Platform::WriteDebugText(text);
}

} // namespace

int32_t VeskSystem::Assert(const char* condition, const char* message, const char* file, uint32_t line) {
    if (AssertHandler h = State().handler.load())
        return h(condition, message, file, line);
    return DefaultAssertHandler(condition, message, file, line);
}

int32_t VeskSystem::DefaultAssertHandler(const char* condition, const char* message, const char* file,
                                         uint32_t line) {
    if ((State().assertsEnabled.load() & 0xFF) == 0)
        return 0;
    char text[512];
    FormatText(text, sizeof text, "\n\n%s(%u) : ASSERT FAILURE: %s(%s)\n", file, line, condition, message);
    WriteConsole(text);
    if (State().settings.debugOutputMode == kOutputOn)
        WriteDebugger(text);
    DebugBreak();
    return 0;
}

AssertHandler VeskSystem::SetAssertHandler(AssertHandler handler, bool keepCustom) {
    AssertHandler current = State().handler.load();
    if (keepCustom && current != nullptr && current != &DefaultAssertHandler)
        return current;
    State().handler.store(handler);
    return current ? current : &DefaultAssertHandler;
}

void VeskSystem::EnableAsserts(int32_t flag) { State().assertsEnabled.store(flag & 0xFF); }
bool VeskSystem::AssertsEnabled() { return (State().assertsEnabled.load() & 0xFF) != 0; }
DebugSettings* VeskSystem::GetDebugSettings() { return &State().settings; }

void VeskSystem::DebugOutput(const char* text) {
    if (State().settings.debugOutputMode == kOutputOn && text != nullptr)
        WriteDebugger(text);
}

void VeskSystem::ConsoleOutput(const char* text) {
    if (State().settings.consoleOutputMode == kOutputOn && text != nullptr)
        WriteConsole(text);
}

uint32_t VeskSystem::GetLastErrorCode() {
    uint32_t code = 0;
    AccessLastError(&code, 1);
    return code;
}

void VeskSystem::SetLastErrorCode(uint32_t code) { AccessLastError(&code, 0); }

const char* VeskSystem::ErrorName(uint32_t code) {
    if (code == kCurrentErrorCode)
        code = GetLastErrorCode();
    if (code >= kCurrentErrorCode)
        return "Unknown";
    return kErrorNames[code];
}

const char* VeskSystem::GetVersion() { return "3.14.01"; }

TextSink VeskSystem::SetConsoleSink(TextSink sink) { return State().console.exchange(sink); }
TextSink VeskSystem::SetDebugSink(TextSink sink) { return State().debug.exchange(sink); }
VeskSystem::BreakFunction VeskSystem::SetBreakFunction(BreakFunction function) {
    return State().breaker.exchange(function);
}

void VeskSystem::DebugBreak() {
    if (BreakFunction f = State().breaker.load()) {
        f();
        return;
    }
    // Without a debugger SIGTRAP would end the process; the break is for debuggers only.
    if (Platform::IsDebuggerAttached())
        Platform::BreakIntoDebugger();
}

} // namespace Vesk
