#pragma once
// The in-process back end of the online API library: tests queue each operation's
// answers (or failures), with a delay counted in the session's updates or held until
// released, and read back every call made. Nothing is answered inside Call.

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sorvaneapi/servicebackend.h"

namespace qv::sorvanedll {

class ScriptedService : public IServiceBackend {
public:
    static constexpr int kHeld = -1;

    struct RecordedCall {
        std::string op;
        ServiceRecord request;
    };

    // The next call of op answers this after delayPolls further updates (kHeld: until
    // Release). An op with nothing queued takes its default answer, else fails.
    void Queue(const std::string& op, const ServiceRecord& answer, int delayPolls = 0);
    void QueueFailure(const std::string& op, int delayPolls = 0);
    void SetDefault(const std::string& op, const ServiceRecord& answer);
    // Held answers become due at the next update.
    void Release();

    std::vector<RecordedCall> GetCalls() const;
    size_t CountCalls(const std::string& op) const;
    size_t GetPendingCount() const;
    uint32_t GetCookie() const;

    void Call(const std::string& op, const ServiceRecord& request, Completion done) override;
    void Poll() override;
    void SetCookie(uint32_t cookie) override;
    void SetStaticProxy(const std::string& host) override;
    std::string GetStaticProxy() const override;

private:
    struct Step {
        bool ok = true;
        ServiceRecord answer;
        int delay = 0;
    };
    struct PendingCall {
        Step step;
        Completion done;
    };

    mutable std::mutex myMutex;
    std::map<std::string, std::deque<Step>> myQueues;
    std::map<std::string, ServiceRecord> myDefaults;
    std::vector<RecordedCall> myCalls;
    std::deque<PendingCall> myPending;
    uint32_t myCookie = 0;
    std::string myStaticProxy;
};

} // namespace qv::sorvanedll
