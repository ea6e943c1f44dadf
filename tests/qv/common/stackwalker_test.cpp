#include "qv/common/stackwalker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace qv::common;

namespace {

class RecordingWalker : public StackWalker {
public:
    std::vector<FrameKind> kinds;
    std::vector<std::string> names;
    std::vector<std::string> modules;
    int modulesLoaded = 0;
    using StackWalker::ReportError;

protected:
    void ReportModuleLoaded(const char* image, const char* module, uint64_t base, uint32_t size, uint32_t result) override
    {
        ++modulesLoaded;
        StackWalker::ReportModuleLoaded(image, module, base, size, result);
    }
    void ReportFrame(FrameKind kind, FrameInfo& info) override
    {
        kinds.push_back(kind);
        names.push_back(info.myName);
        StackWalker::ReportFrame(kind, info);
    }
};

struct EnvGuard {
    explicit EnvGuard(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            const char* v = getenv(n);
            saved.push_back({n, v ? v : "", v != nullptr});
        }
    }
    ~EnvGuard()
    {
        for (auto& s : saved) {
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
    }
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

} // namespace

// The walk's stop rule looks for a frame of exactly this name.
extern "C" __attribute__((noinline)) int WinMain(RecordingWalker* walker, StackWalker::WalkText* text)
{
    int ok = walker->WalkCallstack(*text, StackWalker::kCurrentThread) ? 1 : 0;
    asm volatile("" ::: "memory");
    return ok;
}

int DeepRecursion(int depth, RecordingWalker* walker, StackWalker::WalkText* text);

// Two functions call each other: a frame whose return address equals its own
// program counter would end the walk as endless.
__attribute__((noinline)) int DeepRecursionOther(int depth, RecordingWalker* walker, StackWalker::WalkText* text)
{
    int r = DeepRecursion(depth - 1, walker, text);
    asm volatile("" ::: "memory");
    return r;
}

__attribute__((noinline)) int DeepRecursion(int depth, RecordingWalker* walker, StackWalker::WalkText* text)
{
    int r = depth <= 0 ? (walker->WalkCallstack(*text, StackWalker::kCurrentThread) ? 1 : 0)
                       : DeepRecursionOther(depth - 1, walker, text);
    asm volatile("" ::: "memory");
    return r;
}

__attribute__((noinline)) int SelfRecursion(int depth, RecordingWalker* walker, StackWalker::WalkText* text)
{
    int r = depth <= 0 ? (walker->WalkCallstack(*text, StackWalker::kCurrentThread) ? 1 : 0)
                       : SelfRecursion(depth - 1, walker, text);
    asm volatile("" ::: "memory");
    return r;
}

TEST(StackWalker, EndlessFrameEndsTheWalk)
{
    RecordingWalker walker;
    StackWalker::WalkText text;
    ASSERT_EQ(SelfRecursion(5, &walker, &text), 1);
    EXPECT_NE(std::string(text.GetBuffer()).find("ERROR: StackWalk64-Endless-Callstack!, GetLastError: 0"),
              std::string::npos)
        << text.GetBuffer();
    EXPECT_NE(walker.kinds.back(), FrameKind_Last);
}

TEST(StackWalker, SearchPathTable)
{
    EnvGuard guard({"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH", "SYSTEMROOT", "SYSTEMDRIVE"});
    struct Case {
        const char* title;
        const char* user;
        const char* symbol;
        const char* root;
        const char* drive;
        std::vector<std::string> pieces;  // in order
    } cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, {".;", "SRV*c:\\websymbols*"}},
        {"user path first", "U:\\sym", nullptr, nullptr, nullptr, {"U:\\sym;.;"}},
        {"environment", nullptr, "S1", "R", "D:", {"S1;", "R;R\\system32;", "SRV*D:\\websymbols*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
        set("_NT_SYMBOL_PATH", c.symbol);
        set("_NT_ALTERNATE_SYMBOL_PATH", nullptr);
        set("SYSTEMROOT", c.root);
        set("SYSTEMDRIVE", c.drive);
        StackWalker::SearchPathText path;
        StackWalker::BuildSearchPath(path, c.user);
        std::string text = path.GetBuffer();
        size_t at = 0;
        for (const std::string& piece : c.pieces) {
            size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << " in " << text;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(text.back(), ';');
    }
    std::string huge(6000, 'h');
    setenv("_NT_SYMBOL_PATH", huge.c_str(), 1);
    setenv("_NT_ALTERNATE_SYMBOL_PATH", huge.c_str(), 1);
    StackWalker::SearchPathText path;
    StackWalker::BuildSearchPath(path, huge.c_str());
    EXPECT_EQ(path.Length(), 4095);  // cut, never past the buffer
}

TEST(StackWalker, WalkStopsAtWinMainWithALastReport)
{
    RecordingWalker walker;
    StackWalker::WalkText text;
    ASSERT_EQ(WinMain(&walker, &text), 1);
    ASSERT_GE(walker.kinds.size(), 2u);
    EXPECT_EQ(walker.kinds.front(), FrameKind_First);
    EXPECT_EQ(walker.kinds.back(), FrameKind_Last);
    EXPECT_EQ(walker.names.back(), "WinMain");
    EXPECT_EQ(walker.modulesLoaded, 1);  // the program only
    std::string out = text.GetBuffer();
    EXPECT_NE(out.find("stackwalker_test.cpp ("), std::string::npos) << out;
    EXPECT_NE(out.find("WinMain"), std::string::npos) << out;
}

TEST(StackWalker, DeepWalkStopsAfterFrame64WithoutLast)
{
    RecordingWalker walker;
    StackWalker::WalkText text;
    ASSERT_EQ(DeepRecursion(100, &walker, &text), 1);
    EXPECT_EQ(walker.kinds.size(), 65u);
    for (FrameKind k : walker.kinds)
        EXPECT_NE(k, FrameKind_Last);
    EXPECT_LE(text.Length(), 8191);
}

TEST(StackWalker, DescribeAddressAndErrors)
{
    StackWalker walker;
    StackWalker::AddressText line;
    EXPECT_FALSE(walker.DescribeAddress(0, line));
    ASSERT_TRUE(walker.DescribeAddress(reinterpret_cast<uint64_t>(&DeepRecursion) + 4, line));
    std::string text = line.GetBuffer();
    EXPECT_NE(text.find("stackwalker_test.cpp("), std::string::npos) << text;
    EXPECT_NE(text.find("DeepRecursion(int, (anonymous namespace)::RecordingWalker*"), std::string::npos) << text;
    // A library outside the program gets no symbols.
    EXPECT_FALSE(walker.DescribeAddress(reinterpret_cast<uint64_t>(&memcpy), line));

    RecordingWalker errors;
    StackWalker::WalkText out;
    // A walk makes out the current output; the error lines land there.
    ASSERT_EQ(WinMain(&errors, &out), 1);
    out.Clear();
    errors.ReportError("Probe", 5, 0x12345678CCCCCCCCull);
    EXPECT_STREQ(out.GetBuffer(), "");
    errors.ReportError("Probe", 5, 0x1234);
    EXPECT_STREQ(out.GetBuffer(), "ERROR: Probe, GetLastError: 5 (Address: 0x1234)\n");
}

namespace {

std::atomic<int> theCaptured{0};
uint64_t theAddresses[32];
RecordingWalker* theSignalWalker = nullptr;
int theCapacity = 20;

void CaptureFromSignal(int, siginfo_t*, void* context)
{
    theCaptured = theSignalWalker->CaptureReturnAddresses(theAddresses, theCapacity, 0, context, 0);
}

__attribute__((noinline)) void RaiseHere()
{
    raise(SIGUSR2);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void CallsRaise()
{
    RaiseHere();
    asm volatile("" ::: "memory");
}

} // namespace

TEST(StackWalker, CaptureFromASignalContextSkipsTheFaultingFrame)
{
    RecordingWalker walker;
    StackWalker::AddressText warm;
    walker.DescribeAddress(reinterpret_cast<uint64_t>(&CallsRaise), warm);  // symbols in first
    theSignalWalker = &walker;
    struct sigaction action = {}, old = {};
    action.sa_sigaction = CaptureFromSignal;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGUSR2, &action, &old);
    for (int capacity : {20, 2}) {
        SCOPED_TRACE(capacity);
        theCapacity = capacity;
        theCaptured = 0;
        CallsRaise();
        ASSERT_GT(theCaptured.load(), 0);
        EXPECT_LE(theCaptured.load(), capacity);
        std::string described;
        for (int i = 0; i < theCaptured; ++i) {
            StackWalker::AddressText line;
            if (walker.DescribeAddress(theAddresses[i], line))
                described += std::string(line.GetBuffer()) + "\n";
        }
        if (capacity == 20) {
            EXPECT_NE(described.find("RaiseHere"), std::string::npos) << described;
            EXPECT_NE(described.find("CallsRaise"), std::string::npos) << described;
        }
    }
    sigaction(SIGUSR2, &old, nullptr);
}

TEST(StackWalker, FramePointerWalk)
{
    uint64_t addresses[16] = {};
    EXPECT_GT(StackWalker::CaptureByFramePointers(addresses, 16, nullptr, 0), 0);

    // Fake frames: {saved frame pointer, return address}.
    alignas(16) uint64_t frames[8][2] = {};
    auto at = [&](int i) { return reinterpret_cast<uint64_t>(&frames[i][0]); };
    frames[0][0] = at(1);
    frames[0][1] = 0x1111;
    frames[1][0] = at(3);
    frames[1][1] = 0x2222;
    frames[3][0] = at(2);  // goes down: the walk stops
    frames[3][1] = 0x3333;
    ucontext_t context = {};
    context.uc_mcontext.gregs[REG_RBP] = static_cast<greg_t>(at(0));
    struct Case {
        const char* title;
        int capacity;
        int skip;
        std::vector<uint64_t> expected;
    } cases[] = {{"stops at a lower frame", 8, 0, {0x1111, 0x2222}},
                 {"skip", 8, 1, {0x2222}},
                 {"capacity", 1, 0, {0x1111}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        uint64_t out[8] = {};
        int n = StackWalker::CaptureByFramePointers(out, c.capacity, &context, c.skip);
        EXPECT_EQ(std::vector<uint64_t>(out, out + n), c.expected);
    }
    frames[1][0] = at(3) + 4;  // misaligned
    uint64_t out[8];
    EXPECT_EQ(StackWalker::CaptureByFramePointers(out, 8, &context, 0), 1);
    frames[1][0] = 0x7FFFFFFFF000ull;  // above, aligned, unreadable (twice: the cache answers)
    EXPECT_EQ(StackWalker::CaptureByFramePointers(out, 8, &context, 0), 1);
    EXPECT_EQ(StackWalker::CaptureByFramePointers(out, 8, &context, 0), 1);
}

namespace {

std::atomic<bool> theParked{false};
std::atomic<bool> theRelease{false};
std::atomic<pid_t> theParkedTid{0};

extern "C" __attribute__((noinline)) void ParkedThreadBody()
{
    theParkedTid = static_cast<pid_t>(syscall(SYS_gettid));
    theParked = true;
    while (!theRelease)
        usleep(1000);
}

} // namespace

TEST(StackWalker, WalksAnotherThread)
{
#if defined(KV_TSAN)
    GTEST_SKIP() << "holding a thread in a signal handler is not followed by ThreadSanitizer";
#endif
    theRelease = false;
    theParked = false;
    std::thread parked(ParkedThreadBody);
    while (!theParked)
        usleep(1000);
    RecordingWalker walker;
    StackWalker::WalkText text;
    bool ok = walker.WalkCallstack(text, static_cast<uint32_t>(theParkedTid.load()));
    theRelease = true;
    parked.join();
    ASSERT_TRUE(ok);
    EXPECT_NE(std::string(text.GetBuffer()).find("ParkedThreadBody"), std::string::npos) << text.GetBuffer();
}

TEST(StackWalker, PrintCurrentCallstack)
{
    StackWalker walker;
    EXPECT_TRUE(walker.InitSymbols());
    testing::internal::CaptureStdout();
    bool ok = walker.PrintCurrentCallstack();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_NE(out.find("StackWalker_PrintCurrentCallstack_Test::TestBody"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
}
