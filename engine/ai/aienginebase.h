#pragma once
// The AI engine's client list: the objects that the AI global update calls in
// its three step tasks and the engine loop calls around the completion of a
// load. One instance at most, created and destroyed by the engine start-up.

#include "kestle/containers/smallarray.h"

class AIEngineClient;

class AIEngineBase {
public:
    // The one AI engine; null before Create and after Destroy.
    static AIEngineBase* Get() { return s_instance; }
    static AIEngineBase* Create();
    static void Destroy();

    // Appends the client to the list (nothing without an AI engine).
    static void RegisterClient(AIEngineClient* client);
    // Removes the client's first occurrence; true when it was listed.
    static bool UnregisterClient(AIEngineClient* client);

    // Calls update step 1, 2 or 3 of every client, in list order.
    void RunUpdateStep(int step);
    // The completion step after a finished load: BeforeLoadCompletion for every
    // client, then AfterLoadCompletion for every client.
    void RunLoadCompletion();

    const SmallArray<AIEngineClient*>& GetClients() const { return m_clients; }

    AIEngineBase() = default;
    ~AIEngineBase() = default;
    AIEngineBase(const AIEngineBase&) = delete;
    AIEngineBase& operator=(const AIEngineBase&) = delete;

private:
    static AIEngineBase* s_instance;
    SmallArray<AIEngineClient*> m_clients;
};
