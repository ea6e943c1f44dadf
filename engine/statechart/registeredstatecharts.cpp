#include "engine/statechart/registeredstatecharts.h"

#include "engine/statechart/sctimer.h"
#include "engine/statechart/statechartinterfaces.h"
#include "engine/statechart/systemstatechart1.h"
#include "engine/statechart/systemstatechart2.h"
#include "engine/statechart/systemstatechart3.h"
#include "kestle/memory/profiler.h"

#include <iterator>

namespace Engine::Init::Statechart::RegisteredStatecharts {

namespace {

// Entries whose statechart class is not built yet still register the
// interfaces the class includes, so that interface ids keep their numbers
// when the class arrives.
void PendingAbstractCharacterAI() {
    IAIUpdatable::Register();
    IAIDebugDisplay::Register();
    IAbstractEntityAI::Register();
    IAbstractCharacterAI::Register();
}
void PendingAbstractDeathHandler() { IAbstractCharacterAI::Register(); }
void PendingAbstractGameplayCoordinatorLogic() {
    IGameplayCoordinatorLogic::Register();
    IReferencingClient::Register();
    IAIDebugDisplay::Register();
}
void PendingAbstractGroupAI() { IAbstractGroupAI::Register(); }
void PendingAbstractObjectAI() {
    IAIUpdatable::Register();
    IAbstractEntityAI::Register();
    IAbstractObjectAI::Register();
}
void PendingCSrvGroupMember() {
    IAIUpdatable::Register();
    IAIDebugDisplay::Register();
    IAbstractCharacterAI::Register();
    ICSrvGroupMember::Register();
}
void PendingESrvEntityAccess() {
    IAIDebugDisplay::Register();
    IESrvEntityAccess::Register();
}
void PendingGcLSrvAbort() {
    IGameplayCoordinatorLogic::Register();
    IGameplayCoordinatorService::Register();
    IGcLSrvAIRelease::Register();
}
void PendingGcLSrvAIRelease() {
    IGameplayCoordinatorLogic::Register();
    IGameplayCoordinatorService::Register();
    IGcLSrvAIRelease::Register();
}
void PendingGcLSrvReleaseDeadBody() {
    IGameplayCoordinatorLogic::Register();
    IGameplayCoordinatorService::Register();
    IAbstractCharacterAI::Register();
    IGcLSrvReleaseToCrowd::Register();
    IGcLSrvReleaseDeadBody::Register();
}
void PendingGcLSrvReleaseToCrowd() {
    IGameplayCoordinatorLogic::Register();
    IGameplayCoordinatorService::Register();
    IGcLSrvAIRelease::Register();
    IGcLSrvReleaseToCrowd::Register();
}
void PendingGcLSrvShutdown() {
    IGameplayCoordinatorLogic::Register();
    IGameplayCoordinatorService::Register();
}
// Built with the white-room manager.
void PendingWhiteRoomManagerStatechart() {}

struct EngineListEntry {
    const char* name;
    void (*Register)();
};

constexpr EngineListEntry kEngineList[] = {
    {"AbstractCharacterAI", &PendingAbstractCharacterAI},
    {"AbstractDeathHandler", &PendingAbstractDeathHandler},
    {"AbstractGameplayCoordinatorLogic", &PendingAbstractGameplayCoordinatorLogic},
    {"AbstractGroupAI", &PendingAbstractGroupAI},
    {"AbstractObjectAI", &PendingAbstractObjectAI},
    {"CSrvGroupMember", &PendingCSrvGroupMember},
    {"ESrvEntityAccess", &PendingESrvEntityAccess},
    {"GcLSrvAbort", &PendingGcLSrvAbort},
    {"GcLSrvAIRelease", &PendingGcLSrvAIRelease},
    {"GcLSrvReleaseDeadBody", &PendingGcLSrvReleaseDeadBody},
    {"GcLSrvReleaseToCrowd", &PendingGcLSrvReleaseToCrowd},
    {"GcLSrvShutdown", &PendingGcLSrvShutdown},
    {"IAbstractCharacterAI", &IAbstractCharacterAI::Register},
    {"IAbstractEntityAI", &IAbstractEntityAI::Register},
    {"IAbstractGroupAI", &IAbstractGroupAI::Register},
    {"IAbstractObjectAI", &IAbstractObjectAI::Register},
    {"IAIDebugDisplay", &IAIDebugDisplay::Register},
    {"IAIUpdatable", &IAIUpdatable::Register},
    {"ICSrvGroupMember", &ICSrvGroupMember::Register},
    {"ICSrvNavigationEngineAccess", &ICSrvNavigationEngineAccess::Register},
    {"IESrvEntityAccess", &IESrvEntityAccess::Register},
    {"IGameplayCoordinatorLogic", &IGameplayCoordinatorLogic::Register},
    {"IGameplayCoordinatorService", &IGameplayCoordinatorService::Register},
    {"IGcLSrvAIRelease", &IGcLSrvAIRelease::Register},
    {"IGcLSrvReleaseDeadBody", &IGcLSrvReleaseDeadBody::Register},
    {"IGcLSrvReleaseToCrowd", &IGcLSrvReleaseToCrowd::Register},
    {"IOLAbstract", &IOLAbstract::Register},
    {"IOLNavigationObject", &IOLNavigationObject::Register},
    {"IReferencingClient", &IReferencingClient::Register},
    {"ISpawningClient", &ISpawningClient::Register},
    {"ScTimer", &ScTimer::RegisterStatechart},
    {"WhiteRoomManagerStatechart", &PendingWhiteRoomManagerStatechart},
};

static_assert(std::size(kEngineList) == 32);

} // namespace

void System() {
    ::System::Profiler::Scope scope("System");
    SystemStatechart1::Register();
    SystemStatechart2::Register();
    SystemStatechart3::Register();
}

void Engine() {
    ::System::Profiler::Scope scope("Engine");
    for (const EngineListEntry& entry : kEngineList)
        entry.Register();
}

void Kestrin2() {
    // No game statechart class is built yet; the list grows with them.
    ::System::Profiler::Scope scope("Kestrin2");
}

unsigned GetEngineListCount() { return unsigned(std::size(kEngineList)); }

const char* GetEngineListName(unsigned index) {
    return index < std::size(kEngineList) ? kEngineList[index].name : nullptr;
}

} // namespace Engine::Init::Statechart::RegisteredStatecharts
