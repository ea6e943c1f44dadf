// The launcher's message-frame reader over bytes from a peer, delivered in two
// pieces split where the first byte says: frames are taken while whole ones are
// buffered, and a frame over the length limit ends the connection.
#include "qv/common/messagereader.h"
#include "qv/common/writeablememorystream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qv::common;

namespace {

// False on a protocol error.
bool Drain(WriteableMemoryStream& raw) {
    for (;;) {
        uint16_t length = 0;
        const FrameStatus status = PeekFrame(raw, &length);
        if (status == FrameStatus::TooLong)
            return false;
        if (status != FrameStatus::Ready)
            return true;
        MessageReader message;
        ReadFrameHeader(raw, message);
        std::vector<uint8_t> body(message.GetBodySize());
        if (raw.Read(body.data(), static_cast<uint32_t>(body.size())) != body.size())
            __builtin_trap();  // a Ready frame holds its whole body
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t split = size > 1 ? 1 + data[0] % (size - 1) : 1;
    WriteableMemoryStream raw;
    raw.Write(data + 1, static_cast<uint32_t>(split - 1));
    if (!Drain(raw))
        return 0;
    raw.Write(data + split, static_cast<uint32_t>(size - split));
    Drain(raw);
    return 0;
}
