#pragma once
// Interned member names: one counted entry per distinct text, found through the
// player's chained table by a 16-bit Pearson hash. Canonical decimal integers (the
// array indices) also enter the numeric map under their value, so an index given as
// a number and as text reach the same entry. Names compare by entry identity.

#include <cstdint>

namespace Vesk {

class CorePlayer;
class PlayerContext;
class NameTable;

struct NameEntry {
    static constexpr uint32_t kSlashPath = 0x1;
    static constexpr uint32_t kDottedPath = 0x2;
    static constexpr uint32_t kNumeric = 0x4;
    static constexpr uint32_t kOneReference = 8;

    uint32_t word;     // references in units of 8, flags in the low three bits
    int32_t value;     // of a numeric name
    uint32_t length;   // of the text
    char* text;
    NameEntry* next;   // in the same chain
    NameTable* table;

    uint32_t References() const { return word >> 3; }
    bool IsNumeric() const { return (word & kNumeric) != 0; }
    void AddRef() { word += kOneReference; }
    void Release();
    const char* Text() const { return text; }
};

using NameAtom = NameEntry*;

class NameTable {
public:
    static constexpr uint32_t kFirstCapacity = 413;
    // The recent-text cache that answers repeated interning before the chains: 1024
    // sets of two entries.
    static constexpr uint32_t kRecentSets = 1024;
    static constexpr uint32_t kRecentSlots = 2 * kRecentSets;

    explicit NameTable(PlayerContext* owner) : context(owner) {}
    ~NameTable() { Free(); }
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    static uint32_t Hash(const char* text);
    // The entry with one more reference; none for no text or without memory.
    NameEntry* Intern(const char* text);
    NameEntry* Intern(const char* text, uint32_t length, uint32_t hash);
    void Remove(NameEntry* entry);
    // Frees every entry still there (the player's end).
    void Free();

    NameEntry** chains = nullptr;
    NameEntry** recent = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    PlayerContext* context;
};

// Canonical integer text: an optional '-', then "0" or digits without a leading zero,
// whose value fits a signed 32-bit integer.
bool ParseCanonicalInteger(const char* text, int32_t* out);
// Interns text, entering a new numeric name in the numeric map and setting the path flags.
NameEntry* InternName(const char* text, PlayerContext* context);
NameEntry* InternName(const char* text, CorePlayer* player);
// The entry of the decimal text of value, through the numeric map when it has it.
NameEntry* InternIndex(int32_t value, PlayerContext* context);
NameEntry* InternIndex(int32_t value, CorePlayer* player);
inline void ReleaseName(NameEntry* entry) {
    if (entry != nullptr)
        entry->Release();
}

} // namespace Vesk
