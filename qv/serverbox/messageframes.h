#pragma once
// The frames TCP connections carry (numbers big-endian): body length L (2 bytes, up to
// 65535), flags (bit 1 marks a control message), type (2 bytes), L body bytes. Control
// messages are handled here and never reach the owner: type 1 is a keep-alive, type 2
// carries a 4-byte value that is honoured only from 127.0.0.1, any other is skipped.

#include <cstdint>

#include "qv/common/istream.h"
#include "qv/common/messagereader.h"

namespace qv::serverbox {

constexpr uint32_t kMaxFrameBodyLength = 65535;
constexpr uint16_t kControlKeepAlive = 1;
constexpr uint16_t kControlValue = 2;
constexpr uint32_t kControlSkipPiece = 1024;
// 127.0.0.1 as the socket layer keeps addresses (network byte order in memory).
constexpr uint32_t kLoopbackAddressNetworkOrder = 0x0100007Fu;

enum class FrameResult {
    kIncomplete,     // no whole frame buffered
    kApplication,    // a message for the owner: its body follows in the stream
    kControl,        // a control message, consumed
    kControlFailed,  // a control value frame too short for its value, consumed
};

// Takes the next whole frame off stream. An application message's header goes into
// message (its L body bytes are left for the owner to read); a control message is
// consumed whole, and a type 2 value from remoteAddress 127.0.0.1 is stored in
// controlValue.
FrameResult TakeFrame(qv::common::IStream& stream, qv::common::MessageReader& message, uint32_t remoteAddress,
                      uint32_t& controlValue);

} // namespace qv::serverbox
