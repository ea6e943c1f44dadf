#include "qv/serverbox/resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qv/common/event.h"
#include "qv/common/logger.h"
#include "qv/common/thread.h"
#include "qv/serverbox/networkmonitor.h"
#include "qv/serverbox/tcpsocketpreallocator.h"

using namespace qv::serverbox;
using qv::common::Event;

namespace {

std::atomic<int> theLookups{0};

bool FakeLookup(const char* name, uint32_t* address)
{
    ++theLookups;
    if (std::string(name) == "known.test") {
        *address = 0x0403020Au;  // 10.2.3.4
        return true;
    }
    return false;
}

struct Answer {
    std::string name;
    bool hasAddress;
    uint32_t address;
    int length;
    uint32_t thread;
};

class Collector : public Resolver::Callback {
public:
    explicit Collector(int expected) : myExpected(expected) {}
    void OnResolved(const char* name, const SockAddrIn* address, int length) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myAnswers.push_back({name, address != nullptr, address ? address->myAddress : 0, length,
                             qv::common::Logger::GetLoggers() ? CurrentId() : 0});
        if (address) {
            EXPECT_EQ(address->myFamily, SockAddrIn::kFamilyInet);
            EXPECT_EQ(address->myPort, 0);
        }
        if (int(myAnswers.size()) == myExpected)
            myDone.Set();
    }
    static uint32_t CurrentId();

    std::mutex myMutex;
    std::vector<Answer> myAnswers;
    int myExpected;
    Event myDone;
};

thread_local uint32_t theThreadTag = 0;
std::atomic<uint32_t> theNextTag{1};
uint32_t Collector::CurrentId()
{
    if (theThreadTag == 0)
        theThreadTag = theNextTag++;
    return theThreadTag;
}

} // namespace

TEST(Resolver, AnswersInOrderOnOneThreadWithoutLookingUpDottedAddresses)
{
    Resolver::SetLookup(FakeLookup);
    theLookups = 0;
    {
        Resolver resolver;
        EXPECT_EQ(resolver.GetThreadId(), 0u);
        Collector collector(4);
        resolver.Resolve("192.168.1.20", &collector);
        resolver.Resolve("known.test", &collector);
        resolver.Resolve("unknown.test", &collector);
        resolver.Resolve("127.0.0.1", &collector);
        ASSERT_TRUE(collector.myDone.Wait(5000));
        EXPECT_NE(resolver.GetThreadId(), 0u);
        ASSERT_EQ(collector.myAnswers.size(), 4u);
        struct Expected {
            const char* name;
            bool hasAddress;
            uint32_t address;
            int length;
        } expected[] = {{"192.168.1.20", true, 0x1401A8C0u, 16},
                        {"known.test", true, 0x0403020Au, 16},
                        {"unknown.test", false, 0, 0},
                        {"127.0.0.1", true, 0x0100007Fu, 16}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(collector.myAnswers[size_t(i)].name, expected[i].name);
            EXPECT_EQ(collector.myAnswers[size_t(i)].hasAddress, expected[i].hasAddress);
            EXPECT_EQ(collector.myAnswers[size_t(i)].address, expected[i].address);
            EXPECT_EQ(collector.myAnswers[size_t(i)].length, expected[i].length);
            EXPECT_EQ(collector.myAnswers[size_t(i)].thread, collector.myAnswers[0].thread);
        }
        // Only the two names that are not dotted addresses were looked up.
        EXPECT_EQ(theLookups.load(), 2);
    }
    Resolver::SetLookup(nullptr);
}

TEST(Resolver, CallbackMayResolveAgainFromTheResolverThread)
{
    Resolver::SetLookup(FakeLookup);
    {
        Resolver resolver;
        Collector inner(1);
        struct Chained : Resolver::Callback {
            Resolver* myResolver;
            Collector* myNext;
            Event myDone;
            void OnResolved(const char*, const SockAddrIn*, int) override
            {
                myResolver->Resolve("known.test", myNext);
                myDone.Set();
            }
        } chained;
        chained.myResolver = &resolver;
        chained.myNext = &inner;
        resolver.Resolve("10.0.0.1", &chained);
        ASSERT_TRUE(chained.myDone.Wait(5000));
        ASSERT_TRUE(inner.myDone.Wait(5000));
        EXPECT_EQ(inner.myAnswers[0].address, 0x0403020Au);
    }
    Resolver::SetLookup(nullptr);
}

