#pragma once
// The game's class and enum registration list. Its body is generated at build
// time from one table in registration order; only built entries register, and
// every entry keeps its position in the full list so that the missing ones can
// be reported and positions stay fixed as the game grows.

#include <cstddef>
#include <cstdint>

namespace Engine::GameClassList {

struct Entry {
    const char* name;
    bool isEnum;
    bool built;
};

// Every entry of the table, in order.
const Entry* GetEntries();
size_t GetEntryCount();
// Positions (into GetEntries) of the entries whose class is not built yet.
const uint32_t* GetMissing();
size_t GetMissingCount();
// The table the list was generated from.
const char* GetSourceTable();

// Registers the built classes and enums in list order.
void RegisterBuilt();

} // namespace Engine::GameClassList
