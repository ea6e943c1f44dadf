#include "support/bytesource.h"
#include "kestle/file/binaryreadstream.h"

#include "kestle/containers/string.h"

#include "kestle/file/serializationstream.h"
#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the size of every ReadBytes call and can deliver fewer bytes than it
// holds (a truncated file).
using FakeSource = ByteSource;

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

TEST(BinaryReadStream, FixedReadMovesRemainderAndRefillsBehindIt) {
    std::vector<uint8_t> bytes = Counting(32768 + 3);
    FakeSource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, uint32_t(bytes.size())));
    ASSERT_TRUE(stream.Skip(32766)); // three bytes of the first window remain unread
    EXPECT_EQ(source.requests, (std::vector<uint32_t>{32768}));
    uint32_t v = 0;
    ASSERT_TRUE(stream.ReadValue(v));
    EXPECT_EQ(source.requests, (std::vector<uint32_t>{32768, 3}));
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 32766, 4);
    EXPECT_EQ(v, expected);
    EXPECT_EQ(stream.Remaining(), 1u);
    EXPECT_FALSE(stream.Failed());
}

TEST(BinaryReadStream, LargeReadRefillsFourTimes) {
    std::vector<uint8_t> bytes = Counting(100000);
    FakeSource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, uint32_t(bytes.size())));
    std::vector<uint8_t> out(100000);
    ASSERT_TRUE(stream.Read(out.data(), 100000));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(source.requests, (std::vector<uint32_t>{32768, 32768, 32768, 1696}));
    EXPECT_FALSE(stream.Failed());
    // The other factor forms multiply.
    FakeSource again(bytes);
    ASSERT_TRUE(stream.Attach(&again, uint32_t(bytes.size())));
    std::vector<uint8_t> part(60);
    ASSERT_TRUE(stream.Read(part.data(), 3, 4, 5));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin()));
}

// Short and corrupt data: every read ends, fills zeros and leaves the flag set.
TEST(BinaryReadStream, TruncatedSourceFailsWithoutHangingOrStaleBytes) {
    struct Case {
        const char* name;
        size_t promised;
        size_t delivered;
        uint32_t read;
    };
    const Case cases[] = {
        {"source delivers less than promised", 100, 50, 80},
        {"read past the promised bytes", 10, 10, 20},
        {"large read of a short file", 40000, 35000, 39000},
        {"empty source", 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Counting(c.promised);
        FakeSource source(bytes, c.delivered);
        BinaryReadStream stream;
        ASSERT_TRUE(stream.Attach(&source, uint32_t(c.promised)));
        std::vector<uint8_t> out(c.read, 0xEE);
        EXPECT_FALSE(stream.Read(out.data(), c.read));
        EXPECT_TRUE(stream.Failed());
        const size_t good = std::min(c.delivered, size_t(c.read));
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + good, bytes.begin()));
        for (size_t i = good; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0) << i;
        // Later reads keep failing with zeros, and the window past the end is zero.
        uint64_t v = ~0ull;
        EXPECT_FALSE(stream.ReadValue(v));
        EXPECT_EQ(v, 0u);
        EXPECT_FALSE(stream.Skip(5));
        stream.Refill();
        EXPECT_EQ(stream.Cursor(), stream.End());
        EXPECT_EQ(stream.Cursor()[0], 0);
        EXPECT_TRUE(stream.Failed());
    }
}

// Readers that refill and read at the cursor themselves get zeros past the data,
// and advancing past it fails the stream.
TEST(BinaryReadStream, CursorReadersSeeZerosPastTheData) {
    std::vector<uint8_t> bytes = Counting(6);
    FakeSource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, 6));
    stream.Refill();
    ASSERT_EQ(stream.End() - stream.Cursor(), 6);
    stream.Advance(4);
    EXPECT_FALSE(stream.Failed());
    if (stream.End() - stream.Cursor() < 8)
        stream.Refill();
    uint64_t v;
    std::memcpy(&v, stream.Cursor(), 8);
    EXPECT_EQ(v, uint64_t(bytes[4]) | uint64_t(bytes[5]) << 8);
    stream.Advance(8);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.Cursor(), stream.End());
}

TEST(BinaryReadStream, StringsAndLengthChecks) {
    std::vector<uint8_t> bytes;
    Put32(bytes, 0);
    Put32(bytes, 0xABCD);
    Put32(bytes, 5);
    for (char ch : std::string("hello"))
        bytes.push_back(uint8_t(ch));
    bytes.push_back(0);
    Put32(bytes, 3);
    bytes.insert(bytes.end(), {'a', 'b', 'c', 'X'}); // no NUL where one belongs
    Put32(bytes, 0x7FFFFFFF);                        // a length far past the data
    FakeSource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, uint32_t(bytes.size())));

    struct Text {
        std::string value = "unchanged";
        void Assign(const char* text) { value = text; }
    } text;
    ASSERT_TRUE(stream.ReadString(text)); // length 0: only the length is read
    EXPECT_EQ(text.value, "unchanged");
    uint32_t marker = 0;
    ASSERT_TRUE(stream.ReadValue(marker));
    EXPECT_EQ(marker, 0xABCDu);
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text.value, "hello");
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text.value, "abc");
    EXPECT_FALSE(stream.Failed());
    EXPECT_FALSE(stream.ReadString(text));
    EXPECT_EQ(text.value, "abc");
    EXPECT_TRUE(stream.Failed());

    // The engine string reads the same way.
    FakeSource again(bytes);
    ASSERT_TRUE(stream.Attach(&again, uint32_t(bytes.size())));
    String engine("kept");
    ASSERT_TRUE(stream.ReadString(engine));
    EXPECT_STREQ(engine.CStr(), "kept");
    ASSERT_TRUE(stream.Skip(4));
    ASSERT_TRUE(stream.ReadString(engine));
    EXPECT_STREQ(engine.CStr(), "hello");
}

