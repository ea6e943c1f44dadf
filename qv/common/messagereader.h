#pragma once
// The received view of one message: the body is read from the source stream.

#include <cstdint>

namespace qv::common {

class IStream;

class MessageReader {
public:
    uint16_t GetType() const { return myType; }
    // Type plus body bytes.
    uint16_t GetSize() const { return mySize; }
    uint16_t GetBodySize() const { return mySize >= 2 ? static_cast<uint16_t>(mySize - 2) : 0; }
    IStream* GetSource() const { return mySource; }
    bool GetFlag() const { return myFlag; }

    IStream* mySource = nullptr;
    uint16_t mySize = 0;
    bool myOwnsSource = false;
    uint16_t myType = 0;
    bool myFlag = false;
};

} // namespace qv::common
