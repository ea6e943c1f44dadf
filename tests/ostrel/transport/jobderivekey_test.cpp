#include "ostrel/support.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/callcontext.h"
#include "ostrel/core/checksum.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/file.h"
#include "ostrel/core/key.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/services/md5keyderivation.h"
#include "ostrel/transport/derivedkeycache.h"
#include "ostrel/transport/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace KeyDerivationTests {

using namespace Ostrel;

struct DerivationCore {
    DerivationCore() {
        SetThreadedScheduling(false);
        SetThreadSafety(true);
        Core::AcquireCore();
    }
    ~DerivationCore() {
        Core::ReleaseCore();
        SetThreadedScheduling(true);
    }
};

const char kPassword[] = "pw-Zq8#vLm2!xR7@kT4$";

Key Expected(const char* password, uint32_t iterations) {
    MD5Checksum md5;
    Key key;
    md5.ComputeKey(key, password, iterations);
    return key;
}

// Runs the scheduler in slices of the given milliseconds until the call ends.
void RunUntilDone(CallContext* context, uint32_t slice) {
    for (int i = 0; i < 100000 && context->GetState() == CallContext::CallInProgress; ++i)
        Core::GetCore()->GetScheduler()->Dispatch(slice, 0);
}

TEST(DeriveKey, DerivesWhatComputeKeyGives) {
    DerivationCore core;
    for (uint32_t iterations : {0u, 1u, 5u, 300u}) {
        SCOPED_TRACE(iterations);
        auto* context = new CallContext();
        Key key;
        ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, iterations, &key, nullptr));
        EXPECT_EQ(context->GetState(), CallContext::CallInProgress);
        RunUntilDone(context, Time::kInfinite);
        EXPECT_EQ(context->GetState(), CallContext::CallSuccess);
        EXPECT_EQ(context->GetResult().GetReturnCode(), Result::kSuccess);
        EXPECT_TRUE(key == Expected(kPassword, iterations));
        if (iterations == 0) {
            ASSERT_EQ(key.GetLength(), std::strlen(kPassword));
            EXPECT_EQ(std::memcmp(key.GetBytes(), kPassword, key.GetLength()), 0);
        }
        // A call already in progress cannot start another derivation.
        context->Begin();
        EXPECT_FALSE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, 1, &key, nullptr));
        context->Cancel();
        context->ReleaseRef();
    }
}

TEST(DeriveKey, YieldsAtItsRunDeadlineAndStillAgrees) {
    DerivationCore core;
    // Every reading of the clock moves it by 1 ms, so each slice ends after a round or two.
    OstrelTest::ScriptedTime time(1000000, 1);
    OstrelTest::ScopedTimeProvider use(&time);
    auto* context = new CallContext();
    Key key;
    ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, 10000, &key, nullptr));
    int dispatches = 0;
    while (context->GetState() == CallContext::CallInProgress && dispatches < 100000) {
        Core::GetCore()->GetScheduler()->Dispatch(1, 0);
        ++dispatches;
    }
    EXPECT_EQ(context->GetState(), CallContext::CallSuccess);
    EXPECT_GT(dispatches, 100) << "the job yielded";
    EXPECT_TRUE(key == Expected(kPassword, 10000));

    // A call cancelled meanwhile drops the key; the job still ends.
    auto* cancelled = new CallContext();
    Key untouched;
    ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(cancelled, new MD5Checksum(), kPassword, 2000, &untouched, nullptr));
    Core::GetCore()->GetScheduler()->Dispatch(1, 0);
    cancelled->Cancel();
    for (int i = 0; i < 100000 && Core::GetCore()->GetScheduler()->GetTotalQueueSize() != 0; ++i)
        Core::GetCore()->GetScheduler()->Dispatch(1, 0);
    EXPECT_EQ(untouched.GetLength(), 0u);
    EXPECT_EQ(cancelled->GetState(), CallContext::CallCancelled);
    context->ReleaseRef();
    cancelled->ReleaseRef();
}

