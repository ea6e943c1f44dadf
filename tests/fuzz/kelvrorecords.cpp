// Online action and reward lists read from message bytes: any input is read or
// refused, never a crash, a read past the message or a huge allocation.
#include "engine/onlineservices/kelvroaction.h"
#include "engine/onlineservices/kelvroreward.h"
#include "ostrel/core/buffer.h"

#include <cstddef>
#include <cstdint>
#include <list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the reader.
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    buffer->Write(data + 1, static_cast<uint32_t>(size - 1));
    Ostrel::ByteStream stream(buffer);
    buffer->ReleaseRef();
    switch (data[0] % 4) {
    case 0: {
        KelvroAction action;
        KelvroAction::Read(stream, action);
        break;
    }
    case 1: {
        KelvroReward reward;
        KelvroReward::Read(stream, reward);
        break;
    }
    case 2: {
        std::list<KelvroAction> actions;
        KelvroAction::ReadList(stream, actions);
        break;
    }
    default: {
        std::list<KelvroReward> rewards;
        KelvroReward::ReadList(stream, rewards);
        break;
    }
    }
    return 0;
}
