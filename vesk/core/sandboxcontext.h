#pragma once
// One loaded URL's place in the sandbox: what the core's current context names
// while that movie's code runs.

#include "vesk/core/urlrecord.h"

#include <cstdint>

namespace Vesk {

class DomainList;
class MovieDomain;

class SandboxContext {
public:
    static constexpr uint8_t kOwnStates = 0x01;
    static constexpr uint8_t kDetached = 0x02; // skipped by lookups
    static constexpr uint8_t kReceivedData = 0x04; // loaded variables or XML text, not a movie

    explicit SandboxContext(void* owner) : url(owner) {}

    void Retain() { ++refCount; }
    // Unlinks and frees the context at 0, releasing its domain.
    void Release();

    UrlRecord url;
    uint8_t flags = 0;
    int32_t refCount = 1;
    MovieDomain* domain = nullptr;
    DomainList* list = nullptr;
    SandboxContext* previous = nullptr;
    SandboxContext* next = nullptr;
    int32_t stale = 0;
    int32_t busy = 0;
    int32_t levelValue = -1;
    int32_t reserved[2] = {0, 0};
};

} // namespace Vesk
