#include "engine/registerclasses.h"

#include "ai/aiclasses.h"
#include "app/engineoptions.h"
#include "app/gamebootstrap.h"
#include "ai/aicomponent.h"
#include "anim/actioncomponent.h"
#include "engine/engineclasses.h"
#include "engine/event/eventclasses.h"
#include "engine/gamemodule.h"
#include "engine/object/classmanager.h"
#include "engine/physic/physicclasses.h"
#include "engine/physic/physiccomponent.h"
#include "engine/statechart/gameconfig.h"
#include "engine/statechart/registeredstatecharts.h"
#include "engine/statechart/sctimer.h"
#include "engine/world/universe.h"
#include "engine/world/universecomponent.h"
#include "engine/world/worldclasses.h"
#include "game/world/gamesetting.h"
#include "graphic/graphicclasses.h"
#include "kestle/memory/profiler.h"
#include "system/curves/curveclasses.h"
#include "system/curves/splineclasses.h"
#include "ui/uiclasses.h"

namespace Engine::Init {

namespace {

// Components keyed here follow every other subclass of their base in the
// class tree, in key order.
template <typename T>
void SetComponentOrderingKey(uint16_t key) {
    T::RegisterClass(); // a repeat keeps the one entry
    T::GetStaticClassDescriptor()->treeEntry = int16_t(key);
}

} // namespace

void RegisterEngineClassList() {
    Engine::RegisterEngineClasses();
    ScTimer::RegisterClass();
    Engine::RegisterWorldClasses();
    EventClasses::RegisterEngineEventClasses();
    Engine::RegisterPhysicClasses();
    Curves::RegisterBaseClasses();
    Curves::RegisterClasses();
    Splines::RegisterClasses();
    Animation::RegisterActionClasses();
    Ai::RegisterClasses();
    // The objects the bootstrap loads or creates by object id.
    LoadInfo::RegisterClass();
    ::GameBootstrap::RegisterClass();
    GameConfig::RegisterClass();
    EngineOptions::RegisterClass();
    Universe::RegisterClass();
    UniverseComponent::RegisterClass();
    GameSetting::RegisterClass();

    // SkeletonComponent 0x8000, LiteRagdollComponent 0x8002, RagdollComponent
    // 0x8003, SoftBodyComponent 0x8004, AnimComponent 0x8005 and
    // ActionComponent 0x8006 take their keys here when they are built.
    SetComponentOrderingKey<PhysicComponent>(0x8001);
    SetComponentOrderingKey<AIComponent>(0x83E7);
}

void RegisterClasses() {
    ::System::Profiler::Scope scope("RegisterClasses");
    RegisterEngineClassList();
    Graphic::RegisterClasses();
    GameModule* game = GameModule::Get();
    if (game)
        game->RegisterClasses();
    UI::RegisterClasses();
    ClassManager::Validate();
    Statechart::RegisteredStatecharts::System();
    Statechart::RegisteredStatecharts::Engine();
    if (game)
        game->RegisterStatecharts();
}

} // namespace Engine::Init
