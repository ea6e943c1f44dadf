#pragma once
// Function objects made from a movie's action bytes, the constant pool of a DoAction
// block, the scope chain of at most 10 entries and the per-movie data holder that
// keeps code in place until the movie's data goes (then the code is copied).

#include "vesk/script/scriptobject.h"

#include <cstdint>

namespace Vesk {

class MovieStream;
struct FunctionObject;

struct ConstantPool {
    int32_t refCount;
    int32_t count;
    ScriptValue* values; // unconverted entries hold their text's offset << 3 (tag 0)
    uint8_t* converted;  // per entry: 1 once it holds a value
    CorePlayer* player;
    const uint8_t* bytes;

    // A pool over the action bytes of a ConstantPool record (count, then texts);
    // none without memory. A short or lying record gives an empty or shorter pool.
    static ConstantPool* Parse(CorePlayer* player, const uint8_t* bytes, int32_t length, int32_t version);
    void AddRef() { ++refCount; }
    void Release();
    bool Get(int32_t position, ScriptValue* out, int32_t version);
    // Converts every entry, so the pool no longer reads the movie's bytes.
    void ConvertAll(int32_t version);
};

struct ScopeEntry {
    CorePlayer* player;
    ScriptObject* object;
    int32_t shareCount;
    int32_t start; // With block or catch range; 0 when unbounded
    int32_t end;
    char* path;    // target path of a clip scope
    bool counted;  // holds a reference of object

    static ScopeEntry* New(CorePlayer* player, ScriptObject* object, bool counted);
    void AddRef() { ++shareCount; }
    void Release();
    ScriptObject* GetObject() const;
};

struct ScopeChain {
    static constexpr int32_t kCapacity = 10;
    ScopeEntry* entries[kCapacity];
    int32_t count;
    int32_t boundedCount;

    void Init() {
        count = 0;
        boundedCount = 0;
    }
    bool CopyFrom(const ScopeChain& other);
    bool Push(ScopeEntry* entry);
    bool PushObject(ScriptObject* object, bool counted);
    void Clear();
    bool IsFull() const { return count > 9; }
    void DropOutside(int32_t position);
    ScriptObject* InnermostClip() const;
    void MarkReached(ObjectMarker& marker) const;
};

struct DataHolder {
    int32_t countA; // the movie and its instances
    int32_t countB; // function objects running code in place
    FunctionObject** functions;
    int32_t functionCount;
    int32_t functionCapacity;

    static int32_t Acquire(CorePlayer* player, DataHolder** slot, int32_t which);
    static int32_t Release(DataHolder** slot, int32_t which, bool* gone);
    // Copies the code of every listed function (last first) before the movie data goes.
    static void DetachAll(CorePlayer* player, DataHolder** slot);
    bool Add(FunctionObject* function);
    void Forget(FunctionObject* function);
};

struct FunctionObject : public ScriptObject {
    // Movie stream flags the code placement reads.
    static constexpr uint32_t kStreamOwnsCode = 0x1;
    static constexpr uint32_t kStreamDataDiscarded = 0x4;
    static constexpr uint32_t kStreamRegistersFunctions = 0x8;

    static FunctionObject* New(CorePlayer* player);
    void Destroy() override;

    void SetCode(const uint8_t* code, const uint8_t* base, int32_t length, ConstantPool* pool, MovieStream* movie,
                 const ScopeChain* scope, uint8_t flag);
    void DetachCode();
    void ReleaseCode();

    const uint8_t* code = nullptr;
    ConstantPool* constantPool = nullptr;
    ScopeChain scope{};
    DataHolder** holderSlot = nullptr;
    const uint8_t* dataBase = nullptr;
    int32_t codeLength = 0;
    uint8_t ownsCode = 0;
    uint8_t definitionFlag = 0;
    uint8_t codeOwnedByMovie = 0;
    MovieStream* movie = nullptr;

protected:
    explicit FunctionObject(CorePlayer* owner);
};

} // namespace Vesk
