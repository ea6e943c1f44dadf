#pragma once
// Initializers: a global ordered list of stages, and per-thread contexts that
// collect, per stage, the callbacks objects register while a group of objects is
// loaded or copied. When a context ends, references written into copies are
// remapped to the copies, then the stages run in list order, newest callback
// first within a stage. Contexts are per thread and take no lock; the list is
// written only during start-up.

#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Handle;
class ManagedObject;
class Object;
class Reference;

namespace Engine {

struct Initializer;

// Called with (argument, phase, variable holding the stage being run).
using InitializerFunction = void (*)(void* argument, uint32_t phase, Initializer** stage);

struct InitializerCallback {
    void* argument;  // null: an empty entry
    InitializerFunction function;
    uint32_t phase;
};

struct CallbackTable {
    static constexpr uint32_t kStages = 16;
    static constexpr uint32_t kRunning = 0x80000000u;
    BigArray<InitializerCallback> lists[kStages];
    // Bits 0-30: stages in use (list size at creation); bit 31 while running.
    uint32_t countWord = 0;
};

struct ClonePair {
    void* copy;
    const void* source;
};

struct InitializerContext {
    struct Slot {
        const void* value;
        void* slot;
    };
    // Pair storage kept for the next use up to this many pairs.
    static constexpr uint32_t kKeptPairs = 512;

    SmallArray<Slot> referenceSlots;
    SmallArray<Slot> handleSlots;
    SmallArray<Slot> bindingSlots;
    CallbackTable table;
    Kestle::Allocator* heap = nullptr;
    uint8_t modes[2] = {0, 0};
    uint8_t pairsSorted = 0;
    BigArray<ClonePair> pairs;

    void AppendPair(void* copy, const void* source);
    void SortPairs();
    // The copy made of the source in this context, or null.
    void* FindCopy(const void* source) const;
    // Count to 0 (storage kept) up to kKeptPairs pairs, else storage freed.
    void ResetPairs();
};

struct InitializerStack {
    static constexpr int32_t kDepth = 8;
    InitializerContext contexts[kDepth];
    int32_t current = -1;
    CallbackTable* overrideTable = nullptr;
};



struct Initializer {
    // Position in the ordered list; -1 until registered.
    int32_t position;
    // Exclusion bits: a run whose mask shares a bit skips the stage.
    uint32_t flags;


    // Inserts in front of the anchor (after it with the switch), else appends; then
    // renumbers the positions. An anchor not in the list counts as none.
    static void Register(Initializer* initializer, Initializer* anchor, bool after);
    // The three core stages (flags 0, 1 and 4), appended in that order, and the
    // thread clean-up that frees a thread's initializer stack.
    static void RegisterCoreInitializers();
    static Initializer* GetCoreInitializer(uint32_t index);
    static uint32_t GetRegisteredCount();
    static Initializer* GetRegistered(uint32_t position);
    // Frees the ordered list.
    static void Shutdown();

    static void AddObjectCallback(CallbackTable* table, Initializer* initializer, void* object, InitializerFunction function,
                           uint32_t phase, const uint16_t* cachedPositions);
    static void AddFunctionCallback(CallbackTable* table, Initializer* initializer, void* argument,
                             InitializerFunction function, uint32_t phase, const uint16_t* cachedPositions);
    static void RunTable(CallbackTable* table, Initializer** output, uint32_t exclusionMask);
    static void ResetTable(CallbackTable* table);
    static void InitTable(CallbackTable* table);
    static bool TableHoldsObject(const CallbackTable* table, const void* object);

    // The calling thread's contexts.
    static bool PushContext(uint8_t firstMode, uint8_t secondMode);
    static void PopContext();
    static InitializerContext* GetCurrentContext();
    static int32_t GetDepth();
    static void RecordPointer(const void* source, void* copy);
    // Stores the reference (0 with skip) and records the slot when it is not null.
    static void RecordReference(void** slot, void* reference, bool skip);
    // Tracked assignments: the slot takes the source's container and is listed for remapping.
    static void AssignHandle(Handle* slot, const Handle& source);
    static void AssignReference(Reference* slot, const Reference& source);
    // With clear the slot takes the null container and nothing is recorded.
    static void AssignHandle(Handle* slot, const Handle& source, bool clear);
    static void AssignReference(Reference* slot, const Reference& source, bool clear);
    static void Add(void* object, InitializerFunction function, Initializer* initializer, const uint16_t* cachedPositions);
    // A method of the object as the late initialisation.
    template <typename T, void (T::*Method)(uint32_t phase)>
    static void AddObjectMethod(T* object, Initializer* initializer, const uint16_t* cachedPositions = nullptr) {
        Add(object, [](void* argument, uint32_t phase, Initializer**) { (static_cast<T*>(argument)->*Method)(phase); },
            initializer, cachedPositions);
    }
    static void GetCounts(uint16_t counts[CallbackTable::kStages]);
    // Runs the current context's table, clears it and its first mode, without
    // committing or popping.
    static void RunCurrentTable();
    // Empties all eight contexts of the calling thread and closes them.
    static void ResetAll();
    // Resizes the destination to the source's count and fills it with a clone of
    // each source object (null stays null); with openContext the clones are made
    // inside their own context, so references among them end at the copies.
    static bool CloneList(const SmallArray<Object*>& source, SmallArray<Object*>* destination, bool openContext);
    static void SetOverrideTable(CallbackTable* table);
    // Frees the calling thread's stack (the thread clean-up).
    static int32_t ReleaseThreadStack();
    // Thread-local position whose clean-up frees the initializer stack.
    static constexpr uint32_t kCleanupPosition = 14;
};

} // namespace Engine
