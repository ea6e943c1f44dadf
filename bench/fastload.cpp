// Binary fast-load of a 10,000-object synthetic stream beside a memcpy of the
// same bytes; load-block carving beside glibc malloc; typed-array assignment
// beside std::vector copy.
#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmodel.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/membootstrap.h"
#include "tests/support/bytesource.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class BenchObject : public ManagedObject {
    KV_REFLECTED_CLASS(BenchObject)
public:
    void LoadBinary(BinaryReadStream* stream) override {
        stream->ReadValue(value);
        stream->ReadValue(position);
    }
    int32_t value = 0;
    float position[4] = {};
};
constinit ClassDescriptor BenchObject::s_classDescriptor =
    Engine::DescribeClass<BenchObject>("BenchObject", ManagedObject::kClassID);
void BenchObject::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constexpr uint32_t kObjects = 10000;

void EnsureObjectModel() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    BenchObject::RegisterClass();
    ClassManager::Validate();
    LoadedObjectMap::Create();
}

// Per object: tag 0, id, class id, value, four floats (29 bytes). Objects with
// ids are also entered into the loaded-object map.
std::vector<uint8_t> SyntheticStream(bool withIDs = true) {
    Bytes b;
    for (uint32_t i = 0; i < kObjects; ++i) {
        b.u8(0).u32(withIDs ? i + 1 : 0).u32(BenchObject::kClassID).u32(i);
        for (int k = 0; k < 4; ++k)
            b.f32(float(i + k));
    }
    return b.data;
}

void DestroyAll(std::vector<ManagedObject*>& slots, Engine::LoadBlockAllocator& block) {
    for (ManagedObject*& object : slots) {
        if (object)
            object->~ManagedObject();
        object = nullptr;
    }
    LoadedObjectMap::Get()->Clear();
    block.Release();
}

void BM_FastLoad10k(benchmark::State& state) {
    EnsureObjectModel();
    ByteSource source(SyntheticStream(state.range(0) != 0));
    std::vector<ManagedObject*> slots(kObjects, nullptr);
    BinaryStream stream;
    DataLoader::Context context;
    stream.SetLoaderContext(&context);
    Engine::LoadBlockAllocator block;
    for (auto _ : state) {
        // Tearing down the last load and setting up the stream window and the
        // load block happen once per load, not per object: outside the timing.
        state.PauseTiming();
        DestroyAll(slots, block);
        source.Rewind();
        stream.Attach(&source, source.Size());
        block.Init(0, 0, 0, uint32_t(kObjects * sizeof(BenchObject)), 0);
        stream.SetLoadBlock(&block);
        state.ResumeTiming();
        for (uint32_t i = 0; i < kObjects; ++i)
            stream.ReadObjectPtr(&slots[i]);
        if (stream.Failed())
            state.SkipWithError("stream failed");
        benchmark::DoNotOptimize(slots.data());
    }
    DestroyAll(slots, block);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.Size()));
}
BENCHMARK(BM_FastLoad10k)->ArgName("ids")->Arg(0)->Arg(1);

void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SyntheticStream();
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes);

constexpr uint32_t kSmall = 1000000;

void BM_LoadBlockAllocate(benchmark::State& state) {
    EnsureObjectModel();
    for (auto _ : state) {
        Engine::LoadBlockAllocator block;
        block.Init(0, 0, 0, kSmall * 16, 0);
        for (uint32_t i = 0; i < kSmall; ++i)
            benchmark::DoNotOptimize(block.AllocateClass(8, 16));
        block.Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmall);
}
BENCHMARK(BM_LoadBlockAllocate)->Unit(benchmark::kMillisecond);

void BM_MallocSmall(benchmark::State& state) {
    std::vector<void*> blocks(kSmall);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSmall; ++i)
            blocks[i] = std::malloc(16);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmall);
}
BENCHMARK(BM_MallocSmall)->Unit(benchmark::kMillisecond);

void BM_AssignPlainArray(benchmark::State& state) {
    EnsureObjectModel();
    const PropertyTypeInfo type{0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeFloat)};
    SmallArray<float> source;
    for (uint32_t i = 0; i < 4096; ++i)
        source.PushBack(float(i));
    for (auto _ : state) {
        SmallArray<float> destination;
        PropertyArrayAccessor to(&destination, type, false);
        to.Assign(PropertyArrayAccessor(&source, type, false));
        benchmark::DoNotOptimize(destination.GetData());
    }
}
BENCHMARK(BM_AssignPlainArray);

void BM_VectorCopy(benchmark::State& state) {
    std::vector<float> source(4096);
    for (uint32_t i = 0; i < 4096; ++i)
        source[i] = float(i);
    for (auto _ : state) {
        std::vector<float> destination = source;
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_VectorCopy);

} // namespace
