#include "engine/archive/bigfile.h"

#include "kestle/file/asynchdevice.h"
#include "kestle/file/diskdevice.h"
#include "kestle/file/filesystem.h"
#include "kestle/file/volume.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using Kestle::AsynchConfig;
using Kestle::AsynchDevice;
using Kestle::DeviceAlias;
using Kestle::DiskDevice;
using Kestle::ErrorCode;
using Kestle::File;
using Kestle::FileSystem;
using Kestle::GetErrorCode;
using Kestle::kModeRead;

namespace {

TEST(BigFilePath, FormsByVolume) {
    FileSystem fs;
    Volume game(&fs);
    Volume dlc("dlc1", "/data/dlc1/", "dlc1", &fs);
    struct Case {
        const Volume* volume;
        const char* expected;
    };
    const Case cases[] = {{&game, "game:pack.forge"}, {&dlc, "/data/dlc1/pack.forge"}, {nullptr, "game:pack.forge"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[BigFile::kPathSize];
        ASSERT_TRUE(BigFile::BuildPath(c.volume, "pack.forge", out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
    char small[8];
    EXPECT_FALSE(BigFile::BuildPath(&dlc, "pack.forge", small, sizeof small));
    EXPECT_STREQ(small, "");
}

// A downloadable-content archive outside the game folder is read asynchronously once
// its volume is mounted.
TEST(BigFilePath, MountedVolumeArchivesOpenOnTheAsynchronousDevice) {
    const auto base = std::filesystem::temp_directory_path() / ("kv_bigfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "game");
    std::filesystem::create_directories(base / "dlc");
    std::ofstream(base / "game" / "main.forge") << "main";
    std::ofstream(base / "dlc" / "extra.forge") << "extra";
    {
        FileSystem fs;
        AsynchConfig config;
        const std::string gameRoot = (base / "game").string() + "/";
        const std::string roots = gameRoot + '\0';
        config.roots = roots.c_str();
        AsynchDevice asynch(&fs, config);
        DiskDevice disk(&fs, "/\0");
        DeviceAlias alias(&fs);
        ASSERT_TRUE(alias.SetText(("game:=" + gameRoot).c_str()));

        Volume game(&fs);
        File* main = BigFile::OpenAsynch(&game, "main.forge", &fs);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->GetDevice(), &asynch);
        fs.CloseFile(main);

        const std::string dlcRoot = (base / "dlc").string() + "/";
        Volume unmounted(&fs); // stands for the folder before its volume exists
        unmounted.Mount("dlc", dlcRoot.c_str(), "dlc");
        unmounted.Unmount();
        EXPECT_EQ(BigFile::OpenAsynch(&unmounted, "extra.forge", &fs), nullptr);
        EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotFound);
        {
            Volume dlc("dlc", dlcRoot.c_str(), "dlc", &fs);
            File* extra = BigFile::OpenAsynch(&dlc, "extra.forge", &fs);
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(extra->GetDevice(), &asynch);
            fs.CloseFile(extra);
            dlc.Unmount();
            // Without the volume's root only the disk device serves the folder.
            EXPECT_EQ(BigFile::OpenAsynch(&dlc, "extra.forge", &fs), nullptr);
            EXPECT_EQ(GetErrorCode(), ErrorCode::DeviceNotFound);
            File* plain = fs.OpenFile((dlcRoot + "extra.forge").c_str(), kModeRead);
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(plain->GetDevice(), &disk);
            fs.CloseFile(plain);
        }
    }
    std::filesystem::remove_all(base);
}

} // namespace
