// Splits outside bytes into length-prefixed messages, as a stream of received messages is
// taken apart, and reads each one's header and protocol byte.
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    if (size != 0)
        buffer->Write(data, static_cast<uint32_t>(size));
    Ostrel::ByteStream stream(buffer);
    buffer->ReleaseRef();
    Ostrel::Message message;
    for (int i = 0; i < 64 && Ostrel::Message::ExtractNext(stream, message); ++i) {
        if (!message.IsComplete())
            __builtin_trap();
        uint8_t key = 0;
        uint32_t callId = 0;
        Ostrel::DOCoreTypes::Extract(message, key);
        Ostrel::DOCoreTypes::Extract(message, callId);
        Ostrel::Message copy;
        copy.AppendPayload(message);
        if (copy.GetBuffer()->GetContentSize() != message.GetBuffer()->GetContentSize())
            __builtin_trap();
    }
    return 0;
}
