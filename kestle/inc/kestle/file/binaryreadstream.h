#pragma once
// The reader under every class's binary fast load. It keeps a window of bytes
// from a source stream and refills it at most 32768 bytes at a time.
//
// Data comes from disk, so nothing read is trusted: a read that the source cannot
// satisfy fills the rest of its destination with zeros and sets a sticky failed
// flag, which the load checks (Failed) to abort; lengths and sizes read from the
// data are checked against the bytes left. The window behind the valid data is
// kept zeroed, so readers that refill and read at the cursor get zeros, never
// stale bytes. Well-formed data reads exactly as the format says.

#include "kestle/file/binaryloadcontext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class SerializationStream;

class BinaryReadStream {
public:
    static constexpr uint32_t kRefillBytes = 32768;
    // Room behind a full refill for the unread remainder it moves to the front.
    static constexpr uint32_t kWindowSlack = 4096;
    static constexpr uint32_t kWindowBytes = kRefillBytes + kWindowSlack;

    BinaryReadStream() = default;
    ~BinaryReadStream();
    BinaryReadStream(const BinaryReadStream&) = delete;
    BinaryReadStream& operator=(const BinaryReadStream&) = delete;

    // Reads from source, which holds sourceBytes more bytes. False when the window
    // cannot be allocated. Clears the failed flag.
    bool Attach(SerializationStream* source, uint32_t sourceBytes);
    void Bind(BinaryLoadContext* context);

    // Moves the unread bytes to the window start and appends up to 32768 bytes of
    // the source behind them; returns the new end of valid data.
    const uint8_t* Refill();

    // Copies a x b x c bytes. False (and failed) when the data ends first.
    bool Read(void* destination, uint32_t a, uint32_t b = 1, uint32_t c = 1);
    bool Skip(uint32_t count);
    // A fixed-size read; refills first when fewer than size bytes remain.
    bool ReadFixed(void* destination, uint32_t size) {
        if (uint32_t(m_end - m_cursor) >= size) {
            std::memcpy(destination, m_cursor, size);
            m_cursor += size;
            return true;
        }
        return ReadFixedSlow(destination, size);
    }
    // Fixed-size reads of any plain type (1, 2, 4, 8, 12, 16, 36, 64 bytes ...).
    template <typename T>
    bool ReadValue(T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "fixed-size reads copy bytes");
        return ReadFixed(&value, sizeof(T));
    }
    // The form that takes a property record the reader does not use.
    template <typename T>
    bool ReadValue(T& value, const void*) {
        return ReadValue(value);
    }

    // A 32-bit length, then length + 1 bytes (text and NUL) in a block from the
    // memory interface that the caller frees (System::Memory::FreeBlock). Null
    // for length 0, and on failure (failed is then set).
    char* ReadStringBlock(uint32_t* length);
    // The same into a string with Assign (C text); length 0 leaves it unchanged.
    template <typename S>
    bool ReadString(S& string) {
        uint32_t length = 0;
        char* text = ReadStringBlock(&length);
        if (!text)
            return length == 0 && !m_failed;
        string.Assign(text);
        FreeBlock(text);
        return true;
    }

    // An object id and size, then the object's body through the context. A target
    // that holds no object yet receives size bytes from Allocate.
    bool ReadEmbeddedObject(void*& target);

    // From the current block allocator, else the engine default heap.
    void* Allocate(uint32_t size, uint32_t alignment);
    void SetPendingBlockAllocator(LoadBlockAllocator* allocator) { m_pendingAllocator = allocator; }
    bool ActivateBlockAllocator(void* memory);
    void ReleaseBlockAllocator(void* memory);
    LoadBlockAllocator* GetBlockAllocator() const { return m_blockAllocator; }

    bool RegisterObject(uint32_t id, void* object);
    // Registers a post-load initializer in sub-table *tableIndex. With counts (a
    // GetInitializerCounts snapshot taken before the object's load began), an entry
    // at position counts[t] for the same object is replaced instead of added, so a
    // derived class's load overrides its base's.
    bool AddInitializer(void* object, InitializerFunction function, const uint32_t* tableIndex,
                        const uint16_t* counts);
    bool AddInitializerEntry(void* object, const void* entry, const uint32_t* tableIndex, const uint16_t* counts);
    void GetInitializerCounts(uint16_t counts[InitializerTable::kSubTables]) const;

    bool Failed() const { return m_failed; }
    // For readers above the stream that find the data itself corrupt.
    void MarkFailed() { m_failed = true; }
    // Bytes not yet read: in the window and in the source.
    uint64_t Remaining() const { return uint64_t(m_end - m_cursor) + m_bytesLeft; }
    const uint8_t* Cursor() const { return m_cursor; }
    const uint8_t* End() const { return m_end; }
    // Moves the cursor forward after a caller read at it; never past the end of
    // valid data: a caller that read beyond it read zeros, and the stream fails.
    void Advance(uint32_t count) {
        const uint32_t available = uint32_t(m_end - m_cursor);
        if (count > available) {
            count = available;
            m_failed = true;
        }
        m_cursor += count;
    }
    uint32_t GetContextWord() const { return m_contextWord; }
    BinaryLoadContext* GetContext() const { return m_context; }

private:
    bool ReadFixedSlow(void* destination, uint32_t size);
    bool AddInitializerWord(void* object, uintptr_t target, const uint32_t* tableIndex, const uint16_t* counts);
    static void FreeBlock(void* block);

    uint32_t m_contextWord = 0;
    BinaryLoadContext* m_context = nullptr;
    LoadBlockAllocator* m_blockAllocator = nullptr;
    LoadBlockAllocator* m_pendingAllocator = nullptr;
    uint8_t* m_buffer = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;
    SerializationStream* m_source = nullptr;
    uint32_t m_bytesLeft = 0;
    bool m_failed = false;
};
