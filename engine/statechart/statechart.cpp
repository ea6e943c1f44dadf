#include "engine/statechart/statechart.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/statechart/statechartevents.h"
#include "engine/statechart/statechartsniffdata.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/assert.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define KV_STATECHART_MEMBER(name, member, valueClass, type, element)                                          \
    {0, Crc32::HashStringConst(name), (valueClass), PropertyDescriptor::MakeTypeWord(type, element),           \
     PropertyDescriptor::MakeLocation(offsetof(Statechart, member)), nullptr, nullptr, 0}

PropertyDescriptor Statechart::s_properties[] = {
    KV_STATECHART_MEMBER("ActiveStates", m_activeStates, StatechartState::kClassID, kTypeSmallArray, kTypeObjectPtr),
    KV_STATECHART_MEMBER("StatechartDesc", m_desc, StatechartDesc::kClassID, kTypeObjectPtr, 0),
    KV_STATECHART_MEMBER("History", m_history, StatechartStateDesc::kClassID, kTypeSmallArray, kTypeObjectPtr),
    KV_STATECHART_MEMBER("StateOrderRanges", m_stateOrderRanges, 0, kTypeSmallArray, kTypeU64),
    KV_STATECHART_MEMBER("RootStatechart", m_root, Statechart::kClassID, kTypeObjectPtr, 0),
    KV_STATECHART_MEMBER("EmbeddedDepth", m_embeddedDepth, 0, kTypeU16, 0),
    KV_STATECHART_MEMBER("EmbeddedParentState", m_embeddedParentState, StatechartState::kClassID, kTypeObjectPtr, 0),
    KV_STATECHART_MEMBER("EmbeddedParentStatechart", m_embeddedParentStatechart, Statechart::kClassID, kTypeObjectPtr,
                         0),
    KV_STATECHART_MEMBER("EmbeddedParentStateDesc", m_embeddedParentStateDesc, StatechartStateDesc::kClassID,
                         kTypeObjectPtr, 0),
    KV_STATECHART_MEMBER("EmbeddedParentStateIndex", m_embeddedParentStateIndex, 0, kTypeU8, 0),
    KV_STATECHART_MEMBER("EmbeddedStatecharts", m_embedded, Statechart::kClassID, kTypeSmallArray, kTypeObjectPtr),
};

constinit ClassDescriptor Statechart::s_classDescriptor = Engine::DescribeClass<Statechart>(
    "Statechart", Object::kClassID, 0, s_properties, uint32_t(std::size(s_properties)));

void Statechart::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

using Record = StatechartReactionRecord;

namespace {

constexpr uint32_t kRootRangeBegin = 1;
constexpr uint32_t kRootRangeEnd = 0xFFFFFFFEu;
constexpr uint32_t kStaleRange = 0xFFFFFFFFu;
constexpr uint32_t kStateMemoryAlignment = 16;

uint64_t MakeRange(uint32_t begin, uint32_t end) { return uint64_t(begin) | (uint64_t(end) << 32); }

} // namespace

// ---------------------------------------------------------------- dispatch data

StatechartDispatchData::StatechartDispatchData(Statechart* owner) : table(owner) {
    ringItems = static_cast<StatechartEventRef*>(
        System::Memory::AllocateBlock(sizeof(StatechartEventRef) * size_t(kRingCapacity)));
    ringCapacity = ringItems ? kRingCapacity : 0;
}

StatechartDispatchData::~StatechartDispatchData() {
    while (ringCount > 0) {
        ringItems[ringHead].Release();
        ringHead = (ringHead + 1) % ringCapacity;
        --ringCount;
    }
    System::Memory::FreeBlock(ringItems);
}

// ---------------------------------------------------------------- construction

Statechart::Statechart() : m_root(this) { m_activeStates.SetKeepOrder(true); }

Statechart::~Statechart() {
    // Generated destructors stop first; this keeps a forgotten running instance
    // from leaving records of freed state objects in its root's table.
    if (IsRunning())
        Stop();
    if (m_embeddedParentStatechart)
        m_embeddedParentStatechart->DetachChildFromSlots(m_embeddedParentStateDesc, this);
    DeleteAllEmbedded();
    RemoveFunctionRecords();
    System::Memory::FreeBlock(m_stateMemory);
    m_stateMemory = nullptr;
    DestroyDispatchData();
}

Object* Statechart::Clone(Object* destination) const {
    // A running statechart is not copied: the clone context learns the pair only.
    if (destination)
        Engine::Initializer::RecordPointer(this, destination);
    return destination;
}

