#pragma once
// A hand-written statechart generator for the tests: builds descriptions in
// code the way generated registration functions do (states parents first,
// indices, the depth-first tour, Finalize), and state and statechart classes
// that write what happens to one trace.

#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartstate.h"

#include "kestle/thread/assert.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace StatechartTesting {

using Trace = std::vector<std::string>;

class TestTree;

// Every state of a test tree: logs entry and exit.
class TestState : public StatechartState {
public:
    TestState(StatechartStateDesc* desc, Statechart* statechart, StatechartState* parent);
    void OnEnter(Statechart* statechart) override;
    void OnExit(Statechart* statechart) override;
    void OnEmbeddedStarted(Statechart* statechart) override;
    uint64_t payload[2] = {0, 0}; // state data, so that memory areas are visible
};

class TestChart : public Statechart {
public:
    TestChart(TestTree* tree, std::string name, uint32_t historyCount = 0, uint32_t slotCount = 0);
    ~TestChart() override;
    void OnStart() override;
    void OnStop() override;

    TestTree* tree;
    std::string name;
    static int s_live;
};

// A chart in object storage, so that Object::Delete can free it.
TestChart* NewChart(TestTree* tree, std::string name, uint32_t historyCount = 0, uint32_t slotCount = 0);

class TestTree {
public:
    explicit TestTree(Trace* trace) : trace(trace) {}
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    StatechartStateDesc* AddState(const std::string& name, StatechartStateDesc* parent,
                                  StatechartStateDesc::StateType type = StatechartStateDesc::STATE_TYPE_ATOMIC);
    // Slot states own embedded-statechart slots and have no sub-states.
    StatechartStateDesc* AddSlotState(const std::string& name, StatechartStateDesc* parent, uint16_t firstSlot,
                                      uint8_t count);
    // Logging action unless told otherwise; the condition may be null.
    StatechartTransition* AddTransition(StatechartStateDesc* source, uint16_t event, StatechartStateDesc* destination,
                                        bool logs = false);
    StatechartReaction* AddReaction(StatechartStateDesc* state, uint16_t firstEvent, uint16_t lastEvent,
                                    bool (*condition)(StatechartState*, StatechartEventRef*) = nullptr,
                                    const std::string& tag = "");
    void AddStateMethod(StatechartStateDesc* state, uint32_t methodId, int (*handler)(StatechartState*, void*));
    void AddFunction(uint32_t methodId, int (*handler)(Statechart*, void*));
    // Indices in preorder, the tour, the state count, then Finalize.
    void Finish();

    std::string NameOf(const StatechartStateDesc* desc) const;
    std::string EventName(uint16_t key) const;
    void NameEvent(uint16_t key, const std::string& name) { eventNames[key] = name; }
    std::string TagOf(const StatechartReaction* reaction) const;

    StatechartDesc desc;
    Trace* trace;
    std::deque<StatechartStateDesc> states;
    std::deque<StatechartTransition> transitions;
    std::deque<StatechartReaction> reactions;
    std::deque<StatechartStateMethod> stateMethods;
    std::deque<StatechartFunction> functions;
    std::deque<StatechartMethod> methods;
    std::map<const StatechartStateDesc*, std::string> names;
    std::map<const StatechartReaction*, std::string> tags;
    std::map<uint16_t, std::string> eventNames;

private:
    void Tour(StatechartStateDesc* state);
};

// The action of reactions and logging transitions: "<chart>:<state> <event>[ tag]".
void LogAction(StatechartState* state, StatechartEventRef* event);

// Compares two traces line by line; the message names the first difference.
::testing::AssertionResult SameTrace(const Trace& expected, const Trace& actual);
// Splits a golden trace (one line per entry, blank lines ignored).
Trace Lines(const char* text);

// Counts assertion reports while alive, instead of breaking.
class AssertCounter {
public:
    AssertCounter();
    ~AssertCounter();
    AssertCounter(const AssertCounter&) = delete;
    AssertCounter& operator=(const AssertCounter&) = delete;
    static int count;

private:
    Kestle::AssertHandler m_old;
    bool m_wasEnabled;
};

} // namespace StatechartTesting
