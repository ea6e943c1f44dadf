#pragma once
// One world-model change queued for the start of the engine frame. Copying a record
// adds a reference to both handles and to the payload; destroying it drops them.

#include "engine/object/handle.h"
#include "engine/task/delegate.h"

#include <cstdint>

class RefCountedObject;

namespace Engine {

// A call with one 32-bit argument.
struct ArgumentCall {
    void (*function)(void* user, uint32_t argument) = nullptr;
    void* user = nullptr;
    bool IsBound() const { return function != nullptr; }
    void operator()(uint32_t argument) const {
        if (function)
            function(user, argument);
    }
};

struct EngineCommand {
    enum Kind : int32_t {
        kAddEntity = 0,
        kRemoveEntity = 1,
        kUnloadWorld = 2,
        kCall = 3,
        kCallWithArgument = 4,
        kAddDataBlock = 5,
        kRemoveDataBlock = 6,
        kCancelled = 7,
    };

    EngineCommand() = default;
    EngineCommand(const EngineCommand& other);
    EngineCommand& operator=(const EngineCommand& other);
    ~EngineCommand();

    int32_t kind = kCancelled;
    Handle target;
    Handle object;
    System::Delegate call;
    ArgumentCall callWithArgument;
    // Sub-area (add entity), argument (call with argument), block value (data blocks).
    uint32_t value = 0;
    RefCountedObject* payload = nullptr;
};

} // namespace Engine
