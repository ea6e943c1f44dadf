#include "vesk/render/hashtable.h"

#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

constexpr uint32_t kMaxPowerOfTwoSize = 65536;

uint8_t HashUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
uint8_t HashLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

HashTable::Node** AllocateBuckets(SmallObjectHeap* heap, uint64_t count) {
    if (count == 0 || count > UINT32_MAX / sizeof(HashTable::Node*))
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(HashTable::Node*);
    void* block = PlayerMemory::Allocate(heap, nullptr, bytes);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return static_cast<HashTable::Node**>(block);
}

} // namespace

uint32_t NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < kMaxPowerOfTwoSize)
        p <<= 1;
    return p;
}

HashTable::~HashTable() { Destroy(); }

void HashTable::Destroy() {
    if (buckets == nullptr)
        return;
    Clear();
    PlayerMemory::Free(buckets);
    buckets = nullptr;
    bucketCount = 0;
}

bool HashTable::Create(SmallObjectHeap* heap, uint32_t requestedSize) {
    owner = heap;
    buckets = AllocateBuckets(heap, requestedSize);
    bucketCount = buckets != nullptr ? requestedSize : 0;
    entryCount = 0;
    return buckets != nullptr;
}

void HashTable::ReleaseEntry(uintptr_t, void*) {}

HashTable::Node* HashTable::NewNode() {
    return static_cast<Node*>(PlayerMemory::Allocate(owner, nullptr, sizeof(Node)));
}

void HashTable::FreeNode(Node* node) { PlayerMemory::Free(node); }

int32_t HashTable::RehashTo(uint64_t count) {
    Node** fresh = AllocateBuckets(owner, count);
    if (fresh == nullptr)
        return kRehashNoMemory;
    const uint32_t newCount = static_cast<uint32_t>(count);
    // Every key must hash before anything moves, so a failure changes nothing.
    for (uint32_t b = 0; b < bucketCount; ++b)
        for (Node* n = buckets[b]; n != nullptr; n = n->next) {
            uint32_t index = 0;
            if (!Hash(n->key, newCount, &index)) {
                PlayerMemory::Free(fresh);
                return kRehashUnhashable;
            }
        }
    for (uint32_t b = 0; b < bucketCount; ++b) {
        Node* n = buckets[b];
        while (n != nullptr) {
            Node* next = n->next;
            uint32_t index = 0;
            Hash(n->key, newCount, &index);
            n->next = fresh[index];
            fresh[index] = n;
            n = next;
        }
    }
    PlayerMemory::Free(buckets);
    buckets = fresh;
    bucketCount = newCount;
    return kRehashDone;
}

int32_t HashTable::Rehash() { return RehashTo(GrownSize(bucketCount)); }

bool HashTable::Set(uintptr_t key, void* value) {
    uint32_t index = 0;
    if (bucketCount == 0 || !Hash(key, bucketCount, &index))
        return false;
    return Insert(key, value, index);
}

bool HashTable::Insert(uintptr_t key, void* value, uint32_t index) {
    if (index >= bucketCount)
        return false;
    for (Node* n = buckets[index]; n != nullptr; n = n->next) {
        if (KeysEqual(n->key, key)) {
            // The same key text again must not free what it goes on using.
            if (n->key != key)
                ReleaseEntry(n->key, n->value);
            n->key = key;
            n->value = value;
            return true;
        }
    }
    Node* node = NewNode();
    if (node == nullptr)
        return false;
    node->key = key;
    node->value = value;
    node->next = buckets[index];
    buckets[index] = node;
    ++entryCount;
    if (entryCount >= bucketCount)
        return Rehash() != kRehashUnhashable;
    return true;
}

bool HashTable::Find(uintptr_t key, void** value, uint32_t* index) const {
    uint32_t at = 0;
    if (bucketCount == 0 || !Hash(key, bucketCount, &at))
        return false;
    if (index != nullptr)
        *index = at;
    for (Node* n = buckets[at]; n != nullptr; n = n->next)
        if (KeysEqual(n->key, key)) {
            if (value != nullptr)
                *value = n->value;
            return true;
        }
    return false;
}

