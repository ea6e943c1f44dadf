// The default manager's life cycle runs in a child process: once released it is never
// made again, and the rest of the tests need it.
#include "ostrel/core/memorymanager.h"

#include <gtest/gtest.h>

TEST(MemoryManagerDeathTest, AfterReleaseAllocationWorksWithoutAManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Ostrel::MemoryManager* first = Ostrel::MemoryManager::GetDefault();
            if (first == nullptr || Ostrel::MemoryManager::GetDefault() != first)
                std::_Exit(1);
            void* before = Ostrel::MemoryManager::Allocate(8);
            Ostrel::MemoryManager::ReleaseDefault();
            if (Ostrel::MemoryManager::GetDefault() != nullptr)
                std::_Exit(2);
            void* after = Ostrel::MemoryManager::Allocate(8);
            if (after == nullptr)
                std::_Exit(3);
            Ostrel::MemoryManager::Free(before);
            Ostrel::MemoryManager::Free(after);
            std::_Exit(Ostrel::MemoryManager::GetDefault() == nullptr ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}
