// Hands outside bytes to the request broker as a received message, with the test protocol
// pair registered: requests reach the server dispatcher, responses the client extractor
// (a live call's id is written into a response so that its outputs are read).
#include "ostrel/fakeendpoint.h"
#include "ostrel/testprotocol.h"

#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/transport/callprotocolmethodoperation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct BrokerFuzzWorld {
    Ostrel::ProtocolRequestBroker clientBroker;
    Ostrel::ProtocolRequestBroker serverBroker;
    OstrelTest::FakeEndPoint endA{0, 0};
    OstrelTest::FakeEndPoint endB{1234, 77};
    OstrelTest::TestProtocolClient client;
    OstrelTest::TestProtocolServer server;

    BrokerFuzzWorld() {
        OstrelTest::FakeEndPoint::Join(endA, endB);
        client.SetEndPoint(&endA);
        client.SetBroker(&clientBroker);
        server.SetBroker(&serverBroker);
        client.Initialize();
        server.Initialize();
    }
};

BrokerFuzzWorld* g_world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Ostrel::Log::SetLevel(Ostrel::Log::kFatal);
    Ostrel::SetThreadedScheduling(false);
    Ostrel::Core::AcquireCore();
    g_world = new BrokerFuzzWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_world == nullptr)
        LLVMFuzzerInitialize(nullptr, nullptr);
    BrokerFuzzWorld& world = *g_world;
    std::vector<uint8_t> bytes(data, data + size);
    auto* context = new Ostrel::ProtocolCallContext();
    int32_t sum = 0;
    world.client.CallAdd(context, 1, 2, &sum);
    const bool response = bytes.size() >= 5 && (bytes[4] & 0x80) == 0;
    const size_t idAt = bytes.size() >= 6 && bytes[5] != 0 ? 6 : 10;
    if (response && bytes.size() >= idAt + 4)
        for (size_t i = 0; i < 4; ++i)
            bytes[idAt + i] = static_cast<uint8_t>(context->GetId() >> (8 * i));
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty())
        buffer->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Ostrel::CallProtocolMethodOperation operation;
    if (response)
        world.clientBroker.ProcessMessage(&operation, &world.endA, buffer);
    else
        world.serverBroker.ProcessMessage(&operation, &world.endB, buffer);
    buffer->ReleaseRef();
    context->Cancel();
    context->ReleaseRef();
    // The request the call sent is not needed: drop its queued job.
    Ostrel::DispatchPending(Ostrel::Core::GetCore()->GetScheduler());
    world.endA.ClearSent();
    world.endB.ClearSent();
    return 0;
}
