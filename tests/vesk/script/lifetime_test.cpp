#include "vesk/support/scriptharness.h"

#include "vesk/movie/moviestream.h"
#include "vesk/script/functionobject.h"
#include "vesk/script/scriptobject.h"
#include "vesk/support/fakeclock.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

// Runs body on a thread with a 1 MiB stack, where recursion over a long chain would overflow.
template <typename Body>
void OnSmallStack(Body body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    auto run = [](void* user) -> void* {
        (*static_cast<Body*>(user))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ScriptLifetime, CountingFreesAndCollectReclaimsCycles) {
    ScriptCore s;
    const uint32_t base = s.core.objects.count;
    // Counting frees an object when its last value goes.
    ScriptValue lone = s.NewObject();
    EXPECT_EQ(s.core.objects.count, base + 1);
    lone.Release();
    EXPECT_EQ(s.core.objects.count, base);
    // A self-referencing object survives counting, not Collect.
    ScriptValue self = s.NewObject();
    s.Set(self.ObjectValue(), "me", self);
    self.Release();
    EXPECT_EQ(s.core.objects.count, base + 1);
    // A held object and what it reaches survive.
    ScriptValue kept = s.NewObject();
    ScriptValue reached = s.NewObject();
    s.Set(kept.ObjectValue(), "child", reached);
    s.Set(reached.ObjectValue(), "back", kept);
    s.Put(reached.ObjectValue(), "text", s.Text("still here"));
    ScriptObject* keptObject = kept.ObjectValue();
    ScriptObject* reachedObject = reached.ObjectValue();
    keptObject->Hold();
    kept.Release();
    reached.Release();
    // A cycle through a function's captured scope.
    ScriptValue holder = s.NewObject();
    FunctionObject* function = FunctionObject::New(&s.core);
    ScopeChain chain;
    chain.Init();
    chain.PushObject(holder.ObjectValue(), true);
    function->SetCode(reinterpret_cast<const uint8_t*>("\x07\x00"), nullptr, 2, nullptr, nullptr, &chain, 0);
    chain.Clear();
    ScriptValue functionValue{};
    functionValue.SetObject(function);
    s.Set(holder.ObjectValue(), "f", functionValue);
    functionValue.Release();
    holder.Release();
    EXPECT_EQ(s.core.objects.count, base + 5);
    EXPECT_EQ(s.core.CollectNow(), 3);
    EXPECT_EQ(s.core.objects.count, base + 2);
    EXPECT_TRUE(s.core.objects.Contains(keptObject));
    EXPECT_TRUE(s.core.objects.Contains(reachedObject));
    EXPECT_EQ(s.Get(reachedObject, "text"), "still here");
    // Values on the operand stack are roots.
    ScriptValue onStack = s.NewObject();
    s.core.valueStack.PushMove(onStack);
    EXPECT_EQ(s.core.CollectNow(), 0);
    s.core.valueStack.Drop();
    keptObject->Unhold();
    EXPECT_EQ(s.core.CollectNow(), 2);
    EXPECT_EQ(s.core.objects.count, base);
    EXPECT_EQ(s.core.collectThreshold, base + base / 4);
}

TEST(ScriptLifetime, LongChainsAreFreedWithoutRecursionOnASmallStack) {
    ScriptCore s;
    const uint32_t base = s.core.objects.count;
    OnSmallStack([&]() {
        // A chain of 10^5 objects in a cycle: Collect marks with a worklist.
        ScriptValue head = s.NewObject();
        ScriptValue current{};
        current.Assign(&s.core, head);
        for (int i = 0; i < 100000; ++i) {
            ScriptValue next = s.NewObject();
            s.Set(current.ObjectValue(), "next", next);
            current.MoveFrom(next);
        }
        s.Set(current.ObjectValue(), "next", head);
        current.Release();
        // Held: everything survives a pass.
        head.ObjectValue()->Hold();
        EXPECT_EQ(s.core.CollectNow(), 0);
        head.ObjectValue()->Unhold();
        head.Release();
        EXPECT_EQ(s.core.CollectNow(), 100001);
        // Without the cycle, dropping the head frees the chain by counting, in a loop.
        ScriptValue first = s.NewObject();
        current.Assign(&s.core, first);
        for (int i = 0; i < 100000; ++i) {
            ScriptValue next = s.NewObject();
            s.Set(current.ObjectValue(), "next", next);
            current.MoveFrom(next);
        }
        current.Release();
        first.Release();
    });
    EXPECT_EQ(s.core.objects.count, base);
}

TEST(ScriptLifetime, CollectTriggerRules) {
    VeskTest::FakeClock clock(1000000);
    clock.Set(1000 * 1000);
    ScriptCore s;
    s.core.lastCollectTime = VeskSystem::GetMilliseconds31();
    s.core.collectThreshold = 1000;
    EXPECT_FALSE(s.core.CollectGarbage()); // recent and below the threshold
    clock.Set((1000 + 60001) * 1000);
    s.core.display.contextCount = 1;
    EXPECT_FALSE(s.core.CollectGarbage()); // a script is running
    s.core.display.contextCount = 0;
    s.core.collectionBlocked = true;
    EXPECT_FALSE(s.core.CollectGarbage());
    s.core.collectionBlocked = false;
    EXPECT_TRUE(s.core.CollectGarbage());
    s.core.collectThreshold = 0;
    std::vector<ScriptValue> live;
    for (int i = 0; i < 8; ++i) {
        live.push_back(s.NewObject());
        live.back().ObjectValue()->Hold(); // values outside the player are no roots
    }
    EXPECT_TRUE(s.core.CollectGarbage());
    s.core.collectThreshold = 0;
    EXPECT_TRUE(s.core.CollectGarbage());
    s.core.collectThreshold = 0;
    EXPECT_FALSE(s.core.CollectGarbage()); // three passes a step
    s.core.BeginScriptStep();
    s.core.collectThreshold = 0;
    EXPECT_TRUE(s.core.CollectGarbage());
    EXPECT_EQ(s.core.collectThreshold, s.core.objects.count * 5 / 4);
    for (ScriptValue& v : live) {
        v.ObjectValue()->Unhold();
        v.Release();
    }
}

void MarkTestRoot(CorePlayer*, ObjectMarker& marker, void* user) { marker.Mark(static_cast<ScriptObject*>(user)); }

TEST(ScriptLifetime, RegisteredRootsAndGlobalsSurvive) {
    ScriptCore s;
    ScriptValue rooted = s.NewObject();
    s.Set(rooted.ObjectValue(), "self", rooted);
    ASSERT_TRUE(s.core.AddRootMarker(MarkTestRoot, rooted.ObjectValue()));
    ScriptObject* global = s.core.GetGlobalObject(true);
    s.Put(global, "g", s.Text("global value"));
    rooted.Release();
    EXPECT_EQ(s.core.CollectNow(), 0);
    EXPECT_EQ(s.Get(global, "g"), "global value");
}

TEST(ScriptLifetime, ExtensionRecordIsCopiedOnWrite) {
    ScriptCore s;
    ScriptValue a = s.NewObject();
    ScriptValue b = s.NewObject();
    EXPECT_EQ(a.ObjectValue()->extension, b.ObjectValue()->extension);
    ASSERT_TRUE(a.ObjectValue()->SetClassName("Widget"));
    EXPECT_NE(a.ObjectValue()->extension, b.ObjectValue()->extension);
    EXPECT_STREQ(a.ObjectValue()->ClassName(), "Widget");
    EXPECT_EQ(b.ObjectValue()->ClassName(), nullptr);
    ExtensionRecord* own = a.ObjectValue()->extension;
    a.ObjectValue()->SetClassName("Widget");
    EXPECT_EQ(a.ObjectValue()->extension, own);
    EXPECT_TRUE(b.ObjectValue()->extension->value.IsUndefined());
    a.Release();
    b.Release();
}

TEST(ScriptLifetime, ScopeChainsHoldTenEntries) {
    ScriptCore s;
    std::vector<ScriptValue> objects;
    ScopeChain chain;
    chain.Init();
    for (int i = 0; i < 11; ++i) {
        objects.push_back(s.NewObject());
        const bool pushed = chain.PushObject(objects.back().ObjectValue(), true);
        EXPECT_EQ(pushed, i < 10) << i;
    }
    EXPECT_EQ(chain.count, 10);
    EXPECT_TRUE(chain.IsFull());
    EXPECT_EQ(objects[0].ObjectValue()->refCount, 2u);
    // Bounded entries go when the position leaves their range.
    chain.entries[9]->start = 10;
    chain.entries[9]->end = 20;
    chain.DropOutside(30);
    EXPECT_EQ(chain.count, 9);
    ScopeChain copy;
    copy.Init();
    copy.CopyFrom(chain);
    EXPECT_EQ(copy.entries[0]->shareCount, 2);
    copy.Clear();
    chain.Clear();
    EXPECT_EQ(objects[0].ObjectValue()->refCount, 1u);
    for (ScriptValue& v : objects)
        v.Release();
}

TEST(ScriptLifetime, FunctionCodeOutlivesTheMovieData) {
    ScriptCore s;
    std::vector<std::string> lines = {"push s:\"a\"", "pop", "end"};
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(SwfGen::AssembleActions(lines, &code, &error)) << error;
    std::vector<uint8_t> data(64, 0);
    std::memcpy(data.data() + 16, code.data(), code.size());
    MovieStream movie(&s.core);
    movie.dataBuffer = data.data();
    movie.dataLength = static_cast<int32_t>(data.size());
    movie.streamFlags |= FunctionObject::kStreamRegistersFunctions;
    s.core.levelZero = &movie;
    FunctionObject* function = FunctionObject::New(&s.core);
    function->AddRef();
    function->SetCode(data.data() + 16, data.data(), static_cast<int32_t>(code.size()), nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(function->code, data.data() + 16); // in place, found among the levels
    ASSERT_NE(movie.functionHolder, nullptr);
    EXPECT_EQ(static_cast<DataHolder*>(movie.functionHolder)->functionCount, 1);
    DataHolder::DetachAll(&s.core, reinterpret_cast<DataHolder**>(&movie.functionHolder));
    std::fill(data.begin(), data.end(), 0xEE);
    ASSERT_NE(function->code, nullptr);
    EXPECT_EQ(function->ownsCode, 1);
    EXPECT_EQ(std::memcmp(function->code, code.data(), code.size()), 0);
    EXPECT_TRUE(function->IsCallable());
    // A movie whose data is discarded after loading: the code is copied at once.
    movie.streamFlags |= FunctionObject::kStreamDataDiscarded;
    FunctionObject* copied = FunctionObject::New(&s.core);
    copied->AddRef();
    copied->SetCode(data.data() + 16, data.data(), 4, nullptr, &movie, nullptr, 0);
    EXPECT_NE(copied->code, data.data() + 16);
    EXPECT_EQ(copied->ownsCode, 1);
    s.core.levelZero = nullptr;
    copied->Release();
    function->Release();
    if (movie.functionHolder != nullptr)
        DataHolder::Release(reinterpret_cast<DataHolder**>(&movie.functionHolder), 0, nullptr);
    movie.dataBuffer = nullptr;
    movie.dataLength = 0;
}

TEST(ScriptLifetime, ConstantPoolsConvertLazilyAndBeforeTheDataGoes) {
    ScriptCore s;
    std::vector<std::string> lines = {"constantpool \"alpha\" \"beta\" \"\""};
    std::vector<uint8_t> record;
    std::string error;
    ASSERT_TRUE(SwfGen::AssembleActions(lines, &record, &error)) << error;
    ASSERT_GT(record.size(), 3u);
    std::vector<uint8_t> body(record.begin() + 3, record.end());
    ConstantPool* pool = ConstantPool::Parse(&s.core, body.data(), static_cast<int32_t>(body.size()), 8);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->count, 3);
    EXPECT_EQ(pool->converted[0], 0);
    ScriptValue out{};
    ASSERT_TRUE(pool->Get(1, &out, 8));
    EXPECT_EQ(s.String(out), "beta");
    pool->ConvertAll(8);
    std::fill(body.begin(), body.end(), 0);
    ASSERT_TRUE(pool->Get(0, &out, 8));
    EXPECT_EQ(s.String(out), "alpha");
    EXPECT_FALSE(pool->Get(3, &out, 8));
    EXPECT_FALSE(pool->Get(-1, &out, 8));
    out.Release();
    pool->Release();
    // A lying count reads what is there and leaves the rest undefined.
    const uint8_t lying[] = {5, 0, 'x', 0, 'y'};
    ConstantPool* shortPool = ConstantPool::Parse(&s.core, lying, sizeof(lying), 8);
    ASSERT_NE(shortPool, nullptr);
    EXPECT_EQ(shortPool->count, 5);
    ScriptValue v{};
    ASSERT_TRUE(shortPool->Get(0, &v, 8));
    EXPECT_EQ(s.String(v), "x");
    ASSERT_TRUE(shortPool->Get(1, &v, 8));
    EXPECT_TRUE(v.IsUndefined());
    v.Release();
    shortPool->Release();
    ConstantPool* empty = ConstantPool::Parse(&s.core, lying, 1, 8);
    EXPECT_EQ(empty->count, 0);
    empty->Release();
}

} // namespace
