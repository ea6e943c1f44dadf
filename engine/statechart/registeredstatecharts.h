#pragma once
// Statechart description registration lists, one per layer, each an explicit
// ordered list. Profiling scopes named after the lists are recorded only while
// the profiling mode word is 2.

namespace Engine::Init::Statechart::RegisteredStatecharts {

// The three system statecharts, before every other description.
void System();
// The engine's 32 descriptions, in ascending order of their names ignoring case.
void Engine();
// The game's statechart descriptions; called by GameModule::RegisterStatecharts.
void Kestrin2();

// The engine list's entries in call order: 32 names; null past the end.
unsigned GetEngineListCount();
const char* GetEngineListName(unsigned index);

} // namespace Engine::Init::Statechart::RegisteredStatecharts
