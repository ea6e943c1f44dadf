// Tagged serializer throughput: a 10,000-object graph written and read through
// the binary back-end over a memory stream, beside a memcpy of the same bytes;
// keyed memory stream growth beside std::vector appends.
#include "engine/serialization/binaryserializerbackend.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/serialization/keyedmemorystream.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/memorystream.h"
#include "engine/object/objectmodel.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/memory/membootstrap.h"
#include "system/math/vector3.h"
#include "tests/engine/serialization/serializertesting.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

class BenchBody : public ManagedObject {
    KV_REFLECTED_CLASS(BenchBody)
public:
    uint32_t health = 100;
    float mass = 72.5f;
    zefVector3 position{1, 2, 3};
    int64_t stamp = 123456789;
    BenchBody* next = nullptr;
    void Serialize(ObjectSerializer* s) override;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PropertyDescriptor g_body[] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("health"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(BenchBody, health)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("mass"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(BenchBody, mass)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector3),
     PropertyDescriptor::MakeLocation(offsetof(BenchBody, position)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("stamp"), 0, PropertyDescriptor::MakeTypeWord(kTypeS64),
     PropertyDescriptor::MakeLocation(offsetof(BenchBody, stamp)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("next"), 0, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(BenchBody, next)), nullptr, nullptr, 0},
};
#pragma GCC diagnostic pop

} // namespace

constinit ClassDescriptor BenchBody::s_classDescriptor =
    Engine::DescribeClass<BenchBody>("BenchBody", ManagedObject::kClassID, 0, g_body, 5);
void BenchBody::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void BenchBody::Serialize(ObjectSerializer* s) {
    s->SetCurrentObject(this);
    if (!s->IsReading())
        s->BeginObject("BenchBody", nullptr, kClassID, 0, 0);
    for (PropertyDescriptor& d : g_body)
        s->MemberProperty(this, &d);
    s->EndObject();
}

namespace {

constexpr int kObjects = 10000;

void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    BenchBody::RegisterClass();
    ClassManager::Validate();
}

// The graph: each body points at the next (written by id: no ids, so status 2 with 0).
std::vector<BenchBody*>& Graph() {
    static std::vector<BenchBody*>* graph = nullptr;
    if (!graph) {
        graph = new std::vector<BenchBody*>();
        for (int i = 0; i < kObjects; ++i)
            graph->push_back(static_cast<BenchBody*>(Engine::CreateInstance<BenchBody>(0, nullptr)));
        for (int i = 0; i + 1 < kObjects; ++i)
            (*graph)[i]->next = (*graph)[i + 1];
    }
    return *graph;
}

std::vector<uint8_t> WriteGraph() {
    std::vector<uint8_t> bytes;
    SerializerTesting::WriteStream(
        &bytes,
        [](ObjectSerializer& s) {
            s.BeginStream(nullptr);
            for (BenchBody* body : Graph()) {
                Object* root = body;
                s.SerializeObject(&root, nullptr);
            }
            s.EndStream();
        },
        {.growthStep = 1 << 20});
    return bytes;
}

void SerializerWriteGraph(benchmark::State& state) {
    Start();
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryStream* stream = MemoryStream::CreateWriter(1 << 20, 1 << 20, true);
        BinarySerializerBackend* backend = BinarySerializerBackend::Create(stream);
        {
            ObjectSerializer s(backend);
            s.BeginStream(nullptr);
            for (BenchBody* body : Graph()) {
                Object* root = body;
                s.SerializeObject(&root, nullptr);
            }
            s.EndStream();
        }
        bytes = stream->GetSize();
        delete backend;
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(SerializerWriteGraph)->Unit(benchmark::kMillisecond);

void SerializerReadGraph(benchmark::State& state) {
    Start();
    const std::vector<uint8_t> bytes = WriteGraph();
    std::vector<Object*> read(kObjects, nullptr);
    for (auto _ : state) {
        MemoryStream* stream = MemoryStream::CreateReader(bytes.data(), uint32_t(bytes.size()), false);
        BinarySerializerBackend* backend = BinarySerializerBackend::Create(stream);
        {
            ObjectSerializer s(backend);
            s.BeginStream(nullptr);
            for (Object*& slot : read)
                s.SerializeObject(&slot, nullptr); // refills the objects of the last pass
        }
        delete backend;
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
    for (Object* o : read)
        Object::Delete(o);
}
BENCHMARK(SerializerReadGraph)->Unit(benchmark::kMillisecond);

void MemcpyGraphBytes(benchmark::State& state) {
    Start();
    const std::vector<uint8_t> bytes = WriteGraph();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}
BENCHMARK(MemcpyGraphBytes)->Unit(benchmark::kMillisecond);

constexpr uint32_t kAppendBytes = 8 << 20;

void KeyedStreamGrowth(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        KeyedMemoryStream* stream = KeyedMemoryStream::Create(0, true, 0);
        for (uint32_t i = 0; i < kAppendBytes / 4; ++i)
            stream->Write32(i);
        benchmark::DoNotOptimize(stream->GetData());
        delete stream;
    }
    state.SetBytesProcessed(int64_t(kAppendBytes) * state.iterations());
}
BENCHMARK(KeyedStreamGrowth)->Unit(benchmark::kMillisecond);

void VectorAppendGrowth(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> buffer;
        for (uint32_t i = 0; i < kAppendBytes / 4; ++i) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&i);
            buffer.insert(buffer.end(), p, p + 4);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(kAppendBytes) * state.iterations());
}
BENCHMARK(VectorAppendGrowth)->Unit(benchmark::kMillisecond);

} // namespace
