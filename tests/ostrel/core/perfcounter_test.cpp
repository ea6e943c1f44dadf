#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/profilingstopwatch.h"
#include "ostrel/core/profilingunit.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ostrel;

namespace {

TEST(PerfCounter, BucketsKeepTheLastSecond) {
    PerfCounter counter("Buckets", Time(0), false, true, "");
    struct Step {
        int32_t add;
        uint64_t at;
        int32_t current;
    } steps[] = {
        {5, 0, 5},      // bucket 0
        {7, 150, 12},   // bucket 1
        {0, 1050, 7},   // wraps to bucket 0: the 5 is gone
        {0, 1199, 0},   // bucket 1 now: the 7 of t = 150 is gone too
        {0, 2500, 0},   // more than a second: all cleared
        {-3, 2510, -3}, // negative values count
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        counter.Add(s.add, Time(s.at));
        EXPECT_EQ(counter.GetCurrent(Time(s.at)), s.current);
    }
    EXPECT_EQ(counter.GetTotal(Time(2510)), 9);
}

TEST(PerfCounter, MinimumAndMaximumWaitForTheFirstSecond) {
    PerfCounter counter("MinMax", Time(0), false, true, "");
    counter.Add(4, Time(100));
    EXPECT_EQ(counter.GetMinimum(Time(900)), 0xFFFFFFFFu);
    EXPECT_EQ(counter.GetMaximum(Time(1000)), 0u);
    counter.Add(6, Time(1001));
    EXPECT_EQ(counter.GetMaximum(Time(1001)), 10u);
    EXPECT_EQ(counter.GetMinimum(Time(1001)), 10u);
    EXPECT_EQ(counter.GetMinimum(Time(4999)), 0u);
    EXPECT_FLOAT_EQ(counter.GetAverage(Time(4999)), 2.5f); // 10 over 4 whole seconds
    EXPECT_FLOAT_EQ(counter.GetAverage(Time(5000)), 2.0f);
    counter.Reset(Time(6000));
    EXPECT_EQ(counter.GetTotal(Time(6000)), 0);
    EXPECT_FLOAT_EQ(counter.GetAverage(Time(6500)), 0.0f);
}

TEST(PerfCounter, RegistryFindsByIdAndNameAndForgetsTheDestroyed) {
    auto* a = new PerfCounter("RegistryCounterA", Time(0), false, true, "");
    auto* b = new PerfCounter("RegistryCounterB", Time(0), false, false, "");
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(PerfCounter::Find(a->GetId()), a);
    EXPECT_EQ(PerfCounter::Find("RegistryCounterB"), b);
    EXPECT_FALSE(b->IsEnabled());
    b->Enable();
    EXPECT_TRUE(b->IsEnabled());
    uint32_t id = a->GetId();
    delete a;
    EXPECT_EQ(PerfCounter::Find(id), nullptr);
    EXPECT_EQ(PerfCounter::Find("RegistryCounterB"), b);
    EXPECT_EQ(b->GetValueOfKind(99), 0);
    EXPECT_TRUE(PerfCounter::IsValidKind(5));
    EXPECT_FALSE(PerfCounter::IsValidKind(6));
    delete b;
}

TEST(PerfCounter, TraceLine) {
    PerfCounter counter("Traced", Time(0), false, true, "");
    counter.Add(3, Time(2000));
    OstrelTest::Capture().Take();
    counter.Trace(TraceLog::TRACE_ALWAYS, Time(2000));
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("PerfCounter Traced: L=3, T=3, Mn= 3, Mx=3, A=  1.5"), std::string::npos);
}

TEST(ProfilingUnit, StatisticsOfASampleTable) {
    ProfilingUnit unit("UnitStats", 0, "");
    EXPECT_EQ(unit.GetMean(), 0u);
    EXPECT_EQ(unit.GetVariance(), -1.0);
    OstrelTest::Capture().Take();
    unit.Report();
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    for (uint64_t v : {10u, 30u, 20u})
        unit.AddSample(v);
    EXPECT_EQ(unit.GetTotal(), 60u);
    EXPECT_EQ(unit.GetMinimum(), 10u);
    EXPECT_EQ(unit.GetMaximum(), 30u);
    EXPECT_EQ(unit.GetLast(), 20u);
    EXPECT_EQ(unit.GetMean(), 20u);
    EXPECT_DOUBLE_EQ(unit.GetVariance(), 100.0);
    EXPECT_EQ(ProfilingUnit::Find("UnitStats"), &unit);
    EXPECT_EQ(ProfilingUnit::Find(unit.GetId()), &unit);
}

TEST(ProfilingUnit, ReportLinesAfterTimePasses) {
    OstrelTest::ScriptedTime time(1000);
    OstrelTest::ScopedTimeProvider use(&time);
    ProfilingUnit unit("UnitReport", 0, "");
    unit.AddSample(500);
    unit.AddSample(1500);
    time.Advance(1000);
    OstrelTest::Capture().Take();
    unit.Report();
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("Profiling Unit UnitReport: "), std::string::npos);
    EXPECT_NE(lines[1].find("Total Time :       2000 usec (0.20 percent)"), std::string::npos);
    EXPECT_NE(lines[2].find("Occurence  :          2      (  2.0/sec)"), std::string::npos);
    EXPECT_NE(lines[5].find("Avg Time   :       1000 usec"), std::string::npos);
}

uint64_t g_microseconds = 0;
uint64_t ScriptedMicroseconds() { return g_microseconds; }

TEST(ProfilingStopwatch, TrustsTheCounterOnlyWhenTheClockAgrees) {
    OstrelTest::ScriptedTime time(1000);
    OstrelTest::ScopedTimeProvider use(&time);
    ProfilingStopwatch::SetMicrosecondSource(ScriptedMicroseconds);
    g_microseconds = 1000000;
    ProfilingStopwatch watch;
    g_microseconds += 5000000;
    time.Advance(1);
    EXPECT_EQ(watch.Elapsed(true), 1000u);
    g_microseconds += 1234;
    time.Advance(1);
    EXPECT_EQ(watch.Elapsed(), 1234u);
    ProfilingStopwatch::SetMicrosecondSource(nullptr);
}

} // namespace
