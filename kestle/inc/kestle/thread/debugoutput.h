#pragma once
// Debug output: text to the debugger, and a table of 16 output channels that
// formatted messages are sent to at a level. Entry 0 is the built-in debugger
// output; subsystems add their own entries (a log file, a console).

#include <cstdint>

namespace Kestle {

struct OutputEntry;
using OutputFunction = void (*)(uint32_t level, const char* text);
using OutputDispatcher = void (*)(const OutputEntry* entry, uint32_t level, const char* text);

// An entry is free while both its output function and its user word are null.
struct OutputEntry {
    OutputFunction output;
    uintptr_t reserved;
    uintptr_t user;
    OutputDispatcher dispatcher;
};

constexpr uint32_t kMaxOutputs = 16;
constexpr uint32_t kLevelInfo = 1;
constexpr uint32_t kLevelAssert = 16;
// The debugger output writes a message only when one of these bits is set.
constexpr uint32_t kDebuggerLevelMask = 0x00FFFFFF;
// Text reaches the debugger only while the switch holds this value (it always does).
constexpr int32_t kDebugOutputOn = 2;
constexpr uint32_t kPrintBufferSize = 1024;

int32_t GetDebugOutputSwitch();

// Sends the text to the debugger; a null text does nothing.
void DebugOutput(const char* text);
// Formats with the framework's formatter into 1024 characters (longer text is cut)
// and sends the result to every channel at the level.
void Print(uint32_t level, const char* format, ...);
void PrintInfo(const char* format, ...);
// Trace calls keep their text and arguments but produce nothing.
inline void Trace(const char*, ...) {}

// Calls the dispatcher of every entry in use, in table order.
void SendToOutputs(uint32_t level, const char* text);
// Copies the entry into the first free slot; false when all 16 are taken.
bool AddOutput(const OutputEntry& entry);
// Clears the slot whose output function and user word equal the entry's (the count
// of entries in use is not lowered); false when none does.
bool RemoveOutput(const OutputEntry& entry);
uint32_t GetOutputCount();
// A copy of the slot (all null when free or out of range).
OutputEntry GetOutput(uint32_t index);

// The standard dispatcher: calls the entry's output function with level and text.
void StandardDispatcher(const OutputEntry* entry, uint32_t level, const char* text);
// The built-in debugger output of entry 0.
void DebuggerOutput(uint32_t level, const char* text);

} // namespace Kestle