TEST(NetworkMonitor, TenSecondAverageAndHighest)
{
    NetworkMonitor monitor(false);
    monitor.AddReceived(10000);
    monitor.AddSent(300);
    for (int second = 1; second <= 10; ++second) {
        SCOPED_TRACE(second);
        monitor.Step();
        NetworkMonitor::Statistics statistics = monitor.GetStatistics();
        EXPECT_EQ(statistics.myAverageReceived, 1000u);
        EXPECT_EQ(statistics.myAverageSent, 30u);
    }
    monitor.Step();
    NetworkMonitor::Statistics later = monitor.GetStatistics();
    EXPECT_EQ(later.myAverageReceived, 0u);
    EXPECT_EQ(later.myHighestReceived, 1000u);
    EXPECT_EQ(later.myHighestSent, 30u);
    EXPECT_EQ(later.myTotalReceived, 10000u);

    monitor.AddReceived(25000);
    monitor.Step();
    EXPECT_EQ(monitor.GetStatistics().myHighestReceived, 2500u);

    // Totals wrap at 32 bits.
    monitor.AddSent(0xFFFFFFFFu);
    EXPECT_EQ(monitor.GetStatistics().myTotalSent, 300u - 1u);
}

TEST(NetworkMonitor, ThreadStepsAndStops)
{
    NetworkMonitor monitor(true);
    monitor.AddReceived(50);
    EXPECT_EQ(monitor.GetStatistics().myTotalReceived, 50u);
}

namespace {

std::atomic<int> theMade{0};
std::atomic<int> theFailAt{-1};

unsigned int FakeSocket(int* error)
{
    int made = theMade++;
    if (made == theFailAt.load()) {
        *error = 24;
        return TcpSocketPreAllocator::kNoSocket;
    }
    return unsigned(1000 + made);
}

class ResolverLineCapture : public qv::common::LoggerBackend {
public:
    ResolverLineCapture() : LoggerBackend(false) {}
    void Flush() override {}
    void Write(const char* line) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        lines.push_back(line);
    }
    std::mutex myMutex;
    std::vector<std::string> lines;
};

} // namespace

TEST(TcpSocketPreAllocator, RefillsToTheWantedSizeAndRetriesAFailure)
{
    TcpSocketPreAllocator::SetSocketFactory(FakeSocket);
    ResolverLineCapture capture;
    qv::common::Logger* logger = qv::common::Logger::GetLoggers();
    int level = logger->GetLevel();
    logger->AddBackend(&capture);
    logger->SetLevel(qv::common::LOG_DEBUG5);
    {
        theMade = 0;
        theFailAt = 3;
        TcpSocketPreAllocator pool(5, false);
        EXPECT_TRUE(pool.IsRefillRequested());
        EXPECT_FALSE(pool.Refill());
        EXPECT_EQ(pool.GetPoolSize(), 3);
        EXPECT_TRUE(pool.IsRefillRequested());
        EXPECT_TRUE(pool.Refill());
        EXPECT_EQ(pool.GetPoolSize(), 5);
        EXPECT_FALSE(pool.IsRefillRequested());
        // Full already: the event is reset and nothing is made.
        int made = theMade;
        pool.SetWantedSize(5);
        EXPECT_TRUE(pool.Refill());
        EXPECT_EQ(theMade.load(), made);
        EXPECT_FALSE(pool.IsRefillRequested());
        EXPECT_EQ(pool.TakeSocket(), 1005u);
        EXPECT_TRUE(pool.IsRefillRequested());
        pool.SetWantedSize(0);
        while (pool.TakeSocket() != TcpSocketPreAllocator::kNoSocket) {
        }
    }
    logger->SetLevel(level);
    logger->RemoveBackend(&capture);
    TcpSocketPreAllocator::SetSocketFactory(nullptr);
    std::vector<std::string> expected = {
        "Failed to allocate socket; error=24",
        "created more accept sockets, current pool size 3, wanted pool size 5",
        "created more accept sockets, current pool size 5, wanted pool size 5",
    };
    ASSERT_GE(capture.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(capture.lines[i].find(expected[i]), std::string::npos) << capture.lines[i];
}

TEST(TcpSocketPreAllocator, ThreadFillsThePoolWithRealSockets)
{
    TcpSocketPreAllocator pool(8, true);
    for (int i = 0; i < 500 && pool.GetPoolSize() < 8; ++i)
        qv::common::Event().Wait(5);
    EXPECT_EQ(pool.GetPoolSize(), 8);
}
