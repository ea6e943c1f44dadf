#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/transport/badevents.h"
#include "ostrel/transport/stacktracer.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ostrel;

namespace {

bool Contains(const std::vector<std::string>& lines, const char* text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(StackTracer, BuiltInTracerSaysItCannotTrace) {
    StackTracer::UseDefaultStackTracer();
    OstrelTest::Capture().Take();
    StackTracer::GetStackTracer()->TraceException("T", "info", true);
    EXPECT_TRUE(Contains(OstrelTest::Capture().Take(), "No StackTracer Registered"));
    EXPECT_TRUE(StackTracer::GetStackTracer()->Query(1, 2));

    {
        StackTracer own;
        StackTracer::SetStackTracer(&own);
        EXPECT_EQ(StackTracer::GetStackTracer(), &own);
    }
    EXPECT_EQ(StackTracer::GetStackTracer(), nullptr);
    StackTracer::UseDefaultStackTracer();
    EXPECT_NE(StackTracer::GetStackTracer(), nullptr);
}

TEST(StackTracer, RingKeepsTheLastFortyNotesOldestFirst) {
    StackTracer::ClearRecentActivity();
    OstrelTest::Capture().Take();
    StackTracer::DumpRecentActivity();
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());

    for (int i = 1; i <= 41; ++i)
        StackTracer::RecordActivity(("note " + std::to_string(i) + ";").c_str());
    std::string slot0 = StackTracer::GetRecentActivity(0).CStr();
    EXPECT_EQ(slot0.rfind("Thread 0x", 0), 0u);
    EXPECT_NE(slot0.find(": note 41;"), std::string::npos);
    EXPECT_STREQ(StackTracer::GetRecentActivity(40).CStr(), "<OUT OF RANGE>");

    StackTracer::DumpRecentActivity();
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& dump = lines[0];
    EXPECT_NE(dump.find("Recent activity at "), std::string::npos);
    size_t second = dump.find("note 2;"), last = dump.find("note 41;");
    EXPECT_NE(second, std::string::npos);
    EXPECT_NE(last, std::string::npos);
    EXPECT_LT(second, last);
    EXPECT_EQ(dump.find("note 1;"), std::string::npos);
    EXPECT_NE(dump.find("\n   Thread 0x"), std::string::npos);
    StackTracer::ClearRecentActivity();
}

TEST(BadEvents, CountersAndFlags) {
    DestroyBadEvents();
    CountBadEvent(7);
    EXPECT_EQ(GetBadEventCount(7), 0u);
    EXPECT_TRUE(IsBadEventFlag1Set());

    CreateBadEvents();
    BadEvents* block = GetBadEvents();
    ASSERT_NE(block, nullptr);
    CountBadEvent(7);
    CountBadEvent(9);
    block->Increment(3);
    EXPECT_EQ(block->Get(7), 1u);
    EXPECT_EQ(block->Get(3), 1u);
    EXPECT_EQ(block->Get(9), 0u);
    EXPECT_FALSE(IsBadEventFlag1Set());
    block->SetFlag(33);
    EXPECT_TRUE(IsBadEventFlag1Set());
    EXPECT_TRUE(block->TestFlag(7));
    block->ClearFlag(7);
    EXPECT_FALSE(block->TestFlag(7));
    block->Reset(7);
    EXPECT_EQ(block->Get(7), 0u);
    block->ResetAll();
    EXPECT_EQ(block->flags.load(), 0x80u);
    EXPECT_EQ(block->Get(3), 0u);
    DestroyBadEvents();
}

} // namespace