void Statechart::SetDescription(StatechartDesc* desc, uint32_t historyCount, uint32_t slotCount) {
    m_desc = desc;
    m_history.ResizeFill(historyCount, nullptr);
    m_embedded.ResizeFill(slotCount, nullptr);
    const uint32_t states = desc ? desc->StateCount : 0;
    m_stateOrderRanges.ResizeFill(states, 0);
    m_activeStateBits.ResizeFillInt((states + 31) / 32, 0);
    m_activeBitCount = states;
    Initialize();
}

void Statechart::Initialize() {
    if (!m_desc || m_desc->StateTraversal.IsEmpty() || m_stateOrderRanges.IsEmpty())
        return;
    const SmallArray<uint8_t>& tour = m_desc->StateTraversal;
    const uint8_t first = tour[0], last = tour[tour.GetSize() - 1];
    m_stateOrderRanges[first] = MakeRange(kStaleRange, GetRangeEnd(first));
    m_stateOrderRanges[last] = MakeRange(GetRangeBegin(last), kStaleRange);
    if (m_desc->Functions.IsEmpty())
        return;
    if (UpdateOrderRanges() && m_root->m_dispatchData)
        m_root->m_dispatchData->table.Renumber();
    AddFunctionRecords();
}

void Statechart::SetupDispatchData() {
    if (m_root == this) {
        if (!m_dispatchData)
            m_dispatchData = System::Memory::NewObject<StatechartDispatchData>(nullptr, this);
    } else {
        DestroyDispatchData();
    }
}

void Statechart::DestroyDispatchData() {
    System::Memory::DeleteObject(m_dispatchData);
    m_dispatchData = nullptr;
}

// ---------------------------------------------------------------- order ranges

uint32_t Statechart::GetRootRangeEnd() const {
    if (!m_desc || m_desc->StateTraversal.IsEmpty() || m_stateOrderRanges.IsEmpty())
        return kRootRangeEnd;
    return GetRangeEnd(m_desc->StateTraversal[0]);
}

bool Statechart::UpdateOrderRanges() {
    if (!m_desc || m_desc->StateTraversal.IsEmpty() || m_stateOrderRanges.IsEmpty())
        return false;
    uint32_t begin = kRootRangeBegin, end = kRootRangeEnd;
    bool changed = false;
    if (m_root != this && m_embeddedParentStatechart) {
        Statechart* parent = m_embeddedParentStatechart;
        changed = parent->UpdateOrderRanges();
        const StatechartStateDesc* host = m_embeddedParentStateDesc;
        const uint32_t pb = parent->GetRangeBegin(host->Index), pe = parent->GetRangeEnd(host->Index);
        uint32_t width = host->EmbeddedCount ? (pe - pb) / host->EmbeddedCount : 0;
        // Too deep an embedding leaves no room: the range collapses instead of wrapping.
        KESTLE_ASSERT(width >= 2, "embedded statechart order range too narrow");
        if (width < 2)
            width = 2;
        begin = pb + uint32_t(m_embeddedParentStateIndex - host->EmbeddedIndexBegin) * width + 1;
        end = begin + width - 2;
    }
    const SmallArray<uint8_t>& tour = m_desc->StateTraversal;
    const uint8_t first = tour[0], last = tour[tour.GetSize() - 1];
    if (GetRangeBegin(first) == begin && GetRangeEnd(last) == end)
        return changed;

    const uint32_t slots = m_embedded.GetSize();
    const uint64_t needed = 2ull * m_desc->StateCount;
    uint32_t step = 0;
    if (slots != 0) {
        const bool fits = uint64_t(end) >= uint64_t(begin) + needed;
        KESTLE_ASSERT(fits, "embedded statechart order range too narrow for its states");
        step = fits ? uint32_t((end - needed - begin) / slots) : 0;
    }
    for (uint32_t i = 0; i < m_stateOrderRanges.GetSize(); ++i)
        m_stateOrderRanges[i] = 0;
    // First visits open a range and leave room for the state's embedded statecharts.
    uint32_t f = begin;
    SmallArray<uint8_t> seen;
    seen.ResizeFill(m_stateOrderRanges.GetSize(), 0);
    for (uint8_t index : tour) {
        if (index >= m_stateOrderRanges.GetSize())
            continue;
        if (!seen[index]) {
            seen[index] = 1;
            m_stateOrderRanges[index] = MakeRange(f, 0);
            const StatechartStateDesc* state = index < m_desc->States.GetSize() ? m_desc->States[index] : nullptr;
            f += 1 + step * (state ? state->EmbeddedCount : 0u);
        } else {
            m_stateOrderRanges[index] = MakeRange(GetRangeBegin(index), f);
            f += 1;
        }
    }
    m_stateOrderRanges[first] = MakeRange(begin, GetRangeEnd(first));
    m_stateOrderRanges[last] = MakeRange(GetRangeBegin(last), end);
    return true;
}

