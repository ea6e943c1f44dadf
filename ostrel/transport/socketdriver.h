#pragma once
// The optional socket layer a platform can put under the transport's sockets, and the
// Berkeley-socket implementation of it. Peers are {IPv4 address, port} in host order.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class SocketDriver : public RootObject {
public:
    enum Status : int32_t { kDone = 0, kFailed = 1, kWouldBlock = 2, kInProgress = 3 };
    enum Kind : int32_t { kDatagram = 0, kStream = 1 };

    struct Peer {
        uint32_t address = 0;  // host order
        uint16_t port = 0;     // host order
    };

    class Socket : public RootObject {
    public:
        ~Socket() override = default;
        virtual bool Open(int32_t kind) = 0;
        virtual void Close() = 0;
        virtual bool Bind(uint16_t port) = 0;
        virtual int32_t RecvFrom(uint8_t* data, uint32_t size, Peer* outPeer, uint32_t* outLength) = 0;
        virtual int32_t SendTo(const uint8_t* data, uint32_t length, const Peer& peer, uint32_t* outLength) = 0;
        virtual int32_t Connect(const Peer& peer) = 0;
        virtual int32_t Recv(uint8_t* data, uint32_t size, uint32_t* outLength) = 0;
        virtual int32_t Send(const uint8_t* data, uint32_t length, uint32_t* outLength) = 0;
        virtual bool SetMulticastInterface(uint32_t) { return true; }
    };

    enum SelectEvent : uint32_t { kReadable = 1, kWritable = 2 };
    struct SelectRequest {
        Socket* socket = nullptr;
        uint32_t wanted = 0;  // bit 0 readable, bit 1 writable
        uint32_t result = 0;  // 0 none, 1 readable, 2 writable
    };

    ~SocketDriver() override = default;
    virtual Socket* CreateSocket() = 0;
    virtual void DestroySocket(Socket* socket) { delete socket; }
    // False when nothing became ready within timeoutMilliseconds.
    virtual bool Select(SelectRequest* requests, uint32_t count, uint32_t timeoutMilliseconds) = 0;

    // The process-wide driver (none by default); set through the transport adapter.
    static SocketDriver* GetCurrent();
    static void SetCurrent(SocketDriver* driver);
};

class BerkeleySocketDriver : public SocketDriver {
public:
    static constexpr uint32_t kMaxSocketsPerSet = 64;

    class BerkeleySocket : public SocketDriver::Socket {
    public:
        BerkeleySocket() = default;
        ~BerkeleySocket() override { Close(); }
        bool Open(int32_t kind) override;
        void Close() override;
        bool Bind(uint16_t port) override;
        int32_t RecvFrom(uint8_t* data, uint32_t size, Peer* outPeer, uint32_t* outLength) override;
        int32_t SendTo(const uint8_t* data, uint32_t length, const Peer& peer, uint32_t* outLength) override;
        int32_t Connect(const Peer& peer) override;
        int32_t Recv(uint8_t* data, uint32_t size, uint32_t* outLength) override;
        int32_t Send(const uint8_t* data, uint32_t length, uint32_t* outLength) override;
        bool SetMulticastInterface(uint32_t value) override;
        int GetHandle() const { return m_handle; }

    private:
        int m_handle = -1;
        MutexPrimitive m_lock;
    };

    Socket* CreateSocket() override;
    bool Select(SelectRequest* requests, uint32_t count, uint32_t timeoutMilliseconds) override;
};

} // namespace Ostrel
