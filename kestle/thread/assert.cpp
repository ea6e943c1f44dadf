#include "kestle/thread/assert.h"

#include "kestle/text/format.h"
#include "kestle/thread/debugoutput.h"
#include "platform/debug/debug.h"

#include <atomic>
#include <cstring>

namespace Kestle {

namespace {

std::atomic<AssertHandler> theAssertHandler{BreakingAssertHandler};
std::atomic<AssertHandler> theMathAssertHandler{BreakingAssertHandler};
std::atomic<bool> theAssertsEnabled{true};
std::atomic<bool> theMathAssertsEnabled{true};

char g_breakName[64] = {};
std::atomic<bool> g_breakOnName{false};

constexpr const char* kAssertFormat = "\n\n%s(%u) : ASSERT FAILURE: %s(%s)\n";

const char* OrEmpty(const char* text) { return text ? text : ""; }

} // namespace

AssertHandler SetAssertHandler(AssertHandler handler) { return theAssertHandler.exchange(handler); }
AssertHandler SetMathAssertHandler(AssertHandler handler) { return theMathAssertHandler.exchange(handler); }
AssertHandler GetAssertHandler() { return theAssertHandler.load(); }
AssertHandler GetMathAssertHandler() { return theMathAssertHandler.load(); }
void EnableAsserts(bool flag) { theAssertsEnabled.store(flag); }
void EnableMathAsserts(bool flag) { theMathAssertsEnabled.store(flag); }
bool AreAssertsEnabled() { return theAssertsEnabled.load(std::memory_order_relaxed); }
bool AreMathAssertsEnabled() { return theMathAssertsEnabled.load(std::memory_order_relaxed); }

int32_t BreakingAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                              void*) {
    char buffer[kAssertBufferSize];
    Format(buffer, sizeof buffer, kAssertFormat, OrEmpty(file), line, OrEmpty(expression), OrEmpty(message));
    Platform::WriteStandardOutput(buffer);
    if (GetDebugOutputSwitch() == kDebugOutputOn)
        DebugOutput(buffer);
    Platform::BreakIntoDebugger();
    return 0;
}

int32_t LoggingAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                             void*) {
    Print(kLevelAssert, kAssertFormat, OrEmpty(file), line, OrEmpty(expression), OrEmpty(message));
    Platform::BreakIntoDebugger();
    // A debugger that lets the break go on must not resume the failed code.
    Platform::ExitProcessNow(3);
}

void ReportAssert(const char* expression, const char* message, const char* file, uint32_t line) {
    if (AssertHandler handler = theAssertHandler.load())
        handler(expression, message, file, line, nullptr);
}

void ReportMathAssert(const char* expression, const char* message, const char* file, uint32_t line) {
    if (AssertHandler handler = theMathAssertHandler.load())
        handler(expression, message, file, line, nullptr);
}

void ReportFatal(const char* message, const char* file, uint32_t line) {
    if (AssertHandler handler = theAssertHandler.load())
        handler("FATAL", message, file, line, nullptr);
    Platform::ExitProcessNow(3);
}

void SetBreakName(const char* name, bool enabled) {
    g_breakOnName.store(false);
    std::strncpy(g_breakName, name ? name : "", sizeof g_breakName - 1);
    g_breakName[sizeof g_breakName - 1] = 0;
    g_breakOnName.store(enabled);
}

bool BreakOnName(const char* name) {
    if (!g_breakOnName.load() || !name || std::strcmp(name, g_breakName) != 0)
        return false;
    Platform::BreakIntoDebugger();
    return true;
}

} // namespace Kestle
