#include "vesk/support/hostmemory.h"

#include "vesk/core/contextscope.h"
#include "vesk/core/coreplayer.h"
#include "vesk/core/corepoolset.h"
#include "vesk/core/domainlist.h"
#include "vesk/core/systemsecurity.h"
#include "vesk/system/playermemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vesk;

TEST(DomainListTest, LocalFileTypesMakeTwoDomainsAndTheFirstGoesStale) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    DomainList& list = core.domains;
    SandboxContext* first = list.FindOrCreateContext("file:///ui/menu.swf", kSandboxLocalWithFile, DomainList::kReuse);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->domain->sandboxType, kSandboxLocalWithFile);
    SandboxContext* second =
        list.FindOrCreateContext("file:///ui/menu.swf", kSandboxLocalWithNetwork, DomainList::kReuse);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second->domain, first->domain);
    EXPECT_EQ(second->domain->sandboxType, kSandboxLocalWithNetwork);
    EXPECT_EQ(first->stale, 1);
    EXPECT_EQ(list.DomainCount(), 2u);
    EXPECT_EQ(list.ContextCount(), 2u);
    // A third local file of the first type shares its domain.
    SandboxContext* other = list.FindOrCreateContext("file:///ui/hud.swf", kSandboxLocalWithFile, DomainList::kReuse);
    EXPECT_EQ(other->domain, first->domain);
    EXPECT_EQ(first->domain->refCount, 2);
}

TEST(DomainListTest, LookupModesOnAStaleContext) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    DomainList& list = core.domains;
    SandboxContext* c = list.FindOrCreateContext("http://a.example/m.swf", kSandboxLocalWithFile, DomainList::kReuse);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->domain->sandboxType, kSandboxRemote);
    EXPECT_EQ(list.FindOrCreateContext("http://a.example/m.swf", 0, DomainList::kLookUp), c);
    c->stale = 1;
    EXPECT_EQ(list.FindOrCreateContext("http://a.example/m.swf", 0, DomainList::kLookUp), nullptr);
    EXPECT_EQ(list.FindOrCreateContext("http://a.example/m.swf", 0, DomainList::kReuse), c);
    EXPECT_EQ(c->stale, 0);
    // Replace marks the old one stale and makes a new context in the same domain.
    SandboxContext* fresh = list.FindOrCreateContext("http://a.example/m.swf", 1, DomainList::kReplace);
    EXPECT_NE(fresh, c);
    EXPECT_EQ(c->stale, 1);
    EXPECT_EQ(fresh->domain, c->domain);
    // Another page of the same host is the same domain; another host is not.
    SandboxContext* page = list.FindOrCreateContext("http://a.example/n.swf", 1, DomainList::kReuse);
    SandboxContext* foreign = list.FindOrCreateContext("http://b.example/n.swf", 1, DomainList::kReuse);
    EXPECT_EQ(page->domain, c->domain);
    EXPECT_NE(foreign->domain, c->domain);
    // Detached copies are skipped by lookups.
    SandboxContext* detached = list.AddDetachedContext(foreign);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->flags & SandboxContext::kDetached, SandboxContext::kDetached);
    EXPECT_EQ(list.FindOrCreateContext("http://b.example/n.swf", 0, DomainList::kLookUp), foreign);
}

TEST(DomainListTest, SettingsAddressResolvesToOneTrustedContext) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    DomainList& list = core.domains;
    const std::string base = kSettingsManagerAddress;
    SandboxContext* a = list.ResolveContext((base + "panel.swf").c_str(), 1, DomainList::kReuse);
    SandboxContext* b = list.ResolveContext((base + "x/y?z").c_str(), 2, DomainList::kReuse);
    SandboxContext* c = list.ResolveContext(base.c_str(), 0, DomainList::kLookUp);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->domain->trusted, 1);
    EXPECT_EQ(list.settingsContext, a);
    // The same host under another path is not trusted.
    SandboxContext* plain = list.ResolveContext("https://settings.player.invalid/other.swf", 1, DomainList::kReuse);
    EXPECT_NE(plain->domain, a->domain);
    EXPECT_EQ(plain->domain->trusted, 0);
}

TEST(ContextScopeTest, NestedScopesRestoreTheCurrentContext) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    SandboxContext* outer = core.domains.FindOrCreateContext("http://a.example/1.swf", 1, DomainList::kReuse);
    SandboxContext* inner = core.domains.FindOrCreateContext("http://b.example/2.swf", 1, DomainList::kReuse);
    core.SetCurrentContext(outer);
    EXPECT_EQ(outer->refCount, 2);
    {
        ContextScope first(&core);
        first.Begin(inner);
        first.MarkBusy();
        EXPECT_EQ(core.currentContext, inner);
        EXPECT_EQ(inner->busy, 1);
        {
            ContextScope second(&core);
            second.BeginNone();
            EXPECT_EQ(core.currentContext, nullptr);
            ContextScope third(&core);
            third.Begin(outer);
            EXPECT_EQ(core.currentContext, outer);
        }
        EXPECT_EQ(core.currentContext, inner);
        first.End();
        EXPECT_EQ(inner->busy, 0);
        EXPECT_EQ(core.currentContext, outer);
        first.End(); // a second End does nothing
    }
    EXPECT_EQ(core.currentContext, outer);
    EXPECT_EQ(outer->refCount, 2);
    EXPECT_EQ(inner->refCount, 1);
    // A detached copy of the same domain does not switch unless forced.
    SandboxContext* copy = core.domains.AddDetachedContext(outer);
    ContextScope same(&core);
    same.Begin(copy);
    EXPECT_FALSE(same.active);
    core.forceContextSwitch = true;
    same.Begin(copy);
    EXPECT_TRUE(same.active);
    EXPECT_EQ(core.currentContext, copy);
}

