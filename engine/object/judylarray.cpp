#include "engine/object/judylarray.h"

#include "kestle/memory/engineallocators.h"

#include <Judy.h>

namespace Engine {

namespace {

// Sets the thread's Judy allocator for one insertion or deletion and resets it
// to none afterwards.
class JudyHeapScope {
public:
    explicit JudyHeapScope(Kestle::Allocator* heap) { System::Memory::SetThreadJudyAllocator(heap); }
    ~JudyHeapScope() { System::Memory::ResetThreadJudyAllocator(); }
    JudyHeapScope(const JudyHeapScope&) = delete;
    JudyHeapScope& operator=(const JudyHeapScope&) = delete;
};

} // namespace

uintptr_t JudyLArray::Get(uintptr_t key) const {
    PWord_t value = reinterpret_cast<PWord_t>(JudyLGet(m_array, Word_t(key), PJE0));
    return value ? uintptr_t(*value) : 0;
}

bool JudyLArray::Contains(uintptr_t key) const { return JudyLGet(m_array, Word_t(key), PJE0) != nullptr; }

bool JudyLArray::Set(uintptr_t key, uintptr_t value) {
    JudyHeapScope scope(m_heap);
    PWord_t slot = reinterpret_cast<PWord_t>(JudyLIns(&m_array, Word_t(key), PJE0));
    if (!slot || slot == reinterpret_cast<PWord_t>(PJERR))
        return false;
    *slot = Word_t(value);
    return true;
}

bool JudyLArray::Remove(uintptr_t key) {
    JudyHeapScope scope(m_heap);
    return JudyLDel(&m_array, Word_t(key), PJE0) == 1;
}

void JudyLArray::ForEach(void (*callback)(void* user, uintptr_t key, uintptr_t value), void* user) const {
    Word_t key = 0;
    PWord_t value = reinterpret_cast<PWord_t>(JudyLFirst(m_array, &key, PJE0));
    while (value) {
        callback(user, uintptr_t(key), uintptr_t(*value));
        value = reinterpret_cast<PWord_t>(JudyLNext(m_array, &key, PJE0));
    }
}

uintptr_t* JudyLArray::FindFrom(uintptr_t* key) const {
    static_assert(sizeof(Word_t) == sizeof(uintptr_t));
    Word_t at = Word_t(*key);
    PWord_t value = reinterpret_cast<PWord_t>(JudyLFirst(m_array, &at, PJE0));
    if (value)
        *key = uintptr_t(at);
    return reinterpret_cast<uintptr_t*>(value);
}

uintptr_t* JudyLArray::FindNext(uintptr_t* key) const {
    Word_t at = Word_t(*key);
    PWord_t value = reinterpret_cast<PWord_t>(JudyLNext(m_array, &at, PJE0));
    if (value)
        *key = uintptr_t(at);
    return reinterpret_cast<uintptr_t*>(value);
}

uint64_t JudyLArray::Count() const { return uint64_t(JudyLCount(m_array, 0, ~Word_t(0), PJE0)); }

void JudyLArray::FreeAll() {
    if (!m_array)
        return;
    JudyHeapScope scope(m_heap);
    JudyLFreeArray(&m_array, PJE0);
    m_array = nullptr;
}

} // namespace Engine