TEST(DeriveKey, CacheHitsOnlyForTheSamePassword) {
    DerivationCore core;
    DerivedKeyCache cache;
    const uint8_t marker[] = {1, 2, 3, 4};
    const Key planted(marker, sizeof(marker));
    cache.Store(7, kPassword, planted);
    Key found;
    EXPECT_TRUE(cache.Find(7, kPassword, found));
    EXPECT_TRUE(found == planted);
    EXPECT_FALSE(cache.Find(8, kPassword, found));
    EXPECT_FALSE(cache.Find(7, "another", found));

    // Same count and password: the planted key comes back without computing.
    auto* context = new CallContext();
    Key key;
    ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, 7, &key, &cache));
    RunUntilDone(context, Time::kInfinite);
    EXPECT_TRUE(key == planted);

    // Another password: computed, and the entry replaced by it.
    ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), "another", 7, &key, &cache));
    RunUntilDone(context, Time::kInfinite);
    EXPECT_TRUE(key == Expected("another", 7));
    EXPECT_FALSE(cache.Find(7, kPassword, found));
    EXPECT_TRUE(cache.Find(7, "another", found));
    EXPECT_TRUE(found == Expected("another", 7));
    EXPECT_EQ(cache.GetCount(), 1u);
    context->ReleaseRef();
}

TEST(MD5KeyDerivation, RoundsFollowThePrincipal) {
    DerivationCore core;
    EXPECT_EQ(MD5KeyDerivation().GetIterations(1234), 65000u + 1234u % 1024u);
    EXPECT_EQ(MD5KeyDerivation(10, 0).GetIterations(99), 10u);
    MD5KeyDerivation small(3, 4);
    auto* context = new CallContext();
    Key key;
    ASSERT_TRUE(small.DeriveKeyAsync(context, &key, 6, kPassword, nullptr));
    RunUntilDone(context, Time::kInfinite);
    EXPECT_TRUE(key == Expected(kPassword, 5));
    context->ReleaseRef();
}

// Counts released blocks that still hold the password or the derived key.
std::atomic<int> g_secretSightings{0};
std::vector<uint8_t>* g_secrets[2] = {nullptr, nullptr};

void LookForSecrets(const void* block, size_t size) {
    for (std::vector<uint8_t>* secret : g_secrets)
        if (secret && memmem(block, size, secret->data(), secret->size()) != nullptr)
            g_secretSightings.fetch_add(1);
}

TEST(DeriveKey, SecretsAreWipedBeforeRelease) {
    std::vector<uint8_t> password(kPassword, kPassword + std::strlen(kPassword));
    const Key expected = Expected(kPassword, 3);
    std::vector<uint8_t> derived(expected.GetBytes(), expected.GetBytes() + expected.GetLength());
    g_secrets[0] = &password;
    g_secrets[1] = &derived;
    g_secretSightings = 0;
    OstrelTest::SetReleaseInspector(&LookForSecrets);
    {
        DerivationCore core;
        auto* cache = new DerivedKeyCache();
        auto* context = new CallContext();
        auto* key = new Key();
        ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, 3, key, cache));
        RunUntilDone(context, Time::kInfinite);
        ASSERT_TRUE(*key == expected);
        ASSERT_TRUE(ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), kPassword, 3, key, cache));
        RunUntilDone(context, Time::kInfinite);
        cache->Store(3, "replaced", *key);
        key->ReleaseRef();
        delete cache;
        context->ReleaseRef();
    }
    OstrelTest::SetReleaseInspector(nullptr);
    g_secrets[0] = g_secrets[1] = nullptr;
    EXPECT_EQ(g_secretSightings.load(), 0);
}

TEST(MD5, DigestOfAFile) {
    char path[] = "/tmp/ostrel_md5_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> content(3000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 31 + 7);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    File file;
    ASSERT_TRUE(file.Open(path, File::kRead, false));
    MD5 digest(file);
    EXPECT_FALSE(file.IsOpen());
    uint8_t reference[16];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), reference, &length, EVP_md5(), nullptr);
    uint8_t ours[16];
    ASSERT_TRUE(digest.raw_digest(ours));
    EXPECT_EQ(std::memcmp(ours, reference, 16), 0);
    std::remove(path);
}

} // namespace KeyDerivationTests
