#include "platform/vm/maps.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace {

TEST(MappedRegion, ReportsBoundsAndRights) {
    const size_t page = 4096;
    auto* region = static_cast<unsigned char*>(
        mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(mprotect(region + page, page, PROT_READ | PROT_WRITE), 0);
    Platform::Vm::MappedRegion r{};
    ASSERT_TRUE(Platform::Vm::QueryMappedRegion(region + 100, &r));
    EXPECT_EQ(r.start, reinterpret_cast<uintptr_t>(region));
    EXPECT_EQ(r.end, reinterpret_cast<uintptr_t>(region) + page);
    EXPECT_TRUE(r.readable);
    EXPECT_FALSE(r.writable);
    ASSERT_TRUE(Platform::Vm::QueryMappedRegion(region + page, &r));
    EXPECT_TRUE(r.writable);
    munmap(region, 2 * page);
    EXPECT_FALSE(Platform::Vm::QueryMappedRegion(region, &r));
    EXPECT_FALSE(Platform::Vm::QueryMappedRegion(nullptr, &r));
}

} // namespace
