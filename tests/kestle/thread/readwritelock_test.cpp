#include "kestle/thread/readwritelock.h"
#include "kestle/thread/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using KestleTest::Eventually;

TEST(ReadWriteLock, WaitingWriterHoldsBackNewReaders) {
    Kestle::ReadWriteLock rw;
    rw.AcquireRead();  // first reader: this thread
    EXPECT_EQ(rw.State(), 1);

    std::atomic<bool> writerIn{false}, writerOut{false}, readerIn{false};
    std::thread writer([&] {
        rw.AcquireWrite();
        writerIn = true;
        // The late reader must still be waiting while the writer holds the lock.
        while (rw.WaitingReaders() == 0)
            std::this_thread::yield();
        writerOut = true;
        rw.ReleaseWrite();
    });
    ASSERT_TRUE(Eventually([&] { return rw.WaitingWriters() == 1; }));

    // A reader arriving now queues behind the writer although only readers hold.
    std::thread reader([&] {
        rw.AcquireRead();
        readerIn = true;
        EXPECT_TRUE(writerOut.load());
        rw.ReleaseRead();
    });
    ASSERT_TRUE(Eventually([&] { return rw.WaitingReaders() == 1; }));
    EXPECT_FALSE(readerIn.load());
    EXPECT_FALSE(writerIn.load());

    rw.ReleaseRead();  // the writer goes first, then the reader
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn.load());
    EXPECT_EQ(rw.State(), 0);
    EXPECT_EQ(rw.Owner(), 0xFFFFFFFFu);
}

TEST(ReadWriteLock, WriterReentersAndReleasesAsOften) {
    Kestle::ReadWriteLock rw;
    rw.AcquireWrite();
    rw.AcquireWrite();
    EXPECT_EQ(rw.State(), -2);
    std::atomic<bool> otherIn{false};
    std::thread other([&] {
        rw.AcquireWrite();
        otherIn = true;
        rw.ReleaseWrite();
    });
    ASSERT_TRUE(Eventually([&] { return rw.WaitingWriters() == 1; }));
    rw.ReleaseWrite();
    EXPECT_EQ(rw.State(), -1);
    EXPECT_FALSE(otherIn.load());
    rw.ReleaseWrite();
    other.join();
    EXPECT_TRUE(otherIn.load());
    EXPECT_EQ(rw.State(), 0);
}

TEST(ReadWriteLock, DowngradeAndUpgrade) {
    Kestle::ReadWriteLock rw;
    // Nested write holds collapse into exactly one read hold, and waiting readers go.
    rw.AcquireWrite();
    rw.AcquireWrite();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        rw.AcquireRead();
        readerIn = true;
    });
    ASSERT_TRUE(Eventually([&] { return rw.WaitingReaders() == 1; }));
    rw.DowngradeToRead();
    reader.join();
    EXPECT_TRUE(readerIn.load());
    EXPECT_EQ(rw.State(), 2);
    rw.ReleaseRead();
    EXPECT_EQ(rw.State(), 1);

    // The other reader still holds: upgrading waits until it leaves.
    std::atomic<bool> upgraded{false};
    std::thread upgrader([&] {
        rw.AcquireRead();
        rw.UpgradeToWrite();
        upgraded = true;
        rw.ReleaseWrite();
    });
    ASSERT_TRUE(Eventually([&] { return rw.WaitingWriters() == 1; }));
    EXPECT_FALSE(upgraded.load());
    EXPECT_EQ(rw.State(), 1);  // the upgrader gave up its read hold while waiting
    rw.ReleaseRead();          // the hold taken by the first reader thread
    upgrader.join();
    EXPECT_TRUE(upgraded.load());
    EXPECT_EQ(rw.State(), 0);

    // The only reader upgrades at once.
    rw.AcquireRead();
    rw.UpgradeToWrite();
    EXPECT_EQ(rw.State(), -1);
    rw.ReleaseWrite();
    EXPECT_EQ(rw.State(), 0);
    // Releasing the last read with no writer waiting leaves the lock free.
    rw.AcquireRead();
    rw.ReleaseRead();
    EXPECT_EQ(rw.State(), 0);
    EXPECT_EQ(rw.WaitingWriters(), 0);
}

TEST(ReadWriteLock, ReadersNeverSeeAHalfWrite) {
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        Kestle::ReadWriteLock rw;
        int64_t a = 0, b = 0;  // a writer keeps them equal
        std::atomic<int> torn{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int i = 0; i < 3000; ++i) {
                    if ((i + t) % 8 == 0) {
                        rw.AcquireWrite();
                        if (i % 3 == 0) {
                            rw.AcquireWrite();
                            ++a;
                            rw.ReleaseWrite();
                        } else {
                            ++a;
                        }
                        ++b;
                        rw.ReleaseWrite();
                    } else {
                        rw.AcquireRead();
                        if (a != b)
                            torn.fetch_add(1);
                        rw.ReleaseRead();
                    }
                }
            });
        for (auto& th : pool)
            th.join();
        EXPECT_EQ(torn.load(), 0);
        EXPECT_EQ(a, b);
        EXPECT_EQ(rw.State(), 0);
    }
}

} // namespace
