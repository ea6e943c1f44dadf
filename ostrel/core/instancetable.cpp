#include "ostrel/core/instancetable.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/memorymanager.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/pseudoglobalvariable.h"
#include "ostrel/core/systemerror.h"

#include <cstring>

namespace Ostrel {

namespace {
constexpr int kTableArrayLine = 40;
constexpr int kTableLine = 60;
thread_local uint32_t t_currentInstanceIndex = 0;
} // namespace

uint32_t InstanceTable::CurrentInstanceIndex() { return t_currentInstanceIndex; }
void InstanceTable::SetCurrentInstanceIndex(uint32_t index) { t_currentInstanceIndex = index; }

InstanceTable& InstanceTable::Get() {
    static InstanceTable table;
    return table;
}

InstanceControl* InstanceTable::GetInstanceControl(int32_t kind, uint32_t instance) {
    InstanceTable& table = Get();
    if (instance == 0)
        return table.InstanceControlTable::Get(kind);
    if (table.m_tables == nullptr || instance >= table.m_tableCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return nullptr;
    }
    InstanceControlTable* slots = table.m_tables[instance];
    return slots ? slots->Get(kind) : nullptr;
}

bool InstanceTable::Prepare(uint32_t count) {
    Free();
    if (count == 0)
        return true;
    void* p = MemoryManager::AllocateArrayTagged(sizeof(InstanceControlTable*) * count, "InstanceTable", kTableArrayLine);
    if (p == nullptr)
        return false;
    std::memset(p, 0, sizeof(InstanceControlTable*) * count);
    m_tables = static_cast<InstanceControlTable**>(p);
    m_tableCount = count;
    return true;
}

uint32_t InstanceTable::CreateInstance() {
    for (uint32_t i = 1; i < m_tableCount; ++i) {
        if (m_tables[i] != nullptr)
            continue;
        auto* slots = new ("InstanceTable", kTableLine) InstanceControlTable();
        if (slots == nullptr)
            return kNoInstance;
        m_tables[i] = slots;
        return slots->IsValid() ? i : kNoInstance;
    }
    return kNoInstance;
}

bool InstanceTable::DeleteInstance(uint32_t index) {
    if (m_tables == nullptr || index >= m_tableCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return false;
    }
    delete m_tables[index];
    m_tables[index] = nullptr;
    return true;
}

bool InstanceTable::RegisterControl(InstanceControl* control, int32_t kind, uint32_t instance) {
    if (instance == 0)
        return Register(control, kind);
    if (m_tables == nullptr || instance >= m_tableCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return false;
    }
    if (m_tables[instance] == nullptr) {
        SystemError::SignalError(nullptr, 0, SystemError::kNotInitialized, 0);
        return false;
    }
    if (!m_tables[instance]->Register(control, kind)) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return false;
    }
    return true;
}

bool InstanceTable::UnregisterControl(InstanceControl* control, int32_t kind, uint32_t instance) {
    if (instance == 0)
        return Unregister(control, kind);
    if (m_tables == nullptr || instance >= m_tableCount || m_tables[instance] == nullptr)
        return false;
    return m_tables[instance]->Unregister(control, kind);
}

uint32_t InstanceTable::GetInstanceOfControl(InstanceControl* control, int32_t kind) const {
    if (static_cast<uint32_t>(kind) < kSlotCount) {
        if (InstanceControlTable::Get(kind) == control)
            return 0;
        for (uint32_t i = 1; i < m_tableCount; ++i)
            if (m_tables[i] != nullptr && m_tables[i]->Get(kind) == control)
                return i;
    }
    SystemError::SignalError(nullptr, 0, SystemError::kNotFoundWarning, 0);
    return kNoInstance;
}

int32_t InstanceTable::GetHighestInstanceIndex() const {
    return m_tables ? static_cast<int32_t>(m_tableCount) - 1 : 0;
}

bool InstanceTable::InstanceExists(uint32_t index) const {
    if (index == 0)
        return true;
    return m_tables != nullptr && index < m_tableCount && m_tables[index] != nullptr;
}

void InstanceTable::Free() {
    if (m_tables == nullptr)
        return;
    for (uint32_t i = 0; i < m_tableCount; ++i)
        delete m_tables[i];
    MemoryManager::FreeArray(m_tables);
    m_tables = nullptr;
    m_tableCount = 0;
}

namespace Instances {

uint32_t CreateInstance() {
    ScopedCS hold(GetCoreLock());
    const uint32_t index = InstanceTable::Get().CreateInstance();
    if (index != InstanceTable::kNoInstance)
        PseudoGlobalVariableList::ResetInstance(index);
    return index;
}

bool DeleteInstance(uint32_t index) {
    ScopedCS hold(GetCoreLock());
    return InstanceTable::Get().DeleteInstance(index);
}

void InitializeInstances(uint32_t count) {
    ScopedCS hold(GetCoreLock());
    InstanceTable::Get().Prepare(count);
}

void ReleaseInstances() {
    ScopedCS hold(GetCoreLock());
    InstanceTable::Get().Free();
}

int32_t GetInstanceCount() {
    ScopedCS hold(GetCoreLock());
    return InstanceTable::Get().GetHighestInstanceIndex();
}

bool InstanceExists(uint32_t index) {
    ScopedCS hold(GetCoreLock());
    return InstanceTable::Get().InstanceExists(index);
}

uint32_t FindInstanceOfControl(InstanceControl* control, int32_t kind) {
    ScopedCS hold(GetCoreLock());
    return InstanceTable::Get().GetInstanceOfControl(control, kind);
}

bool CheckMultipleInstances() {
    ScopedCS hold(GetCoreLock());
    if (InstanceTable::Get().SupportsMultipleInstances())
        return true;
    SystemError::SignalError(nullptr, 0, SystemError::kInvalidOperation, 0);
    return false;
}

bool SelectInstance(uint32_t) {
    SystemError::SignalError(nullptr, 0, SystemError::kInvalidOperation, 0);
    return false;
}

bool LeaveInstance(uint32_t) {
    SystemError::SignalError(nullptr, 0, SystemError::kInvalidOperation, 0);
    return false;
}

} // namespace Instances

} // namespace Ostrel
