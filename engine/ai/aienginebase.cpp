#include "engine/ai/aienginebase.h"

#include "kestle/memory/memallochelper.h"
#include "system/ai/aiengineclient.h"

AIEngineBase* AIEngineBase::s_instance = nullptr;

AIEngineBase* AIEngineBase::Create() {
    if (!s_instance)
        s_instance = System::Memory::NewObject<AIEngineBase>(nullptr);
    return s_instance;
}

void AIEngineBase::Destroy() {
    System::Memory::DeleteObject(s_instance);
    s_instance = nullptr;
}

void AIEngineBase::RegisterClient(AIEngineClient* client) {
    if (s_instance && client)
        s_instance->m_clients.PushBack(client);
}

bool AIEngineBase::UnregisterClient(AIEngineClient* client) {
    return s_instance && s_instance->m_clients.RemoveValue(client);
}

void AIEngineBase::RunUpdateStep(int step) {
    // A client may unregister itself from its step: walk a copy.
    SmallArray<AIEngineClient*> clients(m_clients);
    for (AIEngineClient* client : clients) {
        if (step == 1)
            client->UpdateStep1();
        else if (step == 2)
            client->UpdateStep2();
        else if (step == 3)
            client->UpdateStep3();
    }
}

void AIEngineBase::RunLoadCompletion() {
    SmallArray<AIEngineClient*> clients(m_clients);
    for (AIEngineClient* client : clients)
        client->BeforeLoadCompletion();
    for (AIEngineClient* client : clients)
        client->AfterLoadCompletion();
}
