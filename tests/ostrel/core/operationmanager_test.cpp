#include "ostrel/core/operationmanager.h"

#include "ostrel/core/log.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ostrel::Operation;
using Ostrel::OperationCallback;
using Ostrel::OperationManager;

namespace {

class TestOperation : public Operation {
public:
    explicit TestOperation(std::vector<std::string>* traced, const char* name) : m_traced(traced), m_name(name) {}
    uint32_t GetType() const override { return 1; }
    const char* GetClassName() const override { return "TestOperation"; }
    void Describe() override {}
    void Trace(uint32_t, uint32_t) override { m_traced->push_back(m_name); }

private:
    std::vector<std::string>* m_traced;
    const char* m_name;
};

class Recorder : public OperationCallback {
public:
    Recorder(int32_t priority, std::string name, std::vector<std::string>* calls)
        : OperationCallback(priority), m_name(std::move(name)), m_calls(calls) {}
    void Call(Operation*) override { m_calls->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_calls;
};

} // namespace

TEST(OperationManager, CallbacksRunByPriorityAtBeginAndEnd) {
    std::vector<std::string> calls, traced;
    Recorder a(5, "A", &calls), m3(-3, "-3", &calls), m10(-10, "-10", &calls), b(5, "B", &calls);
    Recorder zero(0, "0", &calls), high(2000, "2000", &calls), low(-2000, "-2000", &calls);
    OperationManager manager;
    for (Recorder* r : {&a, &m3, &zero, &high, &m10, &low, &b})
        manager.RegisterCallback(r);
    TestOperation operation(&traced, "op");
    manager.BeginOperation(&operation);
    EXPECT_EQ(calls, (std::vector<std::string>{"-10", "-3"}));
    calls.clear();
    manager.EndOperation(&operation);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));

    Recorder stranger(1, "x", &calls);
    EXPECT_FALSE(manager.UnregisterCallback(&stranger));
    EXPECT_TRUE(manager.UnregisterCallback(&a));
    calls.clear();
    manager.EndOperation(&operation);
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));
}

TEST(OperationManager, StackIsKeptOnlyWhenAsked) {
    std::vector<std::string> traced;
    TestOperation first(&traced, "A"), second(&traced, "B");
    OperationManager stacked(true);
    stacked.BeginOperation(&first);
    stacked.BeginOperation(&second);
    EXPECT_EQ(stacked.GetStackDepth(), 2u);
    OstrelTest::Capture().Take();
    stacked.TraceOperationStack(Ostrel::TraceLog::TRACE_ALWAYS);
    EXPECT_EQ(traced, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(OstrelTest::Capture().Take().size(), 2u); // begin and end lines
    stacked.EndOperation(&second);
    EXPECT_EQ(stacked.GetStackTop(), &first);

    traced.clear();
    OperationManager plain;
    plain.BeginOperation(&first);
    plain.TraceOperationStack(Ostrel::TraceLog::TRACE_ALWAYS);
    EXPECT_TRUE(traced.empty());
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("begin operation stack trace"), std::string::npos);
    EXPECT_NE(lines[1].find("end operation stack trace"), std::string::npos);
}
