#include "kestle/file/volume.h"

#include "kestle/file/asynchdevice.h"
#include "kestle/file/filesystem.h"
#include "kestle/text/textroutines.h"
#include "kestle/thread/errorcodes.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>

using namespace Kestle;

Volume::Volume(FileSystem* fileSystem) : Volume("game", "game:\\", "game", fileSystem) {}

Volume::Volume(const char* name, const char* root, const char* prefixName, FileSystem* fileSystem)
    : m_fileSystem(fileSystem) {
    m_listeners.SetKeepOrder(true);
    Mount(name, root, prefixName);
}

Volume::~Volume() { m_listeners.FreeStorage(); }

FileSystem* Volume::FileSystemInUse() const { return m_fileSystem != nullptr ? m_fileSystem : GetFileSystem(); }

bool Volume::IsGameVolume() const { return std::memcmp(m_name, "game", 5) == 0; }

void Volume::Mount(const char* name, const char* root, const char* prefixName) {
    ScopedLock lock(&m_lock);
    StrCopyN(m_name, name != nullptr ? name : "", sizeof m_name);
    StrCopyN(m_root, root != nullptr ? root : "", sizeof m_root);
    StrCopyN(m_prefix, prefixName != nullptr ? prefixName : "", sizeof m_prefix - 1);
    StrCatN(m_prefix, ":", sizeof m_prefix);
    if (IsGameVolume())
        return;
    SetDeviceRoots(true);
}

void Volume::Unmount() {
    ScopedLock lock(&m_lock);
    if (IsGameVolume())
        return;
    SetDeviceRoots(false);
}

// Rebuilds the root list of the asynchronous device that serves "game:": its roots
// as they are (without this root when removing), then this root when adding.
void Volume::SetDeviceRoots(bool add) {
    FileSystem* fs = FileSystemInUse();
    if (fs == nullptr)
        return;
    AsynchDeviceBase* device = fs->FindAsynchDevice("game:");
    if (device == nullptr)
        return;
    char list[Device::kRootsSize] = {};
    size_t at = 0;
    const char* root = device->GetRoots();
    for (uint32_t i = 0; i < device->GetRootCount(); ++i, root += std::strlen(root) + 1) {
        if (!add && std::strcmp(root, m_root) == 0)
            continue;
        const size_t length = std::strlen(root) + 1;
        std::memcpy(list + at, root, length);
        at += length;
    }
    if (add) {
        const size_t length = std::strlen(m_root) + 1;
        // A root cut short would be a shorter prefix serving the wrong paths.
        if (m_root[0] == '\0' || at + length + 1 > sizeof list) {
            SetErrorCode(ErrorCode::Overflow);
            return;
        }
        std::memcpy(list + at, m_root, length);
        at += length;
    }
    list[at] = '\0';
    fs->SetDeviceRoots(device, list);
}

void Volume::SetActive(bool active) {
    ScopedLock lock(&m_lock);
    const uint8_t flag = active ? 1 : 0;
    if (flag == m_active)
        return;
    m_active = flag;
    for (uint32_t i = 0; i < m_listeners.GetSize(); ++i)
        m_listeners.GetData()[i]->OnSourceChanged(this, active);
    if (!active) {
        m_state = 0;
        OnDeactivate();
    }
}

bool Volume::AddListener(VolumeListener* listener) {
    ScopedLock lock(&m_lock);
    if (listener == nullptr || m_listeners.Find(listener) != nullptr)
        return false;
    const uint32_t before = m_listeners.GetSize();
    m_listeners.PushBack(listener);
    return m_listeners.GetSize() == before + 1;
}

bool Volume::RemoveListener(VolumeListener* listener) {
    ScopedLock lock(&m_lock);
    return m_listeners.RemoveValue(listener);
}
