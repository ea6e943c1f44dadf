#include "vesk/script/nametable.h"

#include "vesk/core/coreplayer.h"
#include "vesk/core/playercontext.h"
#include "vesk/render/hashtable.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

// The Pearson permutation of the name hash.
constexpr uint8_t kNamePearson[256] = {
    9,   93,  42,  207, 199, 115, 69,  96,  125, 4,   12,  65,  193, 59,  222, 144, 151, 126, 52,  224, 204, 128,
    223, 249, 205, 50,  227, 167, 94,  242, 74,  62,  112, 158, 6,   191, 243, 81,  175, 142, 189, 85,  185, 195,
    72,  102, 24,  253, 49,  7,   61,  233, 160, 30,  157, 0,   36,  216, 47,  190, 40,  60,  186, 229, 35,  182,
    154, 64,  66,  232, 145, 241, 235, 149, 11,  58,  169, 53,  27,  90,  130, 250, 57,  221, 225, 28,  166, 247,
    138, 153, 106, 214, 219, 84,  173, 107, 140, 132, 110, 124, 19,  56,  230, 22,  226, 180, 170, 252, 68,  13,
    46,  114, 209, 113, 237, 37,  220, 136, 121, 150, 88,  162, 161, 38,  248, 176, 67,  238, 100, 48,  135, 215,
    21,  51,  20,  168, 194, 2,   92,  147, 77,  137, 197, 211, 31,  196, 118, 234, 119, 87,  143, 148, 187, 109,
    146, 141, 228, 71,  200, 99,  202, 117, 217, 105, 133, 97,  26,  25,  240, 39,  210, 120, 108, 5,   70,  3,
    104, 156, 184, 198, 32,  10,  34,  251, 174, 231, 41,  29,  239, 89,  111, 75,  201, 16,  206, 76,  18,  82,
    181, 23,  244, 203, 255, 33,  213, 8,   73,  129, 208, 165, 95,  164, 55,  212, 80,  15,  218, 91,  14,  192,
    177, 63,  86,  245, 134, 1,   101, 171, 178, 183, 79,  44,  246, 122, 236, 43,  127, 163, 83,  98,  131, 123,
    188, 54,  78,  116, 103, 139, 172, 155, 152, 179, 254, 159, 17,  45,
};

// Hash and length in one pass over the text.
uint32_t HashAndLength(const char* text, uint32_t* length) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (*p == 0) {
        *length = 0;
        return 0;
    }
    uint8_t h1 = p[0];
    uint8_t h2 = static_cast<uint8_t>(p[0] + 1);
    const uint8_t* q = p + 1;
    for (; *q != 0; ++q) {
        h1 = kNamePearson[h1 ^ *q];
        h2 = kNamePearson[h2 ^ *q];
    }
    *length = static_cast<uint32_t>(q - p);
    return static_cast<uint32_t>(h1) << 8 | h2;
}

// A quick hash of the text for the recent-text cache only (the chains use the
// Pearson hash): its first and last bytes and its length, in constant time.
static_assert(NameTable::kRecentSets == 1024, "the set is the hash's top ten bits");
uint32_t RecentSlotOf(const char* text, size_t length) {
    uint64_t a = 0;
    uint64_t b = 0;
    if (length >= 8) {
        std::memcpy(&a, text, 8);
        std::memcpy(&b, text + length - 8, 8);
    } else if (length >= 4) {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, text, 4);
        std::memcpy(&y, text + length - 4, 4);
        a = x;
        b = y;
    } else if (length != 0) {
        a = static_cast<uint8_t>(text[0]) | static_cast<uint32_t>(static_cast<uint8_t>(text[length / 2])) << 8 |
            static_cast<uint32_t>(static_cast<uint8_t>(text[length - 1])) << 16;
    }
    // The top bits of the products depend on every input bit.
    uint64_t h = (a ^ 0x9E3779B97F4A7C15ull) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 29) ^ (b + length)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h >> 54) * 2; // the set's first slot
}

} // namespace

uint32_t NameTable::Hash(const char* text) {
    uint32_t length = 0;
    return text != nullptr ? HashAndLength(text, &length) : 0;
}

