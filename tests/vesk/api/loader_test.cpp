#include "vesk/support/playerharness.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/dataindex.h"
#include "vesk/api/imageresources.h"
#include "vesk/api/moviefileresource.h"
#include "vesk/api/pendingresources.h"
#include "vesk/api/requesttable.h"
#include "vesk/api/resourceregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace Vesk;
using VeskTest::MemoryFile;
using VeskTest::PlayerHarness;

// A resource whose slots follow a script: how start and step end, and children
// they add.
class ScriptedResource : public Resource {
public:
    int32_t startEnds = kLoading; // kFailed: start fails
    int32_t stepEnds = kLoading;  // kFailed: step fails
    Resource* addInStart = nullptr;
    Resource* addInStep = nullptr; // added once
    int starts = 0, steps = 0, failures = 0;

    void Start(WalkContext* context) override {
        ++starts;
        if (startEnds == kFailed)
            SetState(kFailed);
        if (addInStart)
            AddDependency(addInStart, context);
    }
    void Step(WalkContext* context) override {
        ++steps;
        if (stepEnds == kFailed)
            SetState(kFailed);
        if (addInStep) {
            AddDependency(addInStep, context);
            addInStep = nullptr;
        }
    }
    void OnFailure() override { ++failures; }
};

struct Owned {
    explicit Owned(Resource* r) : resource(r) { r->Retain(); }
    ~Owned() { resource->Release(); }
    Resource* resource;
};

class StreamOnly : public HostStream {
public:
    bool IsComplete() override { return complete.load(); }
    bool HasFailed() override { return failed.load(); }
    std::atomic<bool> complete{false}, failed{false};
};

TEST(ResourceWalk, Table) {
    VeskTest::LibraryScope library;
    {
        // At once: start, one step, done.
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kDone);
        EXPECT_EQ(r->starts, 1);
        EXPECT_EQ(r->steps, 1);
        Resource::Walk(r, nullptr); // finished resources never restart
        EXPECT_EQ(r->starts, 1);
    }
    {
        // A stream answering later keeps the parent loading until it completes.
        StreamOnly stream;
        stream.state = HostStream::kLoading;
        stream.asynchronous = 1;
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        r->addInStart = NewResource<StreamStatusResource>(&stream);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kLoading);
        EXPECT_EQ(r->steps, 0);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kLoading);
        stream.complete = true;
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kDone);
        EXPECT_EQ(r->DependencyCount(), 0u);
    }
    {
        // Start failing (a negative open): on-failure once, no step.
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        r->startEnds = Resource::kFailed;
        Resource::Walk(r, nullptr);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kFailed);
        EXPECT_EQ(r->failures, 1);
        EXPECT_EQ(r->steps, 0);
    }
    {
        // Complete and failed both reported: failure wins.
        StreamOnly stream;
        stream.state = HostStream::kLoading;
        stream.asynchronous = 1;
        stream.complete = true;
        stream.failed = true;
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        r->addInStart = NewResource<StreamStatusResource>(&stream);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kFailed);
        EXPECT_EQ(r->failures, 1);
    }
    {
        // A step that adds a dependency does not finish: the walk goes on with it.
        auto* child = NewResource<ScriptedResource>();
        Owned holdChild(child);
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        r->addInStep = child;
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kDone);
        EXPECT_EQ(r->steps, 2);
        EXPECT_EQ(child->GetState(), Resource::kDone);
    }
    {
        // A failing dependency fails the parent in the same walk, on-failure once.
        auto* child = NewResource<ScriptedResource>();
        Owned holdChild(child);
        child->stepEnds = Resource::kFailed;
        auto* r = NewResource<ScriptedResource>();
        Owned hold(r);
        r->addInStart = child;
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), Resource::kFailed);
        EXPECT_EQ(r->failures, 1);
        EXPECT_EQ(child->failures, 1);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->failures, 1);
    }
}

Resource* MakeScripted(const ResourceKey&) { return NewResource<ScriptedResource>(); }

ResourceKey Key(const char* resolved) {
    ResourceKey key;
    key.resolved.Assign(resolved);
    key.given.Assign(resolved);
    return key;
}

