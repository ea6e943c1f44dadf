// Memory streams, keyed memory stream, binary chunked back-end and fan-out back-end.

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/archive/dataloader.h"
#include "engine/serialization/fanoutserializerbackend.h"
#include "engine/serialization/keyedmemorystream.h"
#include "kestle/containers/lstring.h"
#include "engine/serialization/memorystream.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/memalloc.h"
#include "system/math/matrix33.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Written(MemoryStream* stream) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    stream->GetWritten(&data, &size);
    return std::vector<uint8_t>(data, data + size);
}

struct Writer {
    MemoryStream* stream = MemoryStream::CreateWriter(0, 256, true);
    BinarySerializerBackend* backend = BinarySerializerBackend::Create(stream);
    ~Writer() { delete backend; }
    std::vector<uint8_t> Bytes() { return Written(stream); }
};

struct SerialReader {
    std::vector<uint8_t> bytes;
    MemoryStream* stream;
    BinarySerializerBackend* backend;
    explicit SerialReader(std::vector<uint8_t> b, bool swap = false) : bytes(std::move(b)) {
        stream = MemoryStream::CreateReader(bytes.data(), uint32_t(bytes.size()), false);
        if (swap)
            stream->SetFlags(SerializationStream::kSwapBytes);
        backend = BinarySerializerBackend::Create(stream);
    }
    ~SerialReader() { delete backend; }
};

} // namespace

TEST(MemoryStream, GrowsInStepsAndSwaps) {
    MemoryStream* stream = MemoryStream::CreateWriter(0, 4096, true);
    std::vector<uint8_t> big(5000, 0xAB);
    EXPECT_EQ(stream->WriteBytes(big.data(), 5000), 5000u);
    EXPECT_EQ(stream->GetCapacity(), 8192u);
    stream->SetFlags(SerializationStream::kSwapBytes);
    stream->Write32(0x11223344);
    stream->Write16(0xA1B2);
    const std::vector<uint8_t> bytes = Written(stream);
    ASSERT_EQ(bytes.size(), 5006u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5000, bytes.end()),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2}));
    delete stream;
}

TEST(MemoryStream, SeekBackReturnsBehindTheWrites) {
    MemoryStream* stream = MemoryStream::CreateWriter(64, 0, true);
    StreamPosition* told = stream->PushPosition();
    stream->Write32(1);
    stream->Write32(2);
    stream->Write8(3);
    stream->SeekTo(told);
    stream->Write32(0xDEADBEEF);
    stream->RestorePosition();
    EXPECT_EQ(stream->GetSize(), 9u);
    EXPECT_EQ(Written(stream), (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE, 2, 0, 0, 0, 3}));
    stream->PopPosition(told);
    delete stream;
}

