#include "vesk/api/dataindex.h"

#include "vesk/api/resource.h"

namespace Vesk {

namespace {
DataIndex* g_dataIndex = nullptr;
} // namespace

DataIndex::DataIndex() { m_lock.InitWithSpin(-1); }

DataIndex::~DataIndex() {
    m_entries.Clear();
    m_lock.Destroy();
}

bool DataIndex::Add(const void* key, Resource* resource) {
    CriticalLockScope guard(m_lock);
    auto* node = m_entries.Find(key);
    if (node == nullptr) {
        if (!m_entries.InsertUnique(key, resource).second)
            return false;
    } else {
        node->value = resource;
    }
    resource->Retain();
    return true;
}

void DataIndex::Release(const void* key) {
    Resource* resource = nullptr;
    {
        CriticalLockScope guard(m_lock);
        auto* node = m_entries.Find(key);
        if (node != nullptr)
            resource = node->value;
    }
    if (resource != nullptr)
        resource->Release();
}

void DataIndex::Forget(const Resource* resource) {
    CriticalLockScope guard(m_lock);
    for (auto* node = m_entries.First(); node != nullptr;)
        node = node->value == resource ? m_entries.Erase(node) : decltype(m_entries)::Successor(node);
}

uint32_t DataIndex::Count() {
    CriticalLockScope guard(m_lock);
    return static_cast<uint32_t>(m_entries.Size());
}

DataIndex* DataIndex::Current() { return __atomic_load_n(&g_dataIndex, __ATOMIC_ACQUIRE); }
void DataIndex::Publish(DataIndex* index) { __atomic_store_n(&g_dataIndex, index, __ATOMIC_RELEASE); }

void DataIndex::ForgetResource(const Resource* resource) {
    if (DataIndex* index = Current())
        index->Forget(resource);
}

} // namespace Vesk
