#include "kestle/thread/startup.h"

#include "kestle/file/asynchdevice.h"
#include "kestle/file/defaultdevices.h"
#include "kestle/file/device.h"
#include "kestle/file/filesystem.h"
#include "kestle/file/path.h"
#include "kestle/memory/allocatormap.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memdefaultallocator.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/random/randomsource.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/errorcodes.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"

#include "platform/file/diskops.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>* g_events = nullptr;

// Installed before start-up: sees every marker and allocation of the framework.
class RecordingLayer : public Kestle::MemoryInterface {
public:
    void Marker(const char* name) override {
        g_events->push_back(std::string("marker ") + name);
        Kestle::MemoryInterface::Marker(name);
    }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        ++allocations;
        return Kestle::MemoryInterface::Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    int allocations = 0;
};

void RecordHook(uint32_t starting) {
    g_events->push_back(std::string("hook ") + std::to_string(starting) +
                        (Kestle::GetDefaultAllocator() ? " with heap" : " without heap"));
}

// Takes the test program's own start-up down for the test and brings it back after.
class FrameworkCycle : public ::testing::Test {
protected:
    void SetUp() override {
        g_events = &events;
        System::Memory::BootstrapStop();
        ASSERT_FALSE(Kestle::IsStarted());
    }
    void TearDown() override {
        Kestle::MemoryGlobals::earlyLayer = nullptr;
        Kestle::SetStartUpHook(nullptr);
        while (Kestle::IsStarted())
            Kestle::ShutDown();
        g_events = nullptr;
        ASSERT_TRUE(System::Memory::BootstrapStart());
    }
    std::vector<std::string> events;
};

TEST_F(FrameworkCycle, BuildsAndTearsDownInOrderWithMarkersSeenByAnEarlyLayer) {
    RecordingLayer layer;
    Kestle::MemoryGlobals::earlyLayer = &layer;
    Kestle::SetStartUpHook(RecordHook);
    EXPECT_EQ(Kestle::GetStartedTag(), 0u);
    EXPECT_EQ(Kestle::GetStartUpMemory(), 0u);
    EXPECT_EQ(Kestle::GetIdleHook(), nullptr);

    Kestle::StartUp();
    ASSERT_TRUE(Kestle::IsStarted());
    EXPECT_EQ(Kestle::GetStartedTag(), Kestle::kStartedTag);
    EXPECT_STREQ(Kestle::GetVersion(), "3.10.00");
    EXPECT_EQ(Kestle::GetMemoryInterface(), &layer);
    ASSERT_NE(Kestle::GetAllocatorMap(), nullptr);
    ASSERT_NE(Kestle::GetSystemPageSource(), nullptr);
    ASSERT_NE(Kestle::GetDefaultAllocator(), nullptr);
    EXPECT_NE(Kestle::GetThreadContextRegistry(), nullptr);
    EXPECT_NE(Kestle::GetThreadErrorState(), nullptr);
    EXPECT_NE(Kestle::GetRandomSource(), nullptr);
    EXPECT_NE(Kestle::GetIdleHook(), nullptr);
    EXPECT_EQ(Kestle::GetAssertHandler(), &Kestle::LoggingAssertHandler);
    // Recorded after the default heap existed: the map's figure then.
    EXPECT_EQ(Kestle::GetStartUpMemory(), static_cast<uint32_t>(Kestle::GetAllocatorMap()->TotalSystemBytes()));

    // Nested start-ups only count.
    Kestle::StartUp();
    Kestle::ShutDown();
    EXPECT_TRUE(Kestle::IsStarted());
    // Larger than what the heap's pages still hold after the default devices.
    void* block = Kestle::GetMemoryInterface()->Allocate(Kestle::kKindRaw, 64 * 1024, Kestle::GetDefaultAllocator(),
                                                         nullptr, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Kestle::FindAllocator(block), Kestle::GetDefaultAllocator());
    EXPECT_GT(Kestle::GetAllocatorMap()->TotalSystemBytes(), Kestle::GetStartUpMemory());
    Kestle::GetMemoryInterface()->Free(Kestle::kKindRawFree, block, Kestle::GetDefaultAllocator(), 0, nullptr);
    EXPECT_GE(layer.allocations, 1);

    Kestle::ShutDown();
    EXPECT_FALSE(Kestle::IsStarted());
    EXPECT_EQ(Kestle::GetStartedTag(), 0u);
    EXPECT_EQ(Kestle::GetStartUpMemory(), 0u);
    EXPECT_EQ(Kestle::GetMemoryHook(), nullptr);
    EXPECT_EQ(Kestle::GetAllocatorMap(), nullptr);
    EXPECT_EQ(Kestle::GetSystemPageSource(), nullptr);
    EXPECT_EQ(Kestle::GetDefaultAllocator(), nullptr);
    EXPECT_EQ(Kestle::GetThreadContextRegistry(), nullptr);
    EXPECT_EQ(Kestle::GetThreadErrorState(), nullptr);
    EXPECT_EQ(Kestle::GetRandomSource(), nullptr);
    EXPECT_EQ(Kestle::GetIdleHook(), nullptr);
    EXPECT_EQ(layer.Owner(), nullptr);

    const std::vector<std::string> expected = {
        "hook 1 without heap", "marker KestleStartUp-End", "marker KestleShutdown", "hook 0 without heap"};
    EXPECT_EQ(events, expected);
}