TEST(ResourceRegistryTest, HashSharingAndRenewal) {
    VeskTest::LibraryScope library;
    EXPECT_EQ(ResourceRegistry::Hash(SharedByteString()), 0u);
    EXPECT_EQ(ResourceRegistry::Hash(SharedByteString("")), 0u);
    // h = 'a' = 97; 97 * 33 + 'b' = 3299; 3299 % 37 = 6.
    EXPECT_EQ(ResourceRegistry::Hash(SharedByteString("ab")), 3299u % 37);
    // Bytes are signed: 0xFF counts as -1, h wraps at 32 bits.
    EXPECT_EQ(ResourceRegistry::Hash(SharedByteString("\xFF")), 0xFFFFFFFFu % 37);
    EXPECT_TRUE(ResourceRegistry::SameKey(SharedByteString(), SharedByteString("")));

    ResourceRegistry registry(&MakeScripted);
    Resource* a = registry.FindOrCreate(Key("http://x/a.swf"));
    Resource* b = registry.FindOrCreate(Key("http://x/a.swf"));
    Resource* empty = registry.FindOrCreate(Key(""));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(registry.Count(), 2u);
    a->Release();
    b->Release();
    EXPECT_EQ(registry.Count(), 1u); // the last release removed the entry
    Resource* renewed = registry.FindOrCreate(Key("http://x/a.swf"));
    EXPECT_EQ(renewed->RefCount(), 1);
    EXPECT_EQ(renewed->GetState(), Resource::kIdle);
    renewed->Release();
    empty->Release();
    EXPECT_EQ(registry.Count(), 0u);
}

