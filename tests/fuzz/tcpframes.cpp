// Framed messages from a TCP peer, delivered to a connection in two receives split
// where the first byte says: every whole frame is taken, control messages are consumed
// by the library, and each application message's body is read exactly.
#include "qv/serverbox/tcpconnection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qv::serverbox;

namespace {

void DrainConnection(TCPConnection* connection)
{
    qv::common::MessageReader message;
    while (connection->ReadMessage(message)) {
        std::vector<uint8_t> body(message.GetBodySize());
        if (message.GetSource()->Read(body.data(), uint32_t(body.size())) != body.size())
            __builtin_trap();  // a whole frame holds its whole body
    }
}

qv::common::WriteBufferChain FuzzChain(const uint8_t* data, size_t size)
{
    qv::common::WriteableMemoryStream stream;
    stream.Write(data, uint32_t(size));
    return stream.TakeBuffers();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = size > 1 ? 1 + data[0] % (size - 1) : 1;
    TCPConnection* connection = TCPConnection::Create();
    if (split > 1)
        connection->OnSocketData(FuzzChain(data + 1, split - 1));
    DrainConnection(connection);
    if (size > split)
        connection->OnSocketData(FuzzChain(data + split, size - split));
    DrainConnection(connection);
    connection->CloseAndRelease();
    return 0;
}
