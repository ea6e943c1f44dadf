#include "ostrel/support.h"

#include "ostrel/core/eventhandler.h"
#include "ostrel/core/log.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/tokenizer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Ostrel;

TEST(SpinTest, RaisingWaitEndsAfterItsTimeout) {
    // Each clock reading moves 10 ms, so the wait does not sleep for real beyond 1 ms a step.
    OstrelTest::ScriptedTime provider(1000, 10);
    OstrelTest::ScopedTimeProvider scope(&provider);
    SpinTest spin(1, 50);
    spin.MakeRaising();
    SystemError::Reset();
    int steps = 0;
    while (spin.Step("Component", 12, "state == Ready"))
        ++steps;
    EXPECT_TRUE(spin.HasTimedOut());
    EXPECT_GT(spin.GetElapsed(), 50u);
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 6);
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE000000Cu);
    EXPECT_EQ(spin.GetRemainingTime(), 0u);
}

TEST(SpinTest, WarningWaitGoesOnAndSaysSo) {
    OstrelTest::ScriptedTime provider(1000, 30);
    OstrelTest::ScopedTimeProvider scope(&provider);
    EventLog::ThresholdScope threshold(Log::kFatal);
    SpinTest spin(1, 20);
    OstrelTest::Capture().Take();
    EXPECT_TRUE(spin.Step("Thread", 99, "started"));
    EXPECT_TRUE(spin.Step("Thread", 99, "started"));
    EXPECT_TRUE(spin.HasTimedOut());
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "(Fatal) Timeout occured waiting to satisfy started, at <Thread,99>");

    SpinTest endless(1, Time::kInfinite);
    EXPECT_EQ(endless.GetRemainingTime(), Time::kInfinite);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(endless.Step("f", 1, "never"));
    EXPECT_FALSE(endless.HasTimedOut());
}

TEST(SpinTest, ReportsProgressOnTheWaitCategory) {
    OstrelTest::ScriptedTime provider(1000, 500);
    OstrelTest::ScopedTimeProvider scope(&provider);
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | TraceLog::D_TRACE_WAIT);
    SpinTest spin(1, 5000);
    OstrelTest::Capture().Take();
    for (int i = 0; i < 3; ++i)
        spin.Step("Job", 7, "done");
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SpinLocking 1000/5000 at <Job,7>");
}

TEST(EventHandler, WaitsReportTheLowestSignalledWaiter) {
    EventHandler handler(4);
    Waiter* a = handler.CreateWaiter(1, 2);
    Waiter* b = handler.CreateWaiter(3, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetFirst(), 1u);
    EXPECT_EQ(b->GetHandle(), 1);

    b->Signal();
    a->Signal();
    Waiter* woken = nullptr;
    ASSERT_TRUE(handler.Wait(0, &woken)); // signalled before the wait: at once
    EXPECT_EQ(woken, a);
    ASSERT_TRUE(handler.Wait(0, &woken));
    EXPECT_EQ(woken, b);
    SystemError::Reset();
    EXPECT_FALSE(handler.Wait(5, &woken));
    EXPECT_EQ(SystemError::GetLastErrorCode(), 0xE000000Cu);

    a->Signal();
    EXPECT_TRUE(a->Test());
    EXPECT_FALSE(a->Test()); // the test consumed the signal
    b->Signal();
    b->Reset();
    EXPECT_FALSE(handler.Wait(1, &woken));

    std::thread signaller([b] { b->Signal(); });
    ASSERT_TRUE(handler.Wait(Time::kInfinite, &woken));
    EXPECT_EQ(woken, b);
    signaller.join();
}

TEST(EventHandler, FullSlotsAndForeignRecords) {
    EventHandler handler(2);
    Waiter* a = handler.CreateWaiter(0, 0);
    Waiter* b = handler.CreateWaiter(0, 0);
    EXPECT_EQ(handler.CreateWaiter(0, 0), nullptr);
    EXPECT_EQ(handler.GetWaiterCount(), 2);

    // A record of another handler neither wakes nor removes slot 0's waiter.
    EventHandler other(1);
    Waiter* stranger = other.CreateWaiter(9, 9);
    handler.DeleteWaiter(stranger);
    EXPECT_EQ(handler.GetWaiterCount(), 2);
    EXPECT_EQ(other.GetWaiterCount(), 1);
    Waiter foreign(&handler, 5, 5);
    foreign.Signal();
    Waiter* woken = nullptr;
    EXPECT_FALSE(handler.Wait(1, &woken));
    EXPECT_EQ(foreign.GetHandle(), -1);

    handler.DeleteWaiter(a);
    EXPECT_EQ(handler.GetWaiterCount(), 1);
    Waiter* c = handler.CreateWaiter(7, 7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetHandle(), 0);
    b->Signal();
    ASSERT_TRUE(handler.Wait(0, &woken));
    EXPECT_EQ(woken, b);
}

TEST(Tokenizer, SplitsAtDelimitersAndKeepsAtMost32) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {",,a,,bc,", ",", {"a", "bc"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"GET /index.html HTTP/1.1", " ", {"GET", "/index.html", "HTTP/1.1"}},
        {"a=1;b=2", "=;", {"a", "1", "b", "2"}},
        {"single", ",", {"single"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokenizer tokens(c.text, c.delimiters);
        ASSERT_EQ(tokens.GetCount(), c.tokens.size());
        for (uint32_t i = 0; i < tokens.GetCount(); ++i)
            EXPECT_EQ(tokens.GetToken(i), c.tokens[i]);
        EXPECT_EQ(tokens.GetToken(tokens.GetCount()), nullptr);
    }
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "t" + std::to_string(i) + ",";
    Tokenizer capped(many.c_str(), ',');
    EXPECT_EQ(capped.GetCount(), 32u);
    EXPECT_STREQ(capped.GetToken(31), "t31");
    EXPECT_FALSE(capped.AddToken("x", 1));

    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    OstrelTest::Capture().Take();
    Tokenizer(",,a,,bc,", ',').Trace(TraceLog::TRACE_ALWAYS);
    const auto lines = OstrelTest::Capture().Take();
    EXPECT_EQ(lines, (std::vector<std::string>{"Nb-of-tokens=2", "Token[0]=a", "Token[1]=bc"}));
}
