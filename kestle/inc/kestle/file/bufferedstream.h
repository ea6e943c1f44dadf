#pragma once
// Small values moved between a caller and a memory window; the derived class is
// asked for the next window only when the current one is used up. The two file
// streams back the window with a framework file: the reading one refills it, the
// writing one flushes it.

#include <cstdint>
#include <cstring>

namespace Kestle {

class File;
class FileSystem;

class BufferedStream {
public:
    // fileSystem: null means the one in use (GetFileSystem).
    BufferedStream(uint8_t* window, uint32_t windowSize, uint32_t defaultMode, FileSystem* fileSystem);
    virtual ~BufferedStream();
    BufferedStream(const BufferedStream&) = delete;
    BufferedStream& operator=(const BufferedStream&) = delete;

    virtual void Sync() = 0;
    virtual void NextWindow() = 0;
    virtual void ResetWindow() = 0;

    // Raw byte copies in memory order; each returns its size on the fast path and
    // the bytes moved on the slow path (short only at the end of a reading stream).
    uint32_t Read8(uint8_t* value) { return ReadFixed(value, 1); }
    uint32_t Read16(uint16_t* value) { return ReadFixed(value, 2); }
    uint32_t Read32(uint32_t* value) { return ReadFixed(value, 4); }
    uint32_t Read64(uint64_t* value) { return ReadFixed(value, 8); }
    uint32_t ReadBytes(void* buffer, uint32_t count) { return Move(buffer, count, true); }
    uint32_t Skip(uint32_t count) { return Move(nullptr, count, true); }

    uint32_t Write8(uint8_t value) { return WriteFixed(&value, 1); }
    uint32_t Write16(uint16_t value) { return WriteFixed(&value, 2); }
    uint32_t Write32(uint32_t value) { return WriteFixed(&value, 4); }
    uint32_t Write64(uint64_t value) { return WriteFixed(&value, 8); }
    uint32_t WriteBytes(const void* buffer, uint32_t count) {
        return Move(const_cast<void*>(buffer), count, false);
    }
    // The characters without the terminating NUL.
    uint32_t WriteText(const char* text);
    uint32_t WriteWideText(const char16_t* text);
    uint32_t WriteFill(uint8_t value, uint32_t count);

    // A mode of 0 means the default mode; the file's own mode must hold every
    // requested bit, else nothing changes (false). A file the stream owns is synced
    // and closed first.
    bool Attach(File* file, bool owns, uint32_t mode);
    // Syncs and closes (when owned) the attached file, then opens the text through the
    // file system; a null text only closes. A writing mode gets "C" when the file does
    // not exist.
    virtual bool Open(const char* text, uint32_t mode);
    // Syncs, closes the file when owned, detaches it.
    void Close();

    bool IsAtEnd();
    // The position of the next byte the caller reads or writes; 0 without a file.
    virtual uint64_t Tell();

    File* GetFile() const { return m_file; }
    bool OwnsFile() const { return m_ownsFile != 0; }
    uint32_t GetBytesLeft() const { return m_bytesLeft; }
    uint32_t GetWindowSize() const { return m_windowSize; }
    uint32_t GetDefaultMode() const { return m_defaultMode; }
    // A window the file refused to take or to give: the stream's data is incomplete.
    bool HasFailed() const { return m_failed; }

protected:
    uint32_t ReadFixed(void* value, uint32_t size) {
        if (m_bytesLeft >= size) {
            std::memcpy(value, m_cursor, size);
            Advance(size);
            return size;
        }
        return Move(value, size, true);
    }
    uint32_t WriteFixed(const void* value, uint32_t size) {
        if (m_bytesLeft >= size) {
            std::memcpy(m_cursor, value, size);
            Advance(size);
            return size;
        }
        return Move(const_cast<void*>(value), size, false);
    }
    void Advance(uint32_t size) {
        m_cursor += size;
        m_bytesLeft -= size;
        if (m_bytesLeft == 0)
            NextWindow();
    }
    // The slow path; a null buffer on a read skips.
    uint32_t Move(void* buffer, uint32_t count, bool reading);
    void CloseFile();
    FileSystem* GetFileSystemInUse() const;

    uint8_t* m_cursor;
    uint32_t m_bytesLeft = 0;
    uint8_t* m_windowStart;
    uint32_t m_windowSize;
    File* m_file = nullptr;
    uint8_t m_ownsFile = 0;
    uint32_t m_defaultMode;
    FileSystem* m_fileSystem;
    bool m_failed = false;
};

// Refills its window from the file; unread bytes are dropped by Sync.
class BufferedReadStream : public BufferedStream {
public:
    static constexpr uint32_t kDefaultMode = 0x29; // read, B, random access
    // The window comes from the memory interface, aligned for direct reads; a text,
    // when given, is opened at once.
    explicit BufferedReadStream(uint32_t windowSize, const char* text = nullptr, FileSystem* fileSystem = nullptr);
    ~BufferedReadStream() override;

    void Sync() override { ResetWindow(); }
    void NextWindow() override;
    void ResetWindow() override;
    bool IsValid() const { return m_windowStart != nullptr; }
};

// Flushes its window to the file; always opens with write and create.
class BufferedWriteStream : public BufferedStream {
public:
    static constexpr uint32_t kDefaultMode = 0x0E; // write, create, B
    explicit BufferedWriteStream(uint32_t windowSize, const char* text = nullptr, FileSystem* fileSystem = nullptr);
    ~BufferedWriteStream() override;

    void Sync() override { NextWindow(); }
    void NextWindow() override;
    void ResetWindow() override;
    bool Open(const char* text, uint32_t mode) override;
    uint64_t Tell() override;
    bool IsValid() const { return m_windowStart != nullptr; }
};

} // namespace Kestle
