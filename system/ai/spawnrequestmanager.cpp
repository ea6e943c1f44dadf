#include "system/ai/spawnrequestmanager.h"

#include "ai/entityai.h"
#include "engine/world/entity.h"
#include "engine/world/entityaliasselector.h"
#include "engine/object/handlemanager.h"
#include "engine/world/spawningregistry.h"
#include "engine/world/spawnrequest.h"
#include "engine/world/spawnrequester.h"
#include "engine/world/spawnsource.h"
#include "engine/statechart/statechart.h"
#include "engine/world/world.h"
#include "kestle/memory/memallochelper.h"

// Requests reach the manager validated (a requester set); a request reset while
// listed has none, and its notifications are then skipped.
void SpawnRequestManager::Submit(SpawnRequest* request) {
    Handle entity;
    if (FindEntity(*request->GetSelector(), &entity)) {
        Grant(request, entity);
        return;
    }
    request->SetState(SpawnRequest::kPending);
    m_pending.PushBack(request);
}

void SpawnRequestManager::Grant(SpawnRequest* request, const Handle& entity) {
    m_pending.RemoveValue(request);
    m_active.PushBack(request);
    request->SetState(SpawnRequest::kGranted);
    request->SetOutcome(SpawnRequest::kOutcomeSucceeded);
    request->SetEntityHandle(entity);
    SpawnRequester* requester = request->GetRequester();
    if (requester)
        requester->OnGranted(request, entity);
    if (Statechart* ai = Ai::GetEntityAIFromHandle(entity))
        ai->SendEvent_RequestGranted(requester);
    if (requester)
        requester->OnUpdated(request);
}

bool SpawnRequestManager::Complete(SpawnRequest* request) {
    m_active.RemoveValue(request);
    request->SetState(SpawnRequest::kCompleted);
    request->SetOutcome(SpawnRequest::kOutcomeSucceeded);
    SpawnRequester* requester = request->GetRequester();
    if (Statechart* ai = Ai::GetEntityAIFromHandle(request->GetEntityHandle()))
        ai->SendEvent_RequestEnded(requester);
    if (!requester)
        return false;
    requester->OnCompleted(request);
    return requester->OnUpdated(request);
}

bool SpawnRequestManager::Release(SpawnRequest* request) {
    m_active.RemoveValue(request);
    request->SetState(SpawnRequest::kReleased);
    request->SetOutcome(SpawnRequest::kOutcomeReleased);
    SpawnRequester* requester = request->GetRequester();
    if (Statechart* ai = Ai::GetEntityAIFromHandle(request->GetEntityHandle()))
        ai->SendEvent_RequestEnded(requester);
    if (requester) {
        requester->OnReleasing(request);
        requester->OnReleased(request);
    }
    return true;
}

void SpawnRequestManager::Cancel(SpawnRequest* request) {
    m_pending.RemoveValue(request);
    request->SetState(SpawnRequest::kCancelled);
    request->SetOutcome(SpawnRequest::kOutcomeCancelled);
    if (SpawnRequester* requester = request->GetRequester())
        requester->OnUpdated(request);
    request->Reset();
    System::Memory::DeleteObject(request);
}

void SpawnRequestManager::OnEntityAvailable(Entity* entity, SpawnSource* source) {
    const Handle handle = entity ? Handle(entity) : Handle();
    SpawnSource::AliasValues values;
    if (!source || !source->GetAliasValues(handle, &values))
        return;
    EntityAliasSelector selector;
    selector.SetEntityById(values.objectID);
    selector.firstValue = values.firstValue;
    selector.secondValue = values.secondValue;
    SmallArray<SpawnRequest*> matching;
    CollectMatching(selector, &matching);
    for (SpawnRequest* request : matching)
        Grant(request, handle);
}

void SpawnRequestManager::ReleaseAllFor(Entity* entity) {
    if (!entity)
        return;
    // Each release changes the active list: walk what it held at the start. A
    // requester may end another of the walked requests from its notification;
    // that one is no longer active and is skipped, never released twice.
    SmallArray<SpawnRequest*> active(m_active);
    for (SpawnRequest* request : active)
        if (m_active.Contains(request) && request->GetEntityHandle().Get() == entity)
            Release(request);
}

void SpawnRequestManager::CollectMatching(const EntityAliasSelector& selector, SmallArray<SpawnRequest*>* out) const {
    for (SpawnRequest* request : m_pending)
        if (request->GetSelector()->Matches(selector))
            out->PushBack(request);
}

void SpawnRequestManager::CollectActiveFor(const Entity* entity, SmallArray<SpawnRequest*>* out) const {
    if (!entity)
        return;
    for (SpawnRequest* request : m_active)
        if (request->GetEntityHandle().Get() == entity)
            out->PushBack(request);
}

bool SpawnRequestManager::FindEntity(const EntityAliasSelector& selector, Handle* out) const {
    if (!m_owner)
        return false;
    for (SpawnSource* source : m_owner->GetSpawningRegistry()->GetSources())
        if (source->FindEntity(selector, out))
            return true;
    return false;
}

// Request and selector operations that the manager and its callers share.

ManagedObject* SpawnRequest::GetEntity() const { return m_entity.Get(); }

void SpawnRequest::SetEntityHandle(const Handle& handle) { m_entity = handle; }

void EntityAliasSelector::SetEntityById(ObjectID id) {
    if (!HandleManager::Get()) {
        entity.Release();
        return;
    }
    HandleContainer* container = HandleManager::Get()->AcquireContainer(id, nullptr);
    entity = Handle(container);
    // The temporary unit taken by the look-up.
    HandleValue::ReleaseReference(container);
}
