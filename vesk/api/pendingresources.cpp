#include "vesk/api/pendingresources.h"

#include "vesk/api/resource.h"

namespace Vesk {

bool PendingResources::Track(Resource* resource, uint32_t groupId) {
    if (resource == nullptr)
        return false;
    Resource::Walk(resource, m_context);
    if (resource->GetState() != Resource::kLoading)
        return true;
    if (groupId == 0) {
        if (!m_pending.InsertUnique(m_next, resource).second)
            return false;
        ++m_next;
        resource->Retain();
        return true;
    }
    auto* node = m_groups.Find(groupId);
    ResourceGroup* group = node != nullptr ? node->value : nullptr;
    if (group == nullptr) {
        group = NewResource<ResourceGroup>();
        if (group == nullptr)
            return false;
        group->Retain();
        if (!m_groups.InsertUnique(groupId, group).second) {
            group->Release();
            return false;
        }
    }
    return group->AddDependency(resource, nullptr);
}

ResourceGroup* PendingResources::Group(uint32_t groupId) const {
    auto* node = m_groups.Find(groupId);
    return node != nullptr ? node->value : nullptr;
}

void PendingResources::Tick() {
    for (auto* node = m_pending.First(); node != nullptr;) {
        Resource* resource = node->value;
        Resource::Walk(resource, m_context);
        if (resource->GetState() != Resource::kLoading) {
            node = m_pending.Erase(node);
            resource->Release();
        } else {
            node = decltype(m_pending)::Successor(node);
        }
    }
    for (auto* node = m_groups.First(); node != nullptr;) {
        ResourceGroup* group = node->value;
        if (group->GetState() != Resource::kLoading) {
            node = m_groups.Erase(node);
            group->Release();
        } else {
            node = decltype(m_groups)::Successor(node);
        }
    }
}

void PendingResources::Clear() {
    while (auto* node = m_pending.First()) {
        Resource* resource = node->value;
        m_pending.Erase(node);
        resource->Release();
    }
    while (auto* node = m_groups.First()) {
        ResourceGroup* group = node->value;
        m_groups.Erase(node);
        group->Release();
    }
}

} // namespace Vesk
