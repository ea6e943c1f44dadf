#include "vesk/api/resource.h"

#include "vesk/api/resourceregistry.h"
#include "vesk/veskhostservices.h"

#include <cstring>

namespace Vesk {

bool CopyTerminated(const SharedByteString& from, SharedByteString* to) {
    SharedByteString copy(to->Owner());
    const size_t n = from.Length();
    if (!copy.Allocate(n, 1, 0))
        return false;
    if (n != 0)
        std::memcpy(copy.Data(), from.Data(), n);
    if (copy.CString() == nullptr)
        return false;
    *to = copy;
    return true;
}

Resource::Resource() { lock.Init(); }

Resource::~Resource() {
    if (ResourceRegistry* owner = __atomic_load_n(&registry, __ATOMIC_ACQUIRE))
        owner->Remove(key, this);
    while (auto* node = dependencies.First()) {
        Resource* child = node->value;
        dependencies.Erase(node);
        child->Release();
    }
    lock.Destroy();
}

void Resource::DestroyAndFree() {
    this->~Resource();
    VeskSystem::HostFree(this);
}

bool Resource::TryRetain() {
    int32_t count = __atomic_load_n(&m_refCount, __ATOMIC_SEQ_CST);
    while (count > 0)
        if (__atomic_compare_exchange_n(&m_refCount, &count, count + 1, true, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            return true;
    return false;
}

int32_t Resource::GetState() {
    if (externalState != 0)
        return status != nullptr ? StreamState(status) : kFailed;
    return __atomic_load_n(&state, __ATOMIC_ACQUIRE);
}

void Resource::SetState(int32_t value) {
    if (externalState != 0) {
        if (status != nullptr)
            status->state = value;
        return;
    }
    __atomic_store_n(&state, value, __ATOMIC_RELEASE);
}

bool Resource::AddDependency(Resource* child, WalkContext* context) {
    if (child == nullptr)
        return false;
    CriticalLockScope guard(lock);
    if (!dependencies.InsertUnique(m_nextDependency, child).second)
        return false;
    ++m_nextDependency;
    child->Retain();
    if (context != nullptr)
        ++context->added;
    return true;
}

uint32_t Resource::DependencyCount() {
    CriticalLockScope guard(lock);
    return static_cast<uint32_t>(dependencies.Size());
}

void Resource::Walk(Resource* resource, void* context) {
    WalkContext walk{context, resource, 0};
    // A stream's status is only polled; the stream itself moves it on.
    if (resource->externalState != 0) {
        resource->GetState();
        return;
    }
    resource->lock.Enter();
    if (resource->GetState() == kIdle) {
        resource->SetState(kLoading);
        resource->Start(&walk);
        if (resource->GetState() == kFailed)
            resource->OnFailure();
    }
    resource->lock.Leave();
    while (resource->GetState() == kLoading) {
        bool failed = false;
        bool pending = false;
        // Children are walked without the lock: take one at a time by key.
        uint32_t next = 0;
        for (;;) {
            resource->lock.Enter();
            auto* node = resource->dependencies.LowerBound(next);
            Resource* child = node != nullptr ? node->value : nullptr;
            const uint32_t childKey = node != nullptr ? node->key : 0;
            if (child != nullptr)
                child->Retain();
            resource->lock.Leave();
            if (child == nullptr)
                break;
            next = childKey + 1;
            Walk(child, context);
            const int32_t childState = child->GetState();
            if (childState == kDone || childState == kFailed) {
                resource->lock.Enter();
                auto* same = resource->dependencies.Find(childKey);
                if (same != nullptr && same->value == child) {
                    resource->dependencies.Erase(same);
                    child->Release();
                }
                resource->lock.Leave();
                failed = failed || childState == kFailed;
            } else if (childState == kLoading) {
                pending = true;
            }
            child->Release();
        }
        if (failed) {
            CriticalLockScope guard(resource->lock);
            if (resource->GetState() == kLoading) {
                resource->SetState(kFailed);
                resource->OnFailure();
            }
            return;
        }
        if (pending)
            return;
        CriticalLockScope guard(resource->lock);
        if (resource->GetState() != kLoading)
            return;
        const int32_t before = walk.added;
        resource->Step(&walk);
        if (resource->GetState() == kFailed) {
            resource->OnFailure();
            return;
        }
        if (walk.added == before)
            resource->SetState(kDone);
    }
}

} // namespace Vesk
