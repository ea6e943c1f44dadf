#include "qv/common/messagereader.h"
#include "qv/common/writeablememorystream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace qv::common;

namespace {

std::vector<uint8_t> Drain(WriteableMemoryStream& s)
{
    std::vector<uint8_t> out(s.GetAvailable());
    EXPECT_EQ(s.Read(out.data(), static_cast<uint32_t>(out.size())), out.size());
    return out;
}

std::vector<uint8_t> ChainBytes(const WriteBufferChain& chain)
{
    std::vector<uint8_t> out;
    for (WriteBuffer* b = chain.Get(); b; b = b->myNext.Get())
        out.insert(out.end(), b->myData, b->myData + b->myUsed);
    return out;
}

} // namespace

TEST(MessageFrames, GoldenBytes)
{
    WriteableMemoryStream s;
    s.BeginMessage(0x1234);
    s.WriteBool(true);
    s.WriteInt8(-2);
    s.WriteUInt16(0xBEEF);
    s.WriteInt32(-2);
    s.WriteUInt64(0x0102030405060708ull);
    s.WriteText8("hi", 2);
    s.WriteText16(u"A\u00e9\u4e00", 3);
    s.WriteBytes("\x00\x01", 2);
    s.WriteRaw("zz", 2);
    s.EndMessage();
    const std::vector<uint8_t> golden = {
        0x00, 0x22, 0x00, 0x12, 0x34,                    // N = 34, flags 0, type
        0x01, 0xFE, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE,  // bool, int8, uint16, int32
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // uint64
        0x00, 0x02, 'h', 'i',                            // 8-bit text
        0x00, 0x03, 0x41, 0x00, 0xE9, 0x00, 0x00, 0x4E,  // 16-bit text, little-endian units
        0x00, 0x02, 0x00, 0x01,                          // byte block
        'z', 'z'};                                       // raw
    EXPECT_EQ(Drain(s), golden);
}

TEST(MessageFrames, EdgeCases)
{
    {
        SCOPED_TRACE("no body");
        WriteableMemoryStream s;
        s.BeginMessage(7);
        s.EndMessage();
        s.EndMessage();  // the second end writes nothing
        EXPECT_EQ(Drain(s), (std::vector<uint8_t>{0, 0, 0, 0, 7}));
    }
    {
        SCOPED_TRACE("begin ends the open message");
        WriteableMemoryStream s;
        s.BeginMessage(1);
        s.WriteUInt8(9);
        s.BeginMessage(2);
        WriteBufferChain chain = s.TakeBuffers();
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(ChainBytes(chain), (std::vector<uint8_t>{0, 1, 0, 0, 1, 9, 0, 0, 0, 0, 2}));
    }
    {
        SCOPED_TRACE("mark survives reset");
        WriteableMemoryStream s;
        s.SetMark();
        s.BeginMessage(3);
        s.ResetMessages();
        EXPECT_TRUE(s.IsEmpty());
        s.BeginMessage(3);
        s.EndMessage();
        EXPECT_EQ(Drain(s), (std::vector<uint8_t>{0, 0, 2, 0, 3}));
    }
    {
        SCOPED_TRACE("16-bit text of 3");
        WriteableMemoryStream s;
        s.BeginMessage(0);
        s.WriteText16(u"abc", 3);
        s.EndMessage();
        EXPECT_EQ(s.GetAvailable(), 5u + 8u);
    }
    {
        SCOPED_TRACE("header spanning blocks, largest message");
        WriteableMemoryStream s;
        std::vector<uint8_t> filler(999, 0x5A);
        s.Write(filler.data(), 999);  // the header starts in the last byte of the first block
        s.BeginMessage(0xABCD);
        std::vector<uint8_t> body(WriteableMemoryStream::kMaxBodyLength, 0x11);
        s.WriteRaw(body.data(), static_cast<uint32_t>(body.size()));
        s.EndMessage();
        std::vector<uint8_t> all = Drain(s);
        ASSERT_EQ(all.size(), 999u + 5u + body.size());
        EXPECT_EQ(all[999], 0x7F);
        EXPECT_EQ(all[1000], 0xFB);
        EXPECT_EQ(all[1002], 0xAB);
    }
}

