#include "engine/object/enginethreadcontext.h"
#include "engine/object/sparsehashallocator.h"
#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SparseHashAllocator, BlocksComeFromTheThreadsContainerHeapSelection) {
    EXPECT_EQ(SparseHash::Allocate(0), nullptr);
    struct Case {
        size_t size;
    };
    const Case cases[] = {{24}, {200}, {5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = SparseHash::Allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(block), System::Memory::SelectFor(c.size, 4, System::Memory::DefaultHeap));
        std::memset(block, 0x5A, c.size);
        // Growing keeps the contents.
        void* grown = SparseHash::Realloc(block, c.size * 3);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(static_cast<unsigned char*>(grown)[c.size - 1], 0x5A);
        SparseHash::Free(grown);
    }
    // Without a block, Realloc allocates.
    void* fresh = SparseHash::Realloc(nullptr, 64);
    ASSERT_NE(fresh, nullptr);
    SparseHash::Free(fresh);
    SparseHash::Free(nullptr);
}

TEST(SparseHashAllocator, ContainerHeapIsTheThreadsJudyAllocator) {
    Kestle::Allocator* previous = Engine::ThreadContext::SetContainerHeap(System::Memory::DefaultHeap);
    EXPECT_EQ(Engine::ThreadContext::GetContainerHeap(), System::Memory::DefaultHeap);
    void* block = SparseHash::Allocate(300);
    EXPECT_EQ(Kestle::FindAllocator(block), System::Memory::SelectFor(300, 4, System::Memory::DefaultHeap));
    SparseHash::Free(block);
    Engine::ThreadContext::SetContainerHeap(previous);
}

} // namespace
