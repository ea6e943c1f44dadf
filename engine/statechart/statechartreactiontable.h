#pragma once
// The one reaction table of a tree of statecharts: a sorted array of records
// standing for every handler that can answer an event or an interface method
// anywhere in the tree. Records never move while a walk runs: new ones go to an
// unsorted tail, removed ones are only marked, and the next walk merges them
// (commits), repositioning the walks still in progress through their cursors.

#include "kestle/containers/bigarray.h"

#include <cstdint>

class Statechart;

struct StatechartReactionRecord {
    enum Kind : uint32_t {
        kSniffer = 1,
        kTransition = 2,
        kReaction = 3,
        kListener = 4,
        kStateMethod = 5,
        kFunction = 6,
    };
    static constexpr uint32_t kRemoved = 0x80000000u;
    static constexpr uint32_t kIdMask = 0x0FFFFFFFu;

    // Word 0: the order within one key (range end of the state, or priority and sequence).
    uint32_t order;
    // Word 1: bits 0-2 kind, bits 3-30 event or method id, bit 31 removed.
    uint32_t key;
    // Word 2: the sniffed statechart, the state object, or the statechart.
    void* target;
    // Words 3-5 by kind:
    //   sniffer:              handler,           handler object,  event (lower bound)
    //   transition, reaction: range begin,       FirstEvent,      the description
    //   listener:             listener object,   handler,         0
    //   state method:         range begin,       method id,       handler
    //   function:             handler,           0,               0
    uintptr_t word3;
    uintptr_t word4;
    uintptr_t word5;

    uint32_t GetKind() const { return key & 7u; }
    uint32_t GetId() const { return (key >> 3) & kIdMask; }
    bool IsRemoved() const { return (key & kRemoved) != 0; }
    uint32_t LiveKey() const { return key & ~kRemoved; }

    static uint32_t MakeKey(uint32_t id, uint32_t kind) { return ((id & kIdMask) << 3) | kind; }
};

// The record kinds under the names the engine's interface code uses.
enum StatechartReactionKind : uint32_t {
    REACTION_KIND_CONTEXT_HANDLER = StatechartReactionRecord::kSniffer,
    REACTION_KIND_TRANSITION = StatechartReactionRecord::kTransition,
    REACTION_KIND_REACTION = StatechartReactionRecord::kReaction,
    REACTION_KIND_CONNECTED_HANDLER = StatechartReactionRecord::kListener,
    REACTION_KIND_STATE_METHOD = StatechartReactionRecord::kStateMethod,
    REACTION_KIND_STATECHART_HANDLER = StatechartReactionRecord::kFunction,
};

// A walk in progress: the index of the next record to visit (-1 = finished).
struct DispatchCursor {
    int32_t position;
    Statechart* root;
};

// The remembered lookup of one fixed send site, valid while the table's
// generation is unchanged.
struct DispatchCache {
    static constexpr uint32_t kPositionMask = 0x00FFFFFFu;
    static constexpr uint32_t kEmpty = 0x00FFFFFFu;
    static constexpr uint32_t kNoRecord = 0x00FFFFFEu;

    uint32_t event = 0;
    uint32_t position = kEmpty; // low 24 bits; the high 8 keep their value
    uint16_t generation = 0;
};
using ReactionLookupCache = DispatchCache;

class StatechartReactionTable {
public:
    // Full rebuilds wait until more records than this are marked removed.
    static constexpr int32_t kRebuildThreshold = 16;

    explicit StatechartReactionTable(Statechart* owner);
    StatechartReactionTable(const StatechartReactionTable&) = delete;
    StatechartReactionTable& operator=(const StatechartReactionTable&) = delete;

    // Adds at the unsorted tail.
    void Append(const StatechartReactionRecord& record);
    // Marks the first live record equal in order and key (bit 31 ignored) as
    // removed; false when there is none.
    bool MarkRemoved(const StatechartReactionRecord& record);
    // Marks the record at the index removed (a lookup's match).
    void MarkRemovedAt(uint32_t index);
    // Merges the tail into the sorted part; a forced commit, or one with more
    // than 16 removed records, also drops the removed records.
    void Commit(bool force);
    // After order ranges changed: records of states and statecharts take their
    // new order numbers (not sorted again).
    void Renumber();

    // The first record of the sorted part whose id is not below id.
    uint32_t LowerBound(uint32_t id) const;
    // The index of that record, or -1 when no record of the sorted part has an id not below id.
    int32_t FindFirst(uint32_t id) const;

    void AddCursor(DispatchCursor* cursor);
    // False (and nothing changed) when the cursor is not listed.
    bool RemoveCursor(DispatchCursor* cursor);
    uint32_t GetCursorCount() const { return m_cursors.GetSize(); }

    uint32_t GetSize() const { return m_records.GetSize(); }
    uint32_t GetSortedCount() const { return uint32_t(m_sortedCount); }
    int32_t GetRemovedCount() const { return m_removedCount; }
    uint16_t GetGeneration() const { return m_generation; }
    Statechart* GetOwner() const { return m_owner; }
    const StatechartReactionRecord& GetRecord(uint32_t index) const { return m_records[index]; }
    StatechartReactionRecord* GetRecords() const { return m_records.GetData(); }

private:
    BigArray<StatechartReactionRecord> m_records;
    uint16_t m_generation;
    BigArray<DispatchCursor*> m_cursors;
    Statechart* m_owner;
    int32_t m_removedCount = 0;
    int32_t m_sortedCount = 0;
};
