#pragma once
// A pure join or fork point: never queued; when its last gate opens it releases its
// dependents in place.

#include "engine/task/task.h"

namespace System {

class JoinTask : public Task {
public:
    JoinTask() : Task(1, 255, nullptr) {}
    explicit JoinTask(const char* name) : Task(1, 255, nullptr) { SetName(name); }
    bool IsEmpty() override { return false; }
    void Schedule() override;
};

} // namespace System
