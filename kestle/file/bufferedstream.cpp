#include "kestle/file/bufferedstream.h"

#include "kestle/file/device.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/memalloc.h"

#include <cstring>

namespace Kestle {

namespace {
// Windows are aligned for direct reads of the asynchronous device.
constexpr size_t kWindowAlignment = 4096;

uint8_t* AllocateWindow(uint32_t size) {
    if (size == 0)
        return nullptr;
    return static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(size, kWindowAlignment));
}
} // namespace

BufferedStream::BufferedStream(uint8_t* window, uint32_t windowSize, uint32_t defaultMode, FileSystem* fileSystem)
    : m_cursor(window), m_windowStart(window), m_windowSize(window != nullptr ? windowSize : 0),
      m_defaultMode(defaultMode), m_fileSystem(fileSystem) {}

BufferedStream::~BufferedStream() = default;

FileSystem* BufferedStream::GetFileSystemInUse() const {
    return m_fileSystem != nullptr ? m_fileSystem : GetFileSystem();
}

uint32_t BufferedStream::Move(void* buffer, uint32_t count, bool reading) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t moved = 0;
    if (m_bytesLeft == 0)
        NextWindow();
    while (moved < count && m_bytesLeft > 0) {
        const uint32_t step = count - moved < m_bytesLeft ? count - moved : m_bytesLeft;
        if (bytes != nullptr) {
            if (reading)
                std::memcpy(bytes + moved, m_cursor, step);
            else
                std::memcpy(m_cursor, bytes + moved, step);
        }
        moved += step;
        Advance(step);
    }
    return moved;
}

uint32_t BufferedStream::WriteText(const char* text) {
    if (text == nullptr || text[0] == '\0')
        return 0;
    return WriteBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

uint32_t BufferedStream::WriteWideText(const char16_t* text) {
    if (text == nullptr)
        return 0;
    uint32_t units = 0;
    while (text[units] != 0)
        ++units;
    if (units == 0)
        return 0;
    return WriteBytes(text, units * 2u);
}

uint32_t BufferedStream::WriteFill(uint8_t value, uint32_t count) {
    uint8_t block[256];
    std::memset(block, value, sizeof block);
    uint32_t written = 0;
    while (written < count) {
        const uint32_t step = count - written < sizeof block ? count - written : static_cast<uint32_t>(sizeof block);
        const uint32_t moved = WriteBytes(block, step);
        written += moved;
        if (moved < step)
            break;
    }
    return written;
}

void BufferedStream::CloseFile() {
    if (m_file == nullptr)
        return;
    if (m_ownsFile) {
        if (FileSystem* fs = GetFileSystemInUse())
            fs->CloseFile(m_file);
    }
    m_file = nullptr;
    m_ownsFile = 0;
}

void BufferedStream::Close() {
    if (m_file != nullptr)
        Sync();
    CloseFile();
}

bool BufferedStream::Attach(File* file, bool owns, uint32_t mode) {
    if (mode == 0)
        mode = m_defaultMode;
    if (file != nullptr && (file->GetMode() & mode) != mode)
        return false;
    if (m_file != nullptr && m_file != file) {
        Sync();
        CloseFile();
    }
    m_file = file;
    m_ownsFile = owns ? 1 : 0;
    ResetWindow();
    return true;
}

bool BufferedStream::Open(const char* text, uint32_t mode) {
    Close();
    if (text == nullptr)
        return true;
    FileSystem* fs = GetFileSystemInUse();
    if (fs == nullptr) {
        SetErrorCode(ErrorCode::NotInitialized);
        return false;
    }
    if (mode == 0)
        mode = m_defaultMode;
    if (mode & kModeWrite) {
        uint32_t attributes = mode;
        if (!fs->GetNativeAttributes(text, &attributes))
            mode |= kModeCreate;
    }
    m_file = fs->OpenFile(text, mode);
    if (m_file == nullptr)
        return false;
    m_ownsFile = 1;
    ResetWindow();
    NextWindow();
    return true;
}

bool BufferedStream::IsAtEnd() {
    if (m_bytesLeft > 0)
        return false;
    return m_file != nullptr ? m_file->IsAtEnd() : true;
}

uint64_t BufferedStream::Tell() {
    if (m_file == nullptr)
        return 0;
    uint64_t position = 0;
    if (!m_file->Tell(&position))
        return 0;
    return position - m_bytesLeft;
}

// ---------------------------------------------------------------------------------

BufferedReadStream::BufferedReadStream(uint32_t windowSize, const char* text, FileSystem* fileSystem)
    : BufferedStream(AllocateWindow(windowSize), windowSize, kDefaultMode, fileSystem) {
    ResetWindow();
    if (text != nullptr && m_windowStart != nullptr)
        Open(text, 0);
}

BufferedReadStream::~BufferedReadStream() {
    Close();
    System::Memory::FreeBlock(m_windowStart);
}

void BufferedReadStream::ResetWindow() {
    m_cursor = m_windowStart;
    m_bytesLeft = 0;
}

void BufferedReadStream::NextWindow() {
    ResetWindow();
    if (m_file == nullptr || m_windowSize == 0)
        return;
    uint32_t count = 0;
    if (!m_file->Read(m_windowStart, m_windowSize, &count) && count == 0 && !m_file->IsAtEnd())
        m_failed = true;
    m_bytesLeft = count;
}

// ---------------------------------------------------------------------------------

BufferedWriteStream::BufferedWriteStream(uint32_t windowSize, const char* text, FileSystem* fileSystem)
    : BufferedStream(AllocateWindow(windowSize), windowSize, kDefaultMode, fileSystem) {
    ResetWindow();
    if (text != nullptr && m_windowStart != nullptr)
        Open(text, 0);
}

BufferedWriteStream::~BufferedWriteStream() {
    Close();
    System::Memory::FreeBlock(m_windowStart);
}

void BufferedWriteStream::ResetWindow() {
    m_cursor = m_windowStart;
    m_bytesLeft = m_windowSize;
}

void BufferedWriteStream::NextWindow() {
    const uint32_t used = m_windowSize - m_bytesLeft;
    if (m_file != nullptr && used > 0) {
        uint32_t count = 0;
        if (!m_file->Write(m_windowStart, used, &count) || count != used)
            m_failed = true;
    }
    ResetWindow();
}

bool BufferedWriteStream::Open(const char* text, uint32_t mode) {
    if (mode == 0)
        mode = m_defaultMode;
    return BufferedStream::Open(text, mode | kModeWrite | kModeCreate);
}

uint64_t BufferedWriteStream::Tell() {
    if (m_file == nullptr)
        return 0;
    uint64_t position = 0;
    if (!m_file->Tell(&position))
        return 0;
    return position + (m_windowSize - m_bytesLeft);
}

} // namespace Kestle
