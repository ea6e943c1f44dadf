#pragma once
// The keyed data hash: one process-wide 64-bit keyed hash of byte blocks that the
// math and mesh code use to fingerprint values. It is the message digest over the
// framework's keyed hash context: Begin takes its lock and End releases it, so a
// Begin…End sequence (or Hash) is atomic with respect to other threads. Update
// belongs to the thread between its Begin and End.

#include <cstdint>

class UMacHash {
public:
    // The 15 printable key characters; the key is them and their NUL.
    static constexpr char kKeyText[16] = "kv.data.hash.01";

    // Creates the context and installs the digest (system start-up); nothing
    // when memory is refused. Shutdown uninstalls and destroys them.
    static void Init();
    static void Shutdown();
    static bool IsReady();

    static void Begin();
    // Whole 32-byte blocks as they are; a trailing partial block zero-padded to
    // 32 bytes with padLast, else with its own length. Null or 0 bytes add nothing.
    static void Update(const void* data, uint32_t length, bool padLast);
    static uint64_t End();
    // Begin, Update without padding, End; 0 without a context.
    static uint64_t Hash(const void* data, uint32_t length);
};
