#include "vesk/core/domainlist.h"

#include "vesk/core/coreplayer.h"
#include "vesk/system/playermemory.h"

#include <cstring>
#include <new>

namespace Vesk {

const char* const kSettingsManagerAddress = "https://settings.player.invalid/manager/";

namespace {

bool SameTextNoCase(const SharedByteString& a, const SharedByteString& b) {
    if (a.Length() != b.Length())
        return false;
    for (size_t i = 0; i < a.Length(); ++i) {
        char x = a.Data()[i];
        char y = b.Data()[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y + 32) : y;
        if (x != y)
            return false;
    }
    return true;
}

// Same scheme and host; an exact match also needs the same port.
bool SameDomainAsMovie(const UrlRecord& url, const UrlRecord& domainUrl, uint8_t exact) {
    if (!SameTextNoCase(url.scheme, domainUrl.scheme) || !SameTextNoCase(url.host, domainUrl.host))
        return false;
    return exact == 0 || url.port == domainUrl.port;
}

template <typename T>
T* NewInCore(CorePlayer* core, void* owner) {
    void* storage = PlayerMemory::Allocate(core != nullptr ? core->heap : nullptr, nullptr, sizeof(T));
    return storage != nullptr ? new (storage) T(owner) : nullptr;
}

} // namespace

const char* SandboxTypeName(int32_t type) {
    static const char* const names[] = {"remote", "localWithFile", "localWithNetwork", "localTrusted"};
    return type >= 0 && type <= 3 ? names[type] : nullptr;
}

void* DomainList::Owner() const { return nullptr; }

uint32_t DomainList::DomainCount() const {
    uint32_t n = 0;
    for (const MovieDomain* d = firstDomain; d != nullptr; d = d->next)
        ++n;
    return n;
}

uint32_t DomainList::ContextCount() const {
    uint32_t n = 0;
    for (const SandboxContext* c = firstContext; c != nullptr; c = c->next)
        ++n;
    return n;
}

bool DomainList::DomainMatches(const MovieDomain* domain, const char* url, uint8_t exact) const {
    const bool settings = std::strcmp(url, kSettingsManagerAddress) == 0;
    if (domain->trusted != 0 || settings)
        return (domain->trusted != 0) == settings;
    if (domain->origin.kind == UrlRecord::kLocalFile) {
        UrlRecord parsed;
        return parsed.Set(url, nullptr, false) && parsed.kind == UrlRecord::kLocalFile;
    }
    if (domain->origin.kind == UrlRecord::kNeverMatches)
        return false;
    UrlRecord parsed;
    return parsed.Set(url, nullptr, false) && SameDomainAsMovie(parsed, domain->origin, exact);
}

MovieDomain* DomainList::FindOrCreateDomain(const char* url, int32_t type, uint8_t exact) {
    if (url == nullptr)
        url = "";
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next)
        if (d->sandboxType == type && d->exact == exact && DomainMatches(d, url, exact))
            return d;
    MovieDomain* d = NewInCore<MovieDomain>(core, Owner());
    if (d == nullptr)
        return nullptr;
    if (!d->origin.Set(url, nullptr, false)) {
        d->~MovieDomain();
        PlayerMemory::Free(d);
        return nullptr;
    }
    d->sandboxType = type;
    d->exact = exact;
    d->core = core;
    d->list = this;
    d->previous = lastDomain;
    if (lastDomain != nullptr)
        lastDomain->next = d;
    else
        firstDomain = d;
    lastDomain = d;
    return d;
}

SandboxContext* DomainList::NewContext(const char* url, MovieDomain* domain) {
    SandboxContext* c = NewInCore<SandboxContext>(core, Owner());
    if (c == nullptr)
        return nullptr;
    if (!c->url.Set(url, nullptr, false)) {
        c->~SandboxContext();
        PlayerMemory::Free(c);
        return nullptr;
    }
    c->domain = domain;
    domain->Retain();
    c->list = this;
    c->previous = lastContext;
    if (lastContext != nullptr)
        lastContext->next = c;
    else
        firstContext = c;
    lastContext = c;
    return c;
}

SandboxContext* DomainList::FindOrCreateContext(const char* url, int32_t requestedType, int32_t mode) {
    if (url == nullptr)
        url = "";
    UrlRecord parsed;
    if (!parsed.Set(url, nullptr, false))
        return nullptr;
    const bool local = parsed.kind == UrlRecord::kLocalFile;
    SandboxContext* candidate = nullptr;
    for (SandboxContext* c = firstContext; c != nullptr; c = c->next) {
        if ((c->flags & SandboxContext::kDetached) != 0 || !c->url.SameText(url))
            continue;
        if (mode == kReplace) {
            c->stale = 1;
            continue;
        }
        if (mode == kLookUp && c->stale != 0)
            continue;
        const int32_t domainType = c->domain != nullptr ? c->domain->sandboxType : -1;
        if (local && ((requestedType == kSandboxLocalWithFile && domainType == kSandboxLocalWithNetwork) ||
                      (requestedType == kSandboxLocalWithNetwork && domainType == kSandboxLocalWithFile))) {
            c->stale = 1;
            continue;
        }
        candidate = c;
    }
    if (candidate != nullptr) {
        candidate->stale = 0;
        return candidate;
    }
    if (requestedType == 0 || mode == kLookUp)
        return nullptr;
    int32_t type = kSandboxRemote;
    if (local)
        type = requestedType == kSandboxLocalWithNetwork ? kSandboxLocalWithNetwork
               : requestedType == kSandboxLocalTrusted   ? kSandboxLocalTrusted
                                                         : kSandboxLocalWithFile;
    MovieDomain* domain = FindOrCreateDomain(url, type, 1);
    if (domain == nullptr)
        return nullptr;
    SandboxContext* c = NewContext(url, domain);
    if (c == nullptr && domain->refCount == 0)
        domain->Release();
    return c;
}

