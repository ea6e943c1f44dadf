#pragma once
// The socket-listener side of a connection object. The connection interfaces already
// use the names Release (IConnection) and OnDisconnected (IMessageHandler) for other
// things, so the owners cannot derive from ITCPSocketListener directly: they carry
// this part, which shares the owner's reference count and forwards the socket's
// events to it.

#include "qv/common/sharedptr.h"
#include "qv/common/writebuffer.h"
#include "qv/serverbox/tcpsocket.h"

namespace qv::serverbox {

// Owner provides AddReference, ReleaseReference (counts after the change), DestroyShared
// and OnSocketConnected, OnSocketData, OnSocketDisconnected.
template <typename Owner>
class SocketListenerPart final : public ITCPSocketListener {
public:
    explicit SocketListenerPart(Owner* owner) : myOwner(owner) {}
    SocketListenerPart(const SocketListenerPart&) = delete;
    SocketListenerPart& operator=(const SocketListenerPart&) = delete;
    ~SocketListenerPart() override = default;

    int AddRef() override { return myOwner->AddReference(); }
    int Release() override { return myOwner->ReleaseReference(); }
    void Destroy() override { myOwner->DestroyShared(); }

    void OnConnected() override { myOwner->OnSocketConnected(); }
    void OnData(qv::common::SharedPtr<qv::common::WriteBuffer> chain) override { myOwner->OnSocketData(chain); }
    void OnDisconnected() override { myOwner->OnSocketDisconnected(); }

private:
    Owner* myOwner;
};

} // namespace qv::serverbox
