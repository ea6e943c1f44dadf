#pragma once
// The object of an active state. It is never allocated on its own: the state
// description's CreateState constructs it in place in its statechart's state
// memory, and leaving the state destroys it in place.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"

#include <new>

class Statechart;
class StatechartStateDesc;

class StatechartState : public Object {
    KV_REFLECTED_CLASS(StatechartState)

public:
    static PropertyDescriptor s_properties[];

    StatechartState() = default;
    StatechartState(StatechartStateDesc* desc, Statechart* statechart, StatechartState* parent)
        : m_stateDesc(desc), m_parent(parent), m_statechart(statechart) {}
    StatechartState(const StatechartState&) = delete;
    StatechartState& operator=(const StatechartState&) = delete;

    virtual void OnEnter(Statechart* statechart) = 0;
    virtual void OnExit(Statechart* statechart) = 0;
    // After the statecharts embedded in this state have started.
    virtual void OnEmbeddedStarted(Statechart*) {}

    StatechartStateDesc* GetStateDesc() const { return m_stateDesc; }
    StatechartState* GetParent() const { return m_parent; }
    Statechart* GetStatechart() const { return m_statechart; }

    // The CreateState function of a state class T (constructible from
    // (desc, statechart, parent)): builds T in place at the state's offset.
    template <typename T>
    static StatechartState* CreateInPlace(StatechartStateDesc* desc, Statechart* statechart, StatechartState* parent);

private:
    StatechartStateDesc* m_stateDesc = nullptr;
    StatechartState* m_parent = nullptr;
    Statechart* m_statechart = nullptr;
};
