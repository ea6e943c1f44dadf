#include "ai/aiclasses.h"

#include "ai/aicomponent.h"
#include "ai/navigationmanager.h"

namespace Ai {

void RegisterClasses() {
    AIComponent::RegisterClass();
    NavigationManager::RegisterClass();
}

} // namespace Ai
