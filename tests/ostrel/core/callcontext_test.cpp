#include "ostrel/support.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/systemerror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;
using CC = CallContext;

namespace {

// The game's mode: no worker thread, locking on.
struct GameCore {
    GameCore() {
        SetThreadedScheduling(false);
        SetThreadSafety(true);
        Core::AcquireCore();
    }
    ~GameCore() {
        Core::ReleaseCore();
        SetThreadedScheduling(true);
        SetThreadSafety(true);
    }
    Core* core() const { return Core::GetCore(); }
};

std::vector<std::string>* g_calls = nullptr;
void Record(CallContext* context, uintptr_t* argument) {
    g_calls->push_back(std::string(reinterpret_cast<const char*>(*argument)) + ":" + CC::GetStateName(context->GetState()));
}

TEST(CallContext, LifeCycleTable) {
    GameCore game;
    struct Case {
        const char* name;
        void (*end)(CC&);
        uint32_t state;
        uint32_t code;
    } cases[] = {
        {"success", [](CC& c) { c.SetStateSuccess(Result(Result::kSuccess)); }, CC::CallSuccess, Result::kSuccess},
        {"failure", [](CC& c) { c.SetStateFailure(Result(0x80010004u)); }, CC::CallFailure, 0x80010004u},
        {"from result ok", [](CC& c) { c.SetStateFromResult(Result(Result::kSuccess)); }, CC::CallSuccess, Result::kSuccess},
        {"from result bad", [](CC& c) { c.SetStateFromResult(Result(0x8001000Bu)); }, CC::CallFailure, 0x8001000Bu},
        {"cancel", [](CC& c) { EXPECT_TRUE(c.Cancel()); }, CC::CallCancelled, Result::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        g_calls = &calls;
        auto* context = new CC();
        EXPECT_EQ(context->GetState(), CC::Available);
        EXPECT_EQ(context->GetResult().GetReturnCode(), Result::kFailure);
        context->RegisterCallback(Record, reinterpret_cast<uintptr_t>("second"));
        context->RegisterCallback(Record, reinterpret_cast<uintptr_t>("first"), false);
        EXPECT_TRUE(context->Begin());
        EXPECT_FALSE(context->Begin());
        EXPECT_EQ(context->GetState(), CC::CallInProgress);
        EXPECT_NE(context->GetId(), 0u);
        EXPECT_EQ(game.core()->GetCallContextRegister()->Find(context->GetId()), context);
        SystemError::Reset();
        EXPECT_FALSE(context->Reset());
        EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kInvalidOperation);
        uint32_t id = context->GetId();
        c.end(*context);
        EXPECT_EQ(context->GetState(), c.state);
        EXPECT_EQ(context->GetResult().GetReturnCode(), c.code);
        EXPECT_EQ(context->GetId(), 0u);
        EXPECT_EQ(game.core()->GetCallContextRegister()->Find(id), nullptr);
        std::string final = CC::GetStateName(c.state);
        EXPECT_EQ(calls, (std::vector<std::string>{"first:" + final, "second:" + final}));
        // Cancelling a finished context changes nothing.
        EXPECT_TRUE(context->Cancel());
        EXPECT_EQ(context->GetState(), c.state);
        EXPECT_TRUE(context->Wait(0));
        // The next Begin resets it: result back to unknown, callbacks gone.
        EXPECT_TRUE(context->Begin());
        EXPECT_EQ(context->GetResult().GetReturnCode(), Result::kFailure);
        EXPECT_EQ(context->GetCallbackCount(), 0u);
        EXPECT_GT(context->GetId(), id);
        context->ReleaseRef(); // destruction cancels and unregisters
        g_calls = nullptr;
    }
}

TEST(CallContext, CancellationRulesAndFlags) {
    GameCore game;
    CC* context = new CC();
    OstrelTest::Capture().Take();
    EXPECT_FALSE(context->Cancel(CC::CallSuccess)); // Available -> CallSuccess is invalid
    auto lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Invalid transition from Available to CallSuccess"), std::string::npos);

    context->SetFlag(CC::kCancelNotAllowed);
    context->Begin();
    EXPECT_FALSE(context->Cancel());
    lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Cancellation not allowed for this call context."), std::string::npos);
    EXPECT_EQ(context->GetState(), CC::CallInProgress);
    context->ClearFlag(CC::kCancelNotAllowed);
    EXPECT_TRUE(context->Reset() == false);
    context->SetStateSuccess(Result(Result::kSuccess));
    EXPECT_TRUE(context->Reset());
    EXPECT_EQ(context->GetState(), CC::Available);

    // Flag 2: the context lets go of itself after its callbacks.
    static int released = 0;
    struct Counted : CC {
        ~Counted() override { ++released; }
    };
    auto* self = new Counted();
    self->SetFlag(CC::kReleaseWhenDone);
    int hits = 0;
    self->RegisterCallback([](CC*, uintptr_t* hit) { ++*reinterpret_cast<int*>(*hit); }, reinterpret_cast<uintptr_t>(&hits));
    self->Begin();
    self->SetStateFailure(Result(0x80010004u));
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(released, 1);
    context->ReleaseRef();
}

TEST(CallContext, UserValuesAndProtocolOutputs) {
    CC context;
    context.InsertUserValue(2, static_cast<uintptr_t>(0xABCDEF0123ull));
    EXPECT_EQ(context.GetUserValue(0), 0u);
    EXPECT_EQ(context.GetUserValue(2), 0xABCDEF0123ull);
    context.InsertUserValue(1, 7);
    EXPECT_EQ(context.GetUserValue(1), 7u);
    EXPECT_EQ(context.GetUserValue(3), 0xABCDEF0123ull);
    EXPECT_EQ(context.GetUserValue(9), 0u);

    GameCore game;
    auto* call = new ProtocolCallContext();
    int out = 0;
    bool ok = true;
    Result failure;
    call->AddOutputParameter(&out);
    call->SetFlagToClearOnFailure(&ok);
    call->SetResultOnFailure(&failure);
    EXPECT_EQ(call->GetOutputParameter(0), &out);
    EXPECT_EQ(call->GetOutputParameter(1), nullptr);
    call->Begin();
    call->SetStateFailure(Result(0x8001000Bu));
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure.GetReturnCode(), 0x8001000Bu);
    ok = true;
    failure = Result(Result::kSuccess);
    call->Begin(); // reset empties the outputs
    EXPECT_EQ(call->GetOutputParameterCount(), 0u);
    call->SetStateFailure(Result(0x80010004u));
    EXPECT_TRUE(ok); // the pointers were forgotten
    EXPECT_EQ(failure.GetReturnCode(), Result::kSuccess);
    call->ReleaseRef();
}

