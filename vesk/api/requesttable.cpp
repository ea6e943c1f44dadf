#include "vesk/api/requesttable.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/dataindex.h"
#include "vesk/api/movieinstance.h"
#include "vesk/api/pendingresources.h"
#include "vesk/api/playerobject.h"
#include "vesk/api/resourceregistry.h"
#include "vesk/veskhostlistener.h"
#include "vesk/veskplayer.h"

namespace Vesk {

namespace {

// The text holder the host's resolver writes into.
class ResolvedUrl : public VeskReferenceWriter {
public:
    explicit ResolvedUrl(void* owner) : text(owner) {}
    void Write(const char* value) override {
        if (value != nullptr && !text.Assign(value))
            failed = true;
    }
    SharedByteString text;
    bool failed = false;
};

CoreHandle* CoreOf(PlayerObject* player) { return player->movie != nullptr ? player->movie->core : nullptr; }

} // namespace

RequestTable::RequestTable(PlayerObject* player) : m_player(player), m_entries(player->owner) {}

void RequestTable::Clear() {
    while (auto* node = m_entries.First()) {
        Resource* resource = node->value.resource;
        m_entries.Erase(node);
        resource->Release();
    }
}

bool RequestTable::Request(uint16_t requestId, const char* url) {
    if (url == nullptr)
        return false;
    VeskPlayer* owner = m_player->owner;
    ResolvedUrl resolved(owner);
    VeskResult r = kVeskOk;
    owner->ResolveImageReference(&r, kRequestKind, url, &resolved);
    if (r < 0 || resolved.failed)
        return false;
    int32_t resourceClass = kRequestKind;
    const char* resolvedText = resolved.text.CString();
    if (resolvedText == nullptr)
        return false;
    owner->ClassifyImageReference(&r, kRequestKind, url, resolvedText, &resourceClass);
    if (r < 0)
        return false;
    ResourceRegistry* registry =
        resourceClass == kImageMovieClass ? ResourceRegistry::ImageMovies() : ResourceRegistry::MovieFiles();
    if (registry == nullptr)
        return false;
    ResourceKey key;
    key.resolved = resolved.text;
    key.given.Assign(url);
    Resource* resource = registry->FindOrCreate(key);
    if (resource == nullptr)
        return false;
    m_player->pending.Track(resource, 0);
    const int32_t state = resource->GetState();
    bool result = false;
    if (state == Resource::kDone) {
        result = DeliverNow(requestId, resource);
    } else if (state != Resource::kFailed) {
        // A request under an id already in the table replaces it: the old entry's
        // references go first.
        if (auto* node = m_entries.Find(requestId)) {
            Resource* old = node->value.resource;
            m_entries.Erase(node);
            old->Release();
        }
        if (m_entries.InsertUnique(requestId, Entry{resource, resource->Data()}).second) {
            resource->Retain();
            result = true;
        }
    }
    resource->Release();
    return result;
}

bool RequestTable::DeliverNow(uint16_t requestId, Resource* resource) {
    CoreHandle* core = CoreOf(m_player);
    ResourceData* data = resource->Data();
    DataIndex* index = DataIndex::Current();
    int32_t answer = 0;
    if (core != nullptr && data != nullptr && index != nullptr && index->Add(data->data, resource)) {
        answer = CoreApi::DeliverRequest(core, requestId, data->data, data->size) & 0xFFFF;
        // Answers 1 and 2 leave the reference with the core; the others none.
        if (answer != 1 && answer != 2)
            index->Release(data->data);
    }
    if (answer != 1)
        FailToCore(requestId);
    return answer == 1;
}

void RequestTable::FailToCore(uint16_t requestId) {
    if (CoreHandle* core = CoreOf(m_player))
        CoreApi::CompleteRequest(core, requestId, 0, 0);
}

void RequestTable::Deliver() {
    // The core may add requests while one is delivered: the walk goes on by id.
    uint32_t next = 0;
    for (;;) {
        auto* node = next <= 0xFFFF ? m_entries.LowerBound(static_cast<uint16_t>(next)) : nullptr;
        if (node == nullptr)
            return;
        const uint16_t id = node->key;
        next = uint32_t(id) + 1;
        Resource* resource = node->value.resource;
        const int32_t state = resource->GetState();
        if (state == Resource::kDone) {
            m_entries.Erase(node);
            DeliverNow(id, resource);
            resource->Release();
        } else if (state == Resource::kFailed) {
            m_entries.Erase(node);
            FailToCore(id);
            resource->Release();
        }
    }
}

void RequestTable::Cancel() {
    while (auto* node = m_entries.First()) {
        const uint16_t id = node->key;
        Resource* resource = node->value.resource;
        m_entries.Erase(node);
        FailToCore(id);
        resource->Release();
    }
    if (m_player->movie != nullptr && m_player->movie->core != nullptr)
        m_player->movie->Advance(0, 0, 1);
}

void RequestTable::Forget(uint16_t requestId) {
    while (auto* node = m_entries.Find(requestId)) {
        Resource* resource = node->value.resource;
        m_entries.Erase(node);
        resource->Release();
    }
}

} // namespace Vesk