class RecordingContext : public BinaryLoadContext {
public:
    bool RegisterObject(uint32_t id, void* object) override {
        registered.push_back({id, object});
        return true;
    }
    bool EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator*) override {
        loaded.push_back({id, object});
        return true;
    }
    bool LoadObjectBody(void* object, BinaryReadStream& stream) override {
        uint32_t body = 0;
        const bool ok = stream.ReadValue(body);
        std::memcpy(object, &body, 4);
        return ok;
    }
    std::vector<std::pair<uint32_t, void*>> registered;
    std::vector<std::pair<uint32_t, void*>> loaded;
};

class BumpAllocator : public LoadBlockAllocator {
public:
    bool SetUp(void* memory) override {
        m_base = static_cast<uint8_t*>(memory);
        m_used = 0;
        return true;
    }
    bool Uses(const void* memory) const override { return memory == m_base; }
    void* Allocate(uint32_t size, uint32_t) override {
        if (m_used + size > 64)
            return nullptr;
        void* p = m_base + m_used;
        m_used += size;
        return p;
    }

private:
    uint8_t* m_base = nullptr;
    uint32_t m_used = 0;
};

TEST(BinaryReadStream, EmbeddedObjectsAndBlockAllocator) {
    std::vector<uint8_t> bytes;
    Put32(bytes, 77); // id
    Put32(bytes, 8);  // size
    Put32(bytes, 0x1234);
    Put32(bytes, 0);  // id 0: not entered
    Put32(bytes, 4);
    Put32(bytes, 0x5678);
    Put32(bytes, 5);
    Put32(bytes, 0x10000000); // a size past the data
    FakeSource source(bytes);
    RecordingContext context;
    context.firstWord = 0x55;
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, uint32_t(bytes.size())));
    stream.Bind(&context);
    EXPECT_EQ(stream.GetContextWord(), 0x55u);

    alignas(16) uint8_t block[64];
    BumpAllocator bump;
    EXPECT_FALSE(stream.ActivateBlockAllocator(block));
    stream.SetPendingBlockAllocator(&bump);
    EXPECT_TRUE(stream.ActivateBlockAllocator(block));
    EXPECT_EQ(stream.GetBlockAllocator(), &bump);

    void* target = nullptr;
    ASSERT_TRUE(stream.ReadEmbeddedObject(target));
    EXPECT_EQ(target, block);
    uint32_t body;
    std::memcpy(&body, target, 4);
    EXPECT_EQ(body, 0x1234u);
    ASSERT_EQ(context.loaded.size(), 1u);
    EXPECT_EQ(context.loaded[0], (std::pair<uint32_t, void*>{77, block}));

    uint32_t existing = 0;
    void* given = &existing;
    ASSERT_TRUE(stream.ReadEmbeddedObject(given));
    EXPECT_EQ(given, &existing);
    EXPECT_EQ(existing, 0x5678u);
    EXPECT_EQ(context.loaded.size(), 1u);

    void* refused = nullptr;
    EXPECT_FALSE(stream.ReadEmbeddedObject(refused));
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(stream.Failed());

    stream.ReleaseBlockAllocator(bytes.data());
    EXPECT_EQ(stream.GetBlockAllocator(), &bump);
    stream.ReleaseBlockAllocator(block);
    EXPECT_EQ(stream.GetBlockAllocator(), nullptr);
    void* heap = stream.Allocate(32, 16);
    ASSERT_NE(heap, nullptr);
    System::Memory::FreeBlock(heap);

    int object = 0;
    EXPECT_TRUE(stream.RegisterObject(9, &object));
    EXPECT_EQ(context.registered.size(), 1u);
}

void BaseInit(void*) {}
void DerivedInit(void*) {}

TEST(BinaryReadStream, DerivedInitializerReplacesBaseEntry) {
    RecordingContext context;
    BinaryReadStream stream;
    stream.Bind(&context);
    int other = 0, object = 0;
    const uint32_t table = 3;
    ASSERT_TRUE(stream.AddInitializer(&other, BaseInit, &table, nullptr));
    uint16_t counts[16];
    stream.GetInitializerCounts(counts);
    EXPECT_EQ(counts[3], 1u);
    // The object's base load registers, then its derived load replaces.
    ASSERT_TRUE(stream.AddInitializer(&object, BaseInit, &table, counts));
    ASSERT_TRUE(stream.AddInitializer(&object, DerivedInit, &table, counts));
    const SmallArray<InitializerEntry>& entries = context.initializers.subTables[3];
    ASSERT_EQ(entries.GetSize(), 2u);
    EXPECT_EQ(entries[1].object, &object);
    EXPECT_EQ(entries[1].target, reinterpret_cast<uintptr_t>(&DerivedInit));
    EXPECT_EQ(entries[1].mode, 0u);
    // Without a snapshot the entries add up; an entry record works the same way.
    int record = 0;
    ASSERT_TRUE(stream.AddInitializerEntry(&object, &record, &table, nullptr));
    EXPECT_EQ(entries.GetSize(), 3u);
    const uint32_t bad = 16;
    EXPECT_FALSE(stream.AddInitializer(&object, BaseInit, &bad, nullptr));
    uint16_t after[16];
    stream.GetInitializerCounts(after);
    EXPECT_EQ(after[3], 3u);
    EXPECT_EQ(after[0], 0u);
}

} // namespace
