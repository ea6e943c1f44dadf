#include "engine/onlineservices/kelvroaction.h"
#include "engine/onlineservices/kelvroreward.h"

#include "ostrel/core/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <vector>

namespace {

using Ostrel::ByteStream;

// A stream over the bytes, read from the start.
struct WireIn {
    explicit WireIn(const std::vector<uint8_t>& bytes) : buffer(new Ostrel::Buffer(uint32_t(bytes.size()) + 1)) {
        if (!bytes.empty())
            buffer->Write(bytes.data(), uint32_t(bytes.size()));
        stream = new ByteStream(buffer);
        buffer->ReleaseRef();
    }
    ~WireIn() { delete stream; }
    Ostrel::Buffer* buffer;
    ByteStream* stream;
};

std::vector<uint8_t> Written(const ByteStream& stream) {
    const uint8_t* data = stream.GetBuffer()->GetData();
    return std::vector<uint8_t>(data, data + stream.GetContentSize());
}

// Text1 "a", Text2 never set, Text3 "", Value 0x01020304, Text4 "xy", one entry ("PC", set, never set).
const std::vector<uint8_t> kActionBytes = {
    0x02, 0x00, 'a', 0x00,             // Text1
    0x00, 0x00,                        // Text2: no text
    0x01, 0x00, 0x00,                  // Text3: the empty text
    0x04, 0x03, 0x02, 0x01,            // Value
    0x03, 0x00, 'x', 'y', 0x00,        // Text4
    0x01, 0x00, 0x00, 0x00,            // one entry
    0x03, 0x00, 'P', 'C', 0x00, 0x01,  // entry Text1, Flag
    0x00, 0x00,                        // entry Text2
};

// Text1 "r", Value 7, Text5 "z", entries ("PC", set) and (no text, clear).
const std::vector<uint8_t> kRewardBytes = {
    0x02, 0x00, 'r', 0x00,             // Text1
    0x00, 0x00, 0x00, 0x00,            // Text2, Text3
    0x07, 0x00, 0x00, 0x00,            // Value
    0x00, 0x00,                        // Text4
    0x02, 0x00, 'z', 0x00,             // Text5
    0x02, 0x00, 0x00, 0x00,            // two entries
    0x03, 0x00, 'P', 'C', 0x00, 0x01,  // Platform, Flag
    0x00, 0x00, 0x00,                  // Platform, Flag
};

KelvroAction MakeAction() {
    KelvroAction action;
    action.Text1 = "a";
    action.Text3 = "";
    action.Value = 0x01020304;
    action.Text4 = "xy";
    KelvroActionEntry entry;
    entry.Text1 = "PC";
    entry.Flag = true;
    action.Entries.push_back(entry);
    return action;
}

KelvroReward MakeReward() {
    KelvroReward reward;
    reward.Text1 = "r";
    reward.Value = 7;
    reward.Text5 = "z";
    KelvroRewardEntry pc;
    pc.Platform = "PC";
    pc.Flag = true;
    reward.Entries.push_back(pc);
    reward.Entries.push_back(KelvroRewardEntry());
    return reward;
}

TEST(KelvroRecords, WritersProduceTheHandWrittenBytes) {
    ByteStream action;
    ASSERT_TRUE(KelvroAction::Write(action, MakeAction()));
    EXPECT_EQ(Written(action), kActionBytes);
    ByteStream reward;
    ASSERT_TRUE(KelvroReward::Write(reward, MakeReward()));
    EXPECT_EQ(Written(reward), kRewardBytes);

    // No entries: the five fields, then four zero bytes.
    KelvroAction bare;
    bare.Value = 1;
    ByteStream empty;
    KelvroAction::Write(empty, bare);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Written(empty), expected);
}