struct FakeGlobal : DomainGlobal {
    explicit FakeGlobal(int id) : id(id) {}
    void RetainForDomain() override { ++count; }
    void ReleaseFromDomain() override { --count; }
    void SetDomain(MovieDomain* d) override { domain = d; }
    int id;
    int count = 0;
    MovieDomain* domain = nullptr;
};

TEST(DomainListTest, GlobalObjectsAreCollectedInListOrder) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    DomainList& list = core.domains;
    DomainGlobal** array = nullptr;
    uint32_t count = 9;
    list.CollectGlobalObjects(&array, &count);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count, 0u);
    MovieDomain* d1 = list.FindOrCreateDomain("http://a.example/", kSandboxRemote, 1);
    MovieDomain* d2 = list.FindOrCreateDomain("http://b.example/", kSandboxRemote, 1);
    MovieDomain* d3 = list.FindOrCreateDomain("http://c.example/", kSandboxRemote, 1);
    FakeGlobal g1(1), g3(3), g3b(4);
    d3->SetGlobalObject(&g3);
    d1->SetGlobalObject(&g1);
    (void)d2;
    list.CollectGlobalObjects(&array, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(array[0], &g1);
    EXPECT_EQ(array[1], &g3);
    PlayerMemory::Free(array);
    d3->SetGlobalObject(&g3b);
    EXPECT_EQ(g3.count, 0);
    EXPECT_EQ(g3b.count, 1);
    EXPECT_EQ(g3b.domain, d3);
    list.DropGlobalObjects();
    EXPECT_EQ(g1.domain, nullptr);
    EXPECT_EQ(d1->globalObject, nullptr);
}

TEST(CorePoolSetTest, NamedPoolsServeOnlyObjectsThatFit) {
    VeskTest::LibraryScope library;
    SmallObjectHeap heap(nullptr);
    {
        CorePoolSet pools(&heap);
        ASSERT_NE(pools.PoolFor(352), nullptr);
        ASSERT_NE(pools.PoolFor(224), nullptr);
        EXPECT_STREQ(pools.PoolFor(352)->Name(), "ScriptThread");
        EXPECT_STREQ(pools.PoolFor(224)->Name(), "SObject");
        for (size_t size : {72, 28, 12, 52, 100})
            EXPECT_EQ(pools.PoolFor(size), nullptr) << size;
        EXPECT_EQ(pools.PoolForObject(352, 352), pools.PoolFor(352));
        EXPECT_EQ(pools.PoolForObject(224, 200), pools.PoolFor(224));
        EXPECT_EQ(pools.PoolForObject(224, 300), nullptr);
        void* small = pools.Allocate(224, 100);
        void* large = pools.Allocate(224, 400);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        PlayerMemory::Free(small);
        PlayerMemory::Free(large);
        CorePoolSet again(&heap); // found, not made twice
        EXPECT_EQ(again.PoolFor(352), pools.PoolFor(352));
        CorePoolSet none(nullptr);
        EXPECT_EQ(none.PoolFor(352), nullptr);
    }
    heap.Destroy();
}

TEST(SystemSecurityTest, Members) {
    VeskTest::LibraryScope library;
    CorePlayer core;
    SecurityResult result;
    EXPECT_EQ(SystemSecurityNative(&core, 3, nullptr, 0, &result), 2); // no context
    const char* args[] = {"example.com"};
    EXPECT_EQ(SystemSecurityNative(&core, 0, args, 1, &result), 0);
    EXPECT_FALSE(result.value);
    core.SetCurrentContext(core.domains.FindOrCreateContext("file:///ui/a.swf", kSandboxLocalWithFile, 2));
    result = SecurityResult();
    EXPECT_EQ(SystemSecurityNative(&core, 3, nullptr, 0, &result), 0);
    EXPECT_STREQ(result.text, "localWithFile");
    EXPECT_EQ(SystemSecurityNative(&core, 1, args, 1, &result), 0);
    EXPECT_TRUE(result.hasBool);
    EXPECT_TRUE(result.value);
    const char* none[] = {nullptr};
    EXPECT_EQ(SystemSecurityNative(&core, 0, none, 1, &result), 0);
    EXPECT_FALSE(result.value);
    EXPECT_EQ(SystemSecurityNative(&core, 2, nullptr, 0, &result), 1);
    EXPECT_EQ(SystemSecurityNative(&core, 7, nullptr, 0, &result), 6);
    core.currentContext->domain->sandboxType = 9;
    result = SecurityResult();
    EXPECT_EQ(SystemSecurityNative(&core, 3, nullptr, 0, &result), 9);
    EXPECT_EQ(result.text, nullptr);
}

} // namespace
