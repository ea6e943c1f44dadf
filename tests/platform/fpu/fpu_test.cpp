#include "platform/fpu/fpu.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PlatformFpu, ControlWordIsPerThreadAndRoundTrips) {
    const uint16_t original = Platform::GetX87ControlWord();
    EXPECT_EQ(original & 0x3F, 0x3F) << "exceptions start masked";
    uint16_t seen = 0, other = 0;
    std::thread worker([&] {
        // Round toward zero, 53-bit precision.
        Platform::SetX87ControlWord(static_cast<uint16_t>((original & ~0x1300) | 0x0E3F));
        seen = Platform::GetX87ControlWord();
        volatile long double third = 1.0L / 3.0L;
        (void)third;
        other = Platform::GetX87ControlWord();
    });
    worker.join();
    EXPECT_EQ(seen, static_cast<uint16_t>((original & ~0x1300) | 0x0E3F));
    EXPECT_EQ(other, seen);
    EXPECT_EQ(Platform::GetX87ControlWord(), original) << "another thread's word leaked";
}

} // namespace