TEST(KelvroRecords, ReadersAcceptTheBytesAndReplaceOldEntries) {
    WireIn in(kActionBytes);
    KelvroAction action;
    action.Entries.resize(3); // a list that already held entries ends with the stream's
    ASSERT_TRUE(KelvroAction::Read(*in.stream, action));
    EXPECT_TRUE(action == MakeAction());
    ASSERT_EQ(action.Entries.size(), 1u);
    EXPECT_STREQ(action.Entries.front().Text1.CStr(), "PC");
    EXPECT_EQ(in.stream->GetRemaining(), 0u);

    WireIn rewardIn(kRewardBytes);
    KelvroReward reward;
    ASSERT_TRUE(KelvroReward::Read(*rewardIn.stream, reward));
    EXPECT_TRUE(reward == MakeReward());
    EXPECT_EQ(reward.Value, 7);
    EXPECT_TRUE(reward.Entries.back().Platform.IsEmpty());
}

TEST(KelvroRecords, EveryTruncatedPrefixFailsAndChangesNothing) {
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool action;
    };
    const Case cases[] = {{"action", &kActionBytes, true}, {"reward", &kRewardBytes, false}};
    for (const Case& c : cases) {
        for (size_t n = 0; n < c.bytes->size(); ++n) {
            SCOPED_TRACE(testing::Message() << c.name << " prefix " << n);
            WireIn in(std::vector<uint8_t>(c.bytes->begin(), c.bytes->begin() + long(n)));
            if (c.action) {
                KelvroAction action = MakeAction();
                action.Value = 99;
                EXPECT_FALSE(KelvroAction::Read(*in.stream, action));
                EXPECT_EQ(action.Value, 99);
                EXPECT_EQ(action.Entries.size(), 1u);
            } else {
                KelvroReward reward;
                reward.Value = 99;
                EXPECT_FALSE(KelvroReward::Read(*in.stream, reward));
                EXPECT_EQ(reward.Value, 99);
                EXPECT_TRUE(reward.Entries.empty());
            }
        }
    }
}

TEST(KelvroRecords, CountsTheMessageCannotHoldAreRefused) {
    struct Case {
        const char* name;
        uint32_t count;
    };
    // Each action entry takes at least five bytes; six bytes follow the count.
    const Case cases[] = {{"huge", 0xFFFFFFFFu}, {"one too many", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(kActionBytes.begin(), kActionBytes.begin() + 18);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(c.count >> (8 * i)));
        // The first entry without its last text: six bytes remain.
        bytes.insert(bytes.end(), kActionBytes.begin() + 22, kActionBytes.begin() + 28);
        WireIn in(bytes);
        KelvroAction action;
        EXPECT_FALSE(KelvroAction::Read(*in.stream, action));
        EXPECT_TRUE(action.Entries.empty());
        EXPECT_TRUE(in.stream->GetErrorFlag());
    }

    // Lists of whole records: count, then records.
    std::list<KelvroReward> rewards = {MakeReward(), MakeReward()};
    ByteStream out;
    ASSERT_TRUE(KelvroReward::WriteList(out, rewards));
    std::vector<uint8_t> bytes = Written(out);
    WireIn in(bytes);
    std::list<KelvroReward> read;
    ASSERT_TRUE(KelvroReward::ReadList(*in.stream, read));
    EXPECT_TRUE(read == rewards);
    bytes[0] = 0x40; // 64 records in a message that holds two
    WireIn bad(bytes);
    EXPECT_FALSE(KelvroReward::ReadList(*bad.stream, read));
    EXPECT_TRUE(read.empty());
}

TEST(KelvroRecords, TextsCompareNullAsEmptyAndSelfAssignmentKeepsEntries) {
    KelvroAction a = MakeAction();
    KelvroAction b = MakeAction();
    b.Text3 = Ostrel::String(); // no text against ""
    EXPECT_TRUE(a == b);
    b.Entries.front().Flag = false;
    EXPECT_FALSE(a == b);
    KelvroAction& self = a;
    a = self;
    EXPECT_EQ(a.Entries.size(), 1u);
    EXPECT_TRUE(a == MakeAction());

    KelvroReward r = MakeReward();
    KelvroReward copy;
    copy = r;
    EXPECT_TRUE(copy == r);
    copy.Entries.pop_back();
    EXPECT_FALSE(copy == r);
}

} // namespace
