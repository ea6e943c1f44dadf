#include "vesk/script/functionobject.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/script/nametable.h"
#include "vesk/system/playermemory.h"
#include "vesk/text/scriptstring.h"

#include <cstring>
#include <new>

namespace Vesk {

namespace {
SmallObjectHeap* FunctionHeap(const CorePlayer* core) { return core != nullptr ? core->heap : nullptr; }
} // namespace

// ---- constant pools ----

ConstantPool* ConstantPool::Parse(CorePlayer* player, const uint8_t* bytes, int32_t length, int32_t version) {
    auto* pool = static_cast<ConstantPool*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, sizeof(ConstantPool)));
    if (pool == nullptr)
        return nullptr;
    pool->refCount = 1;
    pool->count = 0;
    pool->values = nullptr;
    pool->converted = nullptr;
    pool->player = player;
    pool->bytes = bytes;
    if (bytes == nullptr || length < 2)
        return pool;
    SwfReader reader;
    SwfReader::Init(&reader, bytes, length, nullptr, 0, version, length);
    const int32_t count = reader.GetWordChecked();
    if (count == 0)
        return pool;
    auto* values = static_cast<ScriptValue*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, sizeof(ScriptValue) * size_t(count)));
    auto* converted = static_cast<uint8_t*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, size_t(count)));
    if (values == nullptr || converted == nullptr) {
        PlayerMemory::Free(values);
        PlayerMemory::Free(converted);
        return pool; // an empty pool
    }
    for (int32_t i = 0; i < count; ++i) {
        values[i] = ScriptValue{};
        converted[i] = 1;
        const int32_t at = reader.position;
        const char* text = reader.GetStringChecked();
        if (text == nullptr)
            continue; // undefined
        // Kept as the text's offset until first asked for.
        values[i].word = static_cast<uint64_t>(at) << 3;
        converted[i] = 0;
    }
    pool->values = values;
    pool->converted = converted;
    pool->count = count;
    return pool;
}

bool ConstantPool::Get(int32_t position, ScriptValue* out, int32_t version) {
    if (position < 0 || position >= count)
        return false;
    if (converted[position] == 0) {
        const auto offset = static_cast<size_t>(values[position].word >> 3);
        values[position] = ScriptValue{};
        values[position].SetText(player, reinterpret_cast<const char*>(bytes + offset), version < 1 ? 1 : version);
        converted[position] = 1;
    }
    return out->Assign(player, values[position]);
}

void ConstantPool::ConvertAll(int32_t version) {
    ScriptValue scratch{};
    for (int32_t i = 0; i < count; ++i)
        if (converted[i] == 0)
            Get(i, &scratch, version);
    scratch.Release();
    bytes = nullptr;
}

void ConstantPool::Release() {
    if (--refCount > 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (converted[i] != 0)
            values[i].Release();
    PlayerMemory::Free(values);
    PlayerMemory::Free(converted);
    PlayerMemory::Free(this);
}

// ---- scopes ----

ScopeEntry* ScopeEntry::New(CorePlayer* player, ScriptObject* object, bool counted) {
    auto* entry = static_cast<ScopeEntry*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, sizeof(ScopeEntry)));
    if (entry == nullptr)
        return nullptr;
    entry->player = player;
    entry->object = object;
    entry->shareCount = 1;
    entry->start = 0;
    entry->end = 0;
    entry->path = nullptr;
    entry->counted = counted && object != nullptr && object->objectType != ScriptObject::kClip;
    if (entry->counted)
        object->AddRef();
    return entry;
}

void ScopeEntry::Release() {
    if (--shareCount > 0)
        return;
    if (counted && object != nullptr)
        object->Release();
    PlayerMemory::Free(path);
    PlayerMemory::Free(this);
}

ScriptObject* ScopeEntry::GetObject() const {
    if (object != nullptr)
        return object;
    if (path != nullptr && player != nullptr && player->clipResolver != nullptr)
        return player->clipResolver(player, path, player->clipResolverUser);
    return nullptr;
}

bool ScopeChain::CopyFrom(const ScopeChain& other) {
    if (&other == this)
        return true;
    Clear();
    for (int32_t i = 0; i < other.count; ++i)
        Push(other.entries[i]);
    return true;
}

bool ScopeChain::Push(ScopeEntry* entry) {
    if (entry == nullptr || count >= kCapacity)
        return false;
    entry->AddRef();
    entries[count++] = entry;
    if (entry->start != 0 || entry->end != 0)
        ++boundedCount;
    return true;
}

