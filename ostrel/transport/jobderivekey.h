#pragma once
// Derives a key from a password by applying a checksum algorithm to it many times over.
// Each run computes as many rounds as the scheduler's run deadline allows and yields; the
// caller waits on its call context. Every copy of the password and of the intermediate
// digests is wiped before its memory is released.

#include "ostrel/core/buffer.h"
#include "ostrel/core/job.h"

#include <cstdint>

namespace Ostrel {

class ChecksumAlgorithm;
class DerivedKeyCache;
class Key;

class JobDeriveKey : public Job {
public:
    static constexpr uint32_t kInitialCapacity = 1024;

    // Takes the checksum algorithm (deleted with the job); copies the password.
    JobDeriveKey(uint32_t callId, ChecksumAlgorithm* checksum, const Buffer& password, uint32_t iterations,
                 Key* outKey, DerivedKeyCache* cache);
    ~JobDeriveKey() override;

    void Work() override;

    uint32_t GetIterationsDone() const { return m_done; }
    uint32_t GetIterationsWanted() const { return m_wanted; }

private:
    void CompleteCall(const Key& key);
    bool DeadlinePassed() const;

    uint32_t m_callId;
    ChecksumAlgorithm* m_checksum;
    Buffer m_working;
    uint32_t m_done = 0;
    uint32_t m_wanted;
    Key* m_outKey;
    Buffer m_password;
    DerivedKeyCache* m_cache;
};

} // namespace Ostrel
