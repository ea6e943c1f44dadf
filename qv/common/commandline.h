#pragma once
// The process command line as dash switches with optional values; names compare
// case-insensitively and the first switch of a name wins.

#include "qv/common/hybridarray.h"
#include "qv/common/str.h"

#include <vector>

namespace qv::common {

struct ArgumentStruct {
    char* myName = nullptr;   // owned, without the dash
    char* myValue = nullptr;  // owned, or null
};

class CommandLine {
public:
    // The process-wide instance, parsed from the process's command line on first use.
    // Never destroyed.
    static CommandLine* GetInstance();

    // Parses the given words (word 0, the program, is skipped): the test seam.
    explicit CommandLine(const std::vector<Str16>& words);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    bool HasSwitch(const char* name) const;
    // The value of the first switch of that name, or null.
    const char* GetSwitchValue(const char* name) const;
    // The same lookups under the launcher's names.
    bool HasArgument(const char* name) const { return HasSwitch(name); }
    const char* GetArgument(const char* name) const { return GetSwitchValue(name); }
    bool GetSwitchString(const char* name, Str8& out) const;
    bool GetSwitchInt(const char* name, int& out) const;
    bool GetSwitchFloat(const char* name, float& out) const;
    void ListSwitchNames(std::vector<Str8>& out) const;

    // A switch record named by the first count characters, ASCII lower-cased, no value.
    static ArgumentStruct* MakeLowerKey(const char* text, int count);

    // The process's words: /proc/self/cmdline decoded from UTF-8 (bytes that are not
    // valid UTF-8 count as Latin-1).
    static std::vector<Str16> ReadProcessWords();
    // NUL-separated words as the process receives them, decoded the same way.
    static std::vector<Str16> DecodeWords(const char* bytes, size_t size);

private:
    const ArgumentStruct* Find(const char* name) const;
    HybridArray<ArgumentStruct*, 0> myArguments;
};

} // namespace qv::common
