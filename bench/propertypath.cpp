// Property path resolution on a 3-node path beside the plain pointer chase it
// replaces, and the property buffer's frame sync over a full pool beside a plain
// copy of the same values.
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/propertybuffer.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathresults.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <vector>

class BenchLeaf : public ManagedObject {
    KV_REFLECTED_CLASS(BenchLeaf)
public:
    int32_t value = 0;
};

class BenchNode : public ManagedObject {
    KV_REFLECTED_CLASS(BenchNode)
public:
    BenchNode* next = nullptr;
    BenchLeaf* leaf = nullptr;
};

namespace {

PropertyDescriptor g_leaf[1];
PropertyDescriptor g_node[2];

PropertyDescriptor Describe(const char* name, uint32_t typeWord, const void* object, const void* member,
                            ClassID valueClass) {
    const uint32_t offset = uint32_t(static_cast<const char*>(member) - static_cast<const char*>(object));
    PropertyDescriptor d{PropertyDescriptor::kSaved, Crc32::HashString(name), valueClass, typeWord,
                         PropertyDescriptor::MakeLocation(offset), nullptr, nullptr, 0};
    d.Prepare();
    return d;
}

} // namespace

constinit ClassDescriptor BenchLeaf::s_classDescriptor =
    Engine::DescribeClass<BenchLeaf>("BenchLeaf", ManagedObject::kClassID, 0, g_leaf, 1);
constinit ClassDescriptor BenchNode::s_classDescriptor =
    Engine::DescribeClass<BenchNode>("BenchNode", ManagedObject::kClassID, 0, g_node, 2);

void BenchLeaf::RegisterClass() {
    const BenchLeaf p;
    g_leaf[0] = Describe("value", PropertyDescriptor::MakeTypeWord(kTypeS32), &p, &p.value, 0);
    ClassManager::RegisterClass(&s_classDescriptor);
}

void BenchNode::RegisterClass() {
    const BenchNode p;
    g_node[0] = Describe("next", PropertyDescriptor::MakeTypeWord(kTypeObjectPtr), &p, &p.next, BenchNode::kClassID);
    g_node[1] = Describe("leaf", PropertyDescriptor::MakeTypeWord(kTypeObjectPtr), &p, &p.leaf, BenchLeaf::kClassID);
    ClassManager::RegisterClass(&s_classDescriptor);
}

namespace {

// Started once for the whole program and left to process exit.
void EnsureObjectModel() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    PropertyPathNode::RegisterClass();
    PropertyPath::RegisterClass();
    BenchLeaf::RegisterClass();
    BenchNode::RegisterClass();
    ClassManager::Validate();
}

BenchNode* MakeChain() {
    auto* root = static_cast<BenchNode*>(Engine::CreateInstance<BenchNode>(0, nullptr));
    root->next = static_cast<BenchNode*>(Engine::CreateInstance<BenchNode>(0, nullptr));
    root->next->leaf = static_cast<BenchLeaf*>(Engine::CreateInstance<BenchLeaf>(0, nullptr));
    root->next->leaf->value = 42;
    return root;
}

void BM_ResolveThreeNodes(benchmark::State& state) {
    EnsureObjectModel();
    BenchNode* root = MakeChain();
    const PropertyPath path("next.leaf.value");
    for (auto _ : state) {
        PropertyPathResults results;
        benchmark::DoNotOptimize(path.Resolve(root, &results, nullptr, 0, 0));
        benchmark::DoNotOptimize(results.GetCount());
    }
}
BENCHMARK(BM_ResolveThreeNodes);

void BM_PointerChase(benchmark::State& state) {
    EnsureObjectModel();
    BenchNode* root = MakeChain();
    for (auto _ : state) {
        benchmark::DoNotOptimize(root);
        int32_t* value = root && root->next && root->next->leaf ? &root->next->leaf->value : nullptr;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PointerChase);

void BM_PropertyBufferSync5000(benchmark::State& state) {
    EnsureObjectModel();
    PropertyBuffer* buffer = PropertyBuffer::Create();
    buffer->Init();
    std::vector<BenchLeaf*> leaves;
    for (uint32_t i = 0; i < PropertyBuffer::kPoolCapacity; ++i) {
        auto* leaf = static_cast<BenchLeaf*>(Engine::CreateInstance<BenchLeaf>(0, nullptr));
        leaves.push_back(leaf);
        PropertyBufferEntry* entry =
            buffer->AcquireEntry(nullptr, PropertyAccessor(leaf, g_leaf), g_leaf[0].GetTypeInfo(), -1, false);
        if (entry)
            entry->users.fetch_add(1);
    }
    int32_t value = 1;
    for (auto _ : state) {
        buffer->BeginSync();
        buffer->Sync();
        buffer->EndSync();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PropertyBuffer::kPoolCapacity);
    buffer->Shutdown();
    PropertyBuffer::Destroy();
}
BENCHMARK(BM_PropertyBufferSync5000);

void BM_PlainCopy5000(benchmark::State& state) {
    std::vector<int32_t> from(PropertyBuffer::kPoolCapacity, 3);
    std::vector<int32_t> to(PropertyBuffer::kPoolCapacity);
    for (auto _ : state) {
        for (size_t i = 0; i < from.size(); ++i)
            to[i] = from[i];
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PropertyBuffer::kPoolCapacity);
}
BENCHMARK(BM_PlainCopy5000);

} // namespace
