#include "qv/serverbox/messageframes.h"

#include <algorithm>

#include "qv/common/assert.h"

namespace qv::serverbox {

using qv::common::FrameStatus;
using qv::common::IStream;
using qv::common::MessageReader;

namespace {

void DiscardFrameBytes(IStream& stream, uint32_t count)
{
    uint8_t piece[kControlSkipPiece];
    while (count > 0) {
        uint32_t n = stream.Read(piece, std::min(count, kControlSkipPiece));
        QV_ASSERT(n > 0);
        count -= n;
    }
}

} // namespace

FrameResult TakeFrame(IStream& stream, MessageReader& message, uint32_t remoteAddress, uint32_t& controlValue)
{
    uint16_t bodyLength = 0;
    if (qv::common::PeekFrame(stream, &bodyLength, kMaxFrameBodyLength) != FrameStatus::Ready)
        return FrameResult::kIncomplete;
    qv::common::ReadFrameHeader(stream, message);
    if (!message.GetFlag())
        return FrameResult::kApplication;
    uint32_t left = message.GetBodySize();
    FrameResult result = FrameResult::kControl;
    if (message.GetType() == kControlValue) {
        // The value is read from this frame only, never from the one after it.
        if (left < 4) {
            result = FrameResult::kControlFailed;
        } else {
            uint8_t value[4];
            QV_ASSERT(stream.Read(value, 4) == 4);
            left -= 4;
            if (remoteAddress == kLoopbackAddressNetworkOrder)
                controlValue = uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 8 | value[3];
        }
    }
    DiscardFrameBytes(stream, left);
    return result;
}

} // namespace qv::serverbox
