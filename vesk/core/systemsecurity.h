#pragma once
// The native behind System.security's members, called with the member index.

#include <cstdint>

namespace Vesk {

class CorePlayer;

struct SecurityResult {
    const char* text = nullptr; // sandboxType: the type's name
    bool hasBool = false;       // allowDomain, allowInsecureDomain
    bool value = false;
};

// Arguments arrive converted to strings (null for a value that has none). The
// answer is the native's status: 0 handled, index - 1 otherwise.
int32_t SystemSecurityNative(CorePlayer* core, int32_t index, const char* const* arguments, int32_t count,
                             SecurityResult* result);

} // namespace Vesk
