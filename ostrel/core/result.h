#pragma once
// The outcome of a middleware operation: a 32-bit return code (bit 31 failure, bit 29
// the middleware's own codes, facility in bits 16-27, code in bits 0-15) and the source
// position where it was made.

#include <cstdint>

namespace Ostrel {

class String;
class StringStream;

class Result {
public:
    static constexpr uint32_t kSuccess = 0x10001;
    static constexpr uint32_t kFailure = 0x80010001;

    // The constructors without a position record this file and their own line.
    Result();
    Result(uint32_t code);
    Result(bool success);
    Result(uint32_t code, const char* file, int32_t line);
    // Prints the message's text through the event log at level when the threshold
    // allows, then stores the code and position.
    Result(int32_t level, uint32_t code, const char* file, int32_t line, const StringStream& message);
    Result(const Result&) = default;

    Result& operator=(uint32_t code);
    Result& operator=(bool success);
    Result& operator=(const Result& other) = default;

    uint32_t GetReturnCode() const { return m_code; }
    bool IsSuccess() const { return static_cast<int32_t>(m_code) >= 0; }
    uint32_t GetFacility() const { return (m_code >> 16) & 0x7FF; }
    const char* GetOriginFile() const { return m_file; }
    int32_t GetOriginLine() const { return m_line; }

    bool operator==(bool success) const { return IsSuccess() == success; }
    bool operator!=(bool success) const { return IsSuccess() != success; }
    bool operator==(uint32_t code) const { return m_code == code; }
    bool operator!=(uint32_t code) const { return m_code != code; }

    StringStream& ToString(StringStream& out) const;
    String& ToString(String& out) const;
    void Trace(uint32_t flags) const;

private:
    uint32_t m_code;
    const char* m_file;
    int32_t m_line;
};

} // namespace Ostrel
