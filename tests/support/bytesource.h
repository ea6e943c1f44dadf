#pragma once
// A read source over bytes in memory, standing in for the data loader's refill.
// It can stop short of its bytes (a truncated source) and records each request size.

#include "kestle/file/serializationstream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteSource : public SerializationStream {
public:
    explicit ByteSource(std::vector<uint8_t> bytes, size_t deliverable = ~size_t(0))
        : m_bytes(std::move(bytes)), m_deliverable(deliverable < m_bytes.size() ? deliverable : m_bytes.size()) {}
    void Rewind() { m_at = 0; }
    uint32_t Size() const { return uint32_t(m_bytes.size()); }

    uint32_t ReadBytes(void* buffer, uint32_t count) override {
        requests.push_back(count);
        const size_t n = std::min<size_t>(count, m_deliverable - m_at);
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        return uint32_t(n);
    }
    bool Open(const StreamEntryHeader*, uintptr_t) override { return true; }
    void Describe(StreamDescription*) override {}
    bool IsEmpty() override { return m_bytes.empty(); }
    StreamValueRecord* ReadValueRecord(StreamValueRecord** out) override { return *out = nullptr; }
    uint32_t Read64(uint64_t*) override { return 0; }
    uint32_t Read32(uint32_t*) override { return 0; }
    uint32_t Read16(uint16_t*) override { return 0; }
    uint32_t Read8(uint8_t*) override { return 0; }
    uint32_t WriteValueRecord(const StreamValueRecord*) override { return 0; }
    uint32_t Write64(uint64_t) override { return 0; }
    uint32_t Write32(uint32_t) override { return 0; }
    uint32_t Write16(uint16_t) override { return 0; }
    uint32_t Write8(uint8_t) override { return 0; }
    uint32_t WriteBytes(const void*, uint32_t) override { return 0; }
    void Skip(uint32_t) override {}
    StreamPosition* PushPosition() override { return nullptr; }
    void SeekTo(const StreamPosition*) override {}
    void PopPosition(StreamPosition*) override {}
    void RestorePosition() override {}
    int32_t DistanceFrom(const StreamPosition*) override { return 0; }
    void Flush() override {}
    void Close() override {}
    bool IsReading() override { return true; }

    std::vector<uint32_t> requests;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_deliverable;
    size_t m_at = 0;
};

// Little-endian byte building for fixtures.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& raw(const void* p, size_t n) {
        data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// Four floats, as a stored vector.
inline Bytes& Vec(Bytes& b, float x, float y, float z, float w) { return b.f32(x).f32(y).f32(z).f32(w); }
