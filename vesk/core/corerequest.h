#pragma once
// The core's side of a load by URL: one record per request id, opened when a
// movie asks and completed when the host delivers or fails it. Parsing what
// arrives into the request's target extends this record.

#include "vesk/system/dynamicarray.h"
#include "vesk/system/sharedstring.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;

struct CoreRequest {
    enum State : int32_t { kOpen = 0, kDelivered = 1, kComplete = 2, kFailed = 3 };
    static constexpr int32_t kStateDelivered = 200;
    static constexpr uint32_t kLoadFlagsDelivered = 0x80000 | 1;

    uint16_t id = 0;
    SharedByteString url;
    int32_t target = 0; // the level the data goes to
    int32_t state = kOpen;
    int32_t finalValue = 0;
    const void* data = nullptr; // lent by the host until released
    uint32_t size = 0;
    uint32_t loadFlags = 0;
    int32_t kind = 0;
    bool hasStream = true;
    bool secondPhase = false; // the target asks for a second loading phase
};

class CoreRequestTable {
public:
    CoreRequestTable() : m_requests(nullptr) {}
    ~CoreRequestTable() { m_requests.Destroy(); }
    CoreRequestTable(const CoreRequestTable&) = delete;
    CoreRequestTable& operator=(const CoreRequestTable&) = delete;

    // A new open request with the next free id; none without memory.
    CoreRequest* Open(CorePlayer* core, const char* url, int32_t target);
    CoreRequest* Find(uint16_t id) const;
    uint32_t CountUnfinished() const;
    uint32_t Count() const { return m_requests.Count(); }
    // Destroys every request, giving lent data back through the core's host.
    void Clear(CorePlayer* core);

private:
    DynamicArray<CoreRequest*> m_requests;
    uint16_t m_nextId = 1;
};

// The core's lookup by 16-bit id.
CoreRequest* FindRequestById(const CoreRequestTable* table, uint16_t id);

// The loaders still working for a core; the playing test counts them as activity.
struct LoaderTable {
    static uint32_t CountUnfinished(const CorePlayer* core);
};

} // namespace Vesk
