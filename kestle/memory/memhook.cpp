#include "kestle/memory/memhook.h"

namespace Kestle {

namespace MemoryGlobals {
MemoryHook* hook = nullptr;
MemoryInterface* earlyLayer = nullptr;
} // namespace MemoryGlobals

MemoryHook::MemoryHook() { Install(); }

void MemoryHook::Install() {
    m_counting.SetOwner(this);
    MemoryGlobals::hook = this;
    if (!m_active)
        m_counting.InsertAbove(nullptr);
    if (MemoryInterface* early = MemoryGlobals::earlyLayer; early && early->Owner() != this) {
        early->SetOwner(this);
        early->InsertAbove(&m_counting);
    }
}

void MemoryHook::Uninstall() {
    if (MemoryInterface* early = MemoryGlobals::earlyLayer; early && early->Owner() == this)
        early->Remove();
}

MemoryHook::~MemoryHook() {
    Uninstall();
    m_counting.Remove();
    if (MemoryGlobals::hook == this)
        MemoryGlobals::hook = nullptr;
}

size_t MemoryHook::TotalOverhead(MemoryInterface* layer, size_t alignment) const {
    size_t total = 0;
    for (MemoryInterface* l = m_active; l; l = l->Below()) {
        total += l->GetLayerOverhead(alignment);
        if (l == layer)
            break;
    }
    return total;
}

} // namespace Kestle
