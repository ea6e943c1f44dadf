#pragma once
// Registry values, kept in one profile file of our own: "Registry.ini" in the per-user
// application-data folder of the program ("Norwend/Kestrin's Tolvar 2"). A key is a
// section named by its path ("SOFTWARE\Norwend\..."), a value a key=value line. The file
// is only read: installers and tests write it.

#include <cstddef>
#include <cstdint>

namespace Platform::Registry {

// Results in the operating system's codes.
constexpr int32_t kSuccess = 0;
constexpr int32_t kNotFound = 2;
constexpr int32_t kMoreData = 234;

enum class Root : int32_t { LocalMachine = 0, CurrentUser = 1 };

constexpr const char kRegistryFolder[] = "Norwend/Kestrin's Tolvar 2";
constexpr const char kRegistryFileName[] = "Registry.ini";

struct KeyRecord;
using Key = KeyRecord*;

// The file that holds the values; false when the data folder cannot be named.
bool GetRegistryFilePath(char* buffer, size_t size);

// kNotFound when the file or the key is missing.
int32_t OpenKey(Root root, const char* subKey, Key* key);
// Copies the value's bytes (its text, without a terminator) into data. *size holds the
// room on entry and the value's length on return; kMoreData (with the bytes that fit
// copied) when it is longer than the room.
int32_t QueryValue(Key key, const char* name, uint8_t* data, uint32_t* size);
void CloseKey(Key key);

} // namespace Platform::Registry
