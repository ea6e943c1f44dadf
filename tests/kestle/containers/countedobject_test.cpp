#include "kestle/containers/countedobject.h"

#include "kestle/memory/memallochelper.h"
#include "tests/kestle/containers/testmemorylayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_destroyed{0};

class Shared : public Kestle::CountedObject {
public:
    explicit Shared(int v) : value(v) {}
    ~Shared() override { g_destroyed.fetch_add(1); }
    int value;
};

// A second base in front moves the counted base away from the block start.
struct Padding {
    virtual ~Padding() = default;
    char bytes[24] = {};
};
class Offset : public Padding, public Shared {
public:
    Offset() : Shared(5) {}
};

class FreeRecorder : public TestMemoryLayer {
public:
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        kinds.push_back(kind);
        owners.push_back(allocator);
        TestMemoryLayer::Free(kind, pointer, allocator, line, file);
    }
    std::vector<uint32_t> kinds;
    std::vector<Kestle::Allocator*> owners;
};

TEST(CountedPtr, NullAndSelfAssignment) {
    g_destroyed = 0;
    {
        Kestle::CountedPtr<Shared> empty(nullptr);
        empty.Assign(nullptr);
        EXPECT_FALSE(empty);
    }
    Shared* object = System::Memory::NewObject<Shared>(nullptr, 1);
    ASSERT_NE(object, nullptr);
    {
        Kestle::CountedPtr<Shared> only(object);
        EXPECT_EQ(object->GetReferenceCount(), 1);
        only.Assign(object);
        only = only;
        EXPECT_EQ(object->GetReferenceCount(), 1);
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(CountedPtr, LastReleaseFreesToOwningAllocator) {
    g_destroyed = 0;
    FreeRecorder layer;
    Offset* object = System::Memory::NewObject<Offset>(nullptr);
    ASSERT_NE(object, nullptr);
    void* block = object;
    Kestle::Allocator* owner = Kestle::FindAllocator(block);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(static_cast<void*>(static_cast<Kestle::CountedObject*>(object)), block);
    {
        Kestle::CountedPtr<Shared> first(object);
        {
            Kestle::CountedPtr<Shared> second(first);
            EXPECT_EQ(object->GetReferenceCount(), 2);
        }
        EXPECT_EQ(g_destroyed, 0);
        EXPECT_TRUE(layer.kinds.empty());
    }
    EXPECT_EQ(g_destroyed, 1);
    ASSERT_EQ(layer.kinds.size(), 1u);
    EXPECT_EQ(layer.kinds[0], uint32_t(Kestle::kKindObjectDelete));
    EXPECT_EQ(layer.owners[0], owner);
    EXPECT_TRUE(layer.WasFreed(block));
}

TEST(CountedPtr, UntakenObjectIsNeverFreed) {
    g_destroyed = 0;
    Shared* object = System::Memory::NewObject<Shared>(nullptr, 3);
    Kestle::CountedPtr<Shared> other(System::Memory::NewObject<Shared>(nullptr, 4));
    other = nullptr;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(object->GetReferenceCount(), 0);
    System::Memory::DeleteObject(object);
}

// Copies and releases on several threads; the object dies exactly once, after
// the last pointer is gone.
TEST(CountedPtr, ConcurrentCopiesDeleteOnce) {
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        g_destroyed = 0;
        std::vector<std::thread> workers;
        {
            Kestle::CountedPtr<Shared> root(System::Memory::NewObject<Shared>(nullptr, 9));
            for (int t = 0; t < threads; ++t) {
                workers.emplace_back([copy = root]() mutable {
                    for (int i = 0; i < 2000; ++i) {
                        Kestle::CountedPtr<Shared> a(copy);
                        Kestle::CountedPtr<Shared> b;
                        b = a;
                        EXPECT_EQ(b->value, 9);
                    }
                });
            }
        }
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(g_destroyed, 1);
    }
}

} // namespace
