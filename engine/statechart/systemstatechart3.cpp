#include "engine/statechart/systemstatechart3.h"

#include "engine/statechart/statechartinterface.h"
#include "engine/statechart/statechartmanager.h"

namespace {

Engine::StatechartInterfaces::DescriptionStorage g_systemStatechart3Storage;
StatechartDesc* g_systemStatechart3Desc = nullptr;

} // namespace

void SystemStatechart3::Register() {
    if (g_systemStatechart3Desc)
        return;
    g_systemStatechart3Desc = g_systemStatechart3Storage.Construct(kDescId);
    if (StatechartManager* manager = StatechartManager::Get())
        manager->RegisterDesc(g_systemStatechart3Desc);
}

StatechartDesc* SystemStatechart3::GetDesc() { return g_systemStatechart3Desc; }

void SystemStatechart3::Unregister() { g_systemStatechart3Storage.Destroy(&g_systemStatechart3Desc); }
