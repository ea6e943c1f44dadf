#pragma once
// Test support: the least reliable stream and endpoint the transport's tests need until
// the real ones exist. The stream keeps what it is delivered; the endpoint only tracks state.

#include "ostrel/transport/endpoint.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/stream.h"

#include <cstdint>
#include <vector>

namespace OstrelTest {

class PRUDPStream : public Ostrel::Stream {
public:
    explicit PRUDPStream(int32_t type = Ostrel::Stream::kQNSec, bool accept = true) : Stream(type), m_accept(accept) {}
    ~PRUDPStream() override {
        for (Ostrel::Packet* packet : m_delivered)
            packet->ReleaseRef();
    }
    bool DeliverPacket(uint16_t, uint8_t, Ostrel::Packet* packet) override {
        if (!m_accept)
            return false;
        m_delivered.push_back(packet);
        return true;
    }
    void Service() override { ++m_serviced; }

    std::vector<Ostrel::Packet*> m_delivered;
    uint32_t m_serviced = 0;
    bool m_accept;
};

class PRUDPEndPoint : public Ostrel::EndPoint {
public:
    bool IsPeerConnected() override { return m_stubState == Connected; }
    uint32_t GetState() override { return m_stubState; }
    void SetState(uint32_t state) override { m_stubState = state; }
    uint32_t GetRTT() override { return 250; }
    Ostrel::Result DoConnect(uint32_t, uint32_t, CompletionCallback, uintptr_t, uint32_t) override {
        m_stubState = Connected;
        return Ostrel::Result(Ostrel::Result::kSuccess);
    }
    Ostrel::Result DoDisconnect(CompletionCallback, uintptr_t, uint32_t) override {
        m_stubState = NotConnected;
        return Ostrel::Result(Ostrel::Result::kSuccess);
    }
    Ostrel::Result DoSend(Ostrel::Buffer*, uint32_t) override { return Ostrel::Result(Ostrel::Result::kSuccess); }

private:
    uint32_t m_stubState = NotConnected;
};

} // namespace OstrelTest
