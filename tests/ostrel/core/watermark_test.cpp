#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/watermark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>

using namespace Ostrel;

namespace {

struct Step {
    char op; // 'S' set, 'A' add, 'U' subtract
    uint32_t value;
    uint32_t current, high, low;
};

TEST(WaterMark, UpdatesFollowTheTable) {
    struct Case {
        const char* name;
        bool started;
        std::vector<Step> steps;
    } cases[] = {
        {"unstarted add starts at the value", false, {{'A', 5, 5, 5, 5}}},
        {"add then subtract", true, {{'A', 3, 3, 3, 0}, {'U', 2, 1, 3, 0}}},
        {"low only falls", true, {{'S', 7, 7, 7, 0}, {'S', 2, 2, 7, 0}}},
        {"unstarted set", false, {{'S', 9, 9, 9, 9}, {'S', 4, 4, 9, 4}}},
        {"subtract wraps", true, {{'U', 1, 0xFFFFFFFFu, 0, 0}}},
        {"add does not touch low", true, {{'S', 10, 10, 10, 0}, {'A', 1, 11, 11, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaterMark mark("Test", c.started, 60000, "");
        for (const Step& s : c.steps) {
            if (s.op == 'S')
                mark.Set(s.value);
            else if (s.op == 'A')
                mark.Add(s.value);
            else
                mark.Subtract(s.value);
            EXPECT_TRUE(mark.IsStarted());
            EXPECT_EQ(mark.GetCurrent(), s.current);
            EXPECT_EQ(mark.GetHigh(), s.high);
            EXPECT_EQ(mark.GetLow(), s.low);
        }
    }
}

TEST(WaterMark, AverageIsTimeWeightedAndCapped) {
    WaterMark mark("Avg", true, 60000, "");
    mark.ResetAt(0, 1000);
    mark.Set(10);
    EXPECT_EQ(mark.UpdateAverage(31000), 10u);
    EXPECT_EQ(mark.GetRoundedAverage(), 5u);
    EXPECT_FLOAT_EQ(mark.GetTotalWeight(), 1.5f);

    mark.ResetAt(0, 1000);
    mark.Set(10);
    mark.UpdateAverage(121000);
    EXPECT_EQ(mark.GetRoundedAverage(), 10u);
    EXPECT_FLOAT_EQ(mark.GetTotalWeight(), 2.0f);

    mark.SetPeriod(0);
    mark.ResetAt(4, 0);
    mark.Set(8);
    mark.UpdateAverage(5);
    EXPECT_EQ(mark.GetRoundedAverage(), 8u);
}

TEST(WaterMark, RegistryKeepsOrderFindsAndForgets) {
    uint32_t before = WaterMark::GetRegisteredCount();
    auto* a = new WaterMark("RegA", true, 0, "");
    auto* b = new WaterMark("RegB", true, 0, "");
    auto* c = new WaterMark("RegC", true, 0, "");
    EXPECT_EQ(WaterMark::GetRegisteredCount(), before + 3);
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(WaterMark::Find(b->GetId()), b);

    std::list<uint32_t> ids;
    WaterMark::GetAllIds(ids);
    std::vector<uint32_t> tail(ids.end() == ids.begin() ? ids.end() : std::prev(ids.end(), 3), ids.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{a->GetId(), b->GetId(), c->GetId()}));

    delete b;
    EXPECT_EQ(WaterMark::Find(a->GetId() + 1), nullptr);
    EXPECT_EQ(WaterMark::GetRegisteredCount(), before + 2);

    a->Set(4);
    a->Set(1);
    WaterMark::ResetAll();
    EXPECT_EQ(a->GetHigh(), 1u);
    EXPECT_EQ(a->GetLow(), 1u);
    delete a;
    delete c;
    EXPECT_EQ(WaterMark::GetRegisteredCount(), before);

    WaterMark::SetRegistrationDisabled(true);
    {
        WaterMark hidden("Hidden", true, 0, "");
        EXPECT_EQ(WaterMark::Find(hidden.GetId()), nullptr);
        EXPECT_EQ(WaterMark::GetRegisteredCount(), before);
    }
    WaterMark::SetRegistrationDisabled(false);
    EXPECT_EQ(WaterMark::GetRegisteredCount(), before);
}

TEST(WaterMark, PrintAllSkipsUnusedAndTraceNeedsItsFlag) {
    OstrelTest::Capture().Take();
    WaterMark used("PrintUsed", true, 0, "");
    WaterMark unused("PrintUnused", true, 0, "");
    used.Set(3);
    WaterMark::PrintAll(true);
    bool sawUsed = false, sawUnused = false;
    for (const std::string& line : OstrelTest::Capture().Take()) {
        sawUsed |= line.find("WaterMark PrintUsed: Current = 3, High = 3, Low = 0") != std::string::npos;
        sawUnused |= line.find("PrintUnused") != std::string::npos;
    }
    EXPECT_TRUE(sawUsed);
    EXPECT_FALSE(sawUnused);

    used.Trace(0x80000000u);
    for (const std::string& line : OstrelTest::Capture().Take())
        EXPECT_EQ(line.find("PrintUsed"), std::string::npos);
    used.Trace(TraceLog::TRACE_ALWAYS);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("WaterMark PrintUsed: Current = 3, High = 3, Low = 0, TotalWeight =    1.00"),
              std::string::npos);
}

} // namespace
