#pragma once
// The data loader's services that keyed streams use: load by key, write-out of a
// file description, and the compressed-block test and inflate. Data comes from
// a key -> bytes source filled by whoever holds it (the archive layer, or tests).
// Inflating is refused until the block format is built: a compressed block fails
// to load and says so.

#include "kestle/memory/memallochelper.h"

#include <cstdint>
#include <map>
#include <vector>

struct StreamDescription;

namespace DataLoader {

class KeyedSource {
public:
    KESTLE_MEMORY_OPERATORS

    // Magic words of a compressed block at byte offsets 4 and 8.
    static constexpr uint32_t kCompressedMagic1 = 0x57FBAA33u;
    static constexpr uint32_t kCompressedMagic2 = 0x1004FA99u;

    // The process-wide loader, created and destroyed by start-up code.
    static KeyedSource* Get() { return s_instance; }
    static KeyedSource* Create();
    static void Destroy();

    // Puts bytes under a key (replacing what was there); false when memory is short.
    bool SetData(uint32_t key, const void* bytes, uint32_t size);
    void RemoveData(uint32_t key);

    // A copy of the bytes of the key in a block of the memory interface; whether
    // the caller owns (and frees) it is CallerOwnsLoaded. False when the key has no data.
    bool Load(uint32_t key, uint8_t** buffer, uint32_t* size);
    bool CallerOwnsLoaded() const { return true; }

    // Takes a written file's description; the last one is kept.
    void WriteOut(const StreamDescription& description);
    uint32_t GetWriteOutCount() const { return m_writeOuts; }
    const char* GetLastWriteOutName() const { return m_lastName; }

    static bool IsCompressedBlock(const void* buffer, uint32_t size);
    // Bytes consumed; 0 (nothing allocated) when the block cannot be inflated.
    uint32_t InflateCompressedBlock(const void* buffer, uint32_t size, uint8_t** out, uint32_t* outSize);

private:
    KeyedSource() = default;
    ~KeyedSource() = default;

    static KeyedSource* s_instance;
    std::map<uint32_t, std::vector<uint8_t>> m_data;
    uint32_t m_writeOuts = 0;
    char m_lastName[256] = {};
};

} // namespace DataLoader
