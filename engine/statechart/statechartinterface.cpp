#include "engine/statechart/statechartinterface.h"

#include "engine/statechart/statechartmanager.h"

namespace Engine::StatechartInterfaces {

void DescriptionStorage::Destroy(StatechartDesc** desc) {
    if (!*desc)
        return;
    if (StatechartManager* manager = StatechartManager::Get())
        manager->UnregisterDesc(*desc);
    (*desc)->~StatechartDesc();
    *desc = nullptr;
}

} // namespace Engine::StatechartInterfaces
