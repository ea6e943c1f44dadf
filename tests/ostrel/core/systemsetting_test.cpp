#include "ostrel/support.h"

#include "ostrel/core/datetime.h"
#include "ostrel/core/log.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/systemsetting.h"

#include <gtest/gtest.h>

#include <algorithm>

using Ostrel::DateTime;
using Ostrel::SystemSetting;

TEST(SystemSetting, FindSetAndRefuse) {
    SystemSetting* encoding = SystemSetting::Find("ConnectionEncoding");
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(encoding->GetValue(), 1u);
    EXPECT_EQ(SystemSetting::Find("connectionencoding"), nullptr);
    ASSERT_NE(SystemSetting::Find("UseDistinctPortForStreamManager"), nullptr);

    SystemSetting mine("DumpInvalidUDPPackets", 0);
    EXPECT_EQ(SystemSetting::Find("DumpInvalidUDPPackets"), &mine);
    EXPECT_TRUE(mine.IsMutable());
    EXPECT_TRUE(mine.Set(3));
    EXPECT_EQ(mine.GetValue(), 3u);

    OstrelTest::Capture().Take();
    mine.MakeImmutable();
    EXPECT_FALSE(mine.Set(5));
    EXPECT_EQ(mine.GetValue(), 3u);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Warning) Attempt to setting the value of an immutable SystemSetting DumpInvalidUDPPackets");

    std::vector<Ostrel::String> names;
    SystemSetting::GetAllNames(names);
    ASSERT_GE(names.size(), 3u);
    EXPECT_STREQ(names[0].CStr(), "ConnectionEncoding");
    EXPECT_STREQ(names[1].CStr(), "UseDistinctPortForStreamManager");
    EXPECT_STREQ(names.back().CStr(), "DumpInvalidUDPPackets");
}

TEST(SystemSetting, LeavesTheListWhenDestroyed) {
    { SystemSetting temporary("TemporarySetting", 9); }
    EXPECT_EQ(SystemSetting::Find("TemporarySetting"), nullptr);
}

TEST(DateTime, PackingAndValidity) {
    const DateTime may(2009, 5, 1, 12, 30, 15);
    EXPECT_TRUE(may.IsValid());
    EXPECT_EQ(may.GetYear(), 2009);
    EXPECT_EQ(may.GetMonth(), 5u);
    EXPECT_EQ(may.GetDay(), 1u);
    EXPECT_EQ(may.GetHour(), 12u);
    EXPECT_EQ(may.GetMinute(), 30u);
    EXPECT_EQ(may.GetSecond(), 15u);
    Ostrel::StringStream text;
    may.ToString(text);
    EXPECT_STREQ(text.CStr(), "2009-05-01 12:30:15");
    EXPECT_EQ(DateTime(may.GetValue() & 0xFFFFFFFF, may.GetValue() >> 32), may);

    const DateTime old(1850, 1, 1, 0, 0, 0);
    EXPECT_FALSE(old.IsValid());
    EXPECT_EQ(old.GetYear(), 1850);
    EXPECT_NE(old.GetValue() & DateTime::kOutOfRangeBit, 0u);

    EXPECT_EQ(DateTime(2009, 13, 1, 0, 0, 0), DateTime::Null());
    EXPECT_EQ(DateTime(2009, 2, 0, 0, 0, 0).GetValue(), 0u);
    EXPECT_EQ(DateTime(10000, 1, 1, 0, 0, 0).GetValue(), 0u);
    EXPECT_EQ(DateTime(2009, 2, 31, 0, 0, 0).GetDay(), 31u);

    EXPECT_GT(DateTime(2009, 5, 2, 0, 0, 0), DateTime(2009, 5, 1, 23, 59, 59));
    EXPECT_GT(DateTime(2010, 1, 1, 0, 0, 0), DateTime(2009, 12, 31, 23, 59, 59));
    EXPECT_LE(may, may);

    DateTime now;
    now.GetTime();
    EXPECT_TRUE(now.IsValid());
    EXPECT_GE(now.GetYear(), 2020);
}
