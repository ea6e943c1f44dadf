#pragma once
// An ordering point: it has nothing to execute, so when its last gate opens it
// completes at once and releases its dependents, never reaching a thread.

#include "engine/task/task.h"

namespace System {

class SyncNodeTask : public Task {
public:
    explicit SyncNodeTask(const char* name = nullptr) : Task(1, 255, name) {}
    bool IsEmpty() override { return true; }
};

} // namespace System