TEST(MovieFileResourceTest, StreamAnswers) {
    struct Row {
        const char* name;
        size_t size;
        MemoryFile::Mode mode;
        bool direct;
        VeskResult directAnswer;
        int32_t state;
        VeskResult failure;
        bool copied;
    };
    const Row rows[] = {
        {"copied", 100, MemoryFile::kAtOnce, false, kVeskNotHandled, Resource::kDone, 0, true},
        {"copied after -26", 100, MemoryFile::kAtOnce, false, -26, Resource::kDone, 0, true},
        {"direct", 100, MemoryFile::kAtOnce, true, 0, Resource::kDone, 0, false},
        {"other direct failure", 100, MemoryFile::kAtOnce, false, -5, Resource::kFailed, -5, false},
        {"empty", 0, MemoryFile::kAtOnce, false, kVeskNotHandled, Resource::kFailed, -6, false},
        {"short read", 100, MemoryFile::kShortRead, false, kVeskNotHandled, Resource::kFailed, -1, false},
        {"open fails", 100, MemoryFile::kFailOpen, false, kVeskNotHandled, Resource::kFailed, -3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlayerHarness h;
        MemoryFile& file = h.services.AddFile("f", std::vector<uint8_t>(row.size, 7), row.mode);
        file.direct = row.direct;
        file.directAnswer = row.directAnswer;
        auto* r = static_cast<MovieFileResource*>(MovieFileResource::Make(Key("f")));
        Owned hold(r);
        Resource::Walk(r, nullptr);
        EXPECT_EQ(r->GetState(), row.state);
        EXPECT_EQ(r->failure, row.failure);
        EXPECT_EQ(r->block != nullptr, row.copied);
        if (row.state == Resource::kDone) {
            EXPECT_EQ(r->data.size, row.size);
            EXPECT_EQ(r->data.data == file.bytes.data(), row.direct);
        } else {
            EXPECT_EQ(r->data.data, nullptr);
            EXPECT_EQ(h.services.liveStreams.load(), 0);
        }
    }
}

TEST(ImageResources, DefaultServicesMakeNoStreamAndImageMoviesFail) {
    VeskTest::LibraryScope library;
    Resource* movie = ResourceRegistry::ImageMovies()->FindOrCreate(Key("pic.png"));
    ASSERT_NE(movie, nullptr);
    Resource::Walk(movie, nullptr);
    EXPECT_EQ(movie->GetState(), Resource::kFailed);
    movie->Release();
    EXPECT_EQ(ResourceRegistry::ImageMovies()->Count(), 0u);
    EXPECT_EQ(ResourceRegistry::ImageStreams()->Count(), 0u);
}

TEST(ImageResources, TwoMoviesShareOneImageStream) {
    PlayerHarness h;
    h.services.AddFile("pic.png", {1, 2, 3});
    ResourceRegistry* streams = ResourceRegistry::ImageStreams();
    Resource* a = streams->FindOrCreate(Key("pic.png"));
    Resource* b = streams->FindOrCreate(Key("pic.png"));
    EXPECT_EQ(a, b);
    Resource::Walk(a, nullptr);
    EXPECT_EQ(a->GetState(), Resource::kDone);
    EXPECT_EQ(h.services.imageStreamsMade.load(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(h.services.liveStreams.load(), 0);
    // The image movie waits on the stream, then fails in its builder.
    Resource* movie = ResourceRegistry::ImageMovies()->FindOrCreate(Key("pic.png"));
    Resource::Walk(movie, nullptr);
    EXPECT_EQ(movie->GetState(), Resource::kFailed);
    movie->Release();
    EXPECT_EQ(streams->Count(), 0u);
}

// Requests made by the core through its loader hook.
TEST(RequestTableTest, AtOnceLaterAndFailing) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    const std::vector<uint8_t> child = VeskTest::CompileMovie(VeskTest::kHarnessMovie);
    h.services.AddFile("now.swf", child);
    h.services.AddFile("later.swf", child, MemoryFile::kLater);
    h.services.AddFile("never.swf", child, MemoryFile::kFailLater);
    CorePlayer* core = h.Core();
    CoreRequest* now = core->LoadUrl("now.swf", 1);
    CoreRequest* later = core->LoadUrl("later.swf", 2);
    CoreRequest* never = core->LoadUrl("never.swf", 3);
    CoreRequest* missing = core->LoadUrl("missing.swf", 4);
    ASSERT_TRUE(now && later && never && missing);
    EXPECT_EQ(now->state, CoreRequest::kComplete);
    EXPECT_EQ(now->size, child.size());
    EXPECT_EQ(now->finalValue, CoreRequest::kStateDelivered);
    EXPECT_EQ(later->state, CoreRequest::kOpen);
    EXPECT_EQ(never->state, CoreRequest::kOpen);
    EXPECT_EQ(missing->state, CoreRequest::kOpen); // the open failed: never entered
    EXPECT_EQ(h.Player()->requests.Count(), 2u);
    EXPECT_EQ(h.Advance(), 0);
    EXPECT_EQ(later->state, CoreRequest::kOpen);
    h.services.Complete("later.swf");
    h.services.Fail("never.swf");
    EXPECT_EQ(later->state, CoreRequest::kOpen); // nothing moves between advances
    EXPECT_EQ(h.Advance(), 0);
    EXPECT_EQ(later->state, CoreRequest::kComplete);
    EXPECT_EQ(later->size, child.size());
    EXPECT_EQ(never->state, CoreRequest::kFailed);
    EXPECT_EQ(h.Player()->requests.Count(), 0u);
    // Two pieces of data lent to the core; the core gives them back when it goes.
    EXPECT_EQ(DataIndex::Current()->Count(), 2u);
    VeskResult r;
    EXPECT_EQ(*h.player.UnloadMovie(&r), 0);
    EXPECT_EQ(ResourceRegistry::MovieFiles()->Count(), 0u);
    EXPECT_EQ(h.services.liveStreams.load(), 0);
}

TEST(RequestTableTest, TwoPlayersShareOneResource) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    VeskTest::RecordingPlayer second;
    VeskResult r;
    ASSERT_EQ(*second.LoadMovie(&r, h.movie.data(), static_cast<uint32_t>(h.movie.size()), 0), 0);
    h.services.AddFile("shared.swf", h.movie, MemoryFile::kLater);
    CoreRequest* a = h.Core()->LoadUrl("shared.swf", 1);
    CoreRequest* b = second.GetPlayerObject()->movie->core->core->LoadUrl("shared.swf", 1);
    EXPECT_EQ(h.services.dataStreamsMade.load(), 1);
    EXPECT_EQ(ResourceRegistry::MovieFiles()->Count(), 1u);
    h.services.Complete("shared.swf");
    h.Advance();
    second.Advance(&r, 1, 0, 0, 1);
    EXPECT_EQ(a->state, CoreRequest::kComplete);
    EXPECT_EQ(b->state, CoreRequest::kComplete);
    EXPECT_EQ(a->data, b->data);
    EXPECT_EQ(*second.UnloadMovie(&r), 0);
    EXPECT_EQ(ResourceRegistry::MovieFiles()->Count(), 1u);
    EXPECT_EQ(*h.player.UnloadMovie(&r), 0);
    EXPECT_EQ(ResourceRegistry::MovieFiles()->Count(), 0u);
}

TEST(RequestTableTest, ReplacedEntriesLetGoAndCancelFailsEveryRequest) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    h.services.AddFile("a.swf", h.movie, MemoryFile::kLater);
    h.services.AddFile("b.swf", h.movie, MemoryFile::kLater);
    RequestTable& table = h.Player()->requests;
    CoreRequest* request = h.Core()->LoadUrl("a.swf", 1);
    ASSERT_NE(request, nullptr);
    Resource* first = ResourceRegistry::MovieFiles()->FindOrCreate(Key("a.swf"));
    EXPECT_EQ(first->RefCount(), 3); // the table, the pending list and this test
    // The same id again for another file: the table lets go of the first file.
    EXPECT_TRUE(table.Request(request->id, "b.swf"));
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(first->RefCount(), 2);
    first->Release();
    CoreRequest* other = h.Core()->LoadUrl("a.swf", 2);
    EXPECT_EQ(table.Count(), 2u);
    table.Cancel();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(request->state, CoreRequest::kFailed);
    EXPECT_EQ(other->state, CoreRequest::kFailed);
    EXPECT_EQ(other->finalValue, 0);
    // An id the core does not know is nothing to do.
    EXPECT_EQ(CoreApi::DeliverRequest(h.Handle(), 999, "x", 1), 0);
    EXPECT_EQ(CoreApi::CompleteRequest(h.Handle(), 999, 0, 0), 0);
}

