#pragma once
// Host names to IPv4 addresses on a thread of its own, one request at a time, answered
// in the order asked. Each request gets exactly one OnResolved on the resolver thread.

#include <cstdint>

#include "qv/common/event.h"
#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"
#include "qv/serverbox/sockaddrin.h"

namespace qv::serverbox {

class Resolver {
public:
    static constexpr int kAddressLength = 16;

    class Callback {
    public:
        virtual ~Callback() = default;
        // address is null and length 0 when the name has no address; the port is 0.
        virtual void OnResolved(const char* name, const SockAddrIn* address, int length) = 0;
    };

    // Test seam: the name lookup (dotted addresses never reach it); null restores the
    // system's. Set while no request is pending.
    using LookupFunction = bool (*)(const char* name, uint32_t* address);
    static void SetLookup(LookupFunction lookup);

    // Created on first use, never destroyed.
    static Resolver* GetInstance();

    Resolver() = default;
    // Stops the thread (tests make their own instances).
    ~Resolver();
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // The callback must stay alive until it has been called. Callers must not hold a
    // lock that a callback takes.
    void Resolve(const char* name, Callback* callback);
    // The id of the resolve thread, 0 before the first request.
    uint32_t GetThreadId() const;

    class ResolveThread : public qv::common::Thread {
    public:
        struct Request {
            char* myName;
            Callback* myCallback;
            bool operator==(const Request& other) const = default;
        };
        void Add(char* name, Callback* callback);
        void WakeForStop() { myEvent.Set(); }

    protected:
        void Run() override;

    private:
        qv::common::Mutex myMutex;
        qv::common::Event myEvent;
        qv::common::HybridArray<Request, 10> myQueue;
    };

private:
    mutable qv::common::Mutex myMutex;
    ResolveThread* myThread = nullptr;
};

} // namespace qv::serverbox
