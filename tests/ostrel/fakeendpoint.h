#pragma once
// Test support: an endpoint joined to a peer by an in-memory pipe. A send copies the bytes
// to the peer's handler at once (the broker then queues them as a job); a drop tells this
// side's handler that the peer is gone.

#include "ostrel/core/buffer.h"
#include "ostrel/transport/endpoint.h"

#include <cstdint>
#include <vector>

namespace OstrelTest {

class FakeEndPoint : public Ostrel::EndPoint {
public:
    static constexpr uint32_t kNotConnected = 0x80050002;

    explicit FakeEndPoint(uint32_t principal = 0, uint32_t connection = 0, const char* url = "prudp:/address=127.0.0.1;port=3074") {
        m_pid = principal;
        m_cid = connection;
        m_url = Ostrel::StationURL(url);
    }
    ~FakeEndPoint() override {
        // No stream holds the ids, so there is nothing to unregister.
        m_pid = 0;
        m_cid = 0;
    }

    static void Join(FakeEndPoint& a, FakeEndPoint& b) {
        a.m_peer = &b;
        b.m_peer = &a;
        a.m_state = b.m_state = Connected;
    }

    // The peer is lost: this side's handler hears of it, and nothing more is carried.
    void DropPeer() {
        m_state = NotConnected;
        if (m_peer)
            m_peer->m_state = NotConnected;
        if (m_handler)
            m_handler->PeerDisconnected(this);
    }
    void SignalFaultToHandler(uint32_t reason) {
        if (m_handler)
            m_handler->FaultDetection(this, reason);
    }

    bool IsPeerConnected() override { return m_state == Connected; }
    uint32_t GetState() override { return m_state; }
    void SetState(uint32_t state) override { m_state = state; }
    uint32_t GetRTT() override { return 0; }
    Ostrel::Result DoConnect(uint32_t, uint32_t, CompletionCallback, uintptr_t, uint32_t) override {
        return Ostrel::Result(Ostrel::Result::kSuccess);
    }
    Ostrel::Result DoDisconnect(CompletionCallback, uintptr_t, uint32_t) override {
        m_state = NotConnected;
        return Ostrel::Result(Ostrel::Result::kSuccess);
    }
    Ostrel::Result DoSend(Ostrel::Buffer* buffer, uint32_t) override {
        if (buffer == nullptr || m_state != Connected || m_peer == nullptr)
            return Ostrel::Result(kNotConnected);
        const uint32_t size = buffer->GetContentSize();
        m_sent.emplace_back(buffer->GetData(), buffer->GetData() + size);
        if (m_peer->m_handler) {
            auto* copy = new Ostrel::Buffer(size);
            copy->Write(buffer->GetData(), size);
            m_peer->m_handler->Receive(m_peer, copy);
            copy->ReleaseRef();
        }
        return Ostrel::Result(Ostrel::Result::kSuccess);
    }

    const std::vector<std::vector<uint8_t>>& Sent() const { return m_sent; }
    void ClearSent() { m_sent.clear(); }

private:
    FakeEndPoint* m_peer = nullptr;
    uint32_t m_state = NotConnected;
    std::vector<std::vector<uint8_t>> m_sent;
};

} // namespace OstrelTest