TEST(CallContext, WaitRefusedOnTheDispatchingThreadAndDrivesTheScheduler) {
    GameCore game;
    Scheduler* scheduler = game.core()->GetScheduler();
    auto* context = new CC();
    context->Begin();

    struct Waiter : Job {
        explicit Waiter(CC* c) : Job("Waiter"), context(c) {}
        void Work() override {
            SystemError::Reset();
            refused = !context->Wait(1000) && SystemError::GetLastErrorCode() == SystemError::kInvalidWait;
        }
        CC* context;
        bool refused = false;
    };
    auto* waiter = new Waiter(context);
    waiter->AcquireRef();
    scheduler->Queue(waiter);
    scheduler->Dispatch(Time::kInfinite, 0);
    EXPECT_TRUE(waiter->refused);
    waiter->ReleaseRef();

    // From the application thread: the wait dispatches, and a job ends the call.
    struct Ender : Job {
        explicit Ender(CC* c) : Job("Ender"), context(c) {}
        void Work() override { context->SetStateSuccess(Result(Result::kSuccess)); }
        CC* context;
    };
    scheduler->Queue(new Ender(context));
    EXPECT_TRUE(context->Wait(5000));
    EXPECT_EQ(context->GetState(), CC::CallSuccess);
    context->ReleaseRef();
}

