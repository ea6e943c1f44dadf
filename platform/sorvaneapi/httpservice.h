#pragma once
// The network back end of the online API library: each operation is a POST of its
// fields as JSON to <address>/api/<op>, answered by a JSON object, on one worker thread
// in the order asked. Plain http is refused unless the host is a loopback address, so
// a password never crosses a network in the clear.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sorvaneapi/servicebackend.h"

namespace qv::sorvanedll {

class HttpService : public IServiceBackend {
public:
    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr long kRequestTimeoutSeconds = 30;
    static constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

    // An unusable address fails every call.
    explicit HttpService(const std::string& address);
    ~HttpService() override;

    void Call(const std::string& op, const ServiceRecord& request, Completion done) override;
    void SetCookie(uint32_t cookie) override;
    void SetStaticProxy(const std::string& host) override;
    std::string GetStaticProxy() const override;

private:
    struct Job {
        std::string op;
        ServiceRecord request;
        Completion done;
    };
    void Run();
    bool Post(const Job& job, ServiceRecord& answer);
    void CountTraffic(uint64_t outgoing, uint64_t incoming);

    std::string myAddress;
    bool myUsable;
    mutable std::mutex myMutex;
    std::condition_variable myWake;
    std::deque<Job> myJobs;
    bool myStopping = false;
    uint32_t myCookie = 0;
    std::string myStaticProxy;
    // Traffic: totals, and the busiest second so far each way.
    uint64_t myOutgoingTotal = 0;
    uint64_t myIncomingTotal = 0;
    uint64_t myCurrentSecond = 0;
    uint64_t myOutgoingThisSecond = 0;
    uint64_t myIncomingThisSecond = 0;
    uint64_t myOutgoingPeak = 0;
    uint64_t myIncomingPeak = 0;
    std::thread myThread;
};

} // namespace qv::sorvanedll
