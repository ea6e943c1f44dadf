#pragma once
// In-memory host streams for loads by URL: files answered at once, later (7, then
// completed by the test, perhaps from another thread), never (failing open), or
// with a short read; with or without direct access to their bytes.

#include "vesk/veskhostservices.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VeskTest {

struct MemoryFile {
    enum Mode { kAtOnce, kLater, kFailOpen, kShortRead, kFailLater };
    std::vector<uint8_t> bytes;
    Mode mode = kAtOnce;
    bool direct = false;            // GetDirectData hands out the bytes
    Vesk::VeskResult directAnswer = Vesk::kVeskNotHandled; // when not direct
    uint32_t imageWidth = 64;
    uint32_t imageHeight = 32;
    Vesk::VeskResult imageSizeAnswer = 0;
};

// Completion flags the test flips; shared by every stream of one URL.
struct MemoryCompletion {
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
};

class MemoryDataStream : public Vesk::HostDataStream {
public:
    MemoryDataStream(const MemoryFile* file, std::shared_ptr<MemoryCompletion> completion)
        : m_file(file), m_completion(std::move(completion)) {}

    bool IsComplete() override { return m_completion->complete.load(); }
    bool HasFailed() override { return m_completion->failed.load(); }

    Vesk::VeskResult* Open(Vesk::VeskResult* result, const char* url) override {
        opened = url != nullptr ? url : "";
        if (m_file == nullptr || m_file->mode == MemoryFile::kFailOpen)
            *result = -3;
        else if (m_file->mode == MemoryFile::kLater || m_file->mode == MemoryFile::kFailLater)
            *result = kOpenLater;
        else
            *result = 0;
        return result;
    }
    Vesk::VeskResult* Read(Vesk::VeskResult* result, void* buffer, uint32_t capacity, uint32_t* bytesRead) override {
        uint32_t n = static_cast<uint32_t>(m_file->bytes.size()) - m_position;
        if (m_file->mode == MemoryFile::kShortRead && n > 0)
            n -= 1;
        n = n < capacity ? n : capacity;
        std::memcpy(buffer, m_file->bytes.data() + m_position, n);
        m_position += n;
        *bytesRead = n;
        *result = 0;
        return result;
    }
    Vesk::VeskResult* GetSize(Vesk::VeskResult* result, uint32_t* size) override {
        *size = static_cast<uint32_t>(m_file->bytes.size());
        *result = 0;
        return result;
    }
    Vesk::VeskResult* GetDirectData(Vesk::VeskResult* result, const void** data) override {
        if (m_file->direct) {
            *data = m_file->bytes.data();
            *result = 0;
        } else {
            *data = nullptr;
            *result = m_file->directAnswer;
        }
        return result;
    }

    std::string opened;

private:
    const MemoryFile* m_file;
    std::shared_ptr<MemoryCompletion> m_completion;
    uint32_t m_position = 0;
};

class MemoryImageStream : public Vesk::HostImageStream {
public:
    MemoryImageStream(const MemoryFile* file, std::shared_ptr<MemoryCompletion> completion)
        : m_file(file), m_completion(std::move(completion)) {}

    bool IsComplete() override { return m_completion->complete.load(); }
    bool HasFailed() override { return m_completion->failed.load(); }

    Vesk::VeskResult* Open(Vesk::VeskResult* result, const char*) override {
        if (m_file == nullptr || m_file->mode == MemoryFile::kFailOpen)
            *result = -3;
        else if (m_file->mode == MemoryFile::kLater || m_file->mode == MemoryFile::kFailLater)
            *result = 7;
        else
            *result = 0;
        return result;
    }
    Vesk::VeskResult* GetImageSize(Vesk::VeskResult* result, uint32_t* width, uint32_t* height) override {
        *width = m_file->imageWidth;
        *height = m_file->imageHeight;
        *result = m_file->imageSizeAnswer;
        return result;
    }

private:
    const MemoryFile* m_file;
    std::shared_ptr<MemoryCompletion> m_completion;
};

} // namespace VeskTest