TEST(MessageFramesDeathTest, OverLimitIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteableMemoryStream s;
    s.BeginMessage(1);
    std::vector<uint8_t> body(WriteableMemoryStream::kMaxBodyLength + 1, 0);
    EXPECT_DEATH(s.WriteRaw(body.data(), static_cast<uint32_t>(body.size())), "invariant");
}

TEST(MessageFrames, ForwardAndMove)
{
    WriteableMemoryStream in;
    in.BeginMessage(42);
    in.WriteText8("payload", 7);
    in.EndMessage();
    MessageReader message;
    uint16_t n = 0;
    ASSERT_EQ(PeekFrame(in, &n), FrameStatus::Ready);
    ReadFrameHeader(in, message);
    EXPECT_EQ(message.GetType(), 42);
    EXPECT_EQ(message.GetSize(), 11);
    WriteableMemoryStream out;
    out.ForwardMessage(message);
    out.EndMessage();
    EXPECT_TRUE(in.IsEmpty());
    WriteableMemoryStream moved;
    moved.WriteUInt8(0xEE);
    moved.MoveContentFrom(out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(Drain(moved), (std::vector<uint8_t>{0, 9, 0, 0, 42, 0, 7, 'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
}

TEST(MessageFrames, RandomRoundTripSplitAtEveryByte)
{
    std::mt19937 random(3);
    struct Sent {
        uint16_t type;
        bool flag;
        std::vector<uint8_t> body;
    };
    std::vector<Sent> sent;
    WriteableMemoryStream writer;
    for (int i = 0; i < 40; ++i) {
        Sent m{static_cast<uint16_t>(random()), false, {}};
        m.body.resize(random() % (i == 7 ? 3000 : 60));
        for (uint8_t& b : m.body)
            b = static_cast<uint8_t>(random());
        if (i == 20) {
            writer.EndMessage();  // the flag is taken when a message ends
            writer.SetMark();
        }
        m.flag = i >= 20;
        writer.BeginMessage(m.type);
        writer.WriteRaw(m.body.data(), static_cast<uint32_t>(m.body.size()));
        sent.push_back(std::move(m));
    }
    std::vector<uint8_t> wire = ChainBytes(writer.TakeBuffers());
    for (size_t split = 0; split <= wire.size(); split += (split < 200 ? 1 : 97)) {
        SCOPED_TRACE(split);
        WriteableMemoryStream raw;
        size_t fed = 0;
        size_t got = 0;
        auto feed = [&](size_t upTo) {
            raw.Write(wire.data() + fed, static_cast<uint32_t>(upTo - fed));
            fed = upTo;
            uint16_t n = 0;
            while (PeekFrame(raw, &n) == FrameStatus::Ready) {
                MessageReader message;
                ReadFrameHeader(raw, message);
                ASSERT_LT(got, sent.size());
                EXPECT_EQ(message.GetType(), sent[got].type);
                EXPECT_EQ(message.GetFlag(), sent[got].flag);
                std::vector<uint8_t> body(message.GetBodySize());
                raw.Read(body.data(), static_cast<uint32_t>(body.size()));
                EXPECT_EQ(body, sent[got].body);
                ++got;
            }
        };
        feed(split);
        feed(wire.size());
        EXPECT_EQ(got, sent.size());
    }
}

TEST(MessageFrames, OversizeLengthIsAProtocolError)
{
    WriteableMemoryStream raw;
    const uint8_t header[] = {0x7F, 0xFC, 0, 0, 1};  // N = 32764
    raw.Write(header, sizeof header);
    EXPECT_EQ(PeekFrame(raw, nullptr), FrameStatus::TooLong);
    EXPECT_EQ(raw.GetAvailable(), 5u);
}
