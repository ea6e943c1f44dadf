#include "engine/enginethreadcontext.h"

#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"

namespace Engine {

namespace {
thread_local ThreadContext t_context;
} // namespace

ThreadContext& ThreadContext::Get() { return t_context; }

Kestle::Allocator* ThreadContext::SetContainerHeap(Kestle::Allocator* heap) {
    Kestle::Allocator* previous = t_context.containerHeap;
    t_context.containerHeap = heap;
    return previous;
}

uint32_t ThreadContext::GetRole() {
    return uint32_t(System::ThreadLocal::Get(System::Thread::kRoleWord));
}

} // namespace Engine
