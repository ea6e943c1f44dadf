#pragma once
// One security domain of a core: an origin, its sandbox type and its _global.

#include "vesk/core/urlrecord.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;
class DomainList;

enum SandboxType : int32_t {
    kSandboxRemote = 0,
    kSandboxLocalWithFile = 1,
    kSandboxLocalWithNetwork = 2,
    kSandboxLocalTrusted = 3,
};

// "remote", "localWithFile", "localWithNetwork", "localTrusted"; null outside 0-3.
const char* SandboxTypeName(int32_t type);

// The object a domain keeps as its _global; counted by the object model.
class DomainGlobal {
public:
    virtual ~DomainGlobal() = default;
    virtual void RetainForDomain() = 0;
    virtual void ReleaseFromDomain() = 0;
    virtual void SetDomain(class MovieDomain* domain) = 0;
};

class MovieDomain {
public:
    explicit MovieDomain(void* owner) : origin(owner) {}

    void SetGlobalObject(DomainGlobal* object);
    void Retain() { ++refCount; }
    // Unlinks and frees the domain at 0.
    void Release();

    int32_t sandboxType = kSandboxRemote;
    UrlRecord origin;
    uint8_t exact = 1;
    int32_t trusted = 0;
    int32_t refCount = 0;
    CorePlayer* core = nullptr;
    DomainList* list = nullptr;
    DomainGlobal* globalObject = nullptr;
    void* classTable = nullptr; // export name -> constructor, made by the object model
    void (*destroyClassTable)(void* table) = nullptr;
    MovieDomain* previous = nullptr;
    MovieDomain* next = nullptr;
};

} // namespace Vesk
