#include "qv/common/writebuffer.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <deque>
#include <random>
#include <vector>

#include "qv/common/writeablememorystream.h"

using namespace qv::common;

namespace {

WriteBufferChain MakeFilledChain(int length)
{
    WriteBufferChain head = WriteBufferChain::Adopt(WriteBuffer::Create());
    WriteBuffer* tail = head.Get();
    for (int i = 1; i < length; ++i) {
        tail->myNext = WriteBufferChain::Adopt(WriteBuffer::Create());
        tail = tail->myNext.Get();
    }
    return head;
}

int ChainLength(const WriteBufferChain& chain)
{
    int n = 0;
    for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        ++n;
    return n;
}

void* ReleaseChain(void* argument)
{
    static_cast<WriteBufferChain*>(argument)->Reset();
    return nullptr;
}

} // namespace

TEST(WriteBuffer, NewBlockAndSharedTail)
{
    WriteBufferChain block = WriteBufferChain::Adopt(WriteBuffer::Create());
    EXPECT_EQ(block->GetReferenceCount(), 1);
    EXPECT_EQ(block->myUsed, 0);
    EXPECT_EQ(block->myCapacity, 1000);
    EXPECT_FALSE(block->myNext);
    for (uint8_t byte : block->myData)
        ASSERT_EQ(byte, 0xAA);

    // Freeing a chain stops at a block that is still held elsewhere.
    WriteBufferChain chain = MakeFilledChain(5);
    WriteBufferChain third = chain->myNext->myNext;
    int before = Pooled<WriteBuffer>::GetFreeCount();
    chain.Reset();
    EXPECT_EQ(Pooled<WriteBuffer>::GetFreeCount(), before + 2);
    EXPECT_EQ(third->GetReferenceCount(), 1);
    EXPECT_EQ(ChainLength(third), 3);
    third.Reset();
    EXPECT_EQ(Pooled<WriteBuffer>::GetFreeCount(), before + 5);
}

// A 10,000-block chain released on a thread with a 64 KiB stack: no deep recursion.
TEST(WriteBuffer, LongChainFreesOnASmallStack)
{
    WriteBufferChain chain = MakeFilledChain(10000);
    int before = Pooled<WriteBuffer>::GetFreeCount();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, ReleaseChain, &chain), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_FALSE(chain);
    EXPECT_EQ(Pooled<WriteBuffer>::GetFreeCount(), before + 10000);
}

TEST(WriteableMemoryStream, FullBufferGetsItsSuccessorAtOnce)
{
    WriteableMemoryStream stream;
    std::vector<uint8_t> bytes(1000, 7);
    EXPECT_EQ(stream.Write(bytes.data(), 1000), 1000u);
    WriteBufferChain chain = stream.DetachChain();
    ASSERT_EQ(ChainLength(chain), 2);
    EXPECT_EQ(chain->myUsed, 1000);
    EXPECT_EQ(chain->myNext->myUsed, 0);
    EXPECT_EQ(stream.GetAvailable(), 0u);
}

TEST(WriteableMemoryStream, HeaderPatchAcrossABufferEnd)
{
    WriteableMemoryStream stream;
    std::vector<uint8_t> filler(998, 1);
    stream.Write(filler.data(), 998);
    stream.Reserve(3);
    stream.Write("xy", 2);
    const uint8_t header[3] = {0xA1, 0xB2, 0xC3};
    stream.OverwriteReserved(header, 3);
    WriteBufferChain chain = stream.DetachChain();
    EXPECT_EQ(chain->myData[998], 0xA1);
    EXPECT_EQ(chain->myData[999], 0xB2);
    EXPECT_EQ(chain->myNext->myData[0], 0xC3);
    EXPECT_EQ(chain->myNext->myData[1], 'x');
}

// Random writes, peeks, reads and framed messages (whose 3-byte header is patched at
// the end) against a byte queue; headers start 995..1000 bytes into a buffer.
TEST(WriteableMemoryStream, RandomOperationsMatchAQueue)
{
    std::mt19937 random(5);
    WriteableMemoryStream stream;
    std::deque<uint8_t> model;
    uint64_t written = 0;
    uint8_t next = 0;
    auto bytes = [&](uint32_t n) {
        std::vector<uint8_t> out(n);
        for (uint8_t& b : out)
            b = next++;
        return out;
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 4) {
        case 0: {
            std::vector<uint8_t> data = bytes(static_cast<uint32_t>(random() % 1500));
            ASSERT_EQ(stream.Write(data.data(), static_cast<uint32_t>(data.size())), data.size());
            model.insert(model.end(), data.begin(), data.end());
            written += data.size();
            break;
        }
        case 1: {
            // Filler so that the header's first byte lands 995..1000 bytes into a buffer.
            uint32_t target = 995 + static_cast<uint32_t>(random() % 6);
            uint32_t filler = (target + 1000 - static_cast<uint32_t>(written % 1000)) % 1000;
            std::vector<uint8_t> data = bytes(filler);
            stream.Write(data.data(), filler);
            model.insert(model.end(), data.begin(), data.end());
            written += filler;
            uint16_t type = static_cast<uint16_t>(random());
            std::vector<uint8_t> body = bytes(static_cast<uint32_t>(random() % 40));
            stream.BeginMessage(type);
            stream.WriteRaw(body.data(), static_cast<uint32_t>(body.size()));
            stream.EndMessage();
            uint16_t length = static_cast<uint16_t>(body.size());
            const uint8_t frame[5] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0,
                                      static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
            model.insert(model.end(), frame, frame + 5);
            model.insert(model.end(), body.begin(), body.end());
            written += 5 + body.size();
            break;
        }
        default: {
            uint32_t n = static_cast<uint32_t>(random() % 2500);
            std::vector<uint8_t> got(n);
            std::vector<uint8_t> expected(model.begin(), model.begin() + static_cast<long>(std::min<size_t>(n, model.size())));
            bool peek = random() % 3 == 0;
            uint32_t done = peek ? stream.Peek(got.data(), n) : stream.Read(got.data(), n);
            ASSERT_EQ(done, expected.size());
            got.resize(done);
            ASSERT_EQ(got, expected);
            if (!peek)
                model.erase(model.begin(), model.begin() + static_cast<long>(done));
            break;
        }
        }
        ASSERT_EQ(stream.GetAvailable(), model.size());
    }
    // What is left comes out of the detached chain in order.
    WriteBufferChain chain = stream.DetachChain();
    std::vector<uint8_t> rest;
    for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        rest.insert(rest.end(), block->myData, block->myData + block->myUsed);
    EXPECT_EQ(rest, std::vector<uint8_t>(model.begin(), model.end()));
    EXPECT_EQ(stream.GetAvailable(), 0u);
}

TEST(WriteableMemoryStreamDeathTest, ReadingPastAnOpenHeaderIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteableMemoryStream stream;
    stream.Write("abcd", 4);
    stream.Reserve(3);
    stream.Write("ef", 2);
    char out[16];
    EXPECT_EQ(stream.Peek(out, 4), 4u);  // up to the header is readable
    EXPECT_DEATH(stream.Read(out, 5), "invariant");
}
