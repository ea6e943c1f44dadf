#include "ostrel/core/docoretypes.h"

#include "ostrel/core/log.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/string.h"
#include "ostrel/core/systemsetting.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Ostrel::Buffer;
using Ostrel::ByteStream;
using Ostrel::qBuffer;
using Ostrel::String;
namespace Wire = Ostrel::DOCoreTypes;

namespace {

String NullString() { return String(static_cast<const char*>(nullptr)); }

std::vector<uint8_t> Bytes(const ByteStream& stream) {
    const uint8_t* data = stream.GetBuffer()->GetData();
    return std::vector<uint8_t>(data, data + stream.GetContentSize());
}

ByteStream* StreamOf(const std::vector<uint8_t>& bytes) {
    auto* stream = new ByteStream();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return stream;
}

// Restores the connection encoding and the string mode a test changes.
struct EncodingScope {
    EncodingScope(uint32_t encoding, uint32_t mode) : m_encoding(Ostrel::SystemSetting::ConnectionEncoding().GetValue()),
                                                      m_mode(String::GetCharacterMode()) {
        Ostrel::SystemSetting::ConnectionEncoding().Set(encoding);
        Ostrel::SetCharacterMode(mode);
    }
    ~EncodingScope() {
        Ostrel::SystemSetting::ConnectionEncoding().Set(m_encoding);
        Ostrel::SetCharacterMode(m_mode);
    }
    uint32_t m_encoding, m_mode;
};

// A structure of the generated kind: a few fields coded in order.
struct Sample {
    int32_t number = 0;
    String name;
    Ostrel::qVector<uint16_t> values;
    bool operator==(const Sample& o) const { return number == o.number && name == o.name && values == o.values; }
};
bool Add(ByteStream& stream, const Sample& s) {
    return Wire::Add(stream, s.number) && Wire::Add(stream, s.name) && Wire::AddList(stream, s.values);
}
bool Extract(ByteStream& stream, Sample& s) {
    return Wire::Extract(stream, s.number) && Wire::Extract(stream, s.name) && Wire::ExtractList(stream, s.values);
}

} // namespace

