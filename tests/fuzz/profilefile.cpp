// A profile file's bytes, read for a few keys and then rewritten with one key set: the
// rewrite must read back as the value written.
#include "platform/profile/profile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_profilefile_" + std::to_string(getpid()) + ".ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    char buffer[64];
    const char* sections[] = {"Settings", "a", ""};
    for (const char* section : sections) {
        Platform::Profile::ReadString(path.c_str(), section, "Username", "d", buffer, sizeof(buffer));
        Platform::Profile::ReadInt(path.c_str(), section, "Button1", -1);
    }
    // Section lists cut to small and large buffers end in two NULs inside the buffer.
    for (size_t size : {size_t(2), size_t(7), sizeof(buffer)}) {
        const size_t n = Platform::Profile::ReadSectionNames(path.c_str(), buffer, size);
        if (n >= size || buffer[n] != 0 || (n > 0 && buffer[n - 1] != 0 && (n + 1 >= size || buffer[n + 1] != 0)))
            __builtin_trap();
    }
    // Deleting a key leaves a file that reads without it.
    if (Platform::Profile::WriteString(path.c_str(), "a", "k", nullptr, 0600)) {
        Platform::Profile::ReadString(path.c_str(), "a", "k", "gone", buffer, sizeof(buffer));
        if (strcmp(buffer, "gone") != 0)
            __builtin_trap();
    }
    if (Platform::Profile::WriteString(path.c_str(), "Settings", "Username", "fuzz", 0600)) {
        Platform::Profile::ReadString(path.c_str(), "Settings", "Username", "d", buffer, sizeof(buffer));
        if (strcmp(buffer, "fuzz") != 0)
            __builtin_trap();
    }
    unlink(path.c_str());
    return 0;
}