// ---------------------------------------------------------------- handler records

bool Statechart::AddFunctionRecords() {
    if (!m_desc || m_desc->Functions.IsEmpty())
        return false;
    SetupDispatchData();
    m_root->SetupDispatchData();
    StatechartDispatchData* data = m_root->m_dispatchData;
    if (!data)
        return true;
    const uint32_t order = GetRootRangeEnd();
    for (const StatechartFunction* function : m_desc->Functions) {
        const uint32_t id = function->Method ? function->Method->Id : 0;
        data->table.Append(Record{order, Record::MakeKey(id, Record::kFunction), this,
                                  reinterpret_cast<uintptr_t>(function->Handler), 0, 0});
    }
    return true;
}

bool Statechart::RemoveFunctionRecords() {
    if (!m_desc || m_desc->Functions.IsEmpty())
        return false;
    if (StatechartDispatchData* data = m_root->m_dispatchData) {
        StatechartReactionTable& table = data->table;
        table.Commit(false);
        for (uint32_t i = 0; i < table.GetSize(); ++i) {
            const Record& record = table.GetRecord(i);
            if (!record.IsRemoved() && record.GetKind() == Record::kFunction && record.target == this)
                table.MarkRemovedAt(i);
        }
    }
    return true;
}

template <typename Match>
bool Statechart::RemoveMatches(uint32_t id, bool byId, Match match, bool removeAll) {
    StatechartDispatchData* data = m_root->m_dispatchData;
    if (!data)
        return false;
    StatechartReactionTable& table = data->table;
    table.Commit(false);
    bool found = false;
    for (uint32_t i = byId ? table.LowerBound(id) : 0; i < table.GetSize(); ++i) {
        const Record& record = table.GetRecord(i);
        if (record.IsRemoved())
            continue;
        if (byId && record.GetId() != id)
            break;
        if (!match(record))
            continue;
        found = true;
        if (!removeAll)
            return true;
        table.MarkRemovedAt(i);
    }
    return found;
}

const StatechartReactionRecord* Statechart::AddListener(uint16_t priority, uint32_t methodId, void* object,
                                                        ListenerHandler handler) {
    StatechartDispatchData* data = m_root->m_dispatchData;
    KESTLE_CHECK_RETURN(data != nullptr, "listeners need a started statechart tree", nullptr);
    const uint16_t sequence = m_root->m_handlerSequence++;
    data->table.Append(Record{(uint32_t(priority) << 16) + sequence, Record::MakeKey(methodId, Record::kListener),
                              this, reinterpret_cast<uintptr_t>(object), reinterpret_cast<uintptr_t>(handler), 0});
    return &data->table.GetRecord(data->table.GetSize() - 1);
}

void Statechart::RemoveListener(uint32_t methodId, void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    RemoveMatches(methodId, true,
                  [key](const Record& r) { return r.GetKind() == Record::kListener && r.word3 == key; }, true);
}

void Statechart::RemoveListenersOf(void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    RemoveMatches(0, false, [key](const Record& r) { return r.GetKind() == Record::kListener && r.word3 == key; },
                  true);
}

bool Statechart::HasListener(uint32_t methodId, void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    return RemoveMatches(methodId, true,
                         [key](const Record& r) { return r.GetKind() == Record::kListener && r.word3 == key; },
                         false);
}

bool Statechart::AddSniffer(uint16_t eventId, void* object, SnifferHandler handler) {
    if (HasSniffer(object, eventId))
        return false;
    StatechartDispatchData* data = m_root->m_dispatchData;
    KESTLE_CHECK_RETURN(data != nullptr, "sniffers need a started statechart tree", false);
    const uint16_t sequence = m_root->m_handlerSequence++;
    data->table.Append(Record{(1u << 16) + sequence, Record::MakeKey(eventId, Record::kSniffer), this,
                              reinterpret_cast<uintptr_t>(handler), reinterpret_cast<uintptr_t>(object), eventId});
    return true;
}

bool Statechart::HasSniffer(void* object, uint16_t eventId) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    return RemoveMatches(eventId, true,
                         [key](const Record& r) { return r.GetKind() == Record::kSniffer && r.word4 == key; }, false);
}

bool Statechart::HasSnifferOf(void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    return RemoveMatches(0, false, [key](const Record& r) { return r.GetKind() == Record::kSniffer && r.word4 == key; },
                         false);
}