TEST(DOCoreTypes, GoldenBytes) {
    struct Case {
        const char* name;
        std::function<void(ByteStream&)> write;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bool u16 i32",
         [](ByteStream& s) {
             Wire::Add(s, true);
             Wire::Add(s, static_cast<uint16_t>(0x1234));
             Wire::Add(s, static_cast<int32_t>(-2));
         },
         {0x01, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"null string", [](ByteStream& s) { Wire::Add(s, NullString()); }, {0, 0}},
        {"empty string", [](ByteStream& s) { Wire::Add(s, String("")); }, {1, 0, 0}},
        {"abc", [](ByteStream& s) { Wire::AddString(s, String("abc")); }, {4, 0, 'a', 'b', 'c', 0}},
        {"u64", [](ByteStream& s) { Wire::Add(s, static_cast<uint64_t>(0x0102030405060708ull)); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"double", [](ByteStream& s) { Wire::Add(s, 1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"float", [](ByteStream& s) { Wire::Add(s, -2.0f); }, {0, 0, 0, 0xC0}},
        {"result", [](ByteStream& s) { Wire::Add(s, Ostrel::Result(0x80010002)); }, {2, 0, 1, 0x80}},
        {"time", [](ByteStream& s) { Wire::Add(s, Ostrel::Time(0x100000002ull)); }, {2, 0, 0, 0, 1, 0, 0, 0}},
        {"datetime", [](ByteStream& s) { Wire::Add(s, Ostrel::DateTime(5, 6)); }, {5, 0, 0, 0, 6, 0, 0, 0}},
        {"string list",
         [](ByteStream& s) {
             Ostrel::qVector<String> list{String("a"), String(""), NullString()};
             Wire::AddList(s, list);
         },
         {3, 0, 0, 0, 2, 0, 'a', 0, 1, 0, 0, 0, 0}},
        {"number lists",
         [](ByteStream& s) {
             Wire::AddList(s, Ostrel::qVector<uint32_t>{1, 0x100});
             Wire::AddList(s, Ostrel::qList<int16_t>{-2});
             Wire::AddList(s, Ostrel::qVector<uint8_t>{});
         },
         {2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0}},
        {"qBuffer",
         [](ByteStream& s) {
             qBuffer q(4, 0);
             q.Append("\x09\x08", 2);
             Wire::Add(s, q);
         },
         {2, 0, 9, 8}},
        {"Buffer", [](ByteStream& s) { Wire::Add(s, Buffer("0A0B")); }, {0x0A, 0x0B}},
        {"station url",
         [](ByteStream& s) {
             Ostrel::StationURL url;
             url.SetPort(3074);
             Wire::Add(s, url);
         },
         {17, 0, 'p', 'r', 'u', 'd', 'p', ':', '/', 'p', 'o', 'r', 't', '=', '3', '0', '7', '4', 0}},
        {"structure",
         [](ByteStream& s) {
             Sample sample{7, "x", {1, 2}};
             Add(s, sample);
         },
         {7, 0, 0, 0, 2, 0, 'x', 0, 2, 0, 0, 0, 1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream stream;
        c.write(stream);
        EXPECT_EQ(Bytes(stream), c.bytes);
        EXPECT_FALSE(stream.GetErrorFlag());
    }
}

TEST(DOCoreTypes, RoundTripUnderEveryEncoding) {
    for (uint32_t encoding : {0u, 1u, 2u}) {
        for (uint32_t mode : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(encoding) + "/" + std::to_string(mode));
            EncodingScope scope(encoding, mode);
            const Sample sample{-9, "text", {3, 0xFFFF}};
            Ostrel::qVector<Sample> list{sample, Sample{}, sample};
            ByteStream stream;
            Wire::Add(stream, true);
            Wire::Add(stream, static_cast<int8_t>(-5));
            Wire::Add(stream, static_cast<int64_t>(-1234567890123ll));
            Wire::Add(stream, 2.5);
            Wire::AddList(stream, list);
            Wire::Add(stream, String("end"));

            bool flag = false;
            int8_t small = 0;
            int64_t big = 0;
            double real = 0;
            Ostrel::qVector<Sample> back{Sample{}};
            String end;
            EXPECT_TRUE(Wire::Extract(stream, flag));
            EXPECT_TRUE(Wire::Extract(stream, small));
            EXPECT_TRUE(Wire::Extract(stream, big));
            EXPECT_TRUE(Wire::Extract(stream, real));
            EXPECT_TRUE(Wire::ExtractList(stream, back));
            EXPECT_TRUE(Wire::Extract(stream, end));
            EXPECT_TRUE(flag);
            EXPECT_EQ(small, -5);
            EXPECT_EQ(big, -1234567890123ll);
            EXPECT_EQ(real, 2.5);
            EXPECT_EQ(back, list);
            EXPECT_STREQ(end.CStr(), "end");
            EXPECT_EQ(stream.GetRemaining(), 0u);
            EXPECT_FALSE(stream.GetErrorFlag());
        }
    }
}

TEST(DOCoreTypes, StationUrlIsReadAsText) {
    ByteStream stream;
    Wire::Add(stream, String("udp:/address=1.2.3.4;port=3074"));
    Ostrel::StationURL url;
    EXPECT_TRUE(Wire::Extract(stream, url));
    EXPECT_EQ(url.GetType(), Ostrel::StationURL::kUdp);
    EXPECT_EQ(url.GetPort(), 3074);
}

TEST(DOCoreTypes, Latin1TravelsAsUtf8AndBack) {
    {
        EncodingScope scope(1, 0); // Latin-1 program texts, UTF-8 on the wire
        ByteStream stream;
        Wire::Add(stream, String("\xE9"));
        EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{3, 0, 0xC3, 0xA9, 0}));
        String back;
        EXPECT_TRUE(Wire::Extract(stream, back));
        EXPECT_STREQ(back.CStr(), "\xE9");
    }
    {
        EncodingScope scope(0, 1); // UTF-8 program texts, Latin-1 on the wire
        ByteStream stream;
        Wire::Add(stream, String("\xC3\xA9"));
        EXPECT_EQ(Bytes(stream), (std::vector<uint8_t>{2, 0, 0xE9, 0}));
        String back;
        EXPECT_TRUE(Wire::Extract(stream, back));
        EXPECT_STREQ(back.CStr(), "\xC3\xA9");
    }
}

TEST(DOCoreTypes, StringReaderFailuresAndReuse) {
    OstrelTest::Capture().Take();
    std::unique_ptr<ByteStream> shortLength(StreamOf({10, 0, 'a', 'b', 'c', 'd'}));
    String kept("kept");
    EXPECT_FALSE(Wire::Extract(*shortLength, kept));
    EXPECT_TRUE(shortLength->GetErrorFlag());
    EXPECT_STREQ(kept.CStr(), "kept");
    bool logged = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        logged |= line.find("ByteStream limit is exceeded by request of 10 bytes. Length:6 Position: 2") != std::string::npos;
    EXPECT_TRUE(logged);

    std::unique_ptr<ByteStream> oneByte(StreamOf({1}));
    EXPECT_FALSE(Wire::Extract(*oneByte, kept)); // no length: a failure, not a success
    EXPECT_TRUE(oneByte->GetErrorFlag());

    std::unique_ptr<ByteStream> nullString(StreamOf({0, 0}));
    EXPECT_TRUE(Wire::Extract(*nullString, kept)); // a reused target does not keep old text
    EXPECT_TRUE(kept == String());

    std::unique_ptr<ByteStream> noNul(StreamOf({3, 0, 'x', 'y', 'z'}));
    EXPECT_TRUE(Wire::Extract(*noNul, kept));
    EXPECT_STREQ(kept.CStr(), "xyz");

    // A target whose block has room is filled in place; the text always ends where the
    // wire says, terminated, whatever the block held before.
    struct Reuse {
        const char* before;
        std::vector<uint8_t> wire;
        const char* after;
    } reuses[] = {
        {"a much longer earlier text", {3, 0, 'a', 'b', 0}, "ab"},
        {"abc", {4, 0, 'w', 'x', 'y', 0}, "wxy"},
        {"abc", {4, 0, 'w', 'x', 'y', 'z'}, "wxyz"},
        {"abcdef", {4, 0, 'w', 'x', 'y', 'z'}, "wxyz"},
        {"abc", {4, 0, 'w', 0, 'y', 0}, "w"},
    };
    for (const Reuse& r : reuses) {
        SCOPED_TRACE(r.before);
        String target(r.before);
        std::unique_ptr<ByteStream> stream(StreamOf(r.wire));
        EXPECT_TRUE(Wire::Extract(*stream, target));
        EXPECT_STREQ(target.CStr(), r.after);
        EXPECT_EQ(stream->GetRemaining(), 0u);
    }
}

TEST(DOCoreTypes, BoundedText) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t capacity;
        bool ok;
        const char* text;
        bool errorFlag;
    };
    const Case cases[] = {
        {{3, 0, 'a', 'b', 0}, 4, true, "ab", false},
        {{0, 0}, 4, false, "old", false},                  // no text: unchanged
        {{4, 0, 'a', 'b', 'c', 'd'}, 4, false, "abc", false}, // no NUL, cut to stay terminated
        {{6, 0, 'a', 'b', 'c', 'd', 'e', 0}, 4, false, "abc", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ByteStream> stream(StreamOf(c.bytes));
        char text[4] = {'o', 'l', 'd', 0};
        EXPECT_EQ(Wire::ExtractText(*stream, text, c.capacity), c.ok);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(stream->GetErrorFlag(), c.errorFlag);
        EXPECT_EQ(stream->GetRemaining(), 0u);
    }
    ByteStream out;
    EXPECT_FALSE(Wire::AddText(out, "abcd", 4));
    EXPECT_TRUE(out.GetErrorFlag());
    EXPECT_EQ(out.GetContentSize(), 0u);
    EXPECT_TRUE(Wire::AddText(out, "abc", 4));
}

TEST(DOCoreTypes, EveryTruncationFailsCleanly) {
    ByteStream full;
    Sample sample{1, "name", {4, 5, 6}};
    Ostrel::qVector<Sample> list{sample, sample};
    Wire::AddList(full, list);
    const std::vector<uint8_t> bytes = Bytes(full);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::unique_ptr<ByteStream> stream(StreamOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
        Ostrel::qVector<Sample> back{sample};
        EXPECT_FALSE(Wire::ExtractList(*stream, back));
        EXPECT_TRUE(back.empty());
        EXPECT_TRUE(stream->GetErrorFlag());
    }
}

TEST(DOCoreTypes, HostileCountsAreRefusedWithoutAllocation) {
    std::unique_ptr<ByteStream> stream(StreamOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}));
    Ostrel::qVector<uint8_t> bytes;
    Ostrel::EventLog::ThresholdScope quiet(Ostrel::Log::kFatal);
    {
        std::unique_ptr<ByteStream> warmUp(StreamOf({0xFF, 0xFF, 0xFF, 0xFF}));
        Wire::ExtractList(*warmUp, bytes); // the log's counters are made on first use
    }
    const uint64_t before = OstrelTest::g_hookAllocations.load();
    EXPECT_FALSE(Wire::ExtractList(*stream, bytes));
    EXPECT_EQ(OstrelTest::g_hookAllocations.load(), before);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(stream->GetErrorFlag());
}