bool ParseCanonicalInteger(const char* text, int32_t* out) {
    if (text == nullptr)
        return false;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    if (*p == '0' && (p[1] != 0 || negative))
        return false; // "0" alone; no other leading zero and no "-0"
    int64_t value = 0;
    for (; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        // Longer digit strings are ordinary names.
        if (value > (negative ? 2147483648LL : 2147483647LL))
            return false;
    }
    if (out != nullptr)
        *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

NameEntry* NameTable::Intern(const char* text) {
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    uint32_t slot = 0;
    if (recent != nullptr && length < UINT32_MAX) {
        slot = RecentSlotOf(text, length);
        for (uint32_t way = 0; way < 2; ++way) {
            NameEntry* hit = recent[slot + way];
            if (hit != nullptr && hit->length == length && std::memcmp(hit->text, text, length) == 0) {
                hit->word += NameEntry::kOneReference;
                return hit;
            }
        }
    }
    uint32_t measured = 0;
    const uint32_t hash = HashAndLength(text, &measured);
    NameEntry* entry = Intern(text, measured, hash);
    if (entry != nullptr && recent != nullptr) {
        slot = RecentSlotOf(text, length);
        // The newest entry takes the first way; the one it displaces moves to the second.
        if (recent[slot] != nullptr)
            recent[slot + 1] = recent[slot];
        recent[slot] = entry;
    }
    return entry;
}

NameEntry* NameTable::Intern(const char* text, uint32_t length, uint32_t hash) {
    if (text == nullptr)
        return nullptr;
    if (recent == nullptr) {
        recent = static_cast<NameEntry**>(context->Allocate(sizeof(NameEntry*) * kRecentSlots));
        if (recent != nullptr)
            std::memset(recent, 0, sizeof(NameEntry*) * kRecentSlots);
    }
    if (count >= capacity) {
        const uint64_t grown = capacity == 0 ? kFirstCapacity : uint64_t(capacity) * 2 + 1;
        auto* fresh = grown <= UINT32_MAX / sizeof(NameEntry*)
                          ? static_cast<NameEntry**>(context->Allocate(size_t(grown) * sizeof(NameEntry*)))
                          : nullptr;
        if (fresh == nullptr) {
            if (capacity == 0)
                return nullptr;
        } else {
            std::memset(fresh, 0, size_t(grown) * sizeof(NameEntry*));
            for (uint32_t c = 0; c < capacity; ++c) {
                NameEntry* e = chains[c];
                while (e != nullptr) {
                    NameEntry* next = e->next;
                    const uint32_t at = Hash(e->text) % grown;
                    e->next = fresh[at];
                    fresh[at] = e;
                    e = next;
                }
            }
            PlayerContext::Free(chains);
            chains = fresh;
            capacity = static_cast<uint32_t>(grown);
        }
    }
    NameEntry** link = &chains[hash % capacity];
    for (; *link != nullptr; link = &(*link)->next) {
        NameEntry* e = *link;
        if (e->length == length && std::memcmp(e->text, text, length) == 0) {
            e->word += NameEntry::kOneReference;
            return e;
        }
    }
    // The text lives right behind the entry.
    auto* entry = static_cast<NameEntry*>(context->Allocate(sizeof(NameEntry) + length + 1));
    if (entry == nullptr)
        return nullptr;
    entry->text = reinterpret_cast<char*>(entry + 1);
    std::memcpy(entry->text, text, length + 1);
    entry->value = 0;
    entry->length = length;
    entry->word = NameEntry::kOneReference;
    if (ParseCanonicalInteger(text, &entry->value))
        entry->word |= NameEntry::kNumeric;
    entry->next = nullptr;
    entry->table = this;
    *link = entry;
    ++count;
    return entry;
}

void NameTable::Remove(NameEntry* entry) {
    if (recent != nullptr) {
        const uint32_t slot = RecentSlotOf(entry->text, entry->length);
        for (uint32_t way = 0; way < 2; ++way)
            if (recent[slot + way] == entry)
                recent[slot + way] = nullptr;
    }
    if (entry->IsNumeric() && context->numericNames != nullptr) {
        void* found = nullptr;
        if (context->numericNames->Find(static_cast<uint32_t>(entry->value), &found) && found == entry)
            context->numericNames->Remove(static_cast<uint32_t>(entry->value));
    }
    if (capacity != 0) {
        for (NameEntry** link = &chains[Hash(entry->text) % capacity]; *link != nullptr; link = &(*link)->next)
            if (*link == entry) {
                *link = entry->next;
                --count;
                break;
            }
    }
    PlayerContext::Free(entry);
}

void NameTable::Free() {
    for (uint32_t c = 0; c < capacity; ++c) {
        NameEntry* e = chains[c];
        while (e != nullptr) {
            NameEntry* next = e->next;
            PlayerContext::Free(e);
            e = next;
        }
    }
    PlayerContext::Free(chains);
    PlayerContext::Free(recent);
    chains = nullptr;
    recent = nullptr;
    capacity = 0;
    count = 0;
}

void NameEntry::Release() {
    word -= kOneReference;
    if ((word >> 3) == 0)
        table->Remove(this);
}

NameEntry* InternName(const char* text, PlayerContext* context) {
    if (context == nullptr || context->names == nullptr || context->numericNames == nullptr)
        return nullptr;
    NameEntry* entry = context->names->Intern(text);
    if (entry == nullptr || entry->References() != 1)
        return entry;
    if (entry->IsNumeric())
        context->numericNames->Set(static_cast<uint32_t>(entry->value), entry);
    bool dotted = false;
    bool slash = false;
    for (const char* p = entry->text; *p != 0; ++p) {
        dotted |= *p == '.' || *p == ':';
        slash |= *p == '/';
    }
    if (dotted)
        entry->word |= NameEntry::kDottedPath;
    else if (slash)
        entry->word |= NameEntry::kSlashPath;
    return entry;
}

NameEntry* InternName(const char* text, CorePlayer* player) {
    return player != nullptr ? InternName(text, &player->context) : nullptr;
}

NameEntry* InternIndex(int32_t value, PlayerContext* context) {
    if (context == nullptr || context->names == nullptr || context->numericNames == nullptr)
        return nullptr;
    void* found = nullptr;
    if (context->numericNames->Find(static_cast<uint32_t>(value), &found)) {
        auto* entry = static_cast<NameEntry*>(found);
        entry->AddRef();
        return entry;
    }
    char digits[16];
    char* p = digits + sizeof(digits);
    *--p = 0;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return InternName(p, context);
}

NameEntry* InternIndex(int32_t value, CorePlayer* player) {
    return player != nullptr ? InternIndex(value, &player->context) : nullptr;
}

} // namespace Vesk
