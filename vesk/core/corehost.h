#pragma once
// What the core reaches of the player that hosts it: result reporting, deferred
// frees and releases, and the loader's request hooks. The movie instance
// implements it; a core without a host runs headless.

#include <cstdint>

namespace Vesk {

class RefCounted;

class CoreHost {
public:
    virtual ~CoreHost() = default;
    // A negative result found by the core during a call; the caller's result loses to it.
    virtual void StoreResult(int32_t result) = 0;
    virtual void FreeOrDefer(void* vertexBuffer, uint32_t size) = 0;
    // kind 0 or 1: the two kinds of core objects kept apart.
    virtual void ReleaseOrDefer(RefCounted* object, int32_t kind) = 0;
    // A movie asks to load url under request id: true when queued or delivered.
    virtual bool RequestLoad(uint16_t requestId, const char* url) = 0;
    virtual void ForgetRequest(uint16_t requestId) = 0;
    virtual bool HasGroup(uint32_t groupId) = 0;
    // The core no longer needs delivered data it was lent (the data's own pointer).
    virtual void ReleaseData(const void* dataKey) = 0;
    // The core's storage is gone (a shutdown ran, perhaps deferred to the end of a call).
    virtual void CoreDestroyed() = 0;
};

} // namespace Vesk
