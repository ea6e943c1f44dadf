#include "ostrel/core/stationurl.h"

#include "ostrel/core/log.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Ostrel::StationURL;

namespace {
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(StationURL, ParseReadAndRebuildInKeyOrder) {
    StationURL url("prudps:/address=10.0.0.5;port=3074;stream=3;sid=1;PID=77;CID=1;type=2");
    EXPECT_TRUE(url.IsValid());
    EXPECT_EQ(url.GetType(), StationURL::kPrudps);
    EXPECT_EQ(url.GetPort(), 3074);
    EXPECT_STREQ(url.GetAddress().CStr(), "10.0.0.5");
    EXPECT_EQ(url.GetIntParam("PID", 0), 77);
    EXPECT_EQ(url.GetIntParam("missing", -4), -4);
    url.SetPort(3075);
    EXPECT_STREQ(url.GetURL().CStr(), "prudps:/address=10.0.0.5;port=3075;CID=1;sid=1;stream=3;type=2;PID=77");
    EXPECT_EQ(url.ParamCount(), 5u);

    StationURL fresh;
    fresh.SetPort(3074);
    EXPECT_STREQ(fresh.GetURL().CStr(), "prudp:/port=3074");
    fresh.SetStreamID(0x1FF);
    EXPECT_EQ(fresh.GetStreamID(), 0xFF);

    StationURL copy(url);
    EXPECT_TRUE(copy == url);
    EXPECT_TRUE(copy.SameStation(url));
    EXPECT_TRUE(copy.RemoveParam("PID"));
    EXPECT_FALSE(copy.RemoveParam("PID"));
    EXPECT_TRUE(copy != url);
}

TEST(StationURL, InvalidFormsAndTypes) {
    struct Case {
        const char* text;
        bool valid;
        int32_t type;
        const char* traced;
    };
    const Case cases[] = {
        {"udp:/address=1.2.3.4#a=1;b=2", true, StationURL::kUdp, nullptr},
        {"prudp:/a=1;b=2;", true, StationURL::kPrudp, nullptr},
        {"prudp:/", true, StationURL::kPrudp, nullptr},
        {"prudp:/a=1;;b=2", false, StationURL::kPrudp, nullptr},
        {"prudp:/;a=1", false, StationURL::kPrudp, nullptr},
        {"prudp:/a==1", false, StationURL::kPrudp, nullptr},
        {"prudp:/=1", false, StationURL::kPrudp, nullptr},
        {"prudp:/a=", false, StationURL::kPrudp, nullptr},
        {"prudp:/x#a=1#b=2", false, StationURL::kPrudp, nullptr},
        {"tcp:/address=1.2.3.4", false, StationURL::kUnknown, "Unknown type : tcp"},
        {"PRUDP:/a=1", false, StationURL::kUnknown, "Unknown type : PRUDP"},
        {"no scheme here", false, StationURL::kUnknown, "StationURL::GetURLType failed : 0x80050003"},
        {":/a=1", false, StationURL::kUnknown, "StationURL::GetURLType failed : 0x80050003"},
        {"pr udp:/a=1", false, StationURL::kUnknown, "StationURL::GetURLType failed : 0x80050003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StationURL url(c.text);
        OstrelTest::Capture().Take();
        EXPECT_EQ(url.IsValid(), c.valid);
        EXPECT_EQ(url.GetType(), c.type);
        if (c.traced) {
            EXPECT_TRUE(AnyLineHas(OstrelTest::Capture().Take(), c.traced));
        }
    }
    StationURL hashed("udp:/address=1.2.3.4#a=1;b=2");
    EXPECT_EQ(hashed.ParamCount(true), 2u);
    Ostrel::String value;
    EXPECT_TRUE(hashed.GetParam("b", value, true));
    EXPECT_STREQ(value.CStr(), "2");
    StationURL longScheme((std::string(64, 'a') + ":/a=1").c_str());
    OstrelTest::Capture().Take();
    EXPECT_EQ(longScheme.GetType(), StationURL::kUnknown);
    EXPECT_TRUE(AnyLineHas(OstrelTest::Capture().Take(), "0x8001000F"));
}

TEST(StationURL, BinaryParameters) {
    StationURL url("prudp:/good=0A1bFF;odd=ABC;bad=0G");
    const uint8_t bytes[] = {0x0A, 0x1B, 0xFF};
    struct Case {
        const char* key;
        uint32_t capacity;
        bool ok;
    };
    const Case cases[] = {{"good", 3, true}, {"good", 2, false}, {"odd", 4, false}, {"bad", 4, false}, {"none", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        uint8_t out[4] = {0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(url.GetBinaryParam(c.key, out, c.capacity), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
        } else {
            EXPECT_EQ(out[0], 0x55); // nothing written
        }
    }
    StationURL built;
    EXPECT_TRUE(built.SetBinaryParam("key", bytes, 3));
    EXPECT_STREQ(built.GetURL().CStr(), "prudp:/key=0A1BFF");
    std::vector<uint8_t> tooLong(128, 1);
    EXPECT_FALSE(built.SetBinaryParam("long", tooLong.data(), 128));
}

TEST(StationURL, FormattedTextIsCutAt1023) {
    StationURL url;
    url.SetParam("k", std::string(2000, 'v').c_str());
    EXPECT_EQ(url.GetURL().GetLength(), 1023u);
}
