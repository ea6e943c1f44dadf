#include "ostrel/core/instancecontrol.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/systemerror.h"

namespace Ostrel {

InstanceControlTable::InstanceControlTable(InstanceControl* control, int32_t kind) {
    m_valid = Register(control, kind);
}

bool InstanceControlTable::Register(InstanceControl* control, int32_t kind) {
    if (static_cast<uint32_t>(kind) >= kSlotCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return false;
    }
    if (m_slots[kind] != nullptr) {
        SystemError::SignalError(nullptr, 0, SystemError::kMultipleInstances, 0);
        return false;
    }
    m_slots[kind] = control;
    return true;
}

bool InstanceControlTable::Unregister(InstanceControl*, int32_t kind) {
    if (static_cast<uint32_t>(kind) >= kSlotCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return false;
    }
    m_slots[kind] = nullptr;
    return true;
}

InstanceControl* InstanceControlTable::Get(int32_t kind) const {
    if (static_cast<uint32_t>(kind) >= kSlotCount) {
        SystemError::SignalError(nullptr, 0, SystemError::kIndexOutOfBound, 0);
        return nullptr;
    }
    return m_slots[kind];
}

InstanceControl::InstanceControl(int32_t kind, int32_t instance) {
    ScopedCS hold(GetCoreLock());
    m_registered = false;
    if (InstanceTable::Get().RegisterControl(this, kind, static_cast<uint32_t>(instance))) {
        m_instance = instance;
        m_kind = kind;
        m_object = nullptr;
        m_registered = true;
    }
}

PseudoSingleton::PseudoSingleton(int32_t kind)
    : InstanceControl(kind, static_cast<int32_t>(InstanceTable::CurrentInstanceIndex())) {}

InstanceControl::~InstanceControl() {
    ScopedCS hold(GetCoreLock());
    if (m_registered)
        InstanceTable::Get().UnregisterControl(this, m_kind, static_cast<uint32_t>(m_instance));
    m_registered = false;
}

void InstanceControl::SetObject(RefCountedObject* object) {
    ScopedCS hold(GetCoreLock());
    m_object = object;
}

} // namespace Ostrel
