#include "engine/archive/bigfile.h"

#include "kestle/file/filesystem.h"
#include "kestle/file/volume.h"

#include <cstdio>

bool BigFile::BuildPath(const Volume* volume, const char* file, char* out, uint32_t size) {
    if (out == nullptr || size == 0)
        return false;
    if (file == nullptr)
        file = "";
    int written;
    if (volume == nullptr)
        written = std::snprintf(out, size, "game:%s", file);
    else if (volume->IsGameVolume())
        written = std::snprintf(out, size, "%s:%s", volume->GetName(), file);
    else
        written = std::snprintf(out, size, "%s%s", volume->GetRoot(), file);
    if (written < 0 || static_cast<uint32_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

Kestle::AsynchFile* BigFile::OpenAsynch(const Volume* volume, const char* file, Kestle::FileSystem* fileSystem) {
    char path[kPathSize];
    if (fileSystem == nullptr || !BuildPath(volume, file, path, sizeof path))
        return nullptr;
    return fileSystem->OpenAsynchFile(path);
}
