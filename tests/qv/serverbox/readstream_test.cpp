#include "qv/serverbox/readstream.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <thread>
#include <vector>

using namespace qv::common;
using qv::serverbox::ReadStream;

namespace {

// A chain whose buffers hold the given counts of consecutive bytes.
WriteBufferChain MakeChain(const std::vector<int>& used, uint8_t& next, std::deque<uint8_t>* model)
{
    WriteBufferChain head;
    WriteBuffer* tail = nullptr;
    for (int n : used) {
        WriteBufferChain block = WriteBufferChain::Adopt(WriteBuffer::Create());
        for (int i = 0; i < n; ++i) {
            block->myData[i] = next;
            if (model)
                model->push_back(next);
            ++next;
        }
        block->myUsed = n;
        if (tail)
            tail->myNext = block;
        else
            head = block;
        tail = block.Get();
    }
    return head;
}

} // namespace

TEST(ReadStream, AppendPeekReadAndTakeAll)
{
    ReadStream<false> stream;
    uint8_t next = 0;
    stream.AppendChain(MakeChain({0, 0}, next, nullptr));  // nothing visible
    EXPECT_EQ(stream.GetAvailable(), 0u);
    uint8_t out[16];
    EXPECT_EQ(stream.Read(out, 16), 0u);
    stream.AppendChain(MakeChain({3, 0, 2}, next, nullptr));
    EXPECT_EQ(stream.GetAvailable(), 5u);
    uint8_t peeked[5];
    EXPECT_EQ(stream.Peek(peeked, 5), 5u);
    EXPECT_EQ(stream.GetAvailable(), 5u);
    EXPECT_EQ(stream.Read(out, 5), 5u);
    EXPECT_EQ(0, memcmp(out, peeked, 5));
    EXPECT_EQ(out[4], 4);
    EXPECT_EQ(stream.GetAvailable(), 0u);
    stream.AppendChain(MakeChain({4}, next, nullptr));  // the stream ran dry: a new head
    EXPECT_EQ(stream.Read(out, 1), 1u);
    EXPECT_EQ(out[0], 5);
    WriteBufferChain all = stream.TakeAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->myUsed, 4);
    EXPECT_EQ(stream.GetAvailable(), 0u);
}

TEST(ReadStream, RandomAgainstAQueueWithSkip)
{
    std::mt19937 random(3);
    ReadStream<true> stream;
    std::deque<uint8_t> model;
    uint8_t next = 0;
    for (int step = 0; step < 5000; ++step) {
        uint32_t n = static_cast<uint32_t>(random() % 2200);
        std::vector<uint8_t> got(n);
        size_t expectedCount = std::min<size_t>(n, model.size());
        std::vector<uint8_t> expected(model.begin(), model.begin() + static_cast<long>(expectedCount));
        switch (random() % 5) {
        case 0: {
            std::vector<int> used;
            for (int i = 1 + static_cast<int>(random() % 4); i > 0; --i)
                used.push_back(static_cast<int>(random() % 1001));
            stream.AppendChain(MakeChain(used, next, &model));
            break;
        }
        case 1:
            ASSERT_EQ(stream.Peek(got.data(), n), expectedCount);
            got.resize(expectedCount);
            ASSERT_EQ(got, expected);
            break;
        case 2:
            ASSERT_EQ(stream.Skip(n), expectedCount);
            model.erase(model.begin(), model.begin() + static_cast<long>(expectedCount));
            break;
        default:
            ASSERT_EQ(stream.Read(got.data(), n), expectedCount);
            got.resize(expectedCount);
            ASSERT_EQ(got, expected);
            model.erase(model.begin(), model.begin() + static_cast<long>(expectedCount));
            break;
        }
        ASSERT_EQ(stream.GetAvailable(), model.size()) << step;
    }
}

TEST(ReadStream, AppendAndReadOnTwoThreads)
{
    ReadStream<false> stream;
    constexpr int kChains = 2000;
    std::thread writer([&] {
        uint8_t next = 0;
        for (int i = 0; i < kChains; ++i)
            stream.AppendChain(MakeChain({10, 0, 7}, next, nullptr));
    });
    uint32_t total = 0;
    uint8_t expected = 0;
    while (total < kChains * 17u) {
        uint8_t out[64];
        uint32_t n = stream.Read(out, sizeof out);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], expected++);
        total += n;
    }
    writer.join();
    EXPECT_EQ(stream.GetAvailable(), 0u);
}

TEST(ReadStreamDeathTest, UnofferedOperationsAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ReadStream<false> stream;
    EXPECT_DEATH(stream.Skip(1), "invariant");
    EXPECT_DEATH(stream.Write("x", 1), "invariant");
    EXPECT_DEATH(stream.WriteUninitialised(1), "invariant");
}
