#include "vesk/support/playerharness.h"

#include "vesk/api/coreapi.h"
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/support/fakeclock.h"

#include <gtest/gtest.h>

namespace {

using namespace Vesk;

TEST(CorePlayerLifetime, InitialSettings) {
    VeskTest::FakeClock clock(1000000);
    clock.Set(12345 * 1000);
    VeskTest::LibraryScope library;
    CorePlayer core;
    EXPECT_EQ(core.recursionLimit, 256);
    EXPECT_EQ(core.scriptTimeoutMs, 15000);
    EXPECT_EQ(core.scriptAccessPolicy, 3);
    EXPECT_EQ(core.accessMode, 1);
    EXPECT_EQ(core.quality, CorePlayer::kQualityHigh);
    EXPECT_FALSE(core.bestQuality);
    EXPECT_STREQ(core.QualityName(), "HIGH");
    EXPECT_EQ(core.soundBufferTime, 5);
    EXPECT_TRUE(core.needsStart);
    EXPECT_TRUE(core.displayNeedsSetup);
    EXPECT_EQ(core.valueStack.Count(), 0u);
    EXPECT_EQ(core.startTime, 12345u);
    EXPECT_EQ(core.parseState, -1);
    EXPECT_EQ(core.levelZero, nullptr);
}

TEST(CorePlayerLifetime, QualityNames) {
    CorePlayer core;
    struct Row {
        const char* name;
        bool accepted;
        const char* after;
    };
    const Row rows[] = {{"low", true, "LOW"},       {"MEDIUM", true, "MEDIUM"}, {"best", false, "MEDIUM"},
                        {"High", true, "HIGH"},     {"", false, "HIGH"},        {"LOWER", false, "HIGH"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(core.SetQualityByName(row.name), row.accepted);
        EXPECT_STREQ(core.QualityName(), row.after);
    }
    core.bestQuality = true;
    EXPECT_STREQ(core.QualityName(), "BEST");
    EXPECT_TRUE(core.SetQualityByName("high"));
    EXPECT_STREQ(core.QualityName(), "HIGH");
}

TEST(CorePlayerLifetime, LevelsAboveTheLimitNeedForce) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    EXPECT_EQ(core.GetOrCreateLevel(CorePlayer::kMaxLevel + 1, false, false), nullptr);
    MovieStream* zero = core.GetOrCreateLevel(0, false, false);
    MovieStream* top = core.GetOrCreateLevel(CorePlayer::kMaxLevel, false, false);
    MovieStream* forced = core.GetOrCreateLevel(CorePlayer::kMaxLevel + 1, false, true);
    ASSERT_TRUE(zero && top && forced);
    EXPECT_EQ(core.FindLevel(CorePlayer::kMaxLevel), top);
    EXPECT_EQ(core.FindLevel(CorePlayer::kMaxLevel + 1), forced);
    EXPECT_EQ(core.GetOrCreateLevel(CorePlayer::kMaxLevel, true, false), top);
    core.UnloadLevel(CorePlayer::kMaxLevel);
    EXPECT_EQ(core.FindLevel(CorePlayer::kMaxLevel), nullptr);
    EXPECT_EQ(core.FindLevel(0), zero);
    EXPECT_EQ(core.GetOrCreateLevel(-1, false, true), nullptr);
}

TEST(CorePlayerLifetime, LoadingIntoLevelZeroResetsTheCore) {
    VeskTest::PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    CorePlayer* core = h.Core();
    MovieStream* old = core->levelZero;
    ASSERT_NE(old, nullptr);
    // Running state the reset must clear.
    int slot = 0;
    core->valueStack.PushNumber(slot + 1.5);
    core->eventQueue.Append(CorePlayer::InputEvent{1, 0, 0, 0, 0});
    core->urlQueueCount = 2;
    core->actions.Queue(ActionQueue::kNormal, old, old, nullptr, 0);
    ASSERT_NE(core->actions.entries.Count(), 0u);
    MovieStream* fresh = core->GetOrCreateLevel(0, false, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(core->replacementKind, 1);
    EXPECT_EQ(core->valueStack.Count(), 0u);
    EXPECT_EQ(core->eventQueue.Count(), 0u);
    EXPECT_EQ(core->urlQueueCount, 0u);
    EXPECT_EQ(core->actions.entries.Count(), 0u);
    EXPECT_EQ(core->levelZero, fresh);
    EXPECT_EQ(core->domains.ContextCount(), 0u);
    // Keep: the existing level stays.
    EXPECT_EQ(core->GetOrCreateLevel(0, true, false), fresh);
}

TEST(CorePlayerLifetime, ResolveUrlAgainstTheBase) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    UrlRecord out;
    ASSERT_TRUE(core.ResolveURL("a.swf", &out));
    EXPECT_STREQ(out.Text(), "a.swf");
    core.movieUrl.Set("http://host.example/ui/menu.swf", nullptr, false);
    ASSERT_TRUE(core.ResolveURL("a.swf", &out));
    EXPECT_STREQ(out.Text(), "http://host.example/ui/a.swf");
    EXPECT_EQ(out.kind, UrlRecord::kNetwork);
    core.baseUrl.Set("file:///data/", nullptr, false);
    ASSERT_TRUE(core.ResolveURL("b.swf", &out));
    EXPECT_STREQ(out.Text(), "file:///data/b.swf");
    EXPECT_EQ(out.kind, UrlRecord::kLocalFile);
    ASSERT_TRUE(core.ResolveURL("https://x.example:8443/c", &out));
    EXPECT_EQ(out.port, 8443);
}

TEST(UrlRecordTest, Kinds) {
    VeskTest::LibraryScope library;
    struct Row {
        const char* text;
        int32_t kind;
    };
    const Row rows[] = {
        {"file:///a.swf", UrlRecord::kLocalFile}, {"http://a.example/", UrlRecord::kNetwork},
        {"\\\\share.example\\x", UrlRecord::kNetworkShare}, {"//12345/x", UrlRecord::kNetworkShare},
        {"//192.168.1.4/x", UrlRecord::kNeverMatches}, {"//server/x", UrlRecord::kNeverMatches},
        {"", UrlRecord::kNeverMatches},
    };
    for (const Row& row : rows) {
        UrlRecord url;
        ASSERT_TRUE(url.Set(row.text, nullptr, false));
        EXPECT_EQ(url.kind, row.kind) << row.text;
    }
    EXPECT_TRUE(IsPrivateIPv4("10.0.0.1", 8));
    EXPECT_TRUE(IsPrivateIPv4("172.20.1.1", 10));
    EXPECT_FALSE(IsPrivateIPv4("172.32.1.1", 10));
    EXPECT_FALSE(IsPrivateIPv4("8.8.8.8", 7));
    EXPECT_FALSE(IsPrivateIPv4("1.2.3", 5));
}

} // namespace