bool HashTable::Remove(uintptr_t key) {
    uint32_t at = 0;
    if (bucketCount == 0 || !Hash(key, bucketCount, &at))
        return false;
    for (Node** link = &buckets[at]; *link != nullptr; link = &(*link)->next) {
        Node* n = *link;
        if (KeysEqual(n->key, key)) {
            *link = n->next;
            ReleaseEntry(n->key, n->value);
            FreeNode(n);
            --entryCount;
            return true;
        }
    }
    return false;
}

void HashTable::Clear() {
    for (uint32_t b = 0; b < bucketCount; ++b) {
        Node* n = buckets[b];
        buckets[b] = nullptr;
        while (n != nullptr) {
            Node* next = n->next;
            ReleaseEntry(n->key, n->value);
            FreeNode(n);
            n = next;
        }
    }
    entryCount = 0;
}

void HashTable::ForEachValue(void (*function)(void*, void*), void* userData) const {
    if (entryCount == 0)
        return;
    for (uint32_t b = 0; b < bucketCount; ++b)
        for (Node* n = buckets[b]; n != nullptr; n = n->next)
            function(n->value, userData);
}

bool IntegerHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    *index = static_cast<uint32_t>(static_cast<uint32_t>(key) % count);
    return true;
}

bool ScatteredHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    *index = static_cast<uint32_t>(key) * 19991u % count;
    return true;
}

bool TextHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    const char* text = reinterpret_cast<const char*>(key);
    if (text == nullptr)
        return false;
    uint32_t h = 0;
    for (; *text != 0; ++text)
        h = (h << 4) ^ (h >> 28) ^ HashUpper(static_cast<uint8_t>(*text));
    *index = h % count;
    return true;
}

bool TextHashTable::KeysEqual(uintptr_t a, uintptr_t b) const {
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    if (x == nullptr || y == nullptr)
        return x == y;
    if ((keyFlags & kNoCase) == 0)
        return std::strcmp(x, y) == 0;
    for (;; ++x, ++y) {
        if (HashLower(static_cast<uint8_t>(*x)) != HashLower(static_cast<uint8_t>(*y)))
            return false;
        if (*x == 0)
            return true;
    }
}

void TextHashTable::ReleaseEntry(uintptr_t key, void*) {
    if (keyFlags & kOwnsKeys)
        PlayerMemory::Free(reinterpret_cast<void*>(key));
}

bool ThreeLetterHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    const char* text = reinterpret_cast<const char*>(key);
    if (text == nullptr)
        return false;
    uint32_t f[3] = {0, 0, 0};
    for (int i = 0; i < 3 && text[i] != 0; ++i)
        f[i] = HashLower(static_cast<uint8_t>(text[i]));
    *index = ((f[0] * 290u) ^ (f[2] * 691u + f[1] * 380u)) % count;
    return true;
}

bool PointerHashTable::Create(SmallObjectHeap* heap, uint32_t requestedSize) {
    return HashTable::Create(heap, NextPowerOfTwo(requestedSize));
}

bool PointerHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    if (key == 0)
        return false;
    *index = static_cast<uint32_t>((key / 4) * 19991u) & (count - 1);
    return true;
}

bool AddressBlockHashTable::Hash(uintptr_t key, uint32_t count, uint32_t* index) const {
    *index = static_cast<uint32_t>(key >> 15) & (count - 1);
    return true;
}

bool AddressBlockHashTable::FindBlock(uintptr_t address) const {
    if (bucketCount == 0)
        return false;
    const uint32_t index = static_cast<uint32_t>(address >> 15) & (bucketCount - 1);
    for (Node* n = buckets[index]; n != nullptr; n = n->next) {
        const AddressBlock* block = static_cast<const AddressBlock*>(n->value);
        if (block != nullptr && block->start <= address && address < block->end)
            return true;
    }
    return false;
}

} // namespace Vesk
