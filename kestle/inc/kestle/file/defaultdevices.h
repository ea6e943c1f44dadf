#pragma once
// The framework's default devices: the disk device "disk:", the asynchronous device
// and the aliases "game:", "dvd:" and "host:". Framework start-up builds them in its
// own storage right after its default heap and installs them; shutdown takes them
// down before that heap.

#include "kestle/file/asynchdevice.h"
#include "kestle/file/diskdevice.h"
#include "kestle/file/filesystem.h"

namespace Platform::Aio {
class Reader;
}

namespace Kestle {

class DefaultDevices {
public:
    static constexpr uint32_t kAliasCount = 3;
    static constexpr uint32_t kFolderMax = 260;
    static const char* const kAliasNames[kAliasCount]; // "game:", "dvd:", "host:"

    // targets: the configured folder of each alias (null or empty: the working
    // folder). reader: the asynchronous device's native reader (null: the system's).
    // allocator: where the devices, aliases and their buffers come from (null: the
    // engine default heap); it must outlive this object.
    DefaultDevices(FileSystem* fileSystem, const char* const targets[kAliasCount] = nullptr,
                   const AsynchConfig& config = AsynchConfig(), Platform::Aio::Reader* reader = nullptr,
                   Allocator* allocator = nullptr);
    // Unregisters the aliases that were set, destroys the asynchronous device and
    // unregisters the disk device.
    ~DefaultDevices();
    DefaultDevices(const DefaultDevices&) = delete;
    DefaultDevices& operator=(const DefaultDevices&) = delete;

    DiskDevice* GetDisk() { return &m_disk; }
    AsynchDevice* GetAsynch() { return m_asynch; }
    DeviceAlias* GetAlias(uint32_t index) { return index < kAliasCount ? m_aliases[index] : nullptr; }

private:
    DiskDevice m_disk;
    AsynchDevice* m_asynch = nullptr;
    DeviceAlias* m_aliases[kAliasCount] = {};
    // The three alias texts, one after the other.
    char m_texts[kAliasCount * (kFolderMax + 16)] = {};
};

// The published default devices; null until some are installed or created.
DefaultDevices* GetDefaultDevices();
// Publishes default devices that live in the caller's storage; null unpublishes.
// The caller destroys them after unpublishing them.
void InstallDefaultDevices(DefaultDevices* devices);
// Makes and publishes them from the engine default heap when none are published;
// answers the published ones either way.
DefaultDevices* CreateDefaultDevices(FileSystem* fileSystem, const char* const targets[DefaultDevices::kAliasCount] = nullptr);
// Destroys and unpublishes only what CreateDefaultDevices made.
void DestroyDefaultDevices();

} // namespace Kestle
