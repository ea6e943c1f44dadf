#pragma once
// Whoever files spawn requests: told about each change of its requests, and
// keeping the list of its requests in flight (submitted, not yet ended).

#include "kestle/containers/smallarray.h"

class Handle;
class SpawnRequest;

class SpawnRequester {
public:
    SpawnRequester() = default;
    virtual ~SpawnRequester() = default;
    SpawnRequester(const SpawnRequester&) = delete;
    SpawnRequester& operator=(const SpawnRequester&) = delete;

    // Notifications, in the order of the interface.
    virtual bool OnUpdated(SpawnRequest*) { return true; }
    virtual void OnReleased(SpawnRequest*) {}
    virtual void OnGranted(SpawnRequest*, const Handle&) {}
    virtual void OnCompleted(SpawnRequest*) {}
    virtual void OnReleasing(SpawnRequest*) {}

    void AddRequest(SpawnRequest* request);
    void RemoveRequest(SpawnRequest* request) { m_requests.RemoveValue(request); }
    const SmallArray<SpawnRequest*>& GetRequests() const { return m_requests; }

private:
    SmallArray<SpawnRequest*> m_requests;
};
