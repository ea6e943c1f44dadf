#pragma once
// What the serializer tests share: the member exchange of reflected test
// classes, whole streams written into and read back from memory through the
// binary back-end, class renames in written bytes, and the object model a
// fixture runs on. Free of the test framework, so that benchmarks may use it:
// helpers report failure in their result and the caller checks it.

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/genericobject.h"
#include "engine/serialization/keyedmemorystream.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/memorystream.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmodel.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/thread/scopedlock.h"
#include "system/math/crc32.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

class DynamicPropertiesSet;

namespace SerializerTesting {

// Shorthands for the property tables of test classes: a name's hash, a type word,
// a member's place and the usual flags.
constexpr uint32_t P(const char* name) { return Crc32::HashStringConst(name); }
constexpr uint32_t W(uint32_t type, uint32_t element = 0, uint32_t count = 0) {
    return PropertyDescriptor::MakeTypeWord(type, element, count);
}
constexpr uint32_t L(size_t offset, size_t inner = 0) {
    return PropertyDescriptor::MakeLocation(uint32_t(offset), uint32_t(inner));
}
constexpr uint32_t kSaved = PropertyDescriptor::kSaved;
constexpr uint32_t kOwned = kSaved | PropertyDescriptor::kOwnsPointer;
constexpr uint32_t kWordUnit = 2; // 4-byte packed word

// Written bytes by hand: a little-endian word, and a node (its size, then its content).
inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> NodeBytes(const std::vector<uint8_t>& content) {
    std::vector<uint8_t> b;
    PutU32(b, uint32_t(content.size()));
    b.insert(b.end(), content.begin(), content.end());
    return b;
}

// Whether an exchange takes ManagedObject's own members in before the class's.
enum class BaseMembers { kLeftOut, kIncluded };

// The exchange of a reflected test class: its declared properties in order,
// then its dynamic properties when it has a set.
template <BaseMembers base = BaseMembers::kLeftOut, typename T>
void ExchangeMembers(T* self, ObjectSerializer* s, DynamicPropertiesSet* extras = nullptr) {
    s->SetCurrentObject(self);
    if (!s->IsReading())
        s->BeginObject(T::s_classDescriptor.name, nullptr, T::kClassID, 0, 0);
    if constexpr (base == BaseMembers::kIncluded) {
        // The base's members belong to this object's node: no header of their own.
        const int32_t header = s->GetHeaderState();
        s->SetHeaderState(0);
        self->ManagedObject::Serialize(s);
        s->SetHeaderState(header);
        s->SetCurrentObject(self);
    }
    for (uint32_t i = 0; i < T::s_classDescriptor.propertyCount; ++i)
        s->MemberProperty(self, &T::s_classDescriptor.properties[i]);
    if (extras)
        s->SetDynamicProperties(extras);
    s->EndObject();
}

// A new object of the class, registered under id unless it is 0.
template <typename T>
T* MakeObject(ObjectID id = 0) {
    return static_cast<T*>(Engine::CreateInstance<T>(id, nullptr));
}

// How a stream is written or read; the defaults are a plain stream in mode 0.
struct StreamOptions {
    bool swapBytes = false;
    int32_t mode = 0;            // the serializer's
    uint32_t growthStep = 1024;  // of a write buffer
};

// The bytes exchange(serializer) writes through the binary back-end into a
// memory stream; false when the serializer failed.
template <typename Exchange>
bool WriteStream(std::vector<uint8_t>* bytes, Exchange&& exchange, const StreamOptions& options = {}) {
    MemoryStream* stream = MemoryStream::CreateWriter(0, options.growthStep, true);
    if (options.swapBytes)
        stream->SetFlags(SerializationStream::kSwapBytes);
    const std::unique_ptr<BinarySerializerBackend> backend(BinarySerializerBackend::Create(stream));
    bool failed = false;
    {
        ObjectSerializer s(backend.get());
        s.SetMode(options.mode);
        exchange(s);
        failed = s.Failed();
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    stream->GetWritten(&data, &size);
    bytes->assign(data, data + size);
    return !failed;
}

// One object as a whole stream: header, the object, its prerequisites.
inline bool WriteObject(Object* object, std::vector<uint8_t>* bytes, const StreamOptions& options = {}) {
    return WriteStream(
        bytes,
        [object](ObjectSerializer& s) mutable {
            s.SetCurrentObject(object);
            s.BeginStream(nullptr);
            s.SerializeObject(&object, nullptr);
            s.EndStream();
        },
        options);
}

// A reading serializer over the first length bytes (all by default), through the
// binary back-end. The back-end owns the stream and outlives the serializer.
class StreamReader {
public:
    explicit StreamReader(const std::vector<uint8_t>& bytes, const StreamOptions& options = {},
                          size_t length = SIZE_MAX)
        : stream(Open(bytes, options, length)), backend(BinarySerializerBackend::Create(stream)),
          serializer(backend.get()) {
        serializer.SetMode(options.mode);
    }

    // Reads the stream's first object into the slot (an object already there is
    // read into); false when the stream was refused.
    bool ReadObject(Object** slot) {
        serializer.BeginStream(nullptr);
        if (!serializer.Failed())
            serializer.SerializeObject(slot, nullptr);
        return !serializer.Failed();
    }

    // Every node closed and every byte used.
    bool AllRead() const { return backend->GetDepth() == 0 && stream->IsEmpty(); }

    MemoryStream* stream;
    std::unique_ptr<BinarySerializerBackend> backend;
    ObjectSerializer serializer;

private:
    static MemoryStream* Open(const std::vector<uint8_t>& bytes, const StreamOptions& options, size_t length) {
        MemoryStream* stream =
            MemoryStream::CreateReader(bytes.data(), uint32_t(length < bytes.size() ? length : bytes.size()), false);
        if (options.swapBytes)
            stream->SetFlags(SerializationStream::kSwapBytes);
        return stream;
    }
};

// A reading serializer over a keyed stream: the link queue reopens it on the
// data of each id it loads.
struct KeyedReader {
    std::unique_ptr<BinarySerializerBackend> backend{
        BinarySerializerBackend::Create(KeyedMemoryStream::Create(0, false, 0))};
    ObjectSerializer serializer{backend.get()};
};

// The object stored under id in the data loader, loaded with everything it links
// to through the link queue; null when it could not be.
inline Object* LoadThroughLinkQueue(ObjectID id, ClassID expected) {
    KeyedReader reader;
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    Kestle::ScopedLock hold(&queue->GetLock());
    Object* root = nullptr;
    queue->PushSerializer(&reader.serializer);
    queue->QueueRequest(kLinkCheckedPointer, id, &root, 0, 0, expected, 0, 0, 0, 0);
    queue->Flush();
    return root;
}

// RenameClass changes every place of the id with this, else the n-th (from 1).
constexpr uint32_t kEveryPlace = 0;

// The written bytes name the class `to` where they named `from`, as a class
// changed in place would be stored: the first place by default. Returns the
// number of places changed.
inline uint32_t RenameClass(std::vector<uint8_t>& bytes, ClassID from, ClassID to, uint32_t place = 1) {
    uint32_t seen = 0, changed = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], &from, 4) != 0)
            continue;
        ++seen;
        if (place == kEveryPlace || seen == place) {
            std::memcpy(&bytes[i], &to, 4);
            ++changed;
            if (place != kEveryPlace)
                break;
        }
    }
    return changed;
}

// What a fixture's object model runs with beside the classes it registers.
struct ObjectModelParts {
    bool genericObject = true; // registered unless a class list did so
    bool linkQueue = true;
    bool dataLoader = true;
};

// Starts the object model with the classes (parents before children), then
// validates them and creates the parts asked for.
inline void StartObjectModel(std::initializer_list<void (*)()> registerClasses, const ObjectModelParts& parts = {}) {
    Engine::ObjectModel::StartUp();
    for (void (*registerClass)() : registerClasses)
        registerClass();
    if (parts.genericObject && !ClassManager::FindClass(GenericObject::kClassID))
        GenericObject::RegisterClass();
    ClassManager::Validate();
    if (parts.linkQueue)
        ObjectLinkQueue::Create();
    if (parts.dataLoader)
        DataLoader::Create();
}

// Ends what StartObjectModel started with the same parts.
inline void StopObjectModel(const ObjectModelParts& parts = {}) {
    if (parts.dataLoader)
        DataLoader::Destroy();
    if (parts.linkQueue)
        ObjectLinkQueue::Destroy();
    Engine::ObjectModel::ShutDown();
}

} // namespace SerializerTesting