void Statechart::RemoveSniffer(uint16_t eventId, void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    RemoveMatches(eventId, true,
                  [key](const Record& r) { return r.GetKind() == Record::kSniffer && r.word4 == key; }, true);
}

void Statechart::RemoveSniffersOf(void* object) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    RemoveMatches(0, false, [key](const Record& r) { return r.GetKind() == Record::kSniffer && r.word4 == key; },
                  true);
}

bool Statechart::RemoveAllSniffers() {
    return RemoveMatches(0, false, [](const Record& r) { return r.GetKind() == Record::kSniffer; }, true);
}

// ---------------------------------------------------------------- sends

bool Statechart::IsDispatching() const { return m_root->GetDispatchDepth() > 0; }

uint32_t Statechart::GetQueuedCount() const {
    const StatechartDispatchData* data = m_root->m_dispatchData;
    return data ? uint32_t(data->ringCount) : 0u;
}

uint32_t Statechart::GetDroppedCount() const {
    const StatechartDispatchData* data = m_root->m_dispatchData;
    return data ? data->droppedCount : 0u;
}

bool Statechart::SendEvent(uint16_t id, void* argument) {
    if (id == 0)
        return false;
    StatechartEventRef event = StatechartEventRef::Plain(id, argument);
    Statechart* root = m_root;
    if (root->GetDispatchDepth() > 0) {
        root->PostEvent(&event, this, nullptr);
        return false;
    }
    const bool handled = DispatchWalk(&event, nullptr);
    root->ProcessQueuedEvents();
    return handled;
}

bool Statechart::SendEvent_RequestGranted(SpawnRequester* requester) {
    return SendEvent(StatechartEvents::g_requestGranted, requester);
}

bool Statechart::SendEvent_RequestEnded(SpawnRequester* requester) {
    return SendEvent(StatechartEvents::g_requestEnded, requester);
}

bool Statechart::SendEvent_7258e8a5(Object** result) {
    const uint16_t id = StatechartEvents::g_entityAIQuery;
    if (id == 0)
        return false;
    const int answer = SendMethod(id, result);
    if (answer != kMethodNotHandled && answer != kMethodNoAnswer)
        return true;
    return CallFallback(id, result);
}

void Statechart::SendEvent(Statechart* target, uint16_t eventId, DispatchCache* cache) {
    if (!target)
        return;
    StatechartEventRef event = StatechartEventRef::Plain(eventId);
    target->m_root->PostEvent(&event, nullptr, cache);
}

void Statechart::SendEventObject(Statechart* target, Object* event, DispatchCache* cache) {
    if (!target || !event)
        return;
    StatechartEventRef ref{event, uint16_t(event->GetClassDescriptor()->treeExit), StatechartEventRef::kObject};
    target->m_root->PostEvent(&ref, nullptr, cache);
}

void Statechart::PostEvent(StatechartEventRef* event, Statechart*, DispatchCache* cache) {
    StatechartEventRef refused;
    if (event->GetKind() == StatechartEventRef::kClassData) {
        KESTLE_ASSERT(event->GetKind() != StatechartEventRef::kClassData,
                      "statechart events carrying plain class data are not supported");
        refused = StatechartEventRef{nullptr, event->Key, StatechartEventRef::kEmpty};
        event = &refused;
    }
    if (GetDispatchDepth() <= 0) {
        Dispatch(event, cache);
        ProcessQueuedEvents();
        return;
    }
    // A root that never started still queues what its own handlers send.
    SetupDispatchData();
    StatechartDispatchData* data = m_dispatchData;
    if (!data)
        return;
    if (data->ringCount >= data->ringCapacity) {
        ++data->droppedCount; // full: dropped without notice to the sender
        return;
    }
    data->ringItems[data->ringTail] = event->Duplicate();
    data->ringTail = (data->ringTail + 1) % data->ringCapacity;
    ++data->ringCount;
}

void Statechart::ProcessQueuedEvents() {
    StatechartDispatchData* data = m_dispatchData;
    while (data && data->ringCount > 0) {
        StatechartEventRef event = data->ringItems[data->ringHead];
        data->ringHead = (data->ringHead + 1) % data->ringCapacity;
        --data->ringCount;
        Dispatch(&event, nullptr);
        event.Release();
        data = m_dispatchData;
    }
}

void Statechart::ReleaseQueuedEvents() {
    StatechartDispatchData* data = m_dispatchData;
    while (data && data->ringCount > 0) {
        data->ringItems[data->ringHead].Release();
        data->ringHead = (data->ringHead + 1) % data->ringCapacity;
        --data->ringCount;
    }
}