SandboxContext* DomainList::GetSettingsContext() {
    if (settingsContext != nullptr)
        return settingsContext;
    UrlRecord address;
    if (!address.Set(kSettingsManagerAddress, nullptr, false))
        return nullptr;
    const bool local = address.kind == UrlRecord::kLocalFile;
    SandboxContext* candidate = nullptr;
    for (SandboxContext* c = firstContext; c != nullptr; c = c->next) {
        if ((c->flags & SandboxContext::kDetached) != 0 || !c->url.SameText(kSettingsManagerAddress))
            continue;
        if (local && c->domain != nullptr && c->domain->sandboxType == kSandboxLocalWithNetwork) {
            c->stale = 1;
            continue;
        }
        candidate = c;
    }
    if (candidate == nullptr) {
        MovieDomain* domain =
            FindOrCreateDomain(kSettingsManagerAddress, local ? kSandboxLocalWithFile : kSandboxRemote, 1);
        if (domain == nullptr)
            return nullptr;
        candidate = NewContext(kSettingsManagerAddress, domain);
        if (candidate == nullptr) {
            if (domain->refCount == 0)
                domain->Release();
            return nullptr;
        }
    }
    candidate->stale = 0;
    candidate->domain->trusted = 1;
    settingsContext = candidate;
    return candidate;
}

SandboxContext* DomainList::ResolveContext(const char* url, int32_t requestedType, int32_t mode) {
    if (url != nullptr && std::strncmp(url, kSettingsManagerAddress, std::strlen(kSettingsManagerAddress)) == 0)
        return GetSettingsContext();
    return FindOrCreateContext(url, requestedType, mode);
}

SandboxContext* DomainList::AddDetachedContext(const SandboxContext* context) {
    if (context == nullptr || context->domain == nullptr)
        return nullptr;
    SandboxContext* c = NewContext(context->url.Text(), context->domain);
    if (c == nullptr)
        return nullptr;
    c->flags = static_cast<uint8_t>((c->flags & ~SandboxContext::kOwnStates) | SandboxContext::kDetached);
    return c;
}

void DomainList::CollectGlobalObjects(DomainGlobal*** array, uint32_t* count) {
    *array = nullptr;
    *count = 0;
    uint32_t n = 0;
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next)
        n += d->globalObject != nullptr ? 1 : 0;
    if (n == 0)
        return;
    auto* out = static_cast<DomainGlobal**>(
        PlayerMemory::Allocate(core != nullptr ? core->heap : nullptr, nullptr, sizeof(DomainGlobal*) * n));
    if (out == nullptr)
        return;
    uint32_t i = 0;
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next)
        if (d->globalObject != nullptr)
            out[i++] = d->globalObject;
    *array = out;
    *count = n;
}

void DomainList::DropGlobalObjects() {
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next) {
        if (d->globalObject != nullptr)
            d->globalObject->SetDomain(nullptr);
        d->globalObject = nullptr;
    }
}

void DomainList::DestroyClassTables() {
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next) {
        if (d->classTable != nullptr && d->destroyClassTable != nullptr)
            d->destroyClassTable(d->classTable);
        d->classTable = nullptr;
    }
}

void DomainList::MarkRegisteredClasses(void (*mark)(void* table, void* user), void* user) {
    for (MovieDomain* d = firstDomain; d != nullptr; d = d->next)
        if (d->classTable != nullptr)
            mark(d->classTable, user);
}

void DomainList::Clear() {
    DropGlobalObjects();
    // Contexts still named elsewhere (current context, scopes) are detached from
    // the list here so that their later release frees only themselves.
    while (firstContext != nullptr) {
        SandboxContext* c = firstContext;
        firstContext = c->next;
        c->previous = nullptr;
        c->next = nullptr;
        c->list = nullptr;
        c->Release();
    }
    lastContext = nullptr;
    settingsContext = nullptr;
    while (firstDomain != nullptr) {
        MovieDomain* d = firstDomain;
        firstDomain = d->next;
        d->previous = nullptr;
        d->next = nullptr;
        d->list = nullptr;
        if (d->refCount <= 0)
            d->Release();
    }
    lastDomain = nullptr;
}

void MovieDomain::SetGlobalObject(DomainGlobal* object) {
    if (object == globalObject)
        return;
    if (globalObject != nullptr)
        globalObject->ReleaseFromDomain();
    globalObject = object;
    if (object != nullptr) {
        object->RetainForDomain();
        object->SetDomain(this);
    }
}

void MovieDomain::Release() {
    if (--refCount > 0)
        return;
    if (list != nullptr) {
        if (previous != nullptr)
            previous->next = next;
        else
            list->firstDomain = next;
        if (next != nullptr)
            next->previous = previous;
        else
            list->lastDomain = previous;
    }
    if (classTable != nullptr && destroyClassTable != nullptr)
        destroyClassTable(classTable);
    if (globalObject != nullptr)
        globalObject->SetDomain(nullptr);
    this->~MovieDomain();
    PlayerMemory::Free(this);
}

void SandboxContext::Release() {
    if (--refCount > 0)
        return;
    if (domain != nullptr)
        domain->Release();
    domain = nullptr;
    if (list != nullptr) {
        if (list->settingsContext == this)
            list->settingsContext = nullptr;
        if (previous != nullptr)
            previous->next = next;
        else
            list->firstContext = next;
        if (next != nullptr)
            next->previous = previous;
        else
            list->lastContext = previous;
    }
    this->~SandboxContext();
    PlayerMemory::Free(this);
}

} // namespace Vesk
