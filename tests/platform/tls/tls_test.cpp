#include "platform/thread/thread.h"
#include "platform/tls/tls.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;

struct TlsProbe {
    TlsKey key;
    uintptr_t before;
    uintptr_t after;
};

void ReadAndSet(void* argument) {
    auto* probe = static_cast<TlsProbe*>(argument);
    probe->before = GetTlsValue(probe->key);
    SetTlsValue(probe->key, 0xBEEF);
    probe->after = GetTlsValue(probe->key);
}

TEST(PlatformTls, ValuesArePerThreadAndStartAtZero) {
    TlsKey key = AllocateTlsKey();
    ASSERT_NE(key, kInvalidTlsKey);
    EXPECT_EQ(GetTlsValue(key), 0u);
    ASSERT_TRUE(SetTlsValue(key, 0x1234));

    TlsProbe probe{key, 1, 1};
    ThreadHandle* thread = CreateThread(ReadAndSet, &probe, 0);
    ASSERT_NE(thread, nullptr);
    ResumeThread(thread);
    ASSERT_TRUE(JoinThread(thread, kInfinite));
    CloseThread(thread);

    EXPECT_EQ(probe.before, 0u);
    EXPECT_EQ(probe.after, 0xBEEFu);
    EXPECT_EQ(GetTlsValue(key), 0x1234u) << "another thread's value leaked in";
    SetTlsValue(key, 0);
    EXPECT_TRUE(FreeTlsKey(key));
    EXPECT_FALSE(FreeTlsKey(kInvalidTlsKey));
}

} // namespace
