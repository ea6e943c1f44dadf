#include "engine/object/initializer.h"

#include "engine/object/enginethreadcontext.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/object.h"
#include "engine/object/objectfault.h"
#include "kestle/memory/profiler.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/threadlocal.h"

#include <algorithm>
#include <new>

namespace Engine {

namespace {

// The ordered list: a heap object made by the first registration, freed at shutdown.
SmallArray<Initializer*>* g_list = nullptr;

constinit Initializer g_core[3] = {{-1, 0}, {-1, 1}, {-1, 4}};

InitializerStack* GetStack(bool create) {
    ThreadContext& context = ThreadContext::Get();
    if (!context.initializerStack && create) {
        void* memory = System::Memory::AllocateBlockAligned(sizeof(InitializerStack), alignof(InitializerStack),
                                                            System::Memory::DefaultHeap);
        if (memory)
            context.initializerStack = new (memory) InitializerStack();
    }
    return context.initializerStack;
}

InitializerContext* CurrentContext() {
    InitializerStack* stack = GetStack(false);
    return (stack && stack->current >= 0) ? &stack->contexts[stack->current] : nullptr;
}

CallbackTable* TableForAdd(InitializerStack* stack) {
    InitializerContext* context = &stack->contexts[stack->current];
    if (stack->overrideTable && context->modes[0] == 0)
        return stack->overrideTable;
    return &context->table;
}

void RemapHandles(InitializerContext* context, bool binding) {
    SmallArray<InitializerContext::Slot>& slots = binding ? context->bindingSlots : context->handleSlots;
    for (const InitializerContext::Slot& s : slots) {
        auto* copy = static_cast<ManagedObject*>(context->FindCopy(s.value));
        if (!copy)
            continue;
        if (binding)
            *static_cast<Reference*>(s.slot) = Reference(copy);
        else
            *static_cast<Handle*>(s.slot) = Handle(copy);
    }
}

void EmptyContext(InitializerContext* context) {
    context->ResetPairs();
    context->referenceSlots.ForceSize(0);
    context->handleSlots.ForceSize(0);
    context->bindingSlots.ForceSize(0);
}

void RunAndClearTable(InitializerContext* context) {
    Initializer* running = nullptr;
    Initializer::RunTable(&context->table, &running, 0);
    Initializer::ResetTable(&context->table);
    context->modes[0] = 0;
}

} // namespace

void InitializerContext::AppendPair(void* copy, const void* source) {
    pairs.PushBack(ClonePair{copy, source}, System::Memory::LoadHeap);
    pairsSorted = 0;
}

void InitializerContext::SortPairs() {
    std::sort(pairs.begin(), pairs.end(), [](const ClonePair& a, const ClonePair& b) {
        if (a.source != b.source)
            return uintptr_t(a.source) < uintptr_t(b.source);
        return uintptr_t(a.copy) < uintptr_t(b.copy);
    });
    pairsSorted = 1;
}

void* InitializerContext::FindCopy(const void* source) const {
    const ClonePair* begin = pairs.GetData();
    const ClonePair* end = begin + pairs.GetSize();
    const ClonePair* it = std::lower_bound(begin, end, source, [](const ClonePair& p, const void* key) {
        return uintptr_t(p.source) < uintptr_t(key);
    });
    return (it != end && it->source == source) ? it->copy : nullptr;
}

void InitializerContext::ResetPairs() {
    if (pairs.GetSize() <= kKeptPairs)
        pairs.ForceSize(0);
    else
        pairs.DestroyAll();
    pairsSorted = 0;
}

void Initializer::Register(Initializer* initializer, Initializer* anchor, bool after) {
    System::Profiler::Scope scope("::Engine::Initializer");
    if (!g_list) {
        g_list = System::Memory::NewObject<SmallArray<Initializer*>>(nullptr);
        if (!g_list)
            return;
        g_list->SetKeepOrder(true);
    }
    uint32_t index = g_list->GetSize();
    if (anchor) {
        for (uint32_t i = 0; i < g_list->GetSize(); ++i) {
            if ((*g_list)[i] == anchor) {
                index = after ? i + 1 : i;
                break;
            }
        }
    }
    if (!g_list->InsertGap(index))
        return;
    (*g_list)[index] = initializer;
    for (uint32_t i = 0; i < g_list->GetSize(); ++i)
        (*g_list)[i]->position = int32_t(i);
}

void Initializer::RegisterCoreInitializers() {
    System::Profiler::Scope scope("::Engine::Initializer");
    for (Initializer& stage : g_core)
        Register(&stage, nullptr, false);
    System::ThreadLocal::Reserve(kCleanupPosition, &ReleaseThreadStack);
}

Initializer* Initializer::GetCoreInitializer(uint32_t index) { return index < 3 ? &g_core[index] : nullptr; }
uint32_t Initializer::GetRegisteredCount() { return g_list ? g_list->GetSize() : 0; }
Initializer* Initializer::GetRegistered(uint32_t position) {
    return (g_list && position < g_list->GetSize()) ? (*g_list)[position] : nullptr;
}

void Initializer::Shutdown() {
    if (g_list) {
        for (Initializer* stage : *g_list)
            stage->position = -1;
        System::Memory::DeleteObject(g_list);
    }
    g_list = nullptr;
}

void Initializer::InitTable(CallbackTable* table) {
    ResetTable(table);
    table->countWord = std::min(GetRegisteredCount(), CallbackTable::kStages);
}

void Initializer::AddObjectCallback(CallbackTable* table, Initializer* initializer, void* object,
                                    InitializerFunction function, uint32_t phase, const uint16_t* cachedPositions) {
    System::Profiler::Scope scope("::Engine::Initializer");
    if (initializer->position < 0 || uint32_t(initializer->position) >= CallbackTable::kStages)
        return;
    BigArray<InitializerCallback>& list = table->lists[initializer->position];
    if (cachedPositions) {
        const uint32_t at = cachedPositions[initializer->position];
        if (at < list.GetSize() && list[at].argument == object) {
            list[at] = InitializerCallback{object, function, phase};
            return;
        }
    }
    list.PushBack(InitializerCallback{object, function, phase}, System::Memory::DefaultHeap);
}

void Initializer::AddFunctionCallback(CallbackTable* table, Initializer* initializer, void* argument,
                                      InitializerFunction function, uint32_t phase, const uint16_t* cachedPositions) {
    AddObjectCallback(table, initializer, argument, function, phase, cachedPositions);
}

void Initializer::RunTable(CallbackTable* table, Initializer** output, uint32_t exclusionMask) {
    table->countWord |= CallbackTable::kRunning;
    const uint32_t count = std::min(table->countWord & ~CallbackTable::kRunning, CallbackTable::kStages);
    for (uint32_t i = 0; i < count; ++i) {
        Initializer* stage = GetRegistered(i);
        *output = stage;
        if (!stage || (stage->flags & exclusionMask))
            continue;
        BigArray<InitializerCallback>& list = table->lists[i];
        // Newest first; a callback may add entries, so the size is read each step.
        for (uint32_t n = list.GetSize(); n > 0; --n) {
            if (n > list.GetSize())
                continue;
            InitializerCallback& entry = list[n - 1];
            if (!entry.argument)
                continue;
            const uint32_t phase = entry.phase;
            entry.phase = 0;
            entry.function(entry.argument, phase, output);
        }
    }
}

void Initializer::ResetTable(CallbackTable* table) {
    for (BigArray<InitializerCallback>& list : table->lists)
        list.ForceSize(0);
    table->countWord &= ~CallbackTable::kRunning;
}

bool Initializer::TableHoldsObject(const CallbackTable*, const void*) { return false; }

bool Initializer::PushContext(uint8_t firstMode, uint8_t secondMode) {
    InitializerStack* stack = GetStack(true);
    if (!stack)
        return false;
    if (stack->current + 1 >= InitializerStack::kDepth) {
        KV_OBJECT_FAULT("more than eight nested initializer contexts on one thread");
        return false;
    }
    InitializerContext& context = stack->contexts[++stack->current];
    context.heap = System::Memory::DefaultHeap;
    context.ResetPairs();
    context.referenceSlots.ForceSize(0);
    context.handleSlots.ForceSize(0);
    context.bindingSlots.ForceSize(0);
    InitTable(&context.table);
    context.modes[0] = firstMode;
    context.modes[1] = secondMode;
    return true;
}

void Initializer::PopContext() {
    InitializerStack* stack = GetStack(false);
    if (!stack || stack->current < 0)
        return;
    InitializerContext& context = stack->contexts[stack->current];
    context.SortPairs();
    for (const InitializerContext::Slot& s : context.referenceSlots)
        if (void* copy = context.FindCopy(s.value))
            *static_cast<void**>(s.slot) = copy;
    RemapHandles(&context, false);
    RemapHandles(&context, true);
    EmptyContext(&context);
    RunAndClearTable(&context);
    EmptyContext(&context);
    --stack->current;
}

void Initializer::RunCurrentTable() {
    InitializerStack* stack = GetStack(false);
    if (!stack || stack->current < 0)
        return;
    RunAndClearTable(&stack->contexts[stack->current]);
}

void Initializer::ResetAll() {
    InitializerStack* stack = GetStack(false);
    if (!stack)
        return;
    for (InitializerContext& context : stack->contexts) {
        EmptyContext(&context);
        ResetTable(&context.table);
        context.modes[0] = 0;
        context.modes[1] = 0;
    }
    stack->current = -1;
}

bool Initializer::CloneList(const SmallArray<Object*>& source, SmallArray<Object*>* destination, bool openContext) {
    const uint32_t count = source.GetSize();
    destination->ForceSize(0);
    if (count > destination->GetCapacity() && !destination->Reserve(count))
        return false;
    const bool pushed = openContext && PushContext(0, 0);
    for (uint32_t i = 0; i < count; ++i)
        destination->PushBack(source[i] ? source[i]->Clone(nullptr) : nullptr);
    if (pushed)
        PopContext();
    return true;
}

InitializerContext* Initializer::GetCurrentContext() { return CurrentContext(); }

int32_t Initializer::GetDepth() {
    InitializerStack* stack = GetStack(false);
    return stack ? stack->current + 1 : 0;
}

void Initializer::RecordPointer(const void* source, void* copy) {
    if (InitializerContext* context = CurrentContext())
        context->AppendPair(copy, source);
}

void Initializer::RecordReference(void** slot, void* reference, bool skip) {
    *slot = skip ? nullptr : reference;
    if (!reference)
        return;
    if (InitializerContext* context = CurrentContext())
        context->referenceSlots.PushBack(InitializerContext::Slot{reference, slot});
}

void Initializer::AssignHandle(Handle* slot, const Handle& source) {
    *slot = source;
    if (ManagedObject* object = source.GetRaw())
        if (InitializerContext* context = CurrentContext())
            context->handleSlots.PushBack(InitializerContext::Slot{object, slot});
}

void Initializer::AssignHandle(Handle* slot, const Handle& source, bool clear) {
    if (clear)
        *slot = Handle();
    else
        AssignHandle(slot, source);
}

void Initializer::AssignReference(Reference* slot, const Reference& source, bool clear) {
    if (clear)
        *slot = Reference();
    else
        AssignReference(slot, source);
}

void Initializer::AssignReference(Reference* slot, const Reference& source) {
    *slot = source;
    if (ManagedObject* object = source.GetRaw())
        if (InitializerContext* context = CurrentContext())
            context->bindingSlots.PushBack(InitializerContext::Slot{object, slot});
}

void Initializer::Add(void* object, InitializerFunction function, Initializer* initializer,
                      const uint16_t* cachedPositions) {
    InitializerStack* stack = GetStack(true);
    if (!stack || stack->current < 0)
        return;
    AddObjectCallback(TableForAdd(stack), initializer, object, function, 2, cachedPositions);
}

void Initializer::GetCounts(uint16_t counts[CallbackTable::kStages]) {
    InitializerStack* stack = GetStack(false);
    if (!stack || stack->current < 0) {
        std::fill(counts, counts + CallbackTable::kStages, uint16_t(0));
        return;
    }
    const CallbackTable* table = TableForAdd(stack);
    for (uint32_t i = 0; i < CallbackTable::kStages; ++i)
        counts[i] = uint16_t(table->lists[i].GetSize());
}

void Initializer::SetOverrideTable(CallbackTable* table) {
    if (InitializerStack* stack = GetStack(true))
        stack->overrideTable = table;
}

int32_t Initializer::ReleaseThreadStack() {
    ThreadContext& context = ThreadContext::Get();
    if (InitializerStack* stack = context.initializerStack) {
        context.initializerStack = nullptr;
        stack->~InitializerStack();
        System::Memory::FreeBlock(stack);
    }
    return 0;
}

} // namespace Engine
