#include "ostrel/transport/jobderivekey.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/checksum.h"
#include "ostrel/core/core.h"
#include "ostrel/core/key.h"
#include "ostrel/transport/derivedkeycache.h"

namespace Ostrel {

namespace {

uint32_t DerivationCapacity(const Buffer& password) {
    const uint32_t size = const_cast<Buffer&>(password).GetContentSize();
    // Room for the whole password at once: a growing buffer would free an unwiped block.
    return size > JobDeriveKey::kInitialCapacity ? size : JobDeriveKey::kInitialCapacity;
}

void CopyPassword(Buffer& into, const Buffer& password) {
    const uint32_t size = const_cast<Buffer&>(password).GetContentSize();
    if (size != 0)
        into.Write(password.GetData(), size);
}

} // namespace

JobDeriveKey::JobDeriveKey(uint32_t callId, ChecksumAlgorithm* checksum, const Buffer& password, uint32_t iterations,
                           Key* outKey, DerivedKeyCache* cache)
    : Job("DeriveKey"), m_callId(callId), m_checksum(checksum), m_working(DerivationCapacity(password)),
      m_wanted(iterations), m_outKey(outKey), m_password(DerivationCapacity(password)), m_cache(cache) {
    CopyPassword(m_working, password);
    CopyPassword(m_password, password);
}

JobDeriveKey::~JobDeriveKey() {
    WipeBuffer(m_working);
    WipeBuffer(m_password);
    delete m_checksum;
}

bool JobDeriveKey::DeadlinePassed() const {
    const Time& deadline = GetRunDeadline();
    return deadline.GetValue() != 0 && Time::Now() >= deadline;
}

void JobDeriveKey::CompleteCall(const Key& key) {
    Core* core = Core::GetCore();
    CallContextRegister* calls = core ? core->GetCallContextRegister() : nullptr;
    CallContext* context = calls ? calls->Find(m_callId) : nullptr;
    // A call cancelled or expired meanwhile drops the key.
    if (context == nullptr || context->GetState() != CallContext::CallInProgress)
        return;
    if (m_outKey)
        *m_outKey = key;
    context->SetStateSuccess(Result(Result::kSuccess));
}

void JobDeriveKey::Work() {
    if (m_checksum == nullptr)
        return;
    if (m_done == 0 && m_cache) {
        Key cached;
        if (m_cache->Find(static_cast<int32_t>(m_wanted), m_password, cached)) {
            CompleteCall(cached);
            return;
        }
    }
    Buffer result(m_checksum->GetFullLength());
    while (m_done < m_wanted) {
        result.Clear();
        m_checksum->Compute(m_working, result);
        WipeBuffer(m_working);
        m_working.Clear();
        m_working.Write(result.GetData(), result.GetContentSize());
        ++m_done;
        if (DeadlinePassed())
            break;
    }
    WipeBuffer(result);
    if (m_done < m_wanted) {
        Wait(0);
        return;
    }
    const Key key(m_working.GetData(), m_working.GetContentSize());
    CompleteCall(key);
    if (m_cache)
        m_cache->Store(static_cast<int32_t>(m_wanted), m_password, key);
}

} // namespace Ostrel
