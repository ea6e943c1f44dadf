#pragma once
// Asks the echo service for the station's public address up to ten times, 250 ms apart,
// and completes the caller's call context: success once an echo arrived, 0x80010004
// after the tenth request went unanswered. A cancelled call ends the job silently.

#include "ostrel/core/job.h"

#include <atomic>
#include <cstdint>

namespace Ostrel {

class NATTraversalEngine;

class JobGetPublicURL : public Job {
public:
    static constexpr uint32_t kMaxAttempts = 10;
    static constexpr uint32_t kAttemptPeriod = 250;
    static constexpr uint32_t kOperationAborted = 0x80010004;

    JobGetPublicURL(uint32_t callId, NATTraversalEngine* engine);
    ~JobGetPublicURL() override;

    void Work() override;
    // The work leaves the job Waiting or Complete; anything else runs again at the next dispatch.
    void OnExecuted() override { Wait(0); }
    // From the engine when an echo arrived, under the dispatch lock.
    virtual void EchoReceived();

    // The engine goes first: the job then reaches it no more.
    void DetachEngine() { m_engine = nullptr; }
    uint32_t GetAttempts() const { return m_attempts; }
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }

private:
    uint32_t m_callId;
    NATTraversalEngine* m_engine;
    std::atomic<bool> m_done{false};
    uint32_t m_attempts = 0;
};

} // namespace Ostrel
