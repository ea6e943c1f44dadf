#include "engine/profilescope.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"

namespace Engine {

ProfileScope::ProfileScope(const char* name)
    : m_open(System::Memory::GetProfilingMode() == System::Memory::kProfileScopes) {
    if (m_open)
        Kestle::GetMemoryInterface()->PushScope(name);
}

ProfileScope::~ProfileScope() {
    if (m_open)
        Kestle::GetMemoryInterface()->PopScope();
}

} // namespace Engine