void Statechart::Dispatch(StatechartEventRef* event, DispatchCache* cache) { DispatchWalk(event, cache); }

bool Statechart::CallFallback(uint16_t id, void* argument) {
    Statechart* root = m_root;
    root->m_dispatchDepth.fetch_add(1);
    const bool handled = HandleEvent(id, argument);
    if (root->m_dispatchDepth.fetch_sub(1) == 1 && root == this)
        ProcessQueuedEvents();
    return handled;
}

bool Statechart::HandleEvent(uint16_t, void*) { return false; }

bool Statechart::DispatchWalk(StatechartEventRef* event, DispatchCache* cache) {
    Statechart* root = m_root;
    root->m_dispatchDepth.fetch_add(1);
    const uint32_t key = event->Key;
    bool handled = false;
    DispatchCursor cursor{-1, root};
    bool registered = false;
    try {
    if (StatechartDispatchData* data = root->m_dispatchData) {
        StatechartReactionTable& table = data->table;
        table.Commit(false);
        table.AddCursor(&cursor);
        registered = true;

        int32_t position;
        if (cache && (cache->position & DispatchCache::kPositionMask) != DispatchCache::kEmpty &&
            cache->generation == table.GetGeneration() && cache->event == key) {
            const uint32_t cached = cache->position & DispatchCache::kPositionMask;
            position = cached == DispatchCache::kNoRecord ? -1 : int32_t(cached);
        } else {
            const uint32_t found = table.LowerBound(key);
            position = found < table.GetSortedCount() ? int32_t(found) : -1;
            if (cache) {
                cache->event = key;
                cache->generation = table.GetGeneration();
                cache->position = (cache->position & ~DispatchCache::kPositionMask) |
                                  (position < 0 ? DispatchCache::kNoRecord : uint32_t(position));
            }
        }
        cursor.position = position;

        bool haveHandled = false;
        uint32_t handledBegin = 0, handledOrder = 0;
        const void* lastState = nullptr;
        while (cursor.position >= 0 && uint32_t(cursor.position) < table.GetSortedCount()) {
            // A copy: handlers may commit the table and move records.
            const Record record = table.GetRecord(uint32_t(cursor.position));
            ++cursor.position;
            if (record.IsRemoved())
                continue;
            const uint32_t kind = record.GetKind();
            if (kind != Record::kSniffer && kind != Record::kTransition && kind != Record::kReaction)
                break;
            const uint32_t lower = uint32_t((kind == Record::kSniffer ? record.word5 : record.word4) & 0xFFFFu);
            if (lower > key || record.GetId() < key)
                break;
            if (kind == Record::kSniffer) {
                StatechartSniffData sniff(*event, this);
                reinterpret_cast<SnifferHandler>(record.word3)(reinterpret_cast<void*>(record.word4), &sniff);
                if (sniff.ResultValue == StatechartSniffData::RESULT_CONSUMED)
                    break;
                continue;
            }
            // A record of an ancestor of a state that already handled the event.
            if (haveHandled && uint32_t(record.word3) < handledBegin && handledOrder < record.order)
                continue;
            // Of consecutive records of one state only the first is considered.
            if (record.target == lastState)
                continue;
            lastState = record.target;
            auto* state = static_cast<StatechartState*>(record.target);
            auto* reaction = reinterpret_cast<StatechartReaction*>(record.word5);
            if (reaction->Condition.Function && !reaction->Condition.Function(state, event))
                continue;
            if (reaction->Action.Function)
                reaction->Action.Function(state, event);
            if (kind == Record::kTransition)
                state->GetStatechart()->Transition(state, static_cast<StatechartTransition*>(reaction)->Destination);
            haveHandled = true;
            handledBegin = uint32_t(record.word3);
            handledOrder = record.order;
            handled = true;
        }
        registered = false;
        ReactionDispatch::Detach(root, &cursor);
        if (root->m_dispatchData && !root->m_dispatchData->eventless.IsEmpty())
            root->RunEventlessTransitions();
    }
    if (!handled)
        handled = HandleEvent(uint16_t(key), event->Payload);
    } catch (...) {
        // A throwing handler leaves the tree able to take events again.
        if (registered)
            ReactionDispatch::Detach(root, &cursor);
        root->m_dispatchDepth.fetch_sub(1);
        throw;
    }
    root->m_dispatchDepth.fetch_sub(1);
    return handled;
}

int Statechart::SendMethod(uint32_t methodId, void* argument) {
    Statechart* const self = this;
    return SendTyped(&self, methodId, argument);
}

