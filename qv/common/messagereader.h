#pragma once
// The received view of one message: the body is read from the source stream. The
// size counts type and body; frames over TCP carry up to 65535 body bytes, so it is
// 32-bit.

#include <cstdint>

namespace qv::common {

class IStream;

class MessageReader {
public:
    uint16_t GetType() const { return myType; }
    // Type plus body bytes.
    uint32_t GetSize() const { return mySize; }
    uint32_t GetBodySize() const { return mySize >= 2 ? mySize - 2 : 0; }
    IStream* GetSource() const { return mySource; }
    bool GetFlag() const { return myFlag; }

    IStream* mySource = nullptr;
    uint32_t mySize = 0;
    bool myOwnsSource = false;
    uint16_t myType = 0;
    bool myFlag = false;
};

} // namespace qv::common

namespace qv::common {

enum class FrameStatus {
    Incomplete,  // fewer bytes than the whole frame
    Ready,       // a whole frame is buffered
    TooLong,     // the body length is above the limit: a protocol error
};

// Looks at the head of a byte stream without consuming it; a body longer than
// maxBodyLength is TooLong.
FrameStatus PeekFrame(const IStream& stream, uint16_t* bodyLength, uint32_t maxBodyLength = 32763);
// Consumes the 5 header bytes of a Ready frame into message (size, flag, type) with
// stream as its source; the body follows in the stream.
void ReadFrameHeader(IStream& stream, MessageReader& message);

} // namespace qv::common