bool ScopeChain::PushObject(ScriptObject* object, bool counted) {
    if (object == nullptr || count >= kCapacity)
        return false;
    if (!counted || object->objectType == ScriptObject::kClip) {
        // The object's own reference record, made once and kept with the object.
        ScopeEntry* own = object->extension->clipReference;
        if (own == nullptr) {
            own = ScopeEntry::New(object->player, object, false);
            if (own == nullptr || !object->SetClipReference(own)) {
                if (own != nullptr)
                    own->Release();
                return false;
            }
        }
        return Push(own);
    }
    ScopeEntry* entry = ScopeEntry::New(object->player, object, true);
    if (entry == nullptr)
        return false;
    const bool ok = Push(entry);
    entry->Release();
    return ok;
}

void ScopeChain::Clear() {
    for (int32_t i = 0; i < count; ++i)
        entries[i]->Release();
    count = 0;
    boundedCount = 0;
}

void ScopeChain::DropOutside(int32_t position) {
    int32_t kept = 0;
    int32_t bounded = 0;
    for (int32_t i = 0; i < count; ++i) {
        ScopeEntry* e = entries[i];
        const bool isBounded = e->start != 0 || e->end != 0;
        if (isBounded && (position < e->start || position > e->end)) {
            e->Release();
            continue;
        }
        bounded += isBounded ? 1 : 0;
        entries[kept++] = e;
    }
    count = kept;
    boundedCount = bounded;
}

ScriptObject* ScopeChain::InnermostClip() const {
    for (int32_t i = count - 1; i >= 0; --i) {
        ScriptObject* o = entries[i]->GetObject();
        if (o != nullptr && o->objectType == ScriptObject::kClip)
            return o;
    }
    return nullptr;
}

void ScopeChain::MarkReached(ObjectMarker& marker) const {
    for (int32_t i = 0; i < count; ++i)
        marker.Mark(entries[i]->object);
}

// ---- data holders ----

int32_t DataHolder::Acquire(CorePlayer* player, DataHolder** slot, int32_t which) {
    if (*slot == nullptr) {
        auto* holder = static_cast<DataHolder*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, sizeof(DataHolder)));
        if (holder == nullptr)
            return 0;
        holder->countA = which == 1 ? 1 : 0;
        holder->countB = 0;
        holder->functions = nullptr;
        holder->functionCount = 0;
        holder->functionCapacity = 0;
        *slot = holder;
    }
    DataHolder* holder = *slot;
    if (which == 0)
        ++holder->countA;
    else
        ++holder->countB;
    return holder->countA + holder->countB;
}

int32_t DataHolder::Release(DataHolder** slot, int32_t which, bool* gone) {
    DataHolder* holder = *slot;
    if (gone != nullptr)
        *gone = false;
    if (holder == nullptr)
        return 0;
    if (which == 0) {
        if (holder->countA > 0)
            --holder->countA;
    } else if (holder->countB > 0) {
        --holder->countB;
    }
    if (holder->countA > 0 || holder->countB > 0) {
        if (which == 0 && holder->countA == 0 && gone != nullptr)
            *gone = true;
        return holder->countA + holder->countB;
    }
    PlayerMemory::Free(holder->functions);
    PlayerMemory::Free(holder);
    *slot = nullptr;
    if (gone != nullptr)
        *gone = true;
    return 0;
}

bool DataHolder::Add(FunctionObject* function) {
    if (functionCount == functionCapacity) {
        const int32_t fresh = functionCapacity == 0 ? 8 : functionCapacity * 2;
        auto* block = static_cast<FunctionObject**>(PlayerMemory::Allocate(nullptr, nullptr, sizeof(FunctionObject*) * size_t(fresh)));
        if (block == nullptr)
            return false;
        if (functionCount != 0)
            std::memcpy(block, functions, sizeof(FunctionObject*) * size_t(functionCount));
        PlayerMemory::Free(functions);
        functions = block;
        functionCapacity = fresh;
    }
    functions[functionCount++] = function;
    return true;
}

void DataHolder::Forget(FunctionObject* function) {
    for (int32_t i = 0; i < functionCount; ++i)
        if (functions[i] == function) {
            std::memmove(functions + i, functions + i + 1, sizeof(FunctionObject*) * size_t(functionCount - i - 1));
            --functionCount;
            return;
        }
}

