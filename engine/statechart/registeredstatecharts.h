#pragma once
// Statechart description registration lists, one per layer.

namespace Engine::Init::Statechart::RegisteredStatecharts {

// The game's statechart descriptions; called by GameModule::RegisterStatecharts.
void Kestrin2();

} // namespace Engine::Init::Statechart::RegisteredStatecharts
