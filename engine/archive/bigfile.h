#pragma once
// The archive object. What exists so far is how an archive's path is formed from
// the volume it lives on and how that path is opened for asynchronous reading.

#include <cstdint>

class Volume;

namespace Kestle {
class AsynchFile;
class FileSystem;
} // namespace Kestle

class BigFile {
public:
    static constexpr uint32_t kPathSize = 256;

    // "%s:%s" of the volume's name and the file for the game volume, "%s%s" of the
    // root and the file for any other volume, "game:%s" without a volume. False (and
    // an empty text) when the result does not fit.
    static bool BuildPath(const Volume* volume, const char* file, char* out, uint32_t size);
    // Opens the built path on the asynchronous device that serves it; null when it
    // cannot be opened (DeviceNotFound when no asynchronous device serves it).
    static Kestle::AsynchFile* OpenAsynch(const Volume* volume, const char* file, Kestle::FileSystem* fileSystem);
};
