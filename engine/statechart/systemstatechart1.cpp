#include "engine/statechart/systemstatechart1.h"

#include "engine/statechart/statechartinterface.h"
#include "engine/statechart/statechartmanager.h"

namespace {

Engine::StatechartInterfaces::DescriptionStorage g_systemStatechart1Storage;
StatechartDesc* g_systemStatechart1Desc = nullptr;

} // namespace

void SystemStatechart1::Register() {
    if (g_systemStatechart1Desc)
        return;
    g_systemStatechart1Desc = g_systemStatechart1Storage.Construct(kDescId);
    if (StatechartManager* manager = StatechartManager::Get())
        manager->RegisterDesc(g_systemStatechart1Desc);
}

StatechartDesc* SystemStatechart1::GetDesc() { return g_systemStatechart1Desc; }

void SystemStatechart1::Unregister() { g_systemStatechart1Storage.Destroy(&g_systemStatechart1Desc); }
