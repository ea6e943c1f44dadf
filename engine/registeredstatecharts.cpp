#include "engine/registeredstatecharts.h"

#include "engine/profilescope.h"

namespace Engine::Init::Statechart::RegisteredStatecharts {

void Kestrin2() {
    // No game statechart class is built yet; the list grows with them.
    ProfileScope scope("Kestrin2");
}

} // namespace Engine::Init::Statechart::RegisteredStatecharts
