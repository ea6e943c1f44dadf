#include "statecharttesting.h"

#include "engine/object/classfactory.h"

#include <sstream>

namespace StatechartTesting {

int TestChart::s_live = 0;
int AssertCounter::count = 0;

namespace {
TestChart* ChartOf(Statechart* statechart) { return static_cast<TestChart*>(statechart); }

std::string Where(StatechartState* state) {
    TestChart* chart = ChartOf(state->GetStatechart());
    return chart->name + ":" + chart->tree->NameOf(state->GetStateDesc());
}
} // namespace

TestState::TestState(StatechartStateDesc* desc, Statechart* statechart, StatechartState* parent)
    : StatechartState(desc, statechart, parent) {}

void TestState::OnEnter(Statechart* statechart) {
    ChartOf(statechart)->tree->trace->push_back("enter " + Where(this));
}

void TestState::OnExit(Statechart* statechart) { ChartOf(statechart)->tree->trace->push_back("exit " + Where(this)); }

void TestState::OnEmbeddedStarted(Statechart* statechart) {
    ChartOf(statechart)->tree->trace->push_back("embedded started " + Where(this));
}

TestChart::TestChart(TestTree* tree, std::string name, uint32_t historyCount, uint32_t slotCount)
    : tree(tree), name(std::move(name)) {
    ++s_live;
    SetDescription(&tree->desc, historyCount, slotCount);
}

TestChart::~TestChart() {
    if (IsRunning())
        Stop();
    --s_live;
}

void TestChart::OnStart() { tree->trace->push_back("start " + name); }
void TestChart::OnStop() { tree->trace->push_back("stop " + name); }

TestChart* NewChart(TestTree* tree, std::string name, uint32_t historyCount, uint32_t slotCount) {
    void* memory = Engine::AllocateObjectStorage(sizeof(TestChart), alignof(TestChart));
    return new (memory) TestChart(tree, std::move(name), historyCount, slotCount);
}

StatechartStateDesc* TestTree::AddState(const std::string& name, StatechartStateDesc* parent,
                                        StatechartStateDesc::StateType type) {
    states.emplace_back(parent);
    StatechartStateDesc* state = &states.back();
    state->Type = type;
    state->MemoryStateSize = uint16_t(sizeof(TestState));
    state->MemoryStateAlignment = uint16_t(alignof(TestState));
    state->CreateState = &StatechartState::CreateInPlace<TestState>;
    if (parent) {
        state->Priority = uint16_t(parent->SubStates.GetSize());
        parent->SubStates.PushBack(state);
        if (parent->Type == StatechartStateDesc::STATE_TYPE_OR && !parent->InitialSubState)
            parent->InitialSubState = state;
    } else {
        desc.Root = state;
    }
    names[state] = name;
    return state;
}

StatechartStateDesc* TestTree::AddSlotState(const std::string& name, StatechartStateDesc* parent, uint16_t firstSlot,
                                            uint8_t count) {
    StatechartStateDesc* state = AddState(name, parent);
    state->EmbeddedIndexBegin = firstSlot;
    state->EmbeddedCount = count;
    return state;
}

StatechartTransition* TestTree::AddTransition(StatechartStateDesc* source, uint16_t event,
                                              StatechartStateDesc* destination, bool logs) {
    transitions.emplace_back(source, event, event, destination);
    StatechartTransition* transition = &transitions.back();
    if (logs)
        transition->Action.Function = &LogAction;
    source->Transitions.PushBack(transition);
    return transition;
}

StatechartReaction* TestTree::AddReaction(StatechartStateDesc* state, uint16_t firstEvent, uint16_t lastEvent,
                                          bool (*condition)(StatechartState*, StatechartEventRef*),
                                          const std::string& tag) {
    reactions.emplace_back(state, firstEvent, lastEvent);
    StatechartReaction* reaction = &reactions.back();
    reaction->Action.Function = &LogAction;
    reaction->Condition.Function = condition;
    state->Reactions.PushBack(reaction);
    if (!tag.empty())
        tags[reaction] = tag;
    return reaction;
}

void TestTree::AddStateMethod(StatechartStateDesc* state, uint32_t methodId, int (*handler)(StatechartState*, void*)) {
    methods.push_back(StatechartMethod{});
    methods.back().Id = methodId;
    stateMethods.push_back(StatechartStateMethod{});
    stateMethods.back().Handler = handler;
    stateMethods.back().Method = &methods.back();
    state->Methods.PushBack(&stateMethods.back());
}

void TestTree::AddFunction(uint32_t methodId, int (*handler)(Statechart*, void*)) {
    methods.push_back(StatechartMethod{});
    methods.back().Id = methodId;
    functions.push_back(StatechartFunction{});
    functions.back().Handler = handler;
    functions.back().Method = &methods.back();
    desc.Functions.PushBack(&functions.back());
}

void TestTree::Tour(StatechartStateDesc* state) {
    state->Index = uint16_t(desc.States.GetSize());
    desc.States.PushBack(state);
    desc.StateTraversal.PushBack(uint8_t(state->Index));
    for (StatechartStateDesc* child : state->SubStates)
        Tour(child);
    desc.StateTraversal.PushBack(uint8_t(state->Index));
}

void TestTree::Finish() {
    desc.CreateInstance = []() -> Statechart* { return nullptr; };
    if (desc.Root)
        Tour(desc.Root);
    desc.StateCount = uint16_t(desc.States.GetSize());
    desc.Finalize();
}

std::string TestTree::NameOf(const StatechartStateDesc* state) const {
    auto it = names.find(state);
    return it == names.end() ? "?" : it->second;
}

std::string TestTree::EventName(uint16_t key) const {
    auto it = eventNames.find(key);
    return it == eventNames.end() ? "event" + std::to_string(key) : it->second;
}

std::string TestTree::TagOf(const StatechartReaction* reaction) const {
    auto it = tags.find(reaction);
    return it == tags.end() ? "" : " " + it->second;
}

void LogAction(StatechartState* state, StatechartEventRef* event) {
    TestChart* chart = ChartOf(state->GetStatechart());
    const std::string name = event->GetKind() == StatechartEventRef::kEmpty ? "(none)" : chart->tree->EventName(event->Key);
    chart->tree->trace->push_back("handle " + Where(state) + " " + name);
}

::testing::AssertionResult SameTrace(const Trace& expected, const Trace& actual) {
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string e = i < expected.size() ? expected[i] : "<end>";
        const std::string a = i < actual.size() ? actual[i] : "<end>";
        if (e != a) {
            std::ostringstream all;
            for (const std::string& line : actual)
                all << "  " << line << "\n";
            return ::testing::AssertionFailure() << "line " << (i + 1) << ": expected \"" << e << "\", got \"" << a
                                                 << "\"\nwhole trace:\n"
                                                 << all.str();
        }
    }
    return ::testing::AssertionSuccess();
}

Trace Lines(const char* text) {
    Trace lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(line.substr(start));
    }
    return lines;
}

namespace {
int32_t CountingHandler(const char*, const char*, const char*, uint32_t, void*) {
    ++AssertCounter::count;
    return 0;
}
} // namespace

AssertCounter::AssertCounter()
    : m_old(Kestle::SetAssertHandler(&CountingHandler)), m_wasEnabled(Kestle::AreAssertsEnabled()) {
    count = 0;
    Kestle::EnableAsserts(true);
}

AssertCounter::~AssertCounter() {
    Kestle::SetAssertHandler(m_old);
    Kestle::EnableAsserts(m_wasEnabled);
}

} // namespace StatechartTesting