TEST(MemoryStream, RefusesReadsPastTheEndAndWritesPastAFixedCapacity) {
    const uint8_t data[3] = {1, 2, 3};
    MemoryStream* reader = MemoryStream::CreateReader(data, 3, false);
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(reader->Read32(&value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader->HasError());
    uint8_t byte = 0;
    EXPECT_EQ(reader->Read8(&byte), 1u);
    EXPECT_EQ(byte, 1);
    reader->Skip(5);
    EXPECT_EQ(reader->Read16(reinterpret_cast<uint16_t*>(&value)), 1u);
    EXPECT_TRUE(reader->IsEmpty());
    delete reader;

    MemoryStream* fixed = MemoryStream::CreateWriter(4, 0, true);
    EXPECT_EQ(fixed->Write32(7), 1u);
    EXPECT_EQ(fixed->Write8(1), 0u);
    EXPECT_TRUE(fixed->HasError());
    EXPECT_EQ(fixed->GetSize(), 4u);
    delete fixed;
}

TEST(MemoryStream, TakeBufferHandsOwnershipOn) {
    BigArray<uint8_t> taken;
    {
        MemoryStream* stream = MemoryStream::CreateWriter(16, 16, true);
        stream->Write32(0x04030201);
        stream->TakeBuffer(&taken);
        stream->Close();
        delete stream;
    }
    ASSERT_EQ(taken.GetSize(), 4u);
    EXPECT_EQ(taken[0], 1);
    EXPECT_EQ(taken[3], 4);
}

class KeyedStreamTest : public ::testing::Test {
protected:
    void SetUp() override { DataLoader::Create(); }
    void TearDown() override { DataLoader::Destroy(); }
};

TEST_F(KeyedStreamTest, WriteGrowsByTwoMegabytesAndPatchesInPlace) {
    KeyedMemoryStream* stream = KeyedMemoryStream::Create(0, true, 0);
    ASSERT_FALSE(stream->IsReading());
    StreamPosition* field = stream->PushPosition();
    stream->Skip(4);
    stream->Write8(0x61);
    stream->Write16(0x6362);
    EXPECT_EQ(stream->GetCapacity(), KeyedMemoryStream::kMinGrowth);
    stream->SeekTo(field);
    stream->Write32(3);
    stream->PopPosition(field);
    stream->RestorePosition();
    ASSERT_EQ(stream->GetWrittenSize(), 7u);
    EXPECT_EQ(std::memcmp(stream->GetData(), "\x03\x00\x00\x00\x61\x62\x63", 7), 0);
    delete stream;
}

TEST_F(KeyedStreamTest, ReadsLoadedDataAndRefusesBadLoads) {
    const uint8_t data[6] = {0x44, 0x33, 0x22, 0x11, 0xAA, 0xBB};
    DataLoader::Get()->SetData(7, data, 6);
    const uint8_t one[1] = {9};
    DataLoader::Get()->SetData(8, one, 1);
    uint8_t compressed[16] = {};
    const uint32_t magic[2] = {DataLoader::kCompressedMagic1, DataLoader::kCompressedMagic2};
    std::memcpy(compressed + 4, magic, 8);
    DataLoader::Get()->SetData(9, compressed, 16);

    KeyedMemoryStream* stream = KeyedMemoryStream::Create(7, false, 0);
    uint32_t a = 0, b = 0;
    stream->GetVersion(&a, &b);
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 6u);
    uint32_t word = 0;
    EXPECT_EQ(stream->Read32(&word), 1u);
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_EQ(stream->Read32(&word), 0u);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(stream->HasError());
    uint16_t half = 0;
    EXPECT_EQ(stream->Read16(&half), 1u);
    EXPECT_TRUE(stream->IsEmpty());

    EXPECT_FALSE(stream->Open(nullptr, 8)); // one byte is a failed load
    EXPECT_EQ(stream->Read8(reinterpret_cast<uint8_t*>(&half)), 0u);
    EXPECT_FALSE(stream->Open(nullptr, 9)); // compressed blocks are refused until they can be inflated
    EXPECT_TRUE(stream->HasError());
    EXPECT_FALSE(stream->Open(nullptr, 12345));
    EXPECT_TRUE(stream->Open(nullptr, 7));
    EXPECT_EQ(stream->Read32(&word), 1u);
    StreamEntryHeader open;
    open.alreadyOpen = 1;
    EXPECT_TRUE(stream->Open(&open, 8));
    EXPECT_EQ(stream->Read16(&half), 1u); // still the open data
    delete stream;
}

