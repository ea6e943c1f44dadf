#include "engine/statechart/statechartreactiontable.h"

#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartstate.h"
#include "kestle/memory/memalloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Record = StatechartReactionRecord;

// The table order: key word then order, both unsigned; removed records of a tail sort last.
bool FullLess(const Record& a, const Record& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
}
// The merge order: the removed bit plays no part.
bool LiveLess(const Record& a, const Record& b) {
    const uint32_t ka = a.LiveKey(), kb = b.LiveKey();
    return ka != kb ? ka < kb : a.order < b.order;
}

// Scratch records: on the stack up to a limit, from the heap beyond.
template <uint32_t N>
class ScratchRecords {
public:
    explicit ScratchRecords(uint32_t count) {
        if (count > N)
            m_heap = static_cast<Record*>(System::Memory::AllocateBlock(size_t(count) * sizeof(Record)));
    }
    ~ScratchRecords() { System::Memory::FreeBlock(m_heap); }
    ScratchRecords(const ScratchRecords&) = delete;
    ScratchRecords& operator=(const ScratchRecords&) = delete;
    Record* Get() { return m_heap ? m_heap : m_stack; }
    bool Failed(uint32_t count) const { return count > N && !m_heap; }

private:
    Record m_stack[N];
    Record* m_heap = nullptr;
};

uint32_t LowerBoundLive(const Record* records, uint32_t count, const Record& value) {
    return uint32_t(std::lower_bound(records, records + count, value, LiveLess) - records);
}

} // namespace

StatechartReactionTable::StatechartReactionTable(Statechart* owner)
    : m_generation(uint16_t(reinterpret_cast<uintptr_t>(this))), m_owner(owner) {}

void StatechartReactionTable::Append(const StatechartReactionRecord& record) {
    m_records.PushBack(record);
    ++m_generation;
}

void StatechartReactionTable::MarkRemovedAt(uint32_t index) {
    m_records[index].key |= Record::kRemoved;
    ++m_removedCount;
    ++m_generation;
}

bool StatechartReactionTable::MarkRemoved(const StatechartReactionRecord& record) {
    Record* records = m_records.GetData();
    const uint32_t sorted = uint32_t(m_sortedCount);
    uint32_t i = LowerBoundLive(records, sorted, record);
    while (i < sorted && records[i].IsRemoved())
        ++i;
    if (i < sorted && records[i].order == record.order && records[i].LiveKey() == record.LiveKey()) {
        MarkRemovedAt(i);
        return true;
    }
    for (uint32_t t = sorted; t < m_records.GetSize(); ++t) {
        if (records[t].order == record.order && records[t].key == record.LiveKey()) {
            MarkRemovedAt(t);
            return true;
        }
    }
    return false;
}

void StatechartReactionTable::Commit(bool force) {
    const uint32_t size = m_records.GetSize();
    const uint32_t sorted = uint32_t(m_sortedCount);
    if (sorted == size && !force)
        return;
    Record* records = m_records.GetData();

    // Walks in progress remember the live record they visit next.
    const uint32_t cursorCount = m_cursors.GetSize();
    ScratchRecords<8> saved(cursorCount);
    if (saved.Failed(cursorCount))
        return; // nothing changed: the walks stay valid
    uint32_t savedCount = 0;
    for (uint32_t c = 0; c < cursorCount; ++c) {
        DispatchCursor* cursor = m_cursors[c];
        if (cursor->position == -1)
            continue;
        uint32_t position = uint32_t(cursor->position);
        while (position < sorted && records[position].IsRemoved())
            ++position;
        if (position >= sorted) {
            cursor->position = -1;
            continue;
        }
        saved.Get()[savedCount++] = records[position];
    }

    std::stable_sort(records + sorted, records + size, FullLess);
    uint32_t tailEnd = size;
    const bool rebuild = force || m_removedCount > kRebuildThreshold;
    if (!rebuild)
        while (tailEnd > sorted && records[tailEnd - 1].IsRemoved())
            --tailEnd;

    // Merge, the tail record first where key and order are equal.
    const uint32_t total = tailEnd;
    uint32_t length = 0;
    if (rebuild) {
        ScratchRecords<512> merged(total);
        if (merged.Failed(total))
            return;
        Record* out = merged.Get();
        uint32_t a = 0, b = sorted;
        while (a < sorted || b < tailEnd) {
            const bool takeTail = b < tailEnd && (a >= sorted || !LiveLess(records[a], records[b]));
            const Record& next = takeTail ? records[b++] : records[a++];
            if (!next.IsRemoved())
                out[length++] = next;
        }
        if (length > 0)
            std::memcpy(static_cast<void*>(records), out, size_t(length) * sizeof(Record));
        m_removedCount = 0;
    } else {
        ScratchRecords<256> merged(total);
        if (merged.Failed(total))
            return;
        Record* out = merged.Get();
        uint32_t a = 0, b = sorted;
        while (a < sorted || b < tailEnd) {
            const bool takeTail = b < tailEnd && (a >= sorted || !LiveLess(records[a], records[b]));
            out[length++] = takeTail ? records[b++] : records[a++];
        }
        if (length > 0)
            std::memcpy(static_cast<void*>(records), out, size_t(length) * sizeof(Record));
    }
    m_records.ForceSize(length);
    m_sortedCount = int32_t(length);

    // Saved records and live cursors pair up in cursor order.
    uint32_t next = 0;
    for (uint32_t c = 0; c < cursorCount; ++c) {
        DispatchCursor* cursor = m_cursors[c];
        if (cursor->position == -1)
            continue;
        cursor->position = int32_t(LowerBoundLive(records, length, saved.Get()[next++]));
    }
    ++m_generation;
}

void StatechartReactionTable::Renumber() {
    Commit(true);
    for (uint32_t i = 0; i < m_records.GetSize(); ++i) {
        Record& record = m_records[i];
        if (record.IsRemoved())
            continue;
        switch (record.GetKind()) {
        case Record::kTransition:
        case Record::kReaction:
        case Record::kStateMethod: {
            auto* state = static_cast<StatechartState*>(record.target);
            const Statechart* chart = state->GetStatechart();
            const uint16_t index = state->GetStateDesc()->Index;
            record.order = chart->GetRangeEnd(index);
            record.word3 = chart->GetRangeBegin(index);
            break;
        }
        case Record::kFunction:
            record.order = static_cast<Statechart*>(record.target)->GetRootRangeEnd();
            break;
        default:
            break;
        }
    }
}

uint32_t StatechartReactionTable::LowerBound(uint32_t id) const {
    const Record* records = m_records.GetData();
    uint32_t first = 0, count = uint32_t(m_sortedCount);
    while (count > 0) {
        const uint32_t half = count / 2;
        if (records[first + half].GetId() < id) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

void StatechartReactionTable::AddCursor(DispatchCursor* cursor) { m_cursors.PushBack(cursor); }

bool StatechartReactionTable::RemoveCursor(DispatchCursor* cursor) {
    for (uint32_t i = 0; i < m_cursors.GetSize(); ++i) {
        if (m_cursors[i] == cursor) {
            m_cursors.RemoveAt(i);
            return true;
        }
    }
    return false;
}

int32_t StatechartReactionTable::FindFirst(uint32_t id) const {
    const uint32_t found = LowerBound(id);
    return found < GetSortedCount() ? int32_t(found) : -1;
}