TEST(CallContextRegister, IdentifiersExpiryAndConnections) {
    OstrelTest::ScriptedTime time(1000);
    OstrelTest::ScopedTimeProvider use(&time);
    GameCore game;
    CallContextRegister* reg = game.core()->GetCallContextRegister();
    EXPECT_EQ(reg->GetState(), SystemComponent::Ready);
    ASSERT_NE(reg->GetExpiryJob(), nullptr);
    EXPECT_STREQ(reg->GetExpiryJob()->GetName().CStr(), "CallContextRegister::CheckExpiredCalls");

    CC a, b, c, d;
    for (CC* context : {&a, &b, &c, &d})
        context->Begin();
    EXPECT_EQ(a.GetId(), 1u);
    EXPECT_EQ(b.GetId(), 2u);
    EXPECT_EQ(c.GetId(), 3u);

    Time now;
    Time::GetTime(now);
    a.SetDeadline(now + 300);
    b.SetDeadline(now + 300);
    std::vector<std::string> order;
    g_calls = &order;
    a.RegisterCallback(Record, reinterpret_cast<uintptr_t>("a"));
    b.RegisterCallback(Record, reinterpret_cast<uintptr_t>("b"));
    time.Advance(300);
    reg->CheckExpiredCalls(0);
    EXPECT_EQ(a.GetState(), CC::CallInProgress); // deadline equal to now
    time.Advance(1);
    reg->CheckExpiredCalls(0);
    EXPECT_EQ(order, (std::vector<std::string>{"a:CallFailure", "b:CallFailure"}));
    EXPECT_EQ(a.GetResult().GetReturnCode(), 0x8001000Bu);
    EXPECT_EQ(c.GetState(), CC::CallInProgress); // no deadline never expires
    g_calls = nullptr;

    auto* endpoint = reinterpret_cast<EndPoint*>(0x1000);
    c.SetDependentConnection(endpoint, 5);
    d.SetDependentConnection(reinterpret_cast<EndPoint*>(0x2000), 6);
    reg->CancelCallsOfConnection(endpoint, 0);
    EXPECT_EQ(c.GetState(), CC::CallFailure);
    EXPECT_EQ(c.GetResult().GetReturnCode(), 0x80010004u);
    EXPECT_EQ(d.GetState(), CC::CallInProgress);
    reg->CancelCallsOfConnection(nullptr, 6);
    EXPECT_EQ(d.GetState(), CC::CallFailure);
    EXPECT_EQ(reg->GetCount(), 0u);
    a.Begin();
    EXPECT_EQ(a.GetId(), 5u); // never reused
}

TEST(CallContextRegister, ExpiryJobFailsALateCallAtTheFirstCheckAfterItsDeadline) {
    OstrelTest::ScriptedTime time(1000);
    OstrelTest::ScopedTimeProvider use(&time);
    GameCore game;
    Scheduler* scheduler = game.core()->GetScheduler();
    CC context;
    context.Begin();
    Time now;
    Time::GetTime(now);
    context.SetDeadline(now + 300);
    int frame = 0;
    while (context.GetState() == CC::CallInProgress && frame < 20) {
        scheduler->Dispatch(Time::kInfinite, 0);
        time.Advance(50);
        ++frame;
    }
    EXPECT_EQ(context.GetState(), CC::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x8001000Bu);
    // Checks run every 100 ms: the first after the deadline is at +400.
    EXPECT_EQ(frame, 9);
}

TEST(CallContextRegister, TeardownCancelsPendingCalls) {
    CC* context = new CC();
    {
        GameCore game;
        context->Begin();
        OstrelTest::Capture().Take();
    }
    bool logged = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        logged |= line.find("Canceling pending calls on teardown.") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(context->GetState(), CC::CallCancelled);
    EXPECT_EQ(context->GetId(), 0u);
    context->ReleaseRef();
}

} // namespace
