#include "kestle/thread/fpu.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using System::ThreadLocal;

std::vector<int>* g_order = nullptr;
int32_t CleanupAt3() { g_order->push_back(3); return 3; }
int32_t RecordCleanupAt9() { g_order->push_back(9); return 9; }
int32_t CleanupAt31() { g_order->push_back(31); return 31; }

class ThreadLocalWords : public ::testing::Test {
protected:
    void SetUp() override { ThreadLocal::ResetReservations(); }
    void TearDown() override { ThreadLocal::ResetReservations(); }
};

TEST_F(ThreadLocalWords, ReserveOnceAndRunCleanupsInOrder) {
    std::vector<int> order;
    g_order = &order;
    EXPECT_TRUE(ThreadLocal::Reserve(9, RecordCleanupAt9));
    EXPECT_TRUE(ThreadLocal::Reserve(3, CleanupAt3));
    EXPECT_FALSE(ThreadLocal::Reserve(3, CleanupAt31)) << "a clash keeps the first";
    EXPECT_FALSE(ThreadLocal::Reserve(32, nullptr));
    EXPECT_TRUE(ThreadLocal::Reserve(0, nullptr));
    EXPECT_EQ(ThreadLocal::RunCleanups(), 0) << "no clean-up at 31";
    EXPECT_EQ(order, (std::vector<int>{3, 9}));

    EXPECT_TRUE(ThreadLocal::Reserve(31, CleanupAt31));
    order.clear();
    EXPECT_EQ(ThreadLocal::RunCleanups(), 31);
    EXPECT_EQ(order, (std::vector<int>{3, 9, 31}));

    ThreadLocal::ResetReservations();
    EXPECT_FALSE(ThreadLocal::IsReserved(3));
    order.clear();
    EXPECT_EQ(ThreadLocal::RunCleanups(), 0);
    EXPECT_TRUE(order.empty()) << "a released position calls nobody";
    EXPECT_TRUE(ThreadLocal::Reserve(3, nullptr));
    g_order = nullptr;
}

TEST_F(ThreadLocalWords, WordsArePerThreadAndStartAtZero) {
    ThreadLocal::Set(0, 1);
    ThreadLocal::Set(11, 0xDEADBEEFCAFEull);
    ThreadLocal::Set(40, 5);
    EXPECT_EQ(ThreadLocal::Get(11), 0xDEADBEEFCAFEull) << "pointer-sized";
    EXPECT_EQ(ThreadLocal::Get(40), 0u);
    for (int threads : {1, 4}) {
        std::vector<std::thread> workers;
        std::vector<int> zero(threads, 0);
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&zero, t] {
                bool allZero = true;
                for (uint32_t i = 0; i < ThreadLocal::kWordCount; ++i)
                    allZero = allZero && ThreadLocal::Get(i) == 0;
                ThreadLocal::Set(0, 7);
                zero[t] = allZero ? 1 : 0;
            });
        for (std::thread& w : workers)
            w.join();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(zero[t], 1);
    }
    EXPECT_EQ(ThreadLocal::Get(0), 1u);
    ThreadLocal::Set(0, 0);
    ThreadLocal::Set(11, 0);
}

TEST(Fpu, ControlWordOperations) {
    uint16_t seen = 0, masked = 0, original = 0;
    std::thread([&] {
        original = System::Fpu::GetControlWord();
        System::Fpu::SetDefaultControlWord();
        seen = System::Fpu::GetControlWord();
        System::Fpu::SetControlWordMasked(0x0000, 0x0C00); // back to round-to-nearest
        masked = System::Fpu::GetControlWord();
        System::Fpu::SetControlWord(original);
    }).join();
    EXPECT_EQ(seen, static_cast<uint16_t>((original & ~0x1100) | 0x0E3F));
    EXPECT_EQ(seen & 0x0C00, 0x0C00) << "round toward zero";
    EXPECT_EQ(seen & 0x0300, 0x0200) << "53-bit precision";
    EXPECT_EQ(masked, static_cast<uint16_t>(seen & ~0x0C00));
}

} // namespace
