#pragma once
// The map from text keys to values: cuckoo hashing over two tables of equal size, so a
// lookup inspects at most two slots. A key lives in the first table at its first hash
// modulo the slot count or in the second at its second hash. Insertion displaces
// occupants between the tables up to 100 times, then doubles both tables; nodes keep
// both hashes, so growth never rehashes key texts. The map copies keys and never frees
// values (owners that store allocated values delete them while iterating).
//
// Iteration goes through the first table in slot order, then the second: not insertion
// order, and it changes when the map grows.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "qv/common/assert.h"
#include "qv/common/imap.h"

namespace qv::common {

// The value hook that does nothing when a value leaves the map.
struct StandardDummy {
    template <typename V>
    static void Release(V&)
    {
    }
};

// Both hashes over the key's characters: 8-bit characters as signed bytes, 16-bit ones
// as unsigned units, 32-bit wrap-around.
struct StandardHashHelper {
    static uint32_t Value(char c) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))); }
    static uint32_t Value(char16_t c) { return static_cast<uint16_t>(c); }

    template <typename C>
    static uint32_t First(const C* key)
    {
        uint32_t h = 5381;
        for (; *key; ++key)
            h = (h * 33) ^ Value(*key);
        return h;
    }
    template <typename C>
    static uint32_t Second(const C* key)
    {
        uint32_t h = 0;
        for (; *key; ++key)
            h = h * 65599 + Value(*key);
        return h;
    }
    // Ordinal.
    template <typename C>
    static bool Equal(const C* a, const C* b)
    {
        for (; *a == *b; ++a, ++b) {
            if (*a == 0)
                return true;
        }
        return false;
    }
};

template <typename K, typename V, typename ValueHook = StandardDummy, typename Hash = StandardHashHelper>
class HashTable : public IMap<K, V> {
    using C = std::remove_cv_t<std::remove_pointer_t<K>>;
    static_assert(std::is_pointer_v<K> && (sizeof(C) == 1 || sizeof(C) == 2));

public:
    static constexpr uint32_t kInitialSlots = 16;
    static constexpr int kMaxDisplacements = 100;

    struct Node {
        C* myKey = nullptr;
        V myValue{};
        uint32_t myFirstHash = 0;
        uint32_t mySecondHash = 0;
        bool myEmpty = true;
    };

