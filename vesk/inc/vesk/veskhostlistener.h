#pragma once
// The host's answers to a movie's commands, variable queries and messages. Every
// call passes the player handle and the arguments as UTF-16 texts (at most 64).

#include "vesk/veskresult.h"

#include <cstdint>

namespace Vesk {

class VeskPlayer;

// Receives a text the host hands back (a variable's value, a resolved reference).
class VeskTextWriter {
public:
    virtual ~VeskTextWriter() = default;
    virtual void Write(const char16_t* text) = 0;
};

class VeskReferenceWriter {
public:
    virtual ~VeskReferenceWriter() = default;
    virtual void Write(const char* text) = 0;
};

// What a command or message came from: the core's caller word, the request kind
// (0-6 for the core's kinds 16, 17, 32-35 and 64, 7 for any other), and a value
// with its tag (0x100: the value is the first word of a referenced object).
struct VeskRequestInfo {
    intptr_t caller;
    int32_t kind;
    int32_t valueTag;
    intptr_t value;
};

class VeskHostListener {
public:
    static constexpr uint32_t kMaxArguments = 64;

    virtual ~VeskHostListener() = default;
    virtual VeskResult* OnCommand(VeskResult* result, VeskPlayer* player, uint32_t count,
                                  const char16_t* const* arguments, const VeskRequestInfo* request);
    virtual VeskResult* OnGetVariable(VeskResult* result, VeskPlayer* player, uint32_t count,
                                      const char16_t* const* arguments, VeskTextWriter* writer);
    virtual VeskResult* OnMessage(VeskResult* result, VeskPlayer* player, uint32_t count,
                                  const char16_t* const* arguments, const char16_t* value,
                                  const VeskRequestInfo* request);
};

// The built-in listener: answers -18 (not handled) to everything.
VeskHostListener* DefaultHostListener();

} // namespace Vesk
