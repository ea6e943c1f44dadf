#include "vesk/support/hostmemory.h"

#include "vesk/system/criticallock.h"
#include "vesk/system/fixedmath.h"
#include "vesk/system/vectormath.h"
#include "vesk/system/vesksystem.h"
#include "vesk/veskhostlistener.h"
#include "vesk/veskhostservices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <thread>

namespace {

using namespace Vesk;

TEST(VeskClock, MicrosecondsFromTheCounter) {
    {
        VeskTest::FakeClock clock;
        clock.Set(25000000);
        EXPECT_EQ(VeskSystem::GetMicroseconds(), 2500000);
        EXPECT_EQ(VeskSystem::GetMilliseconds(), 2500u);
        EXPECT_EQ(VeskSystem::GetCounterFrequency(), 10000000);
        // A counter far beyond 2^63 / 1000 still converts without overflow.
        clock.Set(uint64_t(1) << 62);
        EXPECT_EQ(VeskSystem::GetMicroseconds(), int64_t((__int128(1) << 62) * 1000 / 10000));
        clock.Set(uint64_t(0x7FFFFFFF) * 10000 + 20000);
        EXPECT_EQ(VeskSystem::GetMilliseconds31(), 1u);
    }
    {
        VeskTest::FakeClock none(0);
        none.Set(1234);
        EXPECT_EQ(VeskSystem::GetMicroseconds(), 0);
    }
    {
        VeskTest::FakeClock slow(999); // below 1000 counts per second there is no divisor
        slow.Set(5000);
        EXPECT_EQ(VeskSystem::GetMicroseconds(), 0);
    }
    EXPECT_EQ(VeskSystem::ElapsedMilliseconds31(0x7FFFFFF0, 0x10), 0x20u);
    EXPECT_EQ(VeskSystem::ElapsedMilliseconds31(5, 9), 4u);
    unsigned char record[16] = {};
    const uint64_t time = 123456789;
    std::memcpy(record + 8, &time, 8);
    const void* pointer = record;
    EXPECT_EQ(VeskSystem::MillisecondsOfRecord(&pointer), 123456u);
}

TEST(VeskClock, WallClockAndLocalTime) {
    int64_t out = 0;
    const int64_t now = VeskSystem::GetWallClockSeconds(&out);
    EXPECT_EQ(now, out);
    EXPECT_GT(now, 1600000000);
    LocalTimeRecord r{};
    ASSERT_TRUE(VeskSystem::GetLocalTime(&r));
    EXPECT_GE(r.month, 1);
    EXPECT_LE(r.month, 12);
    EXPECT_GE(r.year, 2020);
    EXPECT_LE(r.millisecond, 999);
    EXPECT_EQ(r.reserved, -1);
}

TEST(VeskLocks, CriticalLockSpinsAndTryEnter) {
    CriticalLock a;
    a.InitWithSpin(-1);
    EXPECT_EQ(a.SpinCount(), 4096u);
    CriticalLock b;
    b.InitWithSpin(0);
    EXPECT_EQ(b.SpinCount(), 0u);
    a.Enter();
    a.Enter(); // recursive
    bool taken = true;
    std::thread([&] { taken = a.TryEnter(); }).join();
    EXPECT_FALSE(taken);
    a.Leave();
    a.Leave();
    std::thread([&] {
        taken = a.TryEnter();
        if (taken)
            a.Leave();
    }).join();
    EXPECT_TRUE(taken);
    a.Destroy();
    b.Destroy();
}

TEST(VeskLocks, RecursiveSpinLockRules) {
    RecursiveSpinLock lock;
    lock.Lock();
    lock.Lock();
    lock.Unlock();
    EXPECT_EQ(lock.Owner(), VeskSystem::GetCurrentThreadId());
    bool tried = true;
    std::thread([&] {
        lock.Unlock(); // not the owner: ignored
        tried = lock.TryLock();
    }).join();
    EXPECT_FALSE(tried);
    EXPECT_EQ(lock.Recursion(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.Owner(), 0u);
    std::thread([&] {
        tried = lock.TryLock();
        lock.Unlock();
    }).join();
    EXPECT_TRUE(tried);
}

TEST(VeskLocks, RecursiveSpinLockCountsUnderContention) {
    RecursiveSpinLock lock;
    int64_t counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            lock.Lock();
            lock.Lock();
            ++counter;
            lock.Unlock();
            lock.Unlock();
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(counter, 60000);
}

TEST(VeskLocks, InterlockedOperations) {
    int32_t v = 5;
    EXPECT_EQ(AtomicIncrement32(&v), 6);
    EXPECT_EQ(AtomicDecrement32(&v), 5);
    EXPECT_EQ(AtomicFetchAdd32(&v, 10), 5);
    EXPECT_EQ(AtomicCompareExchange32(&v, 1, 99), 15); // no match: unchanged
    EXPECT_EQ(AtomicCompareExchange32(&v, 15, 99), 15);
    EXPECT_EQ(v, 99);
}

TEST(VeskLocks, SharedLockLivesWithItsLastHolder) {
    VeskTest::LibraryScope library;
    const int64_t before = VeskTest::Host().live.load();
    SharedLock* lock = SharedLock::Create();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->RefCount(), 0);
    RefPtr<SharedLock> first(lock);
    {
        RefPtr<SharedLock> second;
        second = first;
        EXPECT_EQ(lock->RefCount(), 2);
        std::thread([second] { second->Enter(); second->Leave(); }).join();
    }
    EXPECT_EQ(lock->RefCount(), 1);
    first.Assign(nullptr);
    EXPECT_EQ(VeskTest::Host().live.load(), before);
}

TEST(VeskSystemLayer, StartAndStopCount) {
    const int32_t base = VeskSystem::StartCount();
    VeskSystem::Start();
    VeskSystem::Start();
    EXPECT_NE(VeskSystem::GetHook(), nullptr);
    EXPECT_TRUE(VeskSystem::HasSettingsRecord());
    EXPECT_NE(VeskSystem::GetContext(), nullptr);
    VeskSystem::Stop();
    EXPECT_EQ(VeskSystem::StartCount(), base + 1);
    EXPECT_NE(VeskSystem::GetHook(), nullptr);
    VeskSystem::Stop();
    if (base == 0) {
        EXPECT_EQ(VeskSystem::GetHook(), nullptr);
        EXPECT_FALSE(VeskSystem::IsSettingsRecordInstalled());
        EXPECT_EQ(VeskSystem::GetSettingsWord(), 0u);
    }
    unsigned char object[16];
    VeskSystem::SetContextObject(object);
    EXPECT_EQ(VeskSystem::GetContext(), object + 8);
    EXPECT_NE(VeskSystem::GetHook(), nullptr);
    VeskSystem::ClearContextObject();
    EXPECT_EQ(VeskSystem::GetHook(), nullptr);
}

TEST(VeskSystemLayer, HostAllocPassesTheCallThrough) {
    static size_t seenSize;
    static uint32_t seenAlignment;
    static void* seenContext;
    static AllocTag seenTag;
    VeskResult r;
    VeskLibrary::SetAllocator(&r, [](size_t size, uint32_t alignment, void* context, const AllocTag* tag) -> void* {
        seenSize = size;
        seenAlignment = alignment;
        seenContext = context;
        seenTag = *tag;
        return nullptr;
    }, [](void*) {});
    int context;
    EXPECT_EQ(VeskSystem::HostAlloc(24, 8, &context, 3, 4), nullptr);
    EXPECT_EQ(seenSize, 24u);
    EXPECT_EQ(seenAlignment, 8u);
    EXPECT_EQ(seenContext, &context);
    EXPECT_EQ(seenTag.word1, 3u);
    EXPECT_EQ(seenTag.word2, 4u);
    EXPECT_EQ(VeskSystem::HostAllocArray(SIZE_MAX / 2, 4, nullptr), nullptr);
    EXPECT_EQ(seenSize, 24u); // an overflowing count never reaches the host
    VeskSystem::HostFree(nullptr);
    VeskLibrary::SetAllocator(&r, nullptr, nullptr);
}

TEST(VeskSystemLayer, ThreadAndModuleQueries) {
    EXPECT_TRUE(VeskSystem::IsThreadRunning(VeskSystem::GetCurrentThreadId()));
    uint32_t ended = 0;
    std::thread([&] { ended = VeskSystem::GetCurrentThreadId(); }).join();
    VeskSystem::Sleep(2);
    EXPECT_FALSE(VeskSystem::IsThreadRunning(ended));
    EXPECT_FALSE(VeskSystem::IsThreadRunning(0x7FFFFFF0));
    VeskSystem::SwitchToThread();

    char name[64];
    EXPECT_STREQ(VeskSystem::GetModuleFileName(name, sizeof name), "test_vesk");
    EXPECT_STREQ(VeskSystem::GetModuleFileName(name, 4), "tes");
    name[0] = 'x';
    VeskSystem::GetModuleFileName(name, 0);
    EXPECT_EQ(name[0], 'x');
    EXPECT_NE(VeskSystem::GetModuleHandle(), nullptr);
}

TEST(VeskSystemLayer, BadRangesUseTheStrictEnd) {
    const size_t page = 4096;
    auto* region = static_cast<unsigned char*>(
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // Split into: read-only, read-write, nothing.
    ASSERT_EQ(mprotect(region, page, PROT_READ), 0);
    ASSERT_EQ(mprotect(region + 2 * page, page, PROT_NONE), 0);
    EXPECT_FALSE(VeskSystem::IsBadReadRange(region, 100));
    EXPECT_TRUE(VeskSystem::IsBadWriteRange(region, 100));
    EXPECT_TRUE(VeskSystem::IsBadReadRange(region, page));      // reaches the region's end
    EXPECT_FALSE(VeskSystem::IsBadReadRange(region, page - 1));
    EXPECT_TRUE(VeskSystem::IsBadReadRange(region + 10, page)); // spans two regions
    EXPECT_FALSE(VeskSystem::IsBadWriteRange(region + page, 10));
    EXPECT_TRUE(VeskSystem::IsBadReadRange(region + 2 * page, 1));
    EXPECT_TRUE(VeskSystem::IsBadReadRange(region, SIZE_MAX));
    munmap(region, 3 * page);
    EXPECT_TRUE(VeskSystem::IsBadReadRange(region, 1));
}

TEST(VeskSystemLayer, SmallValueOperationsAndPrecisionGuard) {
    EXPECT_TRUE(VeskSystem::IsNaN(std::nan("")));
    EXPECT_FALSE(VeskSystem::IsFinite(INFINITY));
    EXPECT_EQ(VeskSystem::Abs(-2.5), 2.5);
    EXPECT_EQ(VeskSystem::Truncate(-2.9), -2);
    EXPECT_EQ(VeskSystem::Truncate(1e20), INT32_MIN);
    EXPECT_EQ(VeskSystem::MinUnsigned(3, 9), 3u);
    EXPECT_TRUE(VeskSystem::IsNegative(-1));
    EXPECT_EQ(VeskSystem::kCreationFlags, 1297u);
    int32_t rows[16], m[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = i;
    VeskSystem::MakeMatrix44i(m, rows);
    EXPECT_EQ(*VeskSystem::MatrixElement(m, 2, 1), 6); // row 1, column 2
    EXPECT_EQ(m[1], 4);
    int32_t v[4];
    VeskSystem::MakeVector4i(v, 1, 2, 3, 4);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(VeskSystem::ElementAddress(m, 3, 24), reinterpret_cast<unsigned char*>(m) + 72);
    const double third = 1.0 / 3.0;
    {
        PrecisionGuard guard;
        EXPECT_EQ(1.0 / 3.0, third); // SSE doubles are untouched
    }
}

TEST(Fixed16, MultiplyRoundsHalfUp) {
    const struct {
        Fixed16 a, b, want;
    } rows[] = {
        {0x10000, 12345, 12345},       {0x10000, -777777, -777777}, {0x8000, 0x8000, 0x4000},
        {1, 0x8000, 1},                {-0x10000, 0x18000, -0x18000}, {-0x8000, 0x8000, -0x4000},
        {0x20000, 0x30000, 0x60000},   {-1, 0x8000, 0},             {0x7FFF0000, 0x10000, 0x7FFF0000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a);
        EXPECT_EQ(FixedMul(row.a, row.b), row.want);
    }
    // Agrees with the exact rounded product wherever it fits.
    for (int32_t a = -300000; a < 300000; a += 7919)
        for (int32_t b = -300000; b < 300000; b += 6007) {
            const int64_t exact = (int64_t(a) * b + 0x8000) >> 16;
            ASSERT_EQ(FixedMul(a, b), int32_t(exact)) << a << " " << b;
        }
}

TEST(Geometry, RectanglesColourTransformsAndShifts) {
    SRect r{1, 2, 3, 4};
    EXPECT_FALSE(SRect::IsEmpty(&r));
    r.xmin = SRect::kEmptyCoordinate;
    EXPECT_TRUE(SRect::IsEmpty(&r));
    EXPECT_TRUE(SRect::IsEmpty(nullptr));
    SRect e{};
    SRect::SetEmpty(&e);
    EXPECT_EQ(e.ymax, INT32_MIN);

    const ColorTransformF t = ColorTransformF::FromShorts(255, 0, -255, 0x10000 + 255, 256, 128, -256, 0);
    EXPECT_NEAR(t.offset[0], 1.0f, 1e-6f);
    EXPECT_EQ(t.offset[2], -t.offset[0]);
    EXPECT_EQ(t.offset[3], t.offset[0]); // taken as 16 bits
    EXPECT_EQ(t.multiplier[0], 1.0f);
    EXPECT_EQ(t.multiplier[1], 0.5f);
    EXPECT_EQ(t.multiplier[2], -1.0f);

    const struct {
        int32_t a, b;
        int32_t want0;
    } rows[] = {{2, 1, 4}, {3, 1, 4}, {4, 1, 2}, {1, 2, 16}, {1, 3, 16}, {1, 4, 32}, {5, 1, 8}, {1, 1, 8}};
    for (const auto& row : rows) {
        int32_t v[4] = {8, -8, 1, 0};
        ShiftFour(v, row.a, row.b);
        EXPECT_EQ(v[0], row.want0) << row.a << " " << row.b;
    }
    int32_t v[4] = {-8, 0, 0, 0};
    ShiftFour(v, 3, 0);
    EXPECT_EQ(v[0], -2);
}

TEST(Geometry, VectorsAndMatricesMatchAPlainReference) {
    Matrix44 id;
    Matrix44::Identity(&id);
    Matrix44 m;
    for (int r = 0; r < 4; ++r)
        m.row[r] = {float(r * 4 + 1), float(r * 4 + 2), float(r * 4 + 3), float(r * 4 + 4)};
    Matrix44 a = m;
    Matrix44::Concatenate(&a, id);
    EXPECT_EQ(std::memcmp(&a, &m, sizeof m), 0);
    Matrix44 b = id;
    Matrix44::Concatenate(&b, m);
    EXPECT_EQ(std::memcmp(&b, &m, sizeof m), 0);
    // B * A against the plain triple loop.
    Matrix44 c = m;
    Matrix44 t;
    Matrix44::Transpose(&t, m);
    Matrix44::Concatenate(&c, t);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += t.At(i, k) * m.At(k, j);
            EXPECT_EQ(c.At(i, j), s);
        }
    EXPECT_EQ(t.At(1, 2), m.At(2, 1));
    Matrix44 moved;
    Matrix44::Identity(&moved);
    Matrix44::SetTranslation(&moved, {10, 20, 0, 0});
    const Vector4 p = Matrix44::TransformPoint(moved, {2, 3, 0, 1}, {0, 0, 0, 7});
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 23);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.w, 7);
    Matrix44 scale;
    Matrix44::Scale(&scale, {2, 3, 4, 9});
    EXPECT_EQ(scale.At(3, 3), 1.0f);
    EXPECT_EQ(scale.At(1, 1), 3.0f);
    Matrix44::SetColumn(&scale, 3, {5, 6, 7, 8});
    EXPECT_EQ(scale.At(2, 3), 7.0f);

