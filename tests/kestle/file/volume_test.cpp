#include "kestle/file/volume.h"

#include "kestle/file/asynchdevice.h"
#include "kestle/file/filesystem.h"
#include "kestle/file/path.h"
#include "kestle/memory/memallochelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestle;

namespace {

std::vector<std::string> Roots(const Device* device) {
    std::vector<std::string> roots;
    const char* root = device->GetRoots();
    for (uint32_t i = 0; i < device->GetRootCount(); ++i, root += roots.back().size() + 1)
        roots.emplace_back(root);
    return roots;
}

struct Recorder : VolumeListener {
    void OnSourceChanged(Volume* volume, bool active) override { calls.push_back({tag, volume, active}); }
    struct Call {
        int tag;
        Volume* volume;
        bool active;
    };
    static inline std::vector<Call> calls;
    int tag = 0;
};

class VolumeTest : public ::testing::Test {
protected:
    VolumeTest() {
        m_config.roots = "/\0";
        m_device = std::make_unique<AsynchDevice>(&m_fs, m_config);
        EXPECT_TRUE(m_game.SetText("game:=/work/game/"));
        Recorder::calls.clear();
    }
    FileSystem m_fs;
    AsynchConfig m_config;
    std::unique_ptr<AsynchDevice> m_device;
    DeviceAlias m_game{&m_fs};
};

TEST_F(VolumeTest, GameVolumeTexts) {
    Volume game(&m_fs);
    EXPECT_STREQ(game.GetName(), "game");
    EXPECT_STREQ(game.GetRoot(), "game:\\");
    EXPECT_STREQ(game.GetPrefix(), "game:");
    EXPECT_TRUE(game.IsGameVolume());
    EXPECT_TRUE(game.IsActive());
    EXPECT_EQ(Roots(m_device.get()), (std::vector<std::string>{"AsynchDevice", "/"}));

    Volume longer("games", "/dlc/x/", "dlc", &m_fs);
    EXPECT_FALSE(longer.IsGameVolume());
    EXPECT_STREQ(longer.GetPrefix(), "dlc:");

    // Texts are cut to 127 characters, leaving room for the end.
    const std::string big(300, 'v');
    Volume cut(big.c_str(), "/r/", big.c_str(), &m_fs);
    EXPECT_EQ(std::string(cut.GetName()).size(), 127u);
    EXPECT_EQ(std::string(cut.GetPrefix()).size(), 127u);
    EXPECT_EQ(cut.GetPrefix()[126], ':');
}

TEST_F(VolumeTest, MountAddsRootsAndUnmountRemovesOnlyItsOwn) {
    const uint32_t generation = m_fs.GetGeneration();
    {
        Volume first("dlc1", "/data/user/dlc1/", "dlc1", &m_fs);
        Volume second("dlc2", "/data/user/dlc2/", "dlc2", &m_fs);
        EXPECT_EQ(Roots(m_device.get()),
                  (std::vector<std::string>{"AsynchDevice", "/", "/data/user/dlc1/", "/data/user/dlc2/"}));
        EXPECT_NE(m_fs.GetGeneration(), generation); // paths resolve again
        uint32_t length = 0;
        EXPECT_EQ(m_fs.FindDevice("/data/user/dlc2/a.forge", &length, kModeRead), m_device.get());
        first.Unmount();
        EXPECT_EQ(Roots(m_device.get()), (std::vector<std::string>{"AsynchDevice", "/", "/data/user/dlc2/"}));
        second.Unmount();
        first.Unmount(); // nothing left of it
        EXPECT_EQ(Roots(m_device.get()), (std::vector<std::string>{"AsynchDevice", "/"}));
    }
}

TEST_F(VolumeTest, RootThatDoesNotFitIsNotCut) {
    const std::string root = "/data/user/" + std::string(50, 'a') + "/";
    Volume first("one", root.c_str(), "one", &m_fs);
    const auto before = Roots(m_device.get());
    ASSERT_EQ(before.size(), 3u);
    SetErrorCode(ErrorCode::Ok);
    const std::string other = "/data/user/" + std::string(50, 'b') + "/";
    Volume second("two", other.c_str(), "two", &m_fs);
    EXPECT_EQ(GetErrorCode(), ErrorCode::Overflow);
    EXPECT_EQ(Roots(m_device.get()), before);
}

TEST(VolumeAlone, NoAsynchronousDeviceMeansNoMount) {
    FileSystem fs;
    Volume volume("dlc", "/somewhere/", "dlc", &fs);
    EXPECT_STREQ(volume.GetRoot(), "/somewhere/");
    volume.Unmount();
}

TEST_F(VolumeTest, ActivationAndListeners) {
    Volume volume("dlc", "/dlc/", "dlc", &m_fs);
    Recorder a;
    Recorder b;
    a.tag = 1;
    b.tag = 2;
    EXPECT_TRUE(volume.AddListener(&a));
    EXPECT_FALSE(volume.AddListener(&a));
    EXPECT_TRUE(volume.AddListener(&b));
    EXPECT_EQ(volume.GetListenerCount(), 2u);

    volume.SetActive(true); // unchanged: nobody is told
    EXPECT_TRUE(Recorder::calls.empty());
    volume.SetActive(false);
    volume.SetActive(true);
    ASSERT_EQ(Recorder::calls.size(), 4u);
    EXPECT_EQ(Recorder::calls[0].tag, 1);
    EXPECT_FALSE(Recorder::calls[0].active);
    EXPECT_EQ(Recorder::calls[1].tag, 2);
    EXPECT_EQ(Recorder::calls[2].tag, 1);
    EXPECT_TRUE(Recorder::calls[2].active);
    EXPECT_EQ(Recorder::calls[0].volume, &volume);
    EXPECT_EQ(volume.GetStateWord(), 0u);

    EXPECT_TRUE(volume.RemoveListener(&a));
    EXPECT_FALSE(volume.RemoveListener(&a));
    volume.SetActive(false);
    ASSERT_EQ(Recorder::calls.size(), 5u);
    EXPECT_EQ(Recorder::calls[4].tag, 2);
}

TEST_F(VolumeTest, CountedVolumeFreesItself) {
    Volume* volume = System::Memory::NewObject<Volume>(nullptr, "dlc", "/dlc/", "dlc", &m_fs);
    ASSERT_NE(volume, nullptr);
    {
        CountedPtr<Volume> held(volume);
        CountedPtr<Volume> second(held);
        EXPECT_EQ(volume->GetReferenceCount(), 2);
    }
    // A volume does not unmount itself.
    EXPECT_EQ(Roots(m_device.get()).back(), "/dlc/");
}

} // namespace