int Statechart::WalkMethod(uint32_t methodId, MethodInvoker invoke, void* context) {
    Statechart* root = m_root;
    StatechartDispatchData* data = root->m_dispatchData;
    if (!data)
        return kMethodNoAnswer;
    StatechartReactionTable& table = data->table;
    table.Commit(false);
    DispatchCursor cursor{int32_t(table.LowerBound(methodId)), root};
    root->m_dispatchDepth.fetch_add(1);
    table.AddCursor(&cursor);
    int result = kMethodNoAnswer;
    try {
    while (cursor.position >= 0 && uint32_t(cursor.position) < table.GetSortedCount()) {
        const Record record = table.GetRecord(uint32_t(cursor.position));
        ++cursor.position;
        if (record.IsRemoved())
            continue;
        if (record.GetId() != methodId)
            break;
        switch (record.GetKind()) {
        case Record::kListener:
            result = invoke(Record::kListener, reinterpret_cast<void*>(record.word3), record.word4, context);
            break;
        case Record::kStateMethod:
            result = invoke(Record::kStateMethod, record.target, record.word5, context);
            break;
        case Record::kFunction:
            result = invoke(Record::kFunction, record.target, record.word3, context);
            break;
        default:
            continue; // event records never share an id with a method
        }
        if (result != kMethodNotHandled)
            break;
    }
    } catch (...) {
        ReactionDispatch::End(root, &cursor);
        throw;
    }
    ReactionDispatch::End(root, &cursor);
    return result;
}

void ReactionDispatch::End(Statechart* root, DispatchCursor* cursor) {
    // Detached first, so queued events that throw cannot leave it listed.
    if (cursor)
        Detach(root, cursor);
    if (root->m_dispatchDepth.fetch_sub(1) == 1 && root->IsRunning())
        root->ProcessQueuedEvents();
}

bool ReactionDispatch::Detach(Statechart* root, DispatchCursor* cursor) {
    return root->m_dispatchData && root->m_dispatchData->table.RemoveCursor(cursor);
}

void Statechart::RunEventlessTransitions() {
    StatechartDispatchData* data = m_dispatchData;
    for (uint32_t run = 0; run < kEventlessRunLimit && data && !data->eventless.IsEmpty(); ++run) {
        SmallArray<Record>& list = data->eventless;
        uint32_t best = 0;
        for (uint32_t i = 1; i < list.GetSize(); ++i) {
            const Record& r = list[i];
            const Record& b = list[best];
            if (r.key < b.key || (r.key == b.key && r.order < b.order))
                best = i;
        }
        const Record record = list[best];
        list.RemoveAt(best);
        auto* state = static_cast<StatechartState*>(record.target);
        auto* transition = reinterpret_cast<StatechartTransition*>(record.word5);
        StatechartEventRef empty = StatechartEventRef::EmptyRef();
        if (transition->Action.Function)
            transition->Action.Function(state, &empty);
        state->GetStatechart()->Transition(state, transition->Destination);
        data = m_dispatchData;
    }
}

// ---------------------------------------------------------------- states

