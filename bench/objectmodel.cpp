// Object-model hot paths beside their obvious standard peers: handle copies
// beside shared_ptr copies, kind tests beside dynamic_cast, class lookup by id
// beside unordered_map, and container lookup by object id beside unordered_map.
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

// A chain of twelve reflected classes: Deep<11> derives from Deep<10> ... from ManagedObject.
template <int N>
class Deep : public std::conditional_t<N == 0, ManagedObject, Deep<N - 1>> {
    KV_REFLECTED_CLASS_ID(Deep, 0x51000000u + N)
};

template <int N>
constinit ClassDescriptor Deep<N>::s_classDescriptor =
    Engine::DescribeClass<Deep<N>>("Deep", N == 0 ? ManagedObject::kClassID : 0x51000000u + N - 1);

template <int N>
void Deep<N>::RegisterClass() {
    if constexpr (N > 0)
        Deep<N - 1>::RegisterClass();
    ClassManager::RegisterClass(&s_classDescriptor);
}

class Sibling : public Deep<3> {
    KV_REFLECTED_CLASS(Sibling)
};
constinit ClassDescriptor Sibling::s_classDescriptor = Engine::DescribeClass<Sibling>("Sibling", Deep<3>::kClassID);
void Sibling::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constexpr uint32_t kClassCount = 3330;
ClassDescriptor* g_synthetic = nullptr;

// Started once for the whole program and left to process exit.
void EnsureObjectModel() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    Deep<11>::RegisterClass();
    Sibling::RegisterClass();
    // Enough further classes for a registry of the program's size.
    const uint32_t extra = kClassCount - ClassManager::Get()->GetClassCount();
    g_synthetic = static_cast<ClassDescriptor*>(
        System::Memory::AllocateArray(extra, sizeof(ClassDescriptor), nullptr));
    for (uint32_t i = 0; i < extra; ++i) {
        g_synthetic[i] = Deep<0>::s_classDescriptor;
        g_synthetic[i].classID = 0x1000 + i * 0x9E3779B1u;
        ClassManager::RegisterClass(&g_synthetic[i]);
    }
    ClassManager::Validate();
}

void HandleCopyRelease(benchmark::State& state) {
    static ManagedObject* object = nullptr;
    static Handle* shared = nullptr;
    if (state.thread_index() == 0) {
        EnsureObjectModel();
        object = static_cast<ManagedObject*>(Engine::CreateInstance<Deep<0>>(0, nullptr));
        shared = new Handle(object);
    }
    for (auto _ : state) {
        Handle copy(*shared);
        benchmark::DoNotOptimize(copy.GetContainer());
    }
    if (state.thread_index() == 0) {
        delete shared;
        Object::Delete(object);
    }
}
BENCHMARK(HandleCopyRelease)->Threads(1)->Threads(8)->UseRealTime();

void SharedPtrCopyRelease(benchmark::State& state) {
    static std::shared_ptr<int>* shared = nullptr;
    if (state.thread_index() == 0)
        shared = new std::shared_ptr<int>(std::make_shared<int>(1));
    for (auto _ : state) {
        std::shared_ptr<int> copy(*shared);
        benchmark::DoNotOptimize(copy.get());
    }
    if (state.thread_index() == 0)
        delete shared;
}
BENCHMARK(SharedPtrCopyRelease)->Threads(1)->Threads(8)->UseRealTime();

void IsKindOfDeep(benchmark::State& state) {
    EnsureObjectModel();
    Object* objects[2] = {Engine::CreateInstance<Deep<11>>(0, nullptr), Engine::CreateInstance<Sibling>(0, nullptr)};
    const ClassDescriptor* target = &Deep<6>::s_classDescriptor;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(objects[i++ & 1]->IsKindOf(target));
    }
    for (Object* o : objects)
        Object::Delete(o);
}
BENCHMARK(IsKindOfDeep);

void DynamicCastDeep(benchmark::State& state) {
    EnsureObjectModel();
    Object* objects[2] = {Engine::CreateInstance<Deep<11>>(0, nullptr), Engine::CreateInstance<Sibling>(0, nullptr)};
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dynamic_cast<Deep<6>*>(objects[i++ & 1]));
    }
    for (Object* o : objects)
        Object::Delete(o);
}
BENCHMARK(DynamicCastDeep);

std::vector<ClassID> RandomClassIDs() {
    std::vector<ClassID> ids;
    for (const ClassManager::ClassPair& p : ClassManager::Get()->GetClassMap())
        ids.push_back(p.id);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    return ids;
}

void FindClassBinarySearch(benchmark::State& state) {
    EnsureObjectModel();
    const std::vector<ClassID> ids = RandomClassIDs();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassManager::FindClass(ids[i]));
        i = (i + 1) % ids.size();
    }
}
BENCHMARK(FindClassBinarySearch);

void FindClassUnorderedMap(benchmark::State& state) {
    EnsureObjectModel();
    const std::vector<ClassID> ids = RandomClassIDs();
    std::unordered_map<ClassID, ClassDescriptor*> map;
    for (const ClassManager::ClassPair& p : ClassManager::Get()->GetClassMap())
        map.emplace(p.id, p.descriptor);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(ids[i])->second);
        i = (i + 1) % ids.size();
    }
}
BENCHMARK(FindClassUnorderedMap);

constexpr uint32_t kIdCount = 4096;

struct IdFixture {
    std::vector<Reference> references;
    std::vector<ObjectID> ids;
    IdFixture() {
        EnsureObjectModel();
        references.resize(kIdCount);
        for (uint32_t i = 0; i < kIdCount; ++i) {
            const ObjectID id = 0x200000 + i * 13;
            references[i].Acquire(id, static_cast<ManagedObject*>(Engine::CreateInstance<Deep<0>>(id, nullptr)));
            ids.push_back(id);
        }
        std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
    }
    ~IdFixture() {
        for (Reference& r : references)
            r.Release();
    }
};

void AcquireContainerJudy(benchmark::State& state) {
    IdFixture fixture;
    HandleManager* manager = HandleManager::Get();
    size_t i = 0;
    for (auto _ : state) {
        HandleContainer* c = manager->AcquireContainer(fixture.ids[i], nullptr);
        benchmark::DoNotOptimize(c);
        HandleValue::ReleaseReference(c);
        i = (i + 1) % fixture.ids.size();
    }
}
BENCHMARK(AcquireContainerJudy);

void AcquireContainerUnorderedMap(benchmark::State& state) {
    IdFixture fixture;
    std::unordered_map<ObjectID, HandleContainer*> map;
    for (const Reference& r : fixture.references)
        map.emplace(r.GetObjectID(), r.GetContainer());
    size_t i = 0;
    for (auto _ : state) {
        HandleContainer* c = map.find(fixture.ids[i])->second;
        HandleValue::AddReference(c);
        benchmark::DoNotOptimize(c);
        HandleValue::ReleaseReference(c);
        i = (i + 1) % fixture.ids.size();
    }
}
BENCHMARK(AcquireContainerUnorderedMap);

} // namespace
