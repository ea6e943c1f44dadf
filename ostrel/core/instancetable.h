#pragma once
// The process-wide instance table: instance 0's slot table plus the slot tables of
// instances 1..n-1 (an empty entry is a free instance index). The game uses instance 0
// only; a tool or test may run further instances, each with its own core and scheduler.

#include "ostrel/core/instancecontrol.h"

#include <cstdint>

namespace Ostrel {

class InstanceTable : public InstanceControlTable {
public:
    static constexpr uint32_t kNoInstance = 0xFFFF;

    static InstanceTable& Get();

    // The control registered in slot kind of instance, or none (out-of-range kinds and
    // instances signal 0xE0000003). Takes no lock.
    static InstanceControl* GetInstanceControl(int32_t kind, uint32_t instance);
    // The calling thread's current instance: 0 unless set, as the scheduler's multi-instance
    // dispatch and its worker threads do for the instance they work for.
    static uint32_t CurrentInstanceIndex();
    static void SetCurrentInstanceIndex(uint32_t index);

    // The raw operations; the locked services below wrap them.
    bool Prepare(uint32_t count);
    uint32_t CreateInstance();
    bool DeleteInstance(uint32_t index);
    bool RegisterControl(InstanceControl* control, int32_t kind, uint32_t instance);
    bool UnregisterControl(InstanceControl* control, int32_t kind, uint32_t instance);
    uint32_t GetInstanceOfControl(InstanceControl* control, int32_t kind) const;
    // Slot count - 1 (-1 with none); 0 when there is no array.
    int32_t GetHighestInstanceIndex() const;
    bool HasArray() const { return m_tables != nullptr; }
    bool InstanceExists(uint32_t index) const;
    void Free();

    bool SupportsMultipleInstances() const { return m_multipleInstances; }

    InstanceTable() = default;
    ~InstanceTable() override { Free(); }

private:
    InstanceControlTable** m_tables = nullptr;
    uint32_t m_tableCount = 0;
    bool m_multipleInstances = false;
};

// The instance-table services, each under the core lock.
namespace Instances {
uint32_t CreateInstance();
bool DeleteInstance(uint32_t index);
void InitializeInstances(uint32_t count);
void ReleaseInstances();
int32_t GetInstanceCount();
bool InstanceExists(uint32_t index);
uint32_t FindInstanceOfControl(InstanceControl* control, int32_t kind);
// False (0xE000000E) unless multiple instances are supported; never in this program.
bool CheckMultipleInstances();
bool SelectInstance(uint32_t index);
bool LeaveInstance(uint32_t index);
} // namespace Instances

} // namespace Ostrel
