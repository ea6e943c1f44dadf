#pragma once
// The disk device "disk:": plain native files and folders, capability mask 255, so
// the file system picks it for every operation that needs all capabilities. Names
// that reach it are native and already expanded; its separator is "/".

#include "kestle/file/device.h"
#include "kestle/file/path.h"

#include <cstdint>

namespace Platform::DiskOps {
struct Directory;
}

namespace Kestle {

class DiskDevice;

// A native file opened by the disk device; released only by the device's Close.
class DiskFile : public File {
public:
    DiskFile(DiskDevice* device, uint32_t mode, int32_t handle);
    ~DiskFile() override;

    int32_t GetHandle() const { return m_handle; }
    uint64_t GetCachedPosition() const { return m_position; }

protected:
    bool RawRead(void* buffer, uint32_t size, uint32_t* count) override;
    bool RawWrite(const void* buffer, uint32_t size, uint32_t* count) override;
    bool RawGetRemaining(uint64_t* remaining) override;
    bool RawSeek(uint64_t position) override;
    bool RawTell(uint64_t* position) override;
    uint64_t RawGetSize() override;
    bool RawIsAtEnd() override;

private:
    friend class DiskDevice;
    void ReportNative();

    int32_t m_handle;
    uint64_t m_position = 0;
};

// Lists one folder: every entry but "." and "..", those whose names pass the
// filter (a wildcard pattern; empty or null passes all).
class DirectoryIterator {
public:
    static constexpr uint32_t kTextMax = 255;

    DirectoryIterator(Device* device, Path* clone, const char* filter);
    virtual ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // The current entry (folder text and name).
    virtual Path* GetPath() { return m_path; }
    // Moves to the next entry that passes the filter; false at the end.
    virtual bool Next();
    virtual bool HasEntry() const { return m_hasEntry != 0; }
    // Whether the current entry is a folder.
    bool IsDirectoryEntry() const { return m_entryIsDirectory; }

    Device* GetDevice() const { return m_device; }
    // Opens the native listing and moves to the first entry; false when the folder
    // cannot be listed.
    bool Start(const char* nativeFolder);

private:
    void Finish();

    Device* m_device;
    Path* m_path;
    uint8_t m_hasEntry = 0;
    bool m_entryIsDirectory = false;
    char m_folder[kTextMax + 2] = {};
    char m_filter[kTextMax + 1] = {};
    Platform::DiskOps::Directory* m_find = nullptr;
};

class DiskDevice : public Device {
public:
    static constexpr char kDisplayName[] = "disk:";
    static constexpr uint32_t kCapabilities = kModeAll;
    static constexpr uint32_t kTextMax = 255;
    static constexpr char kPipePrefix[] = "\\\\.\\pipe\\";

    // roots: the drive roots behind the display name (NUL-separated texts ended by
    // an empty one); null keeps the display name alone. Registers with the file
    // system when one is given.
    DiskDevice(FileSystem* fileSystem, const char* roots, Allocator* allocator = nullptr);
    ~DiskDevice() override;

    bool NativeAttributes(const char* nativeName, uint32_t unused, uint32_t* attributes) override;
    uint32_t GetDeviceId() override;
    bool GetAttributes(Path* path, uint32_t* attributes) override;
    bool SetAttributes(Path* path, uint32_t attributes) override;
    bool Exists(Path* path) override;
    bool IsDirectory(Path* path) override;
    bool IsFile(Path* path) override;
    bool CreateEmptyFile(Path* path) override;
    bool CreateDirectory(Path* path) override;
    int32_t GetAccessTime(Path* path) override;
    int32_t GetCreationTime(Path* path) override;
    int32_t GetModificationTime(Path* path) override;
    bool Touch(Path* path) override;
    bool Delete(Path* path) override;
    bool Copy(Path* source, Path* destination) override;
    bool Move(Path* source, Path* destination) override;
    DirectoryIterator* OpenDirectory(Path* path, const char* filter) override;
    void CloseDirectory(DirectoryIterator* iterator) override;
    File* Open(const char* nativeName, uint32_t rootLength, uint32_t mode) override;
    void Close(File* file) override;

    // Reports the calling thread's last native failure through the device.
    void ReportNative(File* file = nullptr);

private:
    bool RequireExisting(Path* path);
    bool MakeParentOf(const char* nativeName);
    bool MakeDirectories(const char* nativeName);
    bool DeleteTree(const char* folder);
    bool CopyTree(const char* source, const char* destination, bool move);
    int32_t GetTime(Path* path, int which);
};

// "/" then each root of a drive list (SystemInfo's drive strings); the network
// root is not served here.
const char* GetDefaultDriveRoots();

} // namespace Kestle
