#include "kestle/thread/debugoutput.h"

#include "kestle/text/format.h"
#include "platform/debug/debug.h"

#include <atomic>
#include <cstdarg>

namespace Kestle {

namespace {

// Entry 0 is in place from the start, so the table needs no construction.
OutputEntry theOutputs[kMaxOutputs] = {{DebuggerOutput, 0, 0, StandardDispatcher}};
uint32_t theOutputCount = 1;
// Guards the table; dispatching runs on a copy, outside it, so an output may print.
std::atomic_flag theOutputLock = ATOMIC_FLAG_INIT;

struct OutputLock {
    OutputLock() {
        while (theOutputLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~OutputLock() { theOutputLock.clear(std::memory_order_release); }
};

bool IsFree(const OutputEntry& e) { return e.output == nullptr && e.user == 0; }

void VPrint(uint32_t level, const char* format, va_list args) {
    char buffer[kPrintBufferSize];
    VFormat(buffer, sizeof buffer, format, args);
    SendToOutputs(level, buffer);
}

} // namespace

int32_t GetDebugOutputSwitch() { return kDebugOutputOn; }

void DebugOutput(const char* text) {
    if (text && GetDebugOutputSwitch() == kDebugOutputOn)
        Platform::WriteDebugText(text);
}

void DebuggerOutput(uint32_t level, const char* text) {
    if (level & kDebuggerLevelMask)
        DebugOutput(text);
}

void StandardDispatcher(const OutputEntry* entry, uint32_t level, const char* text) {
    if (entry && entry->output)
        entry->output(level, text);
}

void Print(uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrint(level, format, args);
    va_end(args);
}

void PrintInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrint(kLevelInfo, format, args);
    va_end(args);
}

void SendToOutputs(uint32_t level, const char* text) {
    OutputEntry copy[kMaxOutputs];
    uint32_t count;
    {
        OutputLock hold;
        count = theOutputCount;
        for (uint32_t i = 0; i < count; ++i)
            copy[i] = theOutputs[i];
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsFree(copy[i]) && copy[i].dispatcher)
            copy[i].dispatcher(&copy[i], level, text);
    }
}

bool AddOutput(const OutputEntry& entry) {
    OutputLock hold;
    for (uint32_t i = 0; i < kMaxOutputs; ++i) {
        if (IsFree(theOutputs[i])) {
            theOutputs[i] = entry;
            if (i >= theOutputCount)
                theOutputCount = i + 1;
            return true;
        }
    }
    return false;
}

bool RemoveOutput(const OutputEntry& entry) {
    OutputLock hold;
    for (uint32_t i = 0; i < theOutputCount; ++i) {
        if (theOutputs[i].output == entry.output && theOutputs[i].user == entry.user && !IsFree(theOutputs[i])) {
            theOutputs[i] = OutputEntry{};
            return true;
        }
    }
    return false;
}

uint32_t GetOutputCount() {
    OutputLock hold;
    return theOutputCount;
}

OutputEntry GetOutput(uint32_t index) {
    OutputLock hold;
    return index < kMaxOutputs ? theOutputs[index] : OutputEntry{};
}

} // namespace Kestle