TEST(RequestTableTest, ImageMovieRequestsFailAtTheNextDelivery) {
    struct ImagePlayer : VeskTest::RecordingPlayer {
        VeskResult* ClassifyImageReference(VeskResult* result, int32_t, const char*, const char*,
                                           int32_t* classOut) override {
            *classOut = 0;
            *result = 0;
            return result;
        }
    };
    PlayerHarness h;
    h.services.AddFile("pic.png", {1, 2, 3}, MemoryFile::kLater);
    ImagePlayer player;
    VeskResult r;
    ASSERT_EQ(*player.LoadMovie(&r, h.movie.data(), static_cast<uint32_t>(h.movie.size()), 0), 0);
    CoreRequest* request = player.GetPlayerObject()->movie->core->core->LoadUrl("pic.png", 1);
    EXPECT_EQ(request->state, CoreRequest::kOpen);
    h.services.Complete("pic.png");
    player.Advance(&r, 1, 0, 0, 1);
    EXPECT_EQ(request->state, CoreRequest::kFailed);
}

TEST(RequestTableTest, StreamCompletedFromAnotherThread) {
    PlayerHarness h;
    ASSERT_EQ(h.Load(), 0);
    h.services.AddFile("far.swf", h.movie, MemoryFile::kLater);
    CoreRequest* request = h.Core()->LoadUrl("far.swf", 1);
    std::thread host([&] { h.services.Complete("far.swf"); });
    for (int i = 0; i < 1000 && request->state == CoreRequest::kOpen; ++i) {
        h.Advance();
        std::this_thread::yield();
    }
    host.join();
    h.Advance();
    EXPECT_EQ(request->state, CoreRequest::kComplete);
}

TEST(LoadFromUrl, AtOnceLoadsLaterDoesNotWait) {
    PlayerHarness h;
    h.services.AddFile("menu.swf", h.movie);
    h.services.AddFile("slow.swf", h.movie, MemoryFile::kLater);
    VeskResult r;
    EXPECT_EQ(*h.player.LoadMovieFromUrl(&r, "menu.swf"), 0);
    ASSERT_NE(h.Instance(), nullptr);
    EXPECT_EQ(h.player.GetFrameCount(), 1u);
    EXPECT_NE(h.Instance()->kept, nullptr);
    EXPECT_EQ(*h.player.LoadMovieFromUrl(&r, "slow.swf"), -1);
    EXPECT_EQ(h.Instance(), nullptr);
    EXPECT_EQ(*h.player.LoadMovieFromUrl(&r, "nothing.swf"), -1);
}

} // namespace
