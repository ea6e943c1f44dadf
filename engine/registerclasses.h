#pragma once
// The start-up step "RegisterClasses": every reflected class registered with
// the class manager and validated, then every statechart description built
// and registered, each list in its fixed order. Needs the object model and
// the statechart manager started; engine start-up calls it once.

namespace Engine::Init {

// The engine class list: the engine's class registrations, then the
// component ordering keys that the class tree's numbering reads.
void RegisterEngineClassList();

// The engine class list, the graphics class list, the game's classes (when a
// game module exists), the UI class list, ClassManager::Validate, the system
// and engine statechart lists, then the game's statecharts.
void RegisterClasses();

} // namespace Engine::Init