TEST(DOCoreTypes, BuffersAndOversizedByteStrings) {
    std::unique_ptr<ByteStream> stream(StreamOf({2, 0, 7, 8, 9}));
    qBuffer q(4, 0);
    EXPECT_TRUE(Wire::Extract(*stream, q));
    EXPECT_EQ(q.Size(), 2u);
    Buffer rest(1);
    EXPECT_TRUE(Wire::Extract(*stream, rest));
    EXPECT_EQ(rest.GetContentSize(), 1u);
    EXPECT_TRUE(Wire::Extract(*stream, rest)); // nothing left: empty
    EXPECT_EQ(rest.GetContentSize(), 0u);

    qBuffer big(65536, 0);
    std::vector<uint8_t> fill(65536, 1);
    big.Append(fill.data(), 65536);
    ByteStream out;
    OstrelTest::Capture().Take();
    EXPECT_FALSE(Wire::Add(out, big));
    EXPECT_TRUE(out.GetErrorFlag());
    EXPECT_EQ(out.GetContentSize(), 0u);
    bool logged = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        logged |= line.find("The size of a qBuffer exceeds 16 bits.") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(ByteStream, ShortReadPositionAndReset) {
    std::unique_ptr<ByteStream> stream(StreamOf({0x11}));
    uint8_t out[4] = {};
    EXPECT_FALSE(stream->Read(out, 4));
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(stream->GetPosition(), 1u);
    EXPECT_TRUE(stream->GetErrorFlag());
    EXPECT_FALSE(stream->SetPosition(2));
    EXPECT_TRUE(stream->SetPosition(0));
    EXPECT_FALSE(stream->SetContentSize(stream->GetBuffer()->GetBufferSize() + 1));
    stream->Reset();
    EXPECT_FALSE(stream->GetErrorFlag());
    EXPECT_EQ(stream->GetContentSize(), 0u);

    Buffer* shared = new Buffer("0102");
    {
        ByteStream a(shared);
        EXPECT_EQ(shared->GetRefCount(), 2u);
        ByteStream target;
        a.ReadRest(target);
        EXPECT_EQ(Bytes(target), (std::vector<uint8_t>{1, 2}));
    }
    EXPECT_EQ(shared->GetRefCount(), 1u);
    shared->ReleaseRef();
}

TEST(ByteStream, TraceDump) {
    std::unique_ptr<ByteStream> stream(StreamOf({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    OstrelTest::Capture().Take();
    stream->Trace(Ostrel::TraceLog::TRACE_ALWAYS);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Stream of 9 Bytes (Position 0): "), std::string::npos);
    EXPECT_NE(lines[2].find("09\t"), std::string::npos);
    ByteStream empty;
    empty.Trace(Ostrel::TraceLog::TRACE_ALWAYS);
    EXPECT_NE(OstrelTest::Capture().Take().at(0).find("Empty stream"), std::string::npos);
}