// Golden bytes of the back-end's layout rules.
TEST(BinarySerializerBackend, NodesTextsAndMatricesHaveTheirLayout) {
    Writer w;
    w.backend->BeginNode("Empty");
    w.backend->EndNode("Empty");
    w.backend->BeginNode("Outer");
    uint8_t u8 = 5;
    w.backend->U8(&u8);
    w.backend->BeginNode("Inner");
    uint16_t u16 = 0x0102;
    w.backend->U16(&u16);
    w.backend->EndNode("Inner");
    w.backend->EndNode("Outer");
    String empty;
    String abc("abc");
    w.backend->String(&empty);
    w.backend->String(&abc);
    zefMatrix33 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.row[r][c] = float(r * 3 + c + 1);
    w.backend->Matrix33(&m);
    EXPECT_FALSE(w.backend->HasFailed());
    EXPECT_EQ(w.backend->GetDepth(), 0u);

    std::vector<uint8_t> expected = {0, 0, 0, 0,  // empty node
                                     7, 0, 0, 0, 5, 2, 0, 0, 0, 2, 1, // outer holds inner's size field
                                     0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const float order[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (float f : order) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        expected.insert(expected.end(), b, b + 4);
    }
    EXPECT_EQ(w.Bytes(), expected);

    SerialReader r(expected);
    ASSERT_TRUE(r.backend->BeginNode("Empty"));
    EXPECT_TRUE(r.backend->IsNodeEnd());
    r.backend->EndNode("Empty");
    ASSERT_TRUE(r.backend->BeginNode("Outer"));
    EXPECT_EQ(r.backend->NodeBytesLeft(), 7);
    r.backend->U8(&u8);
    r.backend->EndNode("Outer"); // leaves the inner node unread
    String s1("x"), s2;
    r.backend->String(&s1);
    r.backend->String(&s2);
    EXPECT_TRUE(s1.IsEmpty());
    EXPECT_STREQ(s2.CStr(), "abc");
    zefMatrix33 back{};
    r.backend->Matrix33(&back);
    EXPECT_EQ(std::memcmp(&back, &m, sizeof(m)), 0);
    EXPECT_FALSE(r.backend->HasFailed());
}

TEST(BinarySerializerBackend, SwapFlagMakesScalarsBigEndianAndSwapsPerElement) {
    Writer w;
    w.stream->SetFlags(SerializationStream::kSwapBytes);
    uint32_t one = 1;
    w.backend->U32(&one);
    uint64_t typeInfo = (uint64_t(0x00070000) << 32) | 0x11223344u; // {class id, type word}
    w.backend->NamedID64("Type", &typeInfo);
    uint16_t shorts[2] = {0x0102, 0x0304};
    w.backend->RawValues(shorts, 2, 2, 1);
    EXPECT_EQ(shorts[0], 0x0102); // swapped back after writing
    LString text(u"hi");
    w.backend->LString(&text);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0, 0, 0, 1, 0x00, 0x07, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4,
                                               0, 0, 0, 2, 0, 'h', 0, 'i', 0, 0}));

    SerialReader r(w.Bytes(), true);
    uint32_t v = 0;
    r.backend->U32(&v);
    EXPECT_EQ(v, 1u);
    uint64_t t = 0;
    r.backend->NamedID64("Type", &t);
    EXPECT_EQ(t, typeInfo);
    uint16_t back[2] = {};
    r.backend->RawValues(back, 2, 2, 1);
    EXPECT_EQ(back[1], 0x0304);
    LString l;
    r.backend->LString(&l);
    ASSERT_NE(l.Data(), nullptr);
    EXPECT_TRUE(std::u16string(l.Data()) == u"hi");
}

TEST(BinarySerializerBackend, RefusesTooManyNodesAndMarks) {
    Writer w;
    for (uint32_t i = 0; i < BinarySerializerBackend::kMaxNodes; ++i)
        ASSERT_TRUE(w.backend->BeginNode("N"));
    EXPECT_FALSE(w.backend->BeginNode("N"));
    EXPECT_TRUE(w.backend->HasFailed());

    Writer m;
    for (uint32_t i = 0; i < BinarySerializerBackend::kMaxMarks; ++i)
        ASSERT_EQ(m.backend->SaveMark(), int32_t(i));
    EXPECT_EQ(m.backend->SaveMark(), SerializerBackend::kNoMark);
    EXPECT_TRUE(m.backend->HasFailed());
}

// Truncated and corrupted node streams fail cleanly: zero values, failed back-end.
TEST(BinarySerializerBackend, BadNodeStreamsFailCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"node size beyond the data", {8, 0, 0, 0, 1, 2}},
        {"inner node larger than outer", {6, 0, 0, 0, 9, 0, 0, 0, 1, 2}},
        {"value larger than what is left of the node", {2, 0, 0, 0, 1, 2, 3, 4}},
        {"text longer than its node", {8, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'a', 'b', 'c', 0}},
        {"truncated size field", {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialReader r(c.bytes);
        if (r.backend->BeginNode("Outer")) {
            if (r.backend->BeginNode("Inner"))
                r.backend->EndNode("Inner");
            uint32_t value = 0xFFFFFFFF;
            r.backend->U32(&value);
            String text;
            r.backend->String(&text);
            EXPECT_TRUE(text.IsEmpty());
            r.backend->EndNode("Outer");
            (void)value;
        }
        EXPECT_TRUE(r.backend->HasFailed());
    }
}

