#pragma once
// The player's chained hash table: hashing, key comparison, key release and growth
// are virtual, one variant per key kind. Nodes and buckets come from the owner's
// heap; failures are results.

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

// 1 for 0, else n when a power of two, else the next one (n below 65536).
uint32_t NextPowerOfTwo(uint32_t n);

class HashTable {
public:
    static constexpr uint32_t kNoCase = 0x1;
    static constexpr uint32_t kOwnsKeys = 0x2;
    static constexpr int32_t kRehashDone = 0;
    static constexpr int32_t kRehashUnhashable = 1;
    static constexpr int32_t kRehashNoMemory = 4;

    struct Node {
        Node* next;
        uintptr_t key;
        void* value;
    };

    HashTable() = default;
    virtual ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Zeroed buckets; false (bucketCount 0) without memory.
    virtual bool Create(SmallObjectHeap* heap, uint32_t requestedSize);

    virtual bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const = 0;
    virtual bool KeysEqual(uintptr_t a, uintptr_t b) const { return a == b; }
    virtual void ReleaseEntry(uintptr_t key, void* value);
    virtual uint64_t GrownSize(uint32_t count) const { return 2ull * count + 1; }
    virtual Node* NewNode();
    virtual void FreeNode(Node* node);
    virtual int32_t Rehash();

    bool Set(uintptr_t key, void* value);
    bool Insert(uintptr_t key, void* value, uint32_t index);
    bool Find(uintptr_t key, void** value, uint32_t* index = nullptr) const;
    bool Remove(uintptr_t key);
    void Clear();
    void ForEachValue(void (*function)(void* value, void* userData), void* userData) const;

    Node** buckets = nullptr;
    uint32_t entryCount = 0;
    uint32_t bucketCount = 0;
    SmallObjectHeap* owner = nullptr;
    uint32_t keyFlags = 0;

protected:
    // Variants call this from their destructors, so their release runs.
    void Destroy();
    int32_t RehashTo(uint64_t count);
};

class IntegerHashTable : public HashTable {
public:
    ~IntegerHashTable() override { Destroy(); }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
};

class ScatteredHashTable : public HashTable {
public:
    ~ScatteredHashTable() override { Destroy(); }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
};

// Keys are zero-terminated texts; kNoCase compares without ASCII case, kOwnsKeys
// frees them (with PlayerMemory::Free) when their entry goes.
class TextHashTable : public HashTable {
public:
    explicit TextHashTable(uint32_t flags = 0) { keyFlags = flags; }
    ~TextHashTable() override { Destroy(); }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
    bool KeysEqual(uintptr_t a, uintptr_t b) const override;
    void ReleaseEntry(uintptr_t key, void* value) override;
};

// Hashes the first three letters only and never grows: its chains lengthen.
class ThreeLetterHashTable : public TextHashTable {
public:
    explicit ThreeLetterHashTable(uint32_t flags = 0) : TextHashTable(flags) {}
    ~ThreeLetterHashTable() override { Destroy(); }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
    int32_t Rehash() override { return kRehashDone; }
};

// Power-of-two bucket counts (16 by default); null keys are refused.
class PointerHashTable : public HashTable {
public:
    static constexpr uint32_t kDefaultSize = 13;
    PointerHashTable() { keyFlags = 1; }
    ~PointerHashTable() override { Destroy(); }
    bool Create(SmallObjectHeap* heap, uint32_t requestedSize = kDefaultSize) override;
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
    uint64_t GrownSize(uint32_t count) const override { return 2ull * count; }
};

// Keys are block starts, values AddressBlock records; finds the block holding an
// address when blocks do not cross a 32 KB boundary of their key.
class AddressBlockHashTable : public PointerHashTable {
public:
    struct AddressBlock {
        uintptr_t start;
        uintptr_t end;
    };
    ~AddressBlockHashTable() override { Destroy(); }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override;
    bool FindBlock(uintptr_t address) const;
};

} // namespace Vesk
