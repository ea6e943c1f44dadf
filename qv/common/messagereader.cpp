#include "qv/common/messagereader.h"

#include "qv/common/logger.h"
#include "qv/common/writeablememorystream.h"

namespace qv::common {

static_assert(WriteableMemoryStream::kMaxBodyLength == 32763, "the pipe's default frame limit");

FrameStatus PeekFrame(const IStream& stream, uint16_t* bodyLength, uint32_t maxBodyLength)
{
    uint8_t header[2];
    if (stream.GetAvailable() < WriteableMemoryStream::kFrameHeaderSize || stream.Peek(header, 2) != 2)
        return FrameStatus::Incomplete;
    uint16_t n = static_cast<uint16_t>((header[0] << 8) | header[1]);
    if (n > maxBodyLength)
        return FrameStatus::TooLong;
    if (stream.GetAvailable() < n + WriteableMemoryStream::kFrameHeaderSize)
        return FrameStatus::Incomplete;
    if (bodyLength)
        *bodyLength = n;
    return FrameStatus::Ready;
}

void ReadFrameHeader(IStream& stream, MessageReader& message)
{
    uint8_t header[WriteableMemoryStream::kFrameHeaderSize];
    QV_ASSERT(stream.Read(header, sizeof header) == sizeof header);
    uint16_t n = static_cast<uint16_t>((header[0] << 8) | header[1]);
    message.mySource = &stream;
    message.mySize = uint32_t(n) + 2;
    message.myOwnsSource = false;
    message.myFlag = (header[2] & WriteableMemoryStream::kMarkFlag) != 0;
    message.myType = static_cast<uint16_t>((header[3] << 8) | header[4]);
}

} // namespace qv::common
