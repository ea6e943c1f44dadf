#include "ostrel/transport/nattraversalstream.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/transport/nattraversalengine.h"
#include "ostrel/transport/roottransport.h"

namespace Ostrel {

NATTraversalStream::NATTraversalStream(NATTraversalEngine* engine, RootTransport* transport)
    : HighLevelStream(kNAT, kPort, transport), m_engine(engine) {}

NATTraversalStream::~NATTraversalStream() { Unregister(); }

void NATTraversalStream::Service() {
    if (m_engine != nullptr)
        m_engine->Update();
}

void NATTraversalStream::OnMessage(StationURL& sender, Buffer* payload, uint16_t) {
    ++m_messages;
    if (m_engine != nullptr && payload != nullptr)
        m_engine->OnMessage(sender, payload->GetData(), payload->GetContentSize());
}

bool NATTraversalStream::Send(StationURL& url, Buffer* payload) {
    StationURL target(url);
    target.SetStreamType(kNAT);
    target.SetStreamID(kPort);
    RootTransport* transport = GetTransport();
    return HighLevelStream::Send(target, payload, transport != nullptr ? transport->GetDefaultLocalPort() : 0);
}

} // namespace Ostrel
