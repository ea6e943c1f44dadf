#include "qv/serverbox/resolver.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/net/net.h"
#include "qv/common/assert.h"

namespace qv::serverbox {

using qv::common::MutexLock;

namespace {

std::atomic<Resolver::LookupFunction> theLookup{nullptr};

char* CopyName(const char* name)
{
    size_t length = strlen(name);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy)
        memcpy(copy, name, length + 1);
    return copy;
}

} // namespace

void Resolver::SetLookup(LookupFunction lookup)
{
    theLookup.store(lookup);
}

Resolver* Resolver::GetInstance()
{
    static Resolver* instance = new Resolver();
    return instance;
}

Resolver::~Resolver()
{
    if (myThread) {
        myThread->RequestStop();
        myThread->WakeForStop();
        myThread->Join(5000);
        delete myThread;
    }
}

void Resolver::Resolve(const char* name, Callback* callback)
{
    MutexLock lock(myMutex);
    if (!myThread) {
        myThread = new ResolveThread();
        bool started = myThread->Start();
        QV_ASSERT(started);
    }
    char* copy = CopyName(name ? name : "");
    QV_ASSERT(copy != nullptr);
    myThread->Add(copy, callback);
}

uint32_t Resolver::GetThreadId() const
{
    MutexLock lock(myMutex);
    return myThread ? myThread->Thread::GetThreadId() : 0;
}

void Resolver::ResolveThread::Add(char* name, Callback* callback)
{
    MutexLock lock(myMutex);
    myQueue.Add(Request{name, callback});
    if (myQueue.Count() == 1)
        myEvent.Set();
}

void Resolver::ResolveThread::Run()
{
    SetName("ServerBox - Resolver");
    while (!IsStopRequested()) {
        if (!myEvent.Wait(100))
            continue;
        MutexLock lock(myMutex);
        if (myQueue.Count() == 0) {
            myEvent.Reset();
            continue;
        }
        Request request = myQueue[0];
        myQueue.RemoveAtIndex(0);
        if (myQueue.Count() == 0)
            myEvent.Reset();
        if (request.myCallback) {
            // The lookup may take seconds: it runs without the queue's lock, so callers
            // adding requests meanwhile are never blocked by it.
            lock.Unlock();
            uint32_t address = 0;
            bool found = Platform::Net::ParseDottedIPv4(request.myName, &address);
            if (!found) {
                LookupFunction lookup = theLookup.load();
                found = lookup ? lookup(request.myName, &address) : Platform::Net::LookupIPv4(request.myName, &address);
            }
            SockAddrIn result;
            result.myAddress = address;
            MutexLock callbackLock(myMutex);
            request.myCallback->OnResolved(request.myName, found ? &result : nullptr, found ? kAddressLength : 0);
        }
        delete[] request.myName;
    }
    // Requests left at the stop are dropped with their names.
    MutexLock lock(myMutex);
    while (myQueue.Count() > 0)
        delete[] myQueue.RemoveLast().myName;
}

} // namespace qv::serverbox
