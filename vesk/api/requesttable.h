#pragma once
// A player's loads by request id: what the core asked for, until the resource
// behind it finishes and its data is handed to the core.

#include "vesk/system/orderedmap.h"

#include <cstdint>

namespace Vesk {

class PlayerObject;
class Resource;
struct ResourceData;

class RequestTable {
public:
    // The class the host's classifier is asked about, and the class of image movies.
    static constexpr int32_t kRequestKind = 3;
    static constexpr int32_t kImageMovieClass = 0;

    explicit RequestTable(PlayerObject* player);
    ~RequestTable() { Clear(); }
    RequestTable(const RequestTable&) = delete;
    RequestTable& operator=(const RequestTable&) = delete;

    bool Request(uint16_t requestId, const char* url);
    void Deliver();
    // Every entry is failed to the core, then the movie advances by 0.
    void Cancel();
    void Forget(uint16_t requestId);
    uint32_t Count() const { return static_cast<uint32_t>(m_entries.Size()); }
    bool Has(uint16_t requestId) const { return m_entries.Find(requestId) != nullptr; }
    void Clear();

private:
    struct Entry {
        Resource* resource;
        ResourceData* data;
    };
    bool DeliverNow(uint16_t requestId, Resource* resource);
    void FailToCore(uint16_t requestId);

    PlayerObject* m_player;
    OrderedMap<uint16_t, Entry> m_entries;
};

} // namespace Vesk
