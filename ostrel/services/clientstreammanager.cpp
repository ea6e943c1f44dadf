#include "ostrel/services/clientstreammanager.h"

#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/transport/jobprocessprotocolmessage.h"

namespace Ostrel {

void ClientStreamManager::Receive(EndPoint* endpoint, Buffer* buffer) {
    if (m_broker)
        JobProcessProtocolMessage::QueueMessage(m_broker, endpoint, buffer);
}

void ClientStreamManager::FaultDetection(EndPoint* endpoint, uint32_t reason) {
    if (m_broker)
        m_broker->FaultDetection(endpoint, reason);
}

void ClientStreamManager::PeerDisconnected(EndPoint* endpoint) {
    if (m_broker)
        m_broker->PeerDisconnected(endpoint);
}

} // namespace Ostrel
