#pragma once
// The archive object. What exists so far: how an archive's path is formed from the
// volume it lives on and opened for asynchronous reading, and the reference-counted
// object the data access registry holds, whose reading of the archive format comes
// with the archive reader. Until then an archive opens nothing and holds no file.

#include "kestle/containers/bigarray.h"

#include <atomic>
#include <cstdint>

class Volume;

namespace Kestle {
class AsynchFile;
class FileSystem;
} // namespace Kestle

class BigFile {
public:
    static constexpr uint32_t kPathSize = 256;
    // Longest path or parent name text an archive keeps.
    static constexpr uint32_t kNameChars = 254;
    // Tables of the archive's index that count queries read.
    static constexpr uint32_t kIndexTables = 6;

    // "%s:%s" of the volume's name and the file for the game volume, "%s%s" of the
    // root and the file for any other volume, "game:%s" without a volume. False (and
    // an empty text) when the result does not fit.
    static bool BuildPath(const Volume* volume, const char* file, char* out, uint32_t size);
    // Opens the built path on the asynchronous device that serves it; null when it
    // cannot be opened (DeviceNotFound when no asynchronous device serves it).
    static Kestle::AsynchFile* OpenAsynch(const Volume* volume, const char* file, Kestle::FileSystem* fileSystem);

    // A new archive with one reference, made by the installed factory (the plain
    // archive by default); null when memory is refused.
    using Factory = BigFile* (*)();
    static BigFile* Create();
    // Returns the factory it replaces; null restores the default.
    static Factory SetFactory(Factory factory);

    BigFile() = default;
    virtual ~BigFile();
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the archive.
    void Release();
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Opens the file now; false when it cannot be read as an archive.
    virtual bool Open(const char* path);
    // Notes the stored path for an open on first use.
    virtual void OpenDeferred();
    // Opens the stored path again after the archive was closed.
    virtual bool Reopen();
    virtual bool IsOpen() const { return false; }
    // Loads the index tables; false when there is none.
    virtual bool LoadIndex() { return false; }
    // Size of the file under the key; false when the archive does not hold it.
    virtual bool FindFile(uint32_t key, uint32_t* size) const;
    // The whole file into out; false when absent.
    virtual bool ReadFile(uint32_t key, BigArray<uint8_t>* out);
    // Up to length bytes from offset; the count read (0 at or past the end).
    virtual uint32_t ReadFilePart(uint32_t key, uint32_t offset, uint32_t length, uint8_t* out);
    // Entries of one index table (table < kIndexTables).
    virtual uint32_t GetIndexCount(uint32_t table);
    virtual bool Query(int32_t value);
    // The archive's pending and queued read counters.
    virtual void GetBusyCounters(uint32_t* pending, uint32_t* queued) const;
    virtual int32_t GetValue() const { return 0; }

    void SetPath(const char* path);
    const char* GetPath() const { return m_path; }
    // A nested archive keeps its parent's name and holds a reference to it.
    void SetParent(BigFile* parent);
    BigFile* GetParent() const { return m_parent; }
    const char* GetParentName() const { return m_parentName; }

private:
    std::atomic<int32_t> m_refCount{1};
    BigFile* m_parent = nullptr;
    char m_path[kPathSize] = {};
    char m_parentName[kPathSize] = {};
};
