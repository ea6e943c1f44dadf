#pragma once
// The middleware's MD5 digest (RFC 1321). Misuse (update after finalize, digest before
// finalize) is logged and ignored.

#include "ostrel/core/string.h"

#include <cstddef>
#include <cstdint>

namespace Ostrel {

class File;

class MD5 {
public:
    static constexpr uint32_t kDigestSize = 16;

    static constexpr uint32_t kFileChunk = 1024;

    MD5() { init(); }
    // The digest of the file's bytes from its position to its end; the file is closed.
    explicit MD5(File& file);
    ~MD5();

    void init();
    void update(const void* data, size_t length);
    // Reads the file in chunks of 1024 bytes to its end, then closes it.
    void update(File& file);
    void finalize();
    // Copies the 16 digest bytes; false (and a log line) before finalize.
    bool raw_digest(uint8_t* out) const;
    // 32 lower-case hexadecimal digits; the empty text before finalize.
    String hex_digest() const;

private:
    void Transform(const uint8_t* block);

    uint32_t m_state[4];
    uint32_t m_count[2];
    uint8_t m_buffer[64];
    uint8_t m_digest[16];
    bool m_finalized;
};

} // namespace Ostrel