// Records the largest allocation asked for while installed.
class LargestAllocation : public Kestle::MemoryInterface {
public:
    LargestAllocation() { InsertAbove(Kestle::GetMemoryHook()->Active()); }
    ~LargestAllocation() override { Remove(); }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* a, void* r, const char* tag, const char* type,
                   uint32_t line, const char* file) override {
        largest = size > largest ? size : largest;
        return MemoryInterface::Allocate(kind, size, a, r, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* a, void* r,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        largest = size > largest ? size : largest;
        return MemoryInterface::AllocateAligned(kind, size, alignment, a, r, tag, type, line, file);
    }
    size_t largest = 0;
};

// Outside any node a length is bounded by what the stream still holds: a 9-byte
// stream never makes the reader allocate for a text of 1.8 GB.
TEST(BinarySerializerBackend, LengthsOutsideNodesAreBoundedByTheStream) {
    const uint8_t tail[] = {'a', 'b', 'c', 'd', 'e'};
    struct Case {
        const char* what;
        uint32_t length;
        std::function<void(BinarySerializerBackend*)> read;
    };
    const Case cases[] = {
        {"text", 0x6D000000u, [](BinarySerializerBackend* b) { String t; b->String(&t); EXPECT_TRUE(t.IsEmpty()); }},
        {"wide text", 0x36000000u, [](BinarySerializerBackend* b) { LString t; b->LString(&t); EXPECT_EQ(t.Length(), 0u); }},
        {"counted text", 0x6D000000u, [](BinarySerializerBackend* b) { char* t = nullptr; b->CountedText(&t); EXPECT_EQ(t, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = {uint8_t(c.length), uint8_t(c.length >> 8), uint8_t(c.length >> 16),
                                      uint8_t(c.length >> 24)};
        bytes.insert(bytes.end(), tail, tail + sizeof tail);
        SerialReader r(bytes);
        LargestAllocation probe;
        c.read(r.backend);
        EXPECT_TRUE(r.backend->HasFailed());
        EXPECT_LT(probe.largest, size_t(4096));
    }
    // A text that fits what is left still reads outside nodes.
    SerialReader fits({3, 0, 0, 0, 'a', 'b', 'c', 0});
    String text;
    fits.backend->String(&text);
    EXPECT_FALSE(fits.backend->HasFailed());
    EXPECT_STREQ(text.CStr(), "abc");
}

TEST(FanOutSerializerBackend, TwoBinaryChildrenGetIdenticalBytes) {
    MemoryStream* s1 = MemoryStream::CreateWriter(0, 64, true);
    MemoryStream* s2 = MemoryStream::CreateWriter(0, 64, true);
    SerializerBackend* children[2] = {BinarySerializerBackend::Create(s1), BinarySerializerBackend::Create(s2)};
    FanOutSerializerBackend* fan = FanOutSerializerBackend::Create(children, 2);
    EXPECT_FALSE(fan->IsReading());
    const int32_t mark = fan->SaveMark();
    fan->ExchangeMark(const_cast<int32_t*>(&mark));
    fan->BeginNode("N");
    uint32_t v = 0xCAFE;
    fan->U32(&v);
    String t("text");
    fan->String(&t);
    fan->EndNode("N");
    EXPECT_EQ(Written(s1), Written(s2));
    EXPECT_EQ(Written(s1).size(), 4u + 4u + 4u + 4u + 5u);
    delete fan;

    FanOutSerializerBackend* empty = FanOutSerializerBackend::Create(nullptr, 0);
    empty->BeginNode("N");
    empty->U32(&v);
    empty->EndNode("N");
    EXPECT_TRUE(empty->IsNodeEnd());
    EXPECT_EQ(empty->SaveMark(), 0);
    EXPECT_TRUE(empty->Reopen(nullptr, 1));
    delete empty;
}
