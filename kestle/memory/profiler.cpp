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

} // namespace System::Profiler
