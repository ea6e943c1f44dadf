#pragma once
// The domains and contexts of one core, found or made as movies load.

#include "vesk/core/moviedomain.h"
#include "vesk/core/sandboxcontext.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;

// Every URL that starts with this address shares one trusted context. A project
// constant: the player serves no settings page of its own.
extern const char* const kSettingsManagerAddress;

class DomainList {
public:
    // Lookup modes of FindOrCreateContext.
    static constexpr int32_t kLookUp = 0;
    static constexpr int32_t kReplace = 1;
    static constexpr int32_t kReuse = 2;

    explicit DomainList(CorePlayer* owner) : core(owner) {}
    ~DomainList() { Clear(); }
    DomainList(const DomainList&) = delete;
    DomainList& operator=(const DomainList&) = delete;

    MovieDomain* FindOrCreateDomain(const char* url, int32_t type, uint8_t exact);
    // Returns a borrowed context (the list's own reference); none for a lookup miss
    // or without memory.
    SandboxContext* FindOrCreateContext(const char* url, int32_t requestedType, int32_t mode);
    SandboxContext* GetSettingsContext();
    SandboxContext* ResolveContext(const char* url, int32_t requestedType, int32_t mode);
    SandboxContext* AddDetachedContext(const SandboxContext* context);
    // Array from the core's memory (PlayerMemory::Free it), in list order.
    void CollectGlobalObjects(DomainGlobal*** array, uint32_t* count);
    void DropGlobalObjects();
    void DestroyClassTables();
    void MarkRegisteredClasses(void (*mark)(void* table, void* user), void* user);
    // Releases the list's reference of every context (teardown and reset).
    void Clear();

    uint32_t DomainCount() const;
    uint32_t ContextCount() const;

    CorePlayer* core;
    SandboxContext* settingsContext = nullptr;
    MovieDomain* firstDomain = nullptr;
    MovieDomain* lastDomain = nullptr;
    SandboxContext* firstContext = nullptr;
    SandboxContext* lastContext = nullptr;

private:
    friend class SandboxContext;
    friend class MovieDomain;
    bool DomainMatches(const MovieDomain* domain, const char* url, uint8_t exact) const;
    SandboxContext* NewContext(const char* url, MovieDomain* domain);
    void* Owner() const;
};

} // namespace Vesk
