#include "engine/statechart/systemstatechart2.h"

#include "engine/statechart/statechartinterface.h"
#include "engine/statechart/statechartmanager.h"

namespace {

Engine::StatechartInterfaces::DescriptionStorage g_systemStatechart2Storage;
StatechartDesc* g_systemStatechart2Desc = nullptr;

} // namespace

void SystemStatechart2::Register() {
    if (g_systemStatechart2Desc)
        return;
    g_systemStatechart2Desc = g_systemStatechart2Storage.Construct(kDescId);
    if (StatechartManager* manager = StatechartManager::Get())
        manager->RegisterDesc(g_systemStatechart2Desc);
}

StatechartDesc* SystemStatechart2::GetDesc() { return g_systemStatechart2Desc; }

void SystemStatechart2::Unregister() { g_systemStatechart2Storage.Destroy(&g_systemStatechart2Desc); }
