#include "platform/sorvaneapi/scriptedservice.h"

namespace qv::sorvanedll {

void ScriptedService::Queue(const std::string& op, const ServiceRecord& answer, int delayPolls)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myQueues[op].push_back(Step{true, answer, delayPolls});
}

void ScriptedService::QueueFailure(const std::string& op, int delayPolls)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myQueues[op].push_back(Step{false, {}, delayPolls});
}

void ScriptedService::SetDefault(const std::string& op, const ServiceRecord& answer)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myDefaults[op] = answer;
}

void ScriptedService::Release()
{
    std::lock_guard<std::mutex> lock(myMutex);
    for (PendingCall& call : myPending) {
        if (call.step.delay == kHeld)
            call.step.delay = 0;
    }
}

std::vector<ScriptedService::RecordedCall> ScriptedService::GetCalls() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myCalls;
}

size_t ScriptedService::CountCalls(const std::string& op) const
{
    std::lock_guard<std::mutex> lock(myMutex);
    size_t count = 0;
    for (const RecordedCall& call : myCalls)
        count += call.op == op ? 1 : 0;
    return count;
}

size_t ScriptedService::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myPending.size();
}

uint32_t ScriptedService::GetCookie() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myCookie;
}

void ScriptedService::Call(const std::string& op, const ServiceRecord& request, Completion done)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myCalls.push_back(RecordedCall{op, request});
    Step step;
    auto queue = myQueues.find(op);
    if (queue != myQueues.end() && !queue->second.empty()) {
        step = queue->second.front();
        queue->second.pop_front();
    } else if (auto fallback = myDefaults.find(op); fallback != myDefaults.end()) {
        step.answer = fallback->second;
    } else {
        step.ok = false;
    }
    myPending.push_back(PendingCall{std::move(step), std::move(done)});
}

void ScriptedService::Poll()
{
    std::vector<PendingCall> due;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        for (auto it = myPending.begin(); it != myPending.end();) {
            if (it->step.delay == 0) {
                due.push_back(std::move(*it));
                it = myPending.erase(it);
                continue;
            }
            if (it->step.delay > 0)
                --it->step.delay;
            ++it;
        }
    }
    // Outside the lock: a completion may start the next call.
    for (PendingCall& call : due)
        call.done(call.step.ok, call.step.answer);
}

void ScriptedService::SetCookie(uint32_t cookie)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myCookie = cookie;
}

void ScriptedService::SetStaticProxy(const std::string& host)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myStaticProxy = host;
}

std::string ScriptedService::GetStaticProxy() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myStaticProxy;
}

} // namespace qv::sorvanedll
