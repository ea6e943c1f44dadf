#pragma once
// The file system: routes every file name, after alias expansion ("game:" and its
// kin), to the device whose root matches and whose capability mask holds every
// requested bit, the one with the fewest bits winning. Framework start-up builds and
// installs the process's one before any heap exists; shutdown takes it down.

#include "kestle/containers/callbacktable.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/errorcodes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kestle {

class AsynchDeviceBase;
class AsynchFile;
class Device;
class DirectoryIterator;
class File;
class FileSystem;
class Path;

// One text alias "name:=target". The buffer holds the name, a NUL where the "="
// was, and the target behind it.
class DeviceAlias {
public:
    static constexpr size_t kTextSize = 256;

    explicit DeviceAlias(FileSystem* fileSystem) : m_fileSystem(fileSystem) {}
    ~DeviceAlias();
    DeviceAlias(const DeviceAlias&) = delete;
    DeviceAlias& operator=(const DeviceAlias&) = delete;

    // Copies at most 255 characters; without "=" nothing more happens (false).
    // A set alias is unregistered first, then registered again; false when the
    // registration is refused.
    bool SetText(const char* text);
    const char* GetName() const { return m_name; }
    const char* GetTarget() const { return m_target; }
    bool IsRegistered() const { return m_registered; }

    DeviceAlias* m_next = nullptr;
    DeviceAlias* m_previous = nullptr;

private:
    friend class FileSystem;
    FileSystem* m_fileSystem;
    const char* m_name = nullptr;
    const char* m_target = nullptr;
    char m_text[kTextSize] = {};
    bool m_registered = false;
};

class FileSystem {
public:
    // Listener event kinds; the argument is the object concerned (a
    // DeviceErrorRecord for a device error).
    enum EventKind : uint32_t {
        kDeviceAdded = 0,
        kDeviceRemoved = 1,
        kAliasAdded = 2,
        kAliasRemoved = 3,
        kFileOpened = 4,
        kFileClosed = 5,
        kDeviceError = 6,
    };
    using Listeners = CallbackTable<7, 4>;
    static constexpr uint32_t kTextMax = 255;      // expanded and copied texts
    static constexpr uint32_t kMaxAliasDepth = 8;  // aliases expanded inside one another
    static constexpr uint32_t kGenerationMask = 0x7FFFFFFFu;

    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Listeners are added before the file system is in use; false when the kind
    // already has four.
    bool AddListener(uint32_t kind, const Callback& callback) { return m_listeners.Add(kind, callback); }

    // Operations on paths: each resolves the path first and fails with the
    // resolution's code.
    bool GetAttributes(Path* path, uint32_t* attributes);
    bool SetAttributes(Path* path, uint32_t attributes);
    bool Exists(Path* path);
    bool IsDirectory(Path* path);
    bool IsFile(Path* path);
    // AlreadyExist when the path exists.
    bool CreateEmptyFile(Path* path);
    bool CreateDirectory(Path* path);
    int32_t GetAccessTime(Path* path);
    int32_t GetCreationTime(Path* path);
    int32_t GetModificationTime(Path* path);
    // Makes a missing file; an existing file gets its times set to now; an existing
    // folder fails.
    bool Touch(Path* path);
    void Delete(Path* path);
    // Only for an existing folder (else BadParameter).
    DirectoryIterator* OpenDirectory(Path* path, const char* filter);
    void CloseDirectory(DirectoryIterator* iterator);
    bool Copy(Path* source, Path* destination) { return CopyOrMove(source, destination, false); }
    bool Move(Path* source, Path* destination) { return CopyOrMove(source, destination, true); }

    // A new path object (through the memory interface), marked relative.
    Path* MakeRelative(Path* from, Path* to);
    // A new path: the parts of base's parent, then those of relative; "." parts
    // dropped, ".." removes the last part collected (kept when there is none).
    Path* ResolveRelative(Path* base, const char* relative);

    File* OpenFile(const char* text, uint32_t mode);
    void CloseFile(File* file);
    File* OpenFileOnDevice(Device* device, const char* nativeName, uint32_t rootLength, uint32_t mode);
    // An existing folder gives null; otherwise OpenFile on the logical text.
    File* OpenPath(Path* path, uint32_t mode);
    // attributes: in, the capability mask required; out, the native attributes.
    bool GetNativeAttributes(const char* text, uint32_t* attributes);

