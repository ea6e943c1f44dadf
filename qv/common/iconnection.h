#pragma once
// A message connection: framed messages out of a writeable stream, received messages
// as message readers.

#include <cstdint>

namespace qv::common {

class MessageReader;
class WriteableMemoryStream;

class IConnection {
public:
    // Sends the stream's content (the stream is left empty).
    virtual void Send(WriteableMemoryStream& stream) = 0;
    // Waits for a message; false once the connection is closed and nothing is queued.
    virtual bool Receive(MessageReader& message) = 0;
    virtual bool TryReceive(MessageReader& message) = 0;
    virtual bool ReceiveWithin(MessageReader& message, uint32_t milliseconds, bool& timedOut) = 0;
    virtual void Close() = 0;
    // Destroys the connection object.
    virtual void Release() = 0;
    virtual bool IsClosed() = 0;
    virtual bool HasError() = 0;
    virtual const char* GetErrorText() = 0;

    // The same operations under the names the TCP layer's owners use.
    bool WaitForMessage(MessageReader& message) { return Receive(message); }
    bool ReadMessage(MessageReader& message) { return TryReceive(message); }
    bool WaitForMessageTimeout(uint32_t milliseconds, MessageReader& message, bool& timedOut)
    {
        return ReceiveWithin(message, milliseconds, timedOut);
    }
    void CloseAndRelease()
    {
        Close();
        Release();
    }
    bool IsDisconnected() { return IsClosed(); }
    const char* GetErrorString() { return GetErrorText(); }

protected:
    virtual ~IConnection() = default;
};

} // namespace qv::common
