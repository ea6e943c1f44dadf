#pragma once
// The operation under which one incoming message is processed. Its Result is the result of
// the request being served; a server method may defer the response by a delay, and the
// message job then runs it again.

#include "ostrel/core/operation.h"
#include "ostrel/core/result.h"

#include <cstdint>

namespace Ostrel {

class CallProtocolMethodOperation : public Operation {
public:
    static constexpr uint32_t kType = 19;

    CallProtocolMethodOperation() : m_result(Result::kSuccess) {}
    ~CallProtocolMethodOperation() override = default;

    uint32_t GetType() const override { return kType; }
    const char* GetClassName() const override { return "CallProtocolMethod"; }
    void Describe() override {}
    void Trace(uint32_t event, uint32_t flags) override;

    void Reset();
    void Defer(uint32_t delay) {
        m_deferred = true;
        m_deferDelay = delay;
    }
    bool IsDeferred() const { return m_deferred; }
    uint32_t GetDeferDelay() const { return m_deferDelay; }
    Result& GetResult() { return m_result; }
    void SetResult(const Result& result) { m_result = result; }
    uint32_t GetUseCount() const { return m_useCount; }

private:
    uint32_t m_useCount = 0;
    bool m_deferred = false;
    uint32_t m_deferDelay = 0;
    Result m_result;
};

} // namespace Ostrel