    // The device serving the text with every bit of mask; null when none.
    // lackedCapabilities is set when a device matched but lacked bits.
    Device* FindDevice(const char* text, uint32_t* rootLength, uint32_t mask, bool* lackedCapabilities = nullptr);
    // The asynchronous device that serves a text for reading; DeviceNotFound when
    // the device found is not of the asynchronous family.
    AsynchDeviceBase* FindAsynchDevice(const char* text);
    // Opens a text on the asynchronous device that serves it (DeviceNotFound when
    // the device found for reading is not asynchronous).
    AsynchFile* OpenAsynchFile(const char* text);
    // Applies the aliases; the output is cut to size - 1 characters (at most 255).
    // False when the expansion does not fit the buffer (the buffer then holds a
    // cut text that must not be used as a path).
    bool Expand(const char* text, char* buffer, uint32_t size);
    // Resolves a path when the generation moved; false with the code on failure.
    bool Resolve(Path* path);

    bool RegisterDevice(Device* device);
    // Resolves a conflict by taking the contested root from the device that holds
    // it; Conflict only when that root is its last.
    bool RegisterDeviceTakingRoots(Device* device);
    void UnregisterDevice(Device* device);
    bool RegisterAlias(DeviceAlias* alias);
    void UnregisterAlias(DeviceAlias* alias);

    // Replaces a device's roots under the file-system lock and advances the
    // generation, so paths resolved before resolve again.
    bool SetDeviceRoots(Device* device, const char* list);

    uint32_t GetGeneration() const;
    Device* GetFirstDevice() const { return m_devicesHead; }
    DeviceAlias* GetFirstAlias() const { return m_aliasesHead; }

    // The code a failed lookup leaves: Unsupported when a device matched but lacked
    // capabilities, else DeviceNotFound.
    static ErrorCode LookupFailure(bool lackedCapabilities);

private:
    // Devices and aliases sit on intrusive doubly linked lists (m_next, m_previous).
    template <typename T>
    static void AppendLinked(T*& head, T*& tail, T* item);
    // Unlinks the item when it is on the list; false when it is not.
    template <typename T>
    static bool UnlinkLinked(T*& head, T*& tail, T* item);

    void AdvanceGeneration();
    uint32_t Notify(uint32_t kind, uintptr_t argument) const { return m_listeners.Notify(kind, argument); }
    bool ExpandLimited(const char* text, char* buffer, uint32_t size, const DeviceAlias** used, uint32_t depth);
    bool CheckCopyArguments(Path* source, Path* destination, bool move);
    bool CopyOrMove(Path* source, Path* destination, bool move);
    bool CrossDeviceCopy(Path* source, Path* destination);
    static void DeviceErrorCallback(void* context, Device* device, File* file, ErrorCode code);

    Listeners m_listeners;
    Device* m_devicesHead = nullptr;
    Device* m_devicesTail = nullptr;
    DeviceAlias* m_aliasesHead = nullptr;
    DeviceAlias* m_aliasesTail = nullptr;
    mutable CriticalSection m_lock;
    std::atomic<uint32_t> m_generation{0};
};

// Path text helpers on logical texts; each writes at most size - 1 characters.
// The text behind the last separator, else behind the first ":", else empty.
void GetPathName(const char* text, char* buffer, uint32_t size);
// The text before the first ":", empty when there is none.
void GetDevicePart(const char* text, char* buffer, uint32_t size);
// The text behind the first ":", the whole text when there is none.
const char* GetTextAfterDevice(const char* text);
// The text up to the last separator; the whole text when there is none.
void GetParent(const char* text, char* buffer, uint32_t size);
// The text behind the last "." of the name; empty when there is none or only a
// leading one.
const char* GetExtension(const char* text);
// The text behind the first ":" (behind the next ">" when "<" follows the ":").
const char* SkipDevicePrefix(const char* text);
// "$N"/"$n" become the module name up to its first ".", "$P"/"$p" the platform
// name; null when the result does not fit.
char* ExpandPathMacros(const char* text, const char* moduleName, char* buffer, uint32_t size);

// The file system in use; null until one is installed or created.
FileSystem* GetFileSystem();
// Publishes a file system that lives in the caller's storage (framework start-up
// builds its own this way); null unpublishes. The caller destroys it after
// unpublishing it.
void InstallFileSystem(FileSystem* fileSystem);
// Makes and publishes one from the engine default heap when none is published;
// answers the published one either way.
FileSystem* CreateFileSystem();
// Destroys and unpublishes only a file system CreateFileSystem made; an installed
// one is left alone.
void DestroyFileSystem();

} // namespace Kestle
