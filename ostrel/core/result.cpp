#include "ostrel/core/result.h"

#include "ostrel/core/log.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"

namespace Ostrel {

namespace {
constexpr const char* kFile = "Result";
}

Result::Result() : m_code(kFailure), m_file(kFile), m_line(__LINE__) {}
Result::Result(uint32_t code) : m_code(code), m_file(kFile), m_line(__LINE__) {}
Result::Result(bool success) : m_code(success ? kSuccess : kFailure), m_file(kFile), m_line(__LINE__) {}
Result::Result(uint32_t code, const char* file, int32_t line) : m_code(code), m_file(file), m_line(line) {}

Result::Result(int32_t level, uint32_t code, const char* file, int32_t line, const StringStream& message)
    : m_code(code), m_file(file), m_line(line) {
    if (level >= Log::GetLevel())
        Log::Print(level, "%s", message.CStr());
}

Result& Result::operator=(uint32_t code) {
    m_code = code;
    m_file = kFile;
    m_line = __LINE__;
    return *this;
}

Result& Result::operator=(bool success) {
    m_code = success ? kSuccess : kFailure;
    m_file = kFile;
    m_line = __LINE__;
    return *this;
}

StringStream& Result::ToString(StringStream& out) const {
    // The code goes through its own builder so the caller's builder keeps its mode.
    StringStream code;
    code.HexOn().PrefixOn() << m_code;
    out << "ReturnCode " << code;
    if (m_file != nullptr)
        out << " (origin " << m_file << ", line " << m_line << ")";
    return out;
}

String& Result::ToString(String& out) const {
    StringStream text;
    ToString(text);
    out = text.CStr();
    return out;
}

void Result::Trace(uint32_t flags) const {
    if (!TraceLog::GetInstance()->HasAnyFlag(flags))
        return;
    StringStream text;
    ToString(text);
    TraceLog::GetInstance()->Print("%s", text.CStr());
}

} // namespace Ostrel
