#include "kestle/thread/frametimerstate.h"

#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameTimerState, CreatedThroughTheMemoryInterfaceAndDestroyed) {
    EXPECT_EQ(System::GetFrameTimerState(), nullptr);
    System::FrameTimerState* state = System::CreateFrameTimerState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(System::GetFrameTimerState(), state);
    EXPECT_NE(System::Memory::GetBlockInfo(state, nullptr, nullptr, nullptr), nullptr)
        << "the block belongs to an engine allocator";
    EXPECT_EQ(state->mode, 2u);
    EXPECT_EQ(state->rateIndex, 6u);
    System::DestroyFrameTimerState();
    EXPECT_EQ(System::GetFrameTimerState(), nullptr);
    System::DestroyFrameTimerState(); // nothing left to free
}

} // namespace
