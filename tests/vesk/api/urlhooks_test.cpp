#include "vesk/support/playerharness.h"

#include "vesk/api/imageresources.h"
#include "vesk/api/urlhooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Vesk;
using VeskTest::PlayerHarness;

TEST(UrlHook, GetUrlBecomesTheListenerCommand) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    h.listener.calls.clear();
    const CoreCallValue value{true, 0x1234};
    const CoreCallRecord call{77, 33, &value};
    CoreUrlRequest request{"http://a/b", 10, "", 0, SharedByteString("x=1&y=2"), &call};
    // The default answer is -18: not handled.
    EXPECT_EQ(UrlHooks::GetUrl(h.Instance(), &request), 0);
    ASSERT_EQ(h.listener.calls.size(), 1u);
    const auto& c = h.listener.calls[0];
    EXPECT_EQ(c.kind, "command");
    EXPECT_EQ(c.player, &h.player);
    ASSERT_EQ(c.arguments.size(), 4u);
    EXPECT_EQ(*c.arguments[0], u"VeskGetURL");
    EXPECT_EQ(*c.arguments[1], u"http://a/b");
    EXPECT_FALSE(c.arguments[2].has_value()); // empty target: a null argument
    EXPECT_EQ(*c.arguments[3], u"x=1&y=2");
    ASSERT_TRUE(c.request.has_value());
    EXPECT_EQ(c.request->caller, 77);
    EXPECT_EQ(c.request->kind, 3);
    EXPECT_EQ(c.request->valueTag, 0x100);
    EXPECT_EQ(c.request->value, 0x1234);
    EXPECT_EQ(request.posted.Length(), 0u); // released by the hook

    h.listener.answers[u"VeskGetURL"] = 0;
    CoreUrlRequest handled{"\xE9", 1, "_self", 5, SharedByteString(), nullptr};
    EXPECT_EQ(UrlHooks::GetUrl(h.Instance(), &handled), 1);
    EXPECT_EQ(*h.listener.calls[1].arguments[1], u"\u00E9");
    EXPECT_EQ(*h.listener.calls[1].arguments[2], u"_self");
    EXPECT_FALSE(h.listener.calls[1].arguments[3].has_value());
    h.listener.answers[u"VeskGetURL"] = -3;
    EXPECT_EQ(UrlHooks::GetUrl(h.Instance(), &handled), 0);
}

TEST(UrlHook, RequestKindsAndValueTags) {
    const struct {
        uint16_t kind;
        int32_t mapped;
    } rows[] = {{16, 0}, {17, 1}, {32, 2}, {33, 3}, {34, 4}, {35, 5}, {64, 6}, {18, 7}, {0, 7}, {36, 7}};
    for (const auto& row : rows)
        EXPECT_EQ(UrlHooks::MapRequestKind(row.kind), row.mapped) << row.kind;
    VeskRequestInfo info;
    const CoreCallRecord none{5, 16, nullptr};
    UrlHooks::BuildRequestInfo(&info, &none);
    EXPECT_EQ(info.valueTag, 0);
    EXPECT_EQ(info.value, 0);
    const CoreCallValue plain{false, 42};
    const CoreCallRecord word{5, 64, &plain};
    UrlHooks::BuildRequestInfo(&info, &word);
    EXPECT_EQ(info.kind, 6);
    EXPECT_EQ(info.valueTag, 42);
    EXPECT_EQ(info.value, 0);
}

TEST(HostBridgesTest, CopyBoundedRows) {
    struct Row {
        const char* source;
        size_t length;
        size_t capacity;
        size_t result;
        const char* written;
    };
    const Row rows[] = {
        {"abcdef", 6, 4, 3, "abc"}, {"ab", 2, 4, 2, "ab"}, {"ab\0cd", 5, 8, 2, "ab"},
        {"abc", 3, 4, 3, "abc"},    {"abcd", 2, 8, 2, "ab"}, {"abc", 3, 1, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        char out[16];
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(HostBridges::CopyBounded(out, row.source, row.length, row.capacity), row.result);
        EXPECT_STREQ(out, row.written);
    }
    // Capacity 0 has no room for a terminator: nothing is written.
    char untouched = 'Z';
    EXPECT_EQ(HostBridges::CopyBounded(&untouched, "abc", 3, 0), 0u);
    EXPECT_EQ(untouched, 'Z');
    char out[4];
    EXPECT_EQ(HostBridges::CopyBounded(out, "abcdef", sizeof out), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(HostBridges::MapMode(0), 0);
    EXPECT_EQ(HostBridges::MapMode(1), 1);
    EXPECT_EQ(HostBridges::MapMode(-4), 2);
}

TEST(HostBridgesTest, ReplaceDataAndConversions) {
    VeskTest::LibraryScope library;
    HostBridges::DataBlock block{nullptr, 0};
    HostBridges::ReplaceData(&block, "hello", 5);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.size, 5u);
    EXPECT_EQ(std::memcmp(block.data, "hello", 5), 0);
    void* first = block.data;
    HostBridges::ReplaceData(&block, "hi", 2);
    EXPECT_NE(block.data, first);
    EXPECT_EQ(block.size, 2u);
    VeskSystem::HostFree(block.data);

    std::string narrow;
    HostBridges::ToEightBit(u"A\u00E9\u0141", [](const char* t, void* u) { *static_cast<std::string*>(u) = t; }, &narrow);
    EXPECT_EQ(narrow, std::string("A\xE9\x41"));
    std::u16string wide;
    HostBridges::ToUtf16("A\xE9", [](const char16_t* t, void* u) { *static_cast<std::u16string*>(u) = t; }, &wide);
    EXPECT_EQ(wide, u"A\u00E9");
}

TEST(HostBridgesTest, HostObjectsAndImages) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    intptr_t value = 9;
    // The in-memory image stream refuses SetUp: handed back, none.
    EXPECT_EQ(HostBridges::CreateHostObject(1, 2, &value), nullptr);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(h.services.liveStreams.load(), 0);

    h.services.AddFile("icon.png", {1});
    Resource* waiting = NewResource<ImageMovieResource>();
    waiting->Retain();
    Resource* image = ImageHooks::GetImage(h.Instance(), "icon.png", waiting);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetState(), Resource::kDone);
    EXPECT_EQ(waiting->DependencyCount(), 1u);
    EXPECT_EQ(ImageHooks::GetImage(h.Instance(), "missing.png", waiting), nullptr);
    image->Release();
    waiting->Release();
    EXPECT_EQ(h.services.liveStreams.load(), 0);

    uintptr_t mark = HostBridges::ScratchMark(h.Instance());
    EXPECT_NE(HostBridges::ScratchAllocate(h.Instance(), 64), nullptr);
    HostBridges::ScratchRelease(h.Instance(), mark);
}

} // namespace
