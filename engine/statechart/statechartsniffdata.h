#pragma once
// What an event sniffer receives: the statechart the event was sent to, a copy
// of the event, and the result it sets to end the dispatch.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "engine/statechart/statecharteventref.h"

class Statechart;

class StatechartSniffData : public Object {
    KV_REFLECTED_CLASS(StatechartSniffData)

public:
    enum Result : uint32_t {
        RESULT_CONSUMED = 0, // ends the dispatch of the event
        RESULT_UNHANDLE = 1,
    };
    static constexpr uint32_t kResultEnumID = Crc32::HashStringConst("StatechartSniffData::Result");
    static PropertyDescriptor s_properties[];

    StatechartSniffData() = default;
    StatechartSniffData(const StatechartEventRef& event, Statechart* statechart)
        : m_statechart(statechart), m_event(event.Duplicate()) {}
    ~StatechartSniffData() override { m_event.Release(); }
    // Copies the statechart and the result, and duplicates the event.
    Object* Clone(Object* destination) const override;
    StatechartSniffData(const StatechartSniffData&) = delete;
    StatechartSniffData& operator=(const StatechartSniffData&) = delete;

    Statechart* GetStatechart() const { return m_statechart; }
    const StatechartEventRef& GetEvent() const { return m_event; }

    Result ResultValue = RESULT_UNHANDLE;

private:
    Statechart* m_statechart = nullptr;
    StatechartEventRef m_event;
};
