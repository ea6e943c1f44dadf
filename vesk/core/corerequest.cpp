#include "vesk/core/corerequest.h"

#include "vesk/core/corehost.h"
#include "vesk/core/coreplayer.h"
#include "vesk/system/playermemory.h"

#include <new>

namespace Vesk {

CoreRequest* CoreRequestTable::Open(CorePlayer* core, const char* url, int32_t target) {
    void* storage = PlayerMemory::Allocate(core != nullptr ? core->heap : nullptr, nullptr, sizeof(CoreRequest));
    if (storage == nullptr)
        return nullptr;
    auto* request = new (storage) CoreRequest();
    if (url != nullptr)
        request->url.Assign(url);
    request->target = target;
    // Ids are 16-bit and never 0; one still in use is skipped.
    for (int32_t tries = 0; tries < 0x10000; ++tries) {
        const uint16_t id = m_nextId++;
        if (m_nextId == 0)
            m_nextId = 1;
        if (id != 0 && Find(id) == nullptr) {
            request->id = id;
            break;
        }
    }
    if (request->id == 0 || !m_requests.Append(request)) {
        request->~CoreRequest();
        PlayerMemory::Free(request);
        return nullptr;
    }
    return request;
}

CoreRequest* CoreRequestTable::Find(uint16_t id) const {
    for (uint32_t i = 0; i < m_requests.Count(); ++i)
        if (m_requests[i]->id == id)
            return m_requests[i];
    return nullptr;
}

uint32_t CoreRequestTable::CountUnfinished() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_requests.Count(); ++i)
        n += m_requests[i]->state == CoreRequest::kOpen ? 1 : 0;
    return n;
}

void CoreRequestTable::Clear(CorePlayer* core) {
    for (uint32_t i = 0; i < m_requests.Count(); ++i) {
        CoreRequest* request = m_requests[i];
        if (request->data != nullptr && core != nullptr && core->host != nullptr)
            core->host->ReleaseData(request->data);
        request->~CoreRequest();
        PlayerMemory::Free(request);
    }
    m_requests.Clear();
}

CoreRequest* FindRequestById(const CoreRequestTable* table, uint16_t id) {
    return table != nullptr ? table->Find(id) : nullptr;
}

uint32_t LoaderTable::CountUnfinished(const CorePlayer* core) {
    return core != nullptr ? core->requests.CountUnfinished() : 0;
}

} // namespace Vesk