void DataHolder::DetachAll(CorePlayer* player, DataHolder** slot) {
    if (Acquire(player, slot, 0) == 0)
        return;
    DataHolder* holder = *slot;
    for (int32_t i = holder->functionCount - 1; i >= 0; --i) {
        if (*slot == nullptr || i >= (*slot)->functionCount)
            break;
        (*slot)->functions[i]->DetachCode();
    }
    Release(slot, 0, nullptr);
}

// ---- function objects ----

FunctionObject::FunctionObject(CorePlayer* owner) : ScriptObject(owner) {
    objectType = kFunction;
    scope.Init();
}

FunctionObject* FunctionObject::New(CorePlayer* player) {
    void* block = PlayerMemory::Allocate(FunctionHeap(player), nullptr, sizeof(FunctionObject));
    if (block == nullptr)
        return nullptr;
    auto* function = new (block) FunctionObject(player);
    if (player != nullptr)
        player->objects.Add(function);
    return function;
}

void FunctionObject::Destroy() {
    ReleaseCode();
    if (constantPool != nullptr)
        constantPool->Release();
    constantPool = nullptr;
    scope.Clear();
    ScriptObject::Destroy();
}

void FunctionObject::SetCode(const uint8_t* newCode, const uint8_t* base, int32_t length, ConstantPool* pool,
                             MovieStream* source, const ScopeChain* chain, uint8_t flag) {
    ReleaseCode();
    MovieStream* owner = nullptr;
    auto inside = [&](const MovieStream* m) {
        return m != nullptr && m->dataBuffer != nullptr && newCode >= m->dataBuffer &&
               newCode + length <= m->dataBuffer + m->dataLength;
    };
    if (inside(source))
        owner = source;
    else if (player != nullptr)
        for (MovieStream* m = player->levelZero; m != nullptr; m = m->nextLevel)
            if (inside(m)) {
                owner = m;
                break;
            }
    if (owner == nullptr || (owner->streamFlags & kStreamDataDiscarded) != 0 || length < 0) {
        // The movie's data will not outlive the load: keep a private copy.
        const size_t n = length > 0 ? size_t(length) : 0;
        auto* copy = static_cast<uint8_t*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, n + 1));
        if (copy != nullptr) {
            if (n != 0 && newCode != nullptr)
                std::memcpy(copy, newCode, n);
            copy[n] = 0;
        }
        code = copy;
        codeLength = copy != nullptr ? static_cast<int32_t>(n) : 0;
        ownsCode = copy != nullptr ? 1 : 0;
        holderSlot = nullptr;
        movie = nullptr;
    } else {
        holderSlot = reinterpret_cast<DataHolder**>(&owner->functionHolder);
        if (DataHolder::Acquire(player, holderSlot, 1) == 0) {
            holderSlot = nullptr;
            code = nullptr;
            codeLength = 0;
        } else {
            code = newCode;
            codeLength = length;
            dataBase = base;
            movie = owner;
            if ((owner->streamFlags & kStreamRegistersFunctions) != 0)
                (*holderSlot)->Add(this);
            ownsCode = 0;
            codeOwnedByMovie = (owner->streamFlags & kStreamOwnsCode) != 0 ? 1 : 0;
        }
    }
    if (pool != nullptr)
        pool->AddRef();
    if (constantPool != nullptr)
        constantPool->Release();
    constantPool = pool;
    if (chain != nullptr)
        scope.CopyFrom(*chain);
    else
        scope.Clear();
    definitionFlag = flag;
}

void FunctionObject::DetachCode() {
    if (holderSlot == nullptr || code == nullptr)
        return;
    auto* copy = static_cast<uint8_t*>(PlayerMemory::Allocate(FunctionHeap(player), nullptr, size_t(codeLength) + 1));
    if (copy != nullptr) {
        std::memcpy(copy, code, size_t(codeLength));
        copy[codeLength] = 0;
    }
    (*holderSlot)->Forget(this);
    DataHolder::Release(holderSlot, 1, nullptr);
    holderSlot = nullptr;
    movie = nullptr;
    code = copy;
    codeLength = copy != nullptr ? codeLength : 0;
    ownsCode = copy != nullptr ? 1 : 0;
}

void FunctionObject::ReleaseCode() {
    if (holderSlot != nullptr) {
        if (*holderSlot != nullptr) {
            (*holderSlot)->Forget(this);
            DataHolder::Release(holderSlot, 1, nullptr);
        }
        holderSlot = nullptr;
        movie = nullptr;
    } else if (ownsCode != 0) {
        PlayerMemory::Free(const_cast<uint8_t*>(code));
    }
    code = nullptr;
    codeLength = 0;
    ownsCode = 0;
}

} // namespace Vesk
