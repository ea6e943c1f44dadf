#pragma once
// The data loader's stream: the bytes kept under one key, copied out of the loader
// and read through a memory stream, so a fast-load reader can attach to it while
// the loader's own table stays free to change.

#include <cstdint>

class DataLoader;
class MemoryStream;
class SerializationStream;

class DataLoaderStream {
public:
    DataLoaderStream() = default;
    ~DataLoaderStream() { Close(); }
    DataLoaderStream(const DataLoaderStream&) = delete;
    DataLoaderStream& operator=(const DataLoaderStream&) = delete;

    // Opens the bytes of the key (closing what was open). A key that holds an
    // object with an empty body opens as an empty stream; false when the loader
    // holds nothing under the key or memory is short.
    bool Open(DataLoader* loader, uint32_t key);
    void Close();

    // Null while closed.
    SerializationStream* GetSource() const;
    uint32_t GetSize() const { return m_size; }
    uint32_t GetKey() const { return m_key; }

private:
    uint8_t* m_buffer = nullptr;
    uint32_t m_size = 0;
    uint32_t m_key = 0;
    MemoryStream* m_stream = nullptr;
};
