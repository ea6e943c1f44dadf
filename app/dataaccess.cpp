#include "app/dataaccess.h"

#include "app/bigfiledataaccess.h"
#include "kestle/memory/memallochelper.h"

#include <atomic>

namespace {

std::atomic<DataAccess*> g_dataAccess{nullptr};

} // namespace

DataAccess* DataAccess::Get() { return g_dataAccess.load(std::memory_order_acquire); }

DataAccess* DataAccess::Create() {
    DataAccess* access = System::Memory::NewObject<BigFileDataAccess>(nullptr);
    g_dataAccess.store(access, std::memory_order_release);
    return access;
}

void DataAccess::Destroy() {
    DataAccess* access = g_dataAccess.exchange(nullptr, std::memory_order_acq_rel);
    System::Memory::DeleteObject(access);
}

DataAccess::DataAccess() { m_pending.Reserve(kPendingReserve); }

DataAccess::~DataAccess() { m_pending.DestroyAll(); }
