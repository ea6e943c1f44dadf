#pragma once
// Reactions of a connection's owner, called on the connection's reader thread.

namespace qv::common {

class MessageReader;
class WriteableMemoryStream;

class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
    // False refuses the connection.
    virtual bool OnConnected(WriteableMemoryStream& reply) = 0;
    // False ends the connection; true sends what was written to reply.
    virtual bool OnMessage(MessageReader& message, WriteableMemoryStream& reply) = 0;
    virtual void OnDisconnected() = 0;

    // The same callbacks under the names the TCP layer uses.
    bool HandleConnected(WriteableMemoryStream& reply) { return OnConnected(reply); }
    bool HandleMessage(MessageReader& message, WriteableMemoryStream& reply) { return OnMessage(message, reply); }
    void HandleDisconnected() { OnDisconnected(); }
};

} // namespace qv::common
