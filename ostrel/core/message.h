#pragma once
// A remote method call message: a byte stream whose first four bytes hold the number of
// bytes that follow (little-endian). Built empty it reserves that header and reads from
// offset 4; built on a received buffer it adopts it as it came.

#include "ostrel/core/bytestream.h"
#include "ostrel/core/result.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class EndPoint;

class Message : public ByteStream {
public:
    static constexpr uint32_t kHeaderSize = 4;

    Message();
    // Takes its own reference to the buffer; the header is not checked.
    explicit Message(Buffer* buffer);
    ~Message();

    // Writes content size - 4 into the header.
    void RefreshHeader();
    // Refreshes the header: how a message is handed to the transport or copied.
    Buffer* GetBuffer();
    uint32_t GetPayloadSize() const;
    // The uint32 at offset 0 (0 when the content is shorter), the position unchanged.
    uint32_t GetHeaderValue() const;
    bool IsComplete() const;

    void AppendPayload(const Message& other);
    // The whole message, header included.
    void AppendTo(ByteStream& stream);
    // Reads a uint32 L at the stream's position and copies the next L bytes into message.
    // False, with the stream's error flag up and neither changed past the length, when
    // fewer than L bytes remain.
    static bool ExtractNext(ByteStream& stream, Message& message);
    void Reset();

    const Result& GetResult() const { return m_result; }
    void SetResult(const Result& result) { m_result = result; }
    const Time& GetTime() const { return m_time; }
    void SetTime(const Time& time) { m_time = time; }
    // A counted reference (Acquire/Release) on the endpoint.
    void SetEndPoint(EndPoint* endpoint);
    EndPoint* GetEndPoint() const { return m_endpoint; }

private:
    Result m_result;
    Time m_time;
    EndPoint* m_endpoint = nullptr;
};

} // namespace Ostrel
