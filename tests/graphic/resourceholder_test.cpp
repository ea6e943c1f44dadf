#include "graphicdevicerig.h"

#include "graphic/textureref.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace GraphicTest {
namespace {

// Holders are shared across render threads: counts change atomically and the last
// release deletes the holder and its device object exactly once.
TEST(ResourceHolders, SharedAcrossThreadsKeepTheirCount) {
    DeviceRig rig;
    Graphic::TextureHolder* holder = rig.wrapper->CreateTexture(4, 4, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged);
    ASSERT_NE(holder, nullptr);
    for (uint32_t threads : {2u, 4u}) {
        std::vector<std::thread> workers;
        for (uint32_t t = 0; t < threads; ++t)
            workers.emplace_back([holder] {
                for (int i = 0; i < 2000; ++i) {
                    Graphic::TextureRef ref;
                    ref.SetTexture(holder);
                    holder->AddRef();
                    holder->Release();
                }
            });
        for (std::thread& w : workers)
            w.join();
        EXPECT_EQ(holder->GetRefCount(), 1u);
    }
    EXPECT_EQ(holder->Release(), 0u);
}

} // namespace
} // namespace GraphicTest
