#include "engine/statechart/registeredstatecharts.h"

#include "kestle/memory/profiler.h"

namespace Engine::Init::Statechart::RegisteredStatecharts {

void Kestrin2() {
    // No game statechart class is built yet; the list grows with them.
    System::Profiler::Scope scope("Kestrin2");
}

} // namespace Engine::Init::Statechart::RegisteredStatecharts
