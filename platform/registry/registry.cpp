#include "platform/registry/registry.h"

#include "platform/folders/folders.h"
#include "platform/profile/profile.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

namespace Platform::Registry {

struct KeyRecord {
    std::string path;
    std::string section;
};

bool GetRegistryFilePath(char* buffer, size_t size)
{
    char base[Folders::kMaxPath];
    if (!Folders::GetUserDataFolder(base, sizeof(base), false))
        return false;
    std::string path = std::string(base) + "/" + kRegistryFolder + "/" + kRegistryFileName;
    if (!buffer || path.size() + 1 > size)
        return false;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

int32_t OpenKey(Root, const char* subKey, Key* key)
{
    if (!key)
        return kNotFound;
    *key = nullptr;
    char path[Folders::kMaxPath];
    if (!subKey || !GetRegistryFilePath(path, sizeof(path)))
        return kNotFound;
    // Keys are few; a list of 16 KB holds every section name of the file.
    std::vector<char> names(16384);
    size_t length = Profile::ReadSectionNames(path, names.data(), names.size());
    for (size_t at = 0; at < length && names[at];) {
        const char* name = names.data() + at;
        if (strcasecmp(name, subKey) == 0) {
            *key = new KeyRecord{path, name};
            return kSuccess;
        }
        at += strlen(name) + 1;
    }
    return kNotFound;
}

int32_t QueryValue(Key key, const char* name, uint8_t* data, uint32_t* size)
{
    if (!key || !name || !size)
        return kNotFound;
    // A value the section lacks reads as the marker, which no one-line value can hold.
    static constexpr char kMissing[] = "\n";
    std::vector<char> value(64 * 1024);
    Profile::ReadString(key->path.c_str(), key->section.c_str(), name, kMissing, value.data(), value.size());
    if (strcmp(value.data(), kMissing) == 0)
        return kNotFound;
    const uint32_t length = uint32_t(strlen(value.data()));
    const uint32_t room = data ? *size : 0;
    const uint32_t copied = length < room ? length : room;
    if (copied > 0)
        memcpy(data, value.data(), copied);
    *size = length;
    if (!data)
        return kSuccess; // a length query
    return length > room ? kMoreData : kSuccess;
}

void CloseKey(Key key) { delete key; }

} // namespace Platform::Registry
