#pragma once
// Told by a spawn source about the requests it holds. Every notification does
// nothing here; derived listeners override what they need. Listeners are not
// destroyed through this interface.

class SpawnRequest;
class SpawnSource;

class SpawnSourceListener {
public:
    SpawnSourceListener() = default;

    // The source appended the request to its first request list.
    virtual void OnRequestAdded(SpawnSource* source, SpawnRequest* request);
    // The source appended the request to its second request list.
    virtual void OnRequestAddedSecondary(SpawnSource* source, SpawnRequest* request);
    // The source is about to remove the request from all its lists.
    virtual void OnRequestRemoved(SpawnSource* source, SpawnRequest* request);

protected:
    ~SpawnSourceListener() = default;
    SpawnSourceListener(const SpawnSourceListener&) = default;
    SpawnSourceListener& operator=(const SpawnSourceListener&) = default;
};
