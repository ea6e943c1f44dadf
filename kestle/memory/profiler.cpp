#include "kestle/memory/profiler.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"

namespace System::Profiler {

void BeginScope(const char* name) {
    if (Memory::GetProfilingMode() == Memory::kProfileScopes)
        Kestle::GetMemoryInterface()->PushScope(name);
}

void EndScope() {
    if (Memory::GetProfilingMode() == Memory::kProfileScopes)
        Kestle::GetMemoryInterface()->PopScope();
}

Scope::Scope(const char* name) : m_open(Memory::GetProfilingMode() == Memory::kProfileScopes) {
    if (m_open)
        Kestle::GetMemoryInterface()->PushScope(name);
}

Scope::~Scope() {
    if (m_open)
        Kestle::GetMemoryInterface()->PopScope();
}

} // namespace System::Profiler
