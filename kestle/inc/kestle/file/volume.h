#pragma once
// A named place content archives are read from: the built-in "game" volume stands
// for the "game:" prefix; every other volume (downloadable content) makes the
// asynchronous device that serves "game:" serve its root as well, so archives
// under it are read asynchronously. Listeners hear when a volume becomes active
// or inactive.

#include "kestle/containers/countedobject.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstddef>
#include <cstdint>

namespace Kestle {
class FileSystem;
}

class Volume;

class VolumeListener {
public:
    virtual ~VolumeListener() = default;
    virtual void OnSourceChanged(Volume* volume, bool active) = 0;
};

class Volume : public Kestle::CountedObject {
public:
    static constexpr size_t kTextSize = 128;

    // The game volume: Volume("game", "game:\\", "game").
    explicit Volume(Kestle::FileSystem* fileSystem = nullptr);
    // Active and mounted. fileSystem: null means the one in use.
    Volume(const char* name, const char* root, const char* prefixName, Kestle::FileSystem* fileSystem = nullptr);
    ~Volume() override;

    // Copies the texts (at most 127 characters each) and, for any volume but the
    // game volume, adds the root to the asynchronous device that serves "game:".
    // A root that does not fit the device's list whole is not added (Overflow); with
    // no such device nothing more happens.
    void Mount(const char* name, const char* root, const char* prefixName);
    // Removes this root from that device's roots.
    void Unmount();
    bool IsGameVolume() const;
    // Tells every listener, in order, when the flag changes; deactivation clears
    // the state word and calls the deactivation hook.
    void SetActive(bool active);
    // Once only per listener.
    bool AddListener(VolumeListener* listener);
    bool RemoveListener(VolumeListener* listener);

    const char* GetName() const { return m_name; }
    const char* GetRoot() const { return m_root; }
    const char* GetPrefix() const { return m_prefix; }
    bool IsActive() const { return m_active != 0; }
    uint32_t GetStateWord() const { return m_state; }
    uint32_t GetListenerCount() const { return m_listeners.GetSize(); }

    // Hooks with fixed answers that derived volumes may change.
    virtual bool IsAvailable() { return true; }
    virtual bool ReportsErrors() { return false; }
    virtual bool IsRemovable() { return false; }
    virtual void OnNotify(uint32_t, uintptr_t) {}
    virtual uint32_t GetUseCount() { return 0; }
    virtual bool CanRead() { return true; }
    virtual bool OnDeactivate() { return true; }

private:
    Kestle::FileSystem* FileSystemInUse() const;
    void SetDeviceRoots(bool add);

    Kestle::CriticalSection m_lock;
    uint32_t m_state = 0;
    uint8_t m_active = 1;
    char m_name[kTextSize] = {};
    char m_root[kTextSize] = {};
    char m_prefix[kTextSize] = {};
    SmallArray<VolumeListener*> m_listeners;
    Kestle::FileSystem* m_fileSystem;
};
