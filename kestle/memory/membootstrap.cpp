#include "kestle/memory/membootstrap.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memdefaultallocator.h"
#include "kestle/thread/startup.h"

namespace System::Memory {

namespace {
int g_starts = 0;
} // namespace

bool BootstrapStart() {
    if (g_starts++ > 0)
        return true;
    Kestle::StartUp();
    if (!Kestle::GetDefaultAllocator()) {
        Kestle::ShutDown();
        g_starts = 0;
        return false;
    }
    Allocators::Create(kDefaultHeapFramework);
    return true;
}

void BootstrapStop() {
    if (g_starts == 0 || --g_starts > 0)
        return;
    ReleaseAllocators();
    Kestle::ShutDown();
}

bool IsBootstrapped() { return g_starts > 0; }

} // namespace System::Memory
