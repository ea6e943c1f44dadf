#pragma once
// A group of AI entities driven by its own statechart. A group joins the AI
// entity group updater while it lives, which sends its statechart the two group
// update events with the addresses of the group's update records.

#include "engine/object/handle.h"
#include "kestle/containers/smallarray.h"

class Statechart;
struct zefVector4;

class AbstractAIEntityGroup {
public:
    // The argument of a group update event.
    struct UpdateRecord {
        AbstractAIEntityGroup* group = nullptr;
    };

    AbstractAIEntityGroup();
    virtual ~AbstractAIEntityGroup();
    AbstractAIEntityGroup(const AbstractAIEntityGroup&) = delete;
    AbstractAIEntityGroup& operator=(const AbstractAIEntityGroup&) = delete;

    // With a statechart: the first (second) group update event and the address
    // of the first (second) update record. Nothing without a statechart.
    void SendUpdateEvent1();
    void SendUpdateEvent2();

    // The first member handle, in array order, that resolves; null when none does.
    const Handle* GetFirstLiveMember() const;
    // The mean position (w = 0) of the members that resolve to entities; the
    // zero vector when none does.
    void GetMembersCentroid(zefVector4* out) const;

    Statechart* GetStatechart() const { return m_statechart; }
    void SetStatechart(Statechart* statechart) { m_statechart = statechart; }
    SmallArray<Handle>& GetMembers() { return m_members; }
    const SmallArray<Handle>& GetMembers() const { return m_members; }
    const UpdateRecord* GetUpdateRecord1() const { return &m_update1; }
    const UpdateRecord* GetUpdateRecord2() const { return &m_update2; }

private:
    Statechart* m_statechart = nullptr;
    SmallArray<Handle> m_members;
    UpdateRecord m_update1;
    UpdateRecord m_update2;
};