// Sums what is allocated during start-up, before and after its closing marker.
class SizingLayer : public Kestle::MemoryInterface {
public:
    void Marker(const char* name) override {
        if (std::string(name) == "KestleStartUp-End")
            ended = true;
        Kestle::MemoryInterface::Marker(name);
    }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        (ended ? after : before) += size;
        return Kestle::MemoryInterface::Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    bool ended = false;
    size_t before = 0;
    size_t after = 0;
};

TEST_F(FrameworkCycle, OwnsTheFileSystemAndDefaultDevices) {
    EXPECT_EQ(Kestle::GetFileSystem(), nullptr);
    EXPECT_EQ(Kestle::GetDefaultDevices(), nullptr);
    EXPECT_EQ(Kestle::AsynchDevice::GetDefault(), nullptr);
    SizingLayer layer;
    Kestle::MemoryGlobals::earlyLayer = &layer;

    Kestle::StartUp();
    Kestle::FileSystem* fs = Kestle::GetFileSystem();
    Kestle::DefaultDevices* devices = Kestle::GetDefaultDevices();
    ASSERT_NE(fs, nullptr);
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(devices->GetAsynch(), nullptr);
    EXPECT_TRUE(devices->GetAsynch()->IsReady());
    EXPECT_EQ(Kestle::AsynchDevice::GetDefault(), devices->GetAsynch());
    // Built before any engine heap: what the devices hold is the framework heap's.
    EXPECT_EQ(Kestle::FindAllocator(devices->GetAsynch()), Kestle::GetDefaultAllocator());
    EXPECT_EQ(Kestle::FindAllocator(devices->GetAlias(0)), Kestle::GetDefaultAllocator());

    // "game:" resolves through the aliases to the working folder, reads to the
    // asynchronous device and writes to the disk device.
    char folder[512] = {};
    ASSERT_TRUE(Platform::DiskOps::GetWorkingDirectory(folder, sizeof folder));
    char expanded[Kestle::FileSystem::kTextMax + 1] = {};
    fs->Expand("game:data/a.big", expanded, sizeof expanded);
    EXPECT_EQ(std::string(expanded), std::string(folder) + "/data/a.big");
    uint32_t rootLength = 0;
    EXPECT_EQ(fs->FindDevice(expanded, &rootLength, Kestle::kModeRead), devices->GetAsynch());
    EXPECT_EQ(fs->FindDevice(expanded, &rootLength, Kestle::kModeWrite), devices->GetDisk());
    {
        Kestle::Path game("game:");
        EXPECT_TRUE(fs->IsDirectory(&game));
    }

    // The figure is taken once the devices exist, so it counts what they took.
    EXPECT_GT(layer.before, sizeof(Kestle::AsynchDevice));
    EXPECT_EQ(layer.after, 0u);
    EXPECT_GE(Kestle::GetStartUpMemory(), layer.before);
    EXPECT_EQ(Kestle::GetStartUpMemory(), static_cast<uint32_t>(Kestle::GetAllocatorMap()->TotalSystemBytes()));

    Kestle::ShutDown();
    EXPECT_EQ(Kestle::GetFileSystem(), nullptr);
    EXPECT_EQ(Kestle::GetDefaultDevices(), nullptr);
    EXPECT_EQ(Kestle::AsynchDevice::GetDefault(), nullptr);

    // And built again on the next start-up.
    Kestle::StartUp();
    EXPECT_NE(Kestle::GetFileSystem(), nullptr);
    ASSERT_NE(Kestle::GetDefaultDevices(), nullptr);
    EXPECT_NE(Kestle::GetFileSystem()->GetFirstDevice(), nullptr);
    Kestle::ShutDown();
    EXPECT_EQ(Kestle::GetFileSystem(), nullptr);
}

TEST_F(FrameworkCycle, UnmatchedShutdownIsIgnoredSoALaterStartUpBuilds) {
    Kestle::ShutDown();
    Kestle::ShutDown();
    EXPECT_EQ(Kestle::GetStartCount(), 0u);
    Kestle::StartUp();
    EXPECT_TRUE(Kestle::IsStarted());
    EXPECT_NE(Kestle::GetDefaultAllocator(), nullptr);
    EXPECT_EQ(Kestle::GetStartCount(), 1u);
    Kestle::ShutDown();
    EXPECT_FALSE(Kestle::IsStarted());
    // And again: the framework object is built anew each time.
    Kestle::StartUp();
    EXPECT_NE(Kestle::GetDefaultAllocator(), nullptr);
    Kestle::ShutDown();
}

TEST_F(FrameworkCycle, ErrorCodesArePerThreadOnlyWhileStarted) {
    Kestle::SetErrorCode(Kestle::ErrorCode::Corrupted);
    Kestle::StartUp();
    Kestle::SetErrorCode(Kestle::ErrorCode::TimeOut);
    Kestle::ErrorCode seen = Kestle::ErrorCode::Unknown;
    std::thread other([&] {
        seen = Kestle::GetErrorCode();
        Kestle::SetErrorCode(Kestle::ErrorCode::NotFound);
    });
    other.join();
    EXPECT_EQ(seen, Kestle::ErrorCode::Ok);
    EXPECT_EQ(Kestle::GetErrorCode(), Kestle::ErrorCode::TimeOut);
    Kestle::ShutDown();
    EXPECT_EQ(Kestle::GetErrorCode(), Kestle::ErrorCode::Corrupted) << "the process-wide code is back";
    Kestle::SetErrorCode(Kestle::ErrorCode::Ok);
}

} // namespace
