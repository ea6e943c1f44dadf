#include "kestle/file/defaultdevices.h"

#include "kestle/memory/memallochelper.h"
#include "kestle/text/textroutines.h"
#include "platform/file/diskops.h"

#include <cstring>

namespace Kestle {

namespace {
DefaultDevices* g_defaultDevices = nullptr;
// Set when CreateDefaultDevices made the published ones.
bool g_defaultDevicesCreated = false;
} // namespace

const char* const DefaultDevices::kAliasNames[kAliasCount] = {"game:", "dvd:", "host:"};

DefaultDevices::DefaultDevices(FileSystem* fileSystem, const char* const targets[kAliasCount],
                               const AsynchConfig& config, Platform::Aio::Reader* reader, Allocator* allocator)
    : m_disk(fileSystem, GetDefaultDriveRoots(), allocator) {
    m_asynch = System::Memory::NewObject<AsynchDevice>(allocator, fileSystem, config, reader, allocator);
    char folder[kFolderMax + 1] = {};
    if (!Platform::DiskOps::GetWorkingDirectory(folder, sizeof folder))
        folder[0] = '\0';
    char* text = m_texts;
    for (uint32_t i = 0; i < kAliasCount; ++i) {
        const char* target = targets != nullptr && targets[i] != nullptr && targets[i][0] != '\0' ? targets[i] : folder;
        const uint32_t room = kFolderMax + 16;
        StrCopyN(text, kAliasNames[i], room);
        StrCatN(text, "=", room);
        StrCatN(text, target, room);
        StrCatN(text, "/", room);
        m_aliases[i] = System::Memory::NewObject<DeviceAlias>(allocator, fileSystem);
        if (m_aliases[i] != nullptr)
            m_aliases[i]->SetText(text);
        text += room;
    }
}

DefaultDevices::~DefaultDevices() {
    for (DeviceAlias*& alias : m_aliases) {
        System::Memory::DeleteObject(alias); // unregisters when it was set
        alias = nullptr;
    }
    System::Memory::DeleteObject(m_asynch);
    m_asynch = nullptr;
}

DefaultDevices* GetDefaultDevices() { return g_defaultDevices; }

void InstallDefaultDevices(DefaultDevices* devices) {
    g_defaultDevices = devices;
    g_defaultDevicesCreated = false;
}

DefaultDevices* CreateDefaultDevices(FileSystem* fileSystem, const char* const targets[DefaultDevices::kAliasCount]) {
    if (g_defaultDevices == nullptr) {
        g_defaultDevices = System::Memory::NewObject<DefaultDevices>(nullptr, fileSystem, targets);
        g_defaultDevicesCreated = g_defaultDevices != nullptr;
    }
    return g_defaultDevices;
}

void DestroyDefaultDevices() {
    if (!g_defaultDevicesCreated)
        return;
    System::Memory::DeleteObject(g_defaultDevices);
    g_defaultDevices = nullptr;
    g_defaultDevicesCreated = false;
}

} // namespace Kestle
