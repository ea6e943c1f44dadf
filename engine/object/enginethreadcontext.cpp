#include "engine/object/enginethreadcontext.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"

namespace Engine {

namespace {
thread_local ThreadContext t_context;
} // namespace

ThreadContext& ThreadContext::Get() { return t_context; }

uintptr_t ThreadContext::GetVisibilityMask() { return System::ThreadLocal::Get(kVisibilityMaskWord); }
void ThreadContext::SetVisibilityMask(uintptr_t mask) { System::ThreadLocal::Set(kVisibilityMaskWord, mask); }

Kestle::Allocator* ThreadContext::SetContainerHeap(Kestle::Allocator* heap) {
    Kestle::Allocator* previous = System::Memory::GetThreadJudyAllocator();
    System::Memory::SetThreadJudyAllocator(heap);
    return previous;
}

Kestle::Allocator* ThreadContext::GetContainerHeap() { return System::Memory::GetThreadJudyAllocator(); }

uint32_t ThreadContext::GetRole() {
    return uint32_t(System::ThreadLocal::Get(System::Thread::kRoleWord));
}

} // namespace Engine