    const Vector4 x{1, 2, 3, 4}, y{5, 6, 7, 8};
    const Vector4 lo = Vector4::InterleaveLow(x, y), hi = Vector4::InterleaveHigh(x, y);
    EXPECT_EQ(lo.y, 5);
    EXPECT_EQ(hi.x, 3);
    EXPECT_EQ(hi.w, 8);
    const Vector4 sel = Vector4::Select(x, y, Vector4::MaskW());
    EXPECT_EQ(sel.x, 1);
    EXPECT_EQ(sel.w, 8);
    EXPECT_EQ(Vector4::Select(x, y, Vector4::MaskAllButY()).y, 2);
    EXPECT_EQ(Vector4::MultiplyAdd(x, y, Vector4::One()).z, 22);
    EXPECT_EQ(Vector4::Broadcast(x, 2).w, 3);
    const Vector4 ones = Vector4::SplatInt(-1);
    uint32_t bits;
    std::memcpy(&bits, &ones.z, 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
}

TEST(HostServices, DefaultsAndStreamState) {
    VeskHostServices* services = DefaultHostServices();
    EXPECT_EQ(services->CreateDataStream(), nullptr);
    EXPECT_EQ(services->CreateImageStream(), nullptr);
    EXPECT_EQ(services->CreateAuxStream(), nullptr);
    services->DestroyDataStream(nullptr);

    struct Stream : HostStream {
        bool complete = false;
        bool failed = false;
        bool IsComplete() override { return complete; }
        bool HasFailed() override { return failed; }
    };
    Stream s;
    s.state = HostStream::kLoading;
    s.complete = s.failed = true;
    EXPECT_EQ(StreamState(&s), HostStream::kLoading); // synchronous: stored state
    s.asynchronous = 1;
    EXPECT_EQ(StreamState(&s), HostStream::kFailed); // failure wins
    Stream t;
    t.asynchronous = 1;
    t.state = HostStream::kLoading;
    EXPECT_EQ(StreamState(&t), HostStream::kLoading);
    t.complete = true;
    EXPECT_EQ(StreamState(&t), HostStream::kComplete);
    t.failed = true;
    EXPECT_EQ(StreamState(&t), HostStream::kComplete); // never back
    HostStream base;
    EXPECT_FALSE(base.IsComplete());
    EXPECT_TRUE(base.HasFailed());

    struct Data : HostDataStream {
        VeskResult* Open(VeskResult* r, const char*) override { *r = 0; return r; }
        VeskResult* Read(VeskResult* r, void*, uint32_t, uint32_t*) override { *r = 0; return r; }
        VeskResult* GetSize(VeskResult* r, uint32_t*) override { *r = 0; return r; }
    } data;
    VeskResult r;
    const void* direct = &r;
    EXPECT_EQ(*data.GetDirectData(&r, &direct), -18);
    EXPECT_EQ(direct, nullptr);
    VeskHostListener* listener = DefaultHostListener();
    EXPECT_EQ(*listener->OnCommand(&r, nullptr, 0, nullptr, nullptr), -18);
    EXPECT_EQ(*listener->OnGetVariable(&r, nullptr, 0, nullptr, nullptr), -18);
    EXPECT_EQ(*listener->OnMessage(&r, nullptr, 0, nullptr, nullptr, nullptr), -18);
}

} // namespace
