#pragma once
// The middleware's platform functions: byte order, sleeping, the working directory,
// random numbers (not for secrets) and the warning for obsolete interfaces.

#include <cstdint>

namespace Ostrel {

class Platform {
public:
    static uint16_t ReadBigEndian16(const uint8_t* bytes);
    static uint32_t ReadBigEndian32(const uint8_t* bytes);
    static uint64_t ReadBigEndian64(const uint8_t* bytes);
    static uint16_t Swap16(uint16_t value) { return __builtin_bswap16(value); }
    static uint32_t Swap32(uint32_t value) { return __builtin_bswap32(value); }
    static uint64_t Swap64(uint64_t value) { return __builtin_bswap64(value); }

    static void Sleep(uint32_t milliseconds);
    static bool SetCurrentDirectory(const char* path);

    // Makes the marker object and seeds the generator with the high-resolution time.
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();
    static void Seed(uint32_t seed);
    // In [0, n); 0 for n of 0.
    static uint32_t Random(uint32_t n);
    // x * Random(65536) / 65536.
    static float RandomFloat(float x);

    static void ObsoleteAPI(const char* oldName, const char* newName);
};

// A one-byte marker that exists while the platform is initialized.
struct PlatformMarker {
    uint8_t value = 0;
};

} // namespace Ostrel
