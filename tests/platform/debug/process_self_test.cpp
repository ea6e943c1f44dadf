#include "platform/debug/process_self.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProcessSelf, ProgramPathAndTracer) {
    char path[4096];
    const size_t n = Platform::GetProgramFilePath(path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::strlen(path), n);
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::strstr(path, "test_platform"), nullptr);
    char tiny[4];
    EXPECT_EQ(Platform::GetProgramFilePath(tiny, sizeof tiny), 0u);
    EXPECT_FALSE(Platform::IsDebuggerAttached()); // tests run without a tracer
}

} // namespace