    HashTable() { Allocate(kInitialSlots); }
    ~HashTable() override
    {
        ReleaseTable(myFirst);
        ReleaseTable(mySecond);
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    void Set(K key, const V& value) override
    {
        QV_ASSERT(key != nullptr);
        if (Node* node = Lookup(key)) {
            ValueHook::Release(node->myValue);
            node->myValue = value;
            return;
        }
        Node node;
        size_t length = 0;
        while (key[length])
            ++length;
        node.myKey = new C[length + 1];
        memcpy(node.myKey, key, (length + 1) * sizeof(C));
        node.myValue = value;
        node.myFirstHash = Hash::First(key);
        node.mySecondHash = Hash::Second(key);
        node.myEmpty = false;
        Place(std::move(node));
        ++myEntryCount;
        CheckCounts();
    }

    void Remove(K key) override
    {
        QV_ASSERT(key != nullptr);
        Node& first = myFirst[Slot(Hash::First(key))];
        if (!first.myEmpty && Hash::Equal(first.myKey, key)) {
            Clear(first);
            --myFirstCount;
            --myEntryCount;
        }
        Node& second = mySecond[Slot(Hash::Second(key))];
        if (!second.myEmpty && Hash::Equal(second.myKey, key)) {
            Clear(second);
            --mySecondCount;
            --myEntryCount;
        }
        CheckCounts();
    }

    bool Get(K key, V& out) const override
    {
        QV_ASSERT(key != nullptr);
        const Node* node = const_cast<HashTable*>(this)->Lookup(key);
        if (!node)
            return false;
        out = node->myValue;
        return true;
    }

    // The node of a present key, or null; its value may be changed in place.
    Node* Lookup(K key)
    {
        QV_ASSERT(key != nullptr);
        uint32_t firstHash = Hash::First(key);
        Node& first = myFirst[Slot(firstHash)];
        if (!first.myEmpty && first.myFirstHash == firstHash && Hash::Equal(first.myKey, key))
            return &first;
        uint32_t secondHash = Hash::Second(key);
        Node& second = mySecond[Slot(secondHash)];
        if (!second.myEmpty && second.mySecondHash == secondHash && Hash::Equal(second.myKey, key))
            return &second;
        return nullptr;
    }

    int Count() const { return myEntryCount; }
    uint32_t GetSlotCount() const { return mySlotCount; }
    uint32_t GetTotalSlots() const { return myTotalSlots; }
    int GetFirstTableCount() const { return myFirstCount; }
    int GetSecondTableCount() const { return mySecondCount; }

    class Iterator {
    public:
        explicit Iterator(HashTable& map) : myMap(&map), myTable(map.myFirst) {}
        // Advances to the next occupied slot; false once both tables are exhausted.
        bool Next()
        {
            while (myTable) {
                while (++myIndex < static_cast<int64_t>(myMap->mySlotCount)) {
                    if (!myTable[myIndex].myEmpty)
                        return true;
                }
                myTable = myInSecond ? nullptr : myMap->mySecond;
                myInSecond = true;
                myIndex = -1;
            }
            return false;
        }
        K GetKey() const { return myTable[myIndex].myKey; }
        V& GetValue() const { return myTable[myIndex].myValue; }
        bool IsInSecondTable() const { return myInSecond; }

    private:
        HashTable* myMap;
        Node* myTable;
        int64_t myIndex = -1;
        bool myInSecond = false;
    };

private:
    // The slot count is a power of two: the mask is the hash modulo the count.
    uint32_t Slot(uint32_t hash) const { return hash & (mySlotCount - 1); }

    void Allocate(uint32_t slots)
    {
        // Both tables' bytes must stay inside 32 bits.
        QV_ASSERT(slots > 0 && uint64_t(slots) * 2 * sizeof(Node) <= 0xFFFFFFFFull);
        mySlotCount = slots;
        myTotalSlots = 2 * slots;
        myFirst = new Node[slots];
        mySecond = new Node[slots];
        myFirstCount = 0;
        mySecondCount = 0;
    }

    // Cuckoo placement of a node that is in neither table; grows when it cannot settle.
    void Place(Node node)
    {
        for (;;) {
            for (int attempt = 0; attempt < kMaxDisplacements; ++attempt) {
                Node& first = myFirst[Slot(node.myFirstHash)];
                if (first.myEmpty) {
                    first = std::move(node);
                    ++myFirstCount;
                    return;
                }
                std::swap(first, node);
                Node& second = mySecond[Slot(node.mySecondHash)];
                if (second.myEmpty) {
                    second = std::move(node);
                    ++mySecondCount;
                    return;
                }
                std::swap(second, node);
            }
            Grow();
        }
    }

    void Grow()
    {
        Node* oldFirst = myFirst;
        Node* oldSecond = mySecond;
        uint32_t oldSlots = mySlotCount;
        Allocate(oldSlots * 2);
        for (Node* table : {oldFirst, oldSecond}) {
            for (uint32_t i = 0; i < oldSlots; ++i) {
                if (!table[i].myEmpty)
                    Place(std::move(table[i]));
            }
            delete[] table;
        }
        CheckCounts();
    }

    void CheckCounts() const { QV_ASSERT(myFirstCount + mySecondCount == myEntryCount); }

    static void Clear(Node& node)
    {
        delete[] node.myKey;
        ValueHook::Release(node.myValue);
        node = Node();
    }

    void ReleaseTable(Node* table)
    {
        for (uint32_t i = 0; i < mySlotCount; ++i) {
            if (!table[i].myEmpty)
                Clear(table[i]);
        }
        delete[] table;
    }

    Node* myFirst = nullptr;
    Node* mySecond = nullptr;
    uint32_t mySlotCount = 0;
    uint32_t myTotalSlots = 0;
    int myEntryCount = 0;
    int myFirstCount = 0;
    int mySecondCount = 0;
};

} // namespace qv::common