uint32_t Statechart::LowerBoundActive(uint16_t orderBegin) const {
    uint32_t first = 0, count = m_activeStates.GetSize();
    while (count > 0) {
        const uint32_t half = count / 2;
        if (m_activeStates[first + half]->GetStateDesc()->OrderBegin < orderBegin) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

StatechartState* Statechart::FindActiveState(const StatechartStateDesc* desc) const {
    if (!desc)
        return nullptr;
    const uint32_t i = LowerBoundActive(desc->OrderBegin);
    if (i < m_activeStates.GetSize() && m_activeStates[i]->GetStateDesc() == desc)
        return m_activeStates[i];
    return nullptr;
}

void Statechart::AddStateRecords(StatechartState* state) {
    StatechartDispatchData* data = m_root->m_dispatchData;
    if (!data)
        return;
    const StatechartStateDesc* desc = state->GetStateDesc();
    const uint32_t begin = GetRangeBegin(desc->Index), end = GetRangeEnd(desc->Index);
    for (StatechartTransition* t : desc->Transitions) {
        const Record record{end, Record::MakeKey(t->LastEvent, Record::kTransition), state, begin, t->FirstEvent,
                            reinterpret_cast<uintptr_t>(t)};
        if (t->LastEvent == 0)
            data->eventless.PushBack(record);
        else
            data->table.Append(record);
    }
    for (StatechartReaction* r : desc->Reactions)
        data->table.Append(Record{end, Record::MakeKey(r->LastEvent, Record::kReaction), state, begin, r->FirstEvent,
                                  reinterpret_cast<uintptr_t>(r)});
    for (StatechartStateMethod* m : desc->Methods) {
        const uint32_t id = m->Method ? m->Method->Id : 0;
        data->table.Append(Record{end, Record::MakeKey(id, Record::kStateMethod), state, begin, id,
                                  reinterpret_cast<uintptr_t>(m->Handler)});
    }
}

void Statechart::RemoveStateRecords(StatechartState* state) {
    StatechartDispatchData* data = m_root->m_dispatchData;
    if (!data)
        return;
    const StatechartStateDesc* desc = state->GetStateDesc();
    const uint32_t begin = GetRangeBegin(desc->Index), end = GetRangeEnd(desc->Index);
    for (StatechartTransition* t : desc->Transitions) {
        const Record record{end, Record::MakeKey(t->LastEvent, Record::kTransition), state, begin, t->FirstEvent,
                            reinterpret_cast<uintptr_t>(t)};
        if (t->LastEvent != 0) {
            data->table.MarkRemoved(record);
            continue;
        }
        SmallArray<Record>& list = data->eventless;
        for (uint32_t i = 0; i < list.GetSize(); ++i) {
            if (list[i].order == record.order && list[i].LiveKey() == record.LiveKey()) {
                list.RemoveAt(i);
                break;
            }
        }
    }
    for (StatechartReaction* r : desc->Reactions)
        data->table.MarkRemoved(Record{end, Record::MakeKey(r->LastEvent, Record::kReaction), state, begin,
                                       r->FirstEvent, reinterpret_cast<uintptr_t>(r)});
    for (StatechartStateMethod* m : desc->Methods) {
        const uint32_t id = m->Method ? m->Method->Id : 0;
        data->table.MarkRemoved(Record{end, Record::MakeKey(id, Record::kStateMethod), state, begin, id,
                                       reinterpret_cast<uintptr_t>(m->Handler)});
    }
}

StatechartState* Statechart::EnterState(StatechartStateDesc* desc, StatechartState* parent) {
    StatechartState* state = desc->CreateState(desc, this, parent);
    const uint32_t at = LowerBoundActive(desc->OrderBegin);
    if (m_activeStates.InsertGap(at))
        m_activeStates[at] = state;
    if (desc->Index < m_activeBitCount)
        m_activeStateBits[desc->Index >> 5] |= 1u << (desc->Index & 31);
    AddStateRecords(state);
    state->OnEnter(this);
    if (desc->HasEmbeddedSlots()) {
        StartEmbedded(state);
        state->OnEmbeddedStarted(this);
    }
    return state;
}

void Statechart::ExitState(StatechartState* state) {
    StatechartStateDesc* desc = state->GetStateDesc();
    if (desc->HasEmbeddedSlots())
        StopEmbedded(state);
    state->OnExit(this);
    RemoveStateRecords(state);
    if (desc->Parent && desc->Parent->HistoryIndex != StatechartStateDesc::kNone &&
        desc->Parent->HistoryIndex < m_history.GetSize())
        m_history[desc->Parent->HistoryIndex] = desc;
    for (uint32_t i = 0; i < m_activeStates.GetSize(); ++i) {
        if (m_activeStates[i] == state) {
            m_activeStates.RemoveAt(i);
            break;
        }
    }
    if (desc->Index < m_activeBitCount)
        m_activeStateBits[desc->Index >> 5] &= ~(1u << (desc->Index & 31));
    state->~StatechartState();
}

namespace {

StatechartStateDesc* RememberedOrInitial(const SmallArray<StatechartStateDesc*>& history,
                                         const StatechartStateDesc* state) {
    if (state->HistoryIndex != StatechartStateDesc::kNone && state->HistoryIndex < history.GetSize() &&
        history[state->HistoryIndex])
        return history[state->HistoryIndex];
    return state->InitialSubState;
}

void AddDefaultCompletion(const SmallArray<StatechartStateDesc*>& history, StatechartStateDesc* state,
                          SmallArray<StatechartStateDesc*>* out) {
    if (!state)
        return;
    out->PushBack(state);
    while (state->Type == StatechartStateDesc::STATE_TYPE_OR) {
        state = RememberedOrInitial(history, state);
        if (!state)
            return;
        out->PushBack(state);
    }
    if (state->Type == StatechartStateDesc::STATE_TYPE_AND)
        for (StatechartStateDesc* child : state->SubStates)
            AddDefaultCompletion(history, child, out);
}

} // namespace

void Statechart::Transition(StatechartState* source, StatechartStateDesc* destination) {
    if (!source || !destination)
        return;
    // Ancestor chains, each from the state up to its root.
    SmallArray<StatechartStateDesc*> from, to;
    for (StatechartStateDesc* s = source->GetStateDesc(); s; s = s->Parent)
        from.PushBack(s);
    for (StatechartStateDesc* s = destination; s; s = s->Parent)
        to.PushBack(s);
    if (from.IsEmpty() || to.IsEmpty() || from[from.GetSize() - 1] != to[to.GetSize() - 1])
        return; // different trees
    uint32_t i = from.GetSize(), j = to.GetSize();
    while (i > 0 && j > 0 && from[i - 1] == to[j - 1]) {
        --i;
        --j;
    }
    StatechartStateDesc* lca = to[j];
    // Entry list: below the common ancestor, down to the destination (to[j-1] ... to[0]).

    // Leave the common ancestor's active descendants, later and deeper first.
    const uint32_t first = LowerBoundActive(lca->OrderBegin);
    uint32_t last = first;
    while (last < m_activeStates.GetSize() && lca->Contains(m_activeStates[last]->GetStateDesc()))
        ++last;
    for (uint32_t k = last; k > first + 1; --k)
        ExitState(m_activeStates[k - 1]);

    SmallArray<StatechartStateDesc*> entries;
    for (uint32_t k = j; k > 0; --k) {
        StatechartStateDesc* q = to[k - 1];
        StatechartStateDesc* next = k > 1 ? to[k - 2] : nullptr;
        entries.PushBack(q);
        if (q->Type == StatechartStateDesc::STATE_TYPE_OR) {
            if (!next || !q->Contains(next))
                AddDefaultCompletion(m_history, RememberedOrInitial(m_history, q), &entries);
        } else if (q->Type == StatechartStateDesc::STATE_TYPE_AND) {
            for (StatechartStateDesc* child : q->SubStates)
                if (child != next)
                    AddDefaultCompletion(m_history, child, &entries);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StatechartStateDesc* a, const StatechartStateDesc* b) { return a->OrderBegin < b->OrderBegin; });
    for (StatechartStateDesc* desc : entries) {
        StatechartState* parent = desc->Parent ? FindActiveState(desc->Parent) : nullptr;
        EnterState(desc, parent);
    }
}

void Statechart::ClearHistory() {
    for (uint32_t i = 0; i < m_history.GetSize(); ++i)
        m_history[i] = nullptr;
    for (Statechart* child : m_embedded)
        if (child)
            child->ClearHistory();
}

// ---------------------------------------------------------------- start and stop

void Statechart::Start() {
    if (!m_desc || !m_desc->Root)
        return;
    KESTLE_ASSERT(!IsRunning(), "statechart started twice");
    if (IsRunning())
        return;
    SetupDispatchData();
    System::Memory::FreeBlock(m_stateMemory);
    m_stateMemory = m_desc->StateMemoryBufferSize
                        ? System::Memory::AllocateBlockAligned(m_desc->StateMemoryBufferSize, kStateMemoryAlignment)
                        : nullptr;
    if (m_desc->StateMemoryBufferSize && !m_stateMemory)
        return;
    Statechart* root = m_root;
    root->m_dispatchDepth.fetch_add(1);
    if (UpdateOrderRanges() && root->m_dispatchData)
        root->m_dispatchData->table.Renumber();
    OnStart();
    StatechartState* rootState = EnterState(m_desc->Root, nullptr);
    if (StatechartStateDesc* deepest = m_desc->Root->InitialSubState) {
        while (deepest->InitialSubState)
            deepest = deepest->InitialSubState;
        Transition(rootState, deepest);
    }
    if (root->m_dispatchData && !root->m_dispatchData->eventless.IsEmpty())
        root->RunEventlessTransitions();
    root->m_dispatchDepth.fetch_sub(1);
    if (root == this)
        ProcessQueuedEvents();
}

void Statechart::Stop() {
    if (!IsRunning())
        return;
    Statechart* root = m_root;
    root->m_dispatchDepth.fetch_add(1);
    if (m_activeStates.GetSize() > 1)
        Transition(m_activeStates[m_activeStates.GetSize() - 1], m_desc->Root);
    if (!m_activeStates.IsEmpty())
        ExitState(m_activeStates[0]);
    root->m_dispatchDepth.fetch_sub(1);
    if (root == this)
        ReleaseQueuedEvents();
    System::Memory::FreeBlock(m_stateMemory);
    m_stateMemory = nullptr;
    ClearHistory();
    OnStop();
}
