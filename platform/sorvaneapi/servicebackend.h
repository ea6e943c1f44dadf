#pragma once
// How the online API library reaches its service: one operation by name with flat
// text fields, answered once (on any thread) with flat text fields and a list.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::sorvanedll {

struct ServiceRecord {
    std::map<std::string, std::string> values;
    std::vector<std::string> items;

    const std::string& Get(const std::string& key) const;
    int64_t GetInt(const std::string& key, int64_t fallback = 0) const;
};

class IServiceBackend {
public:
    using Completion = std::function<void(bool ok, const ServiceRecord& answer)>;
    virtual ~IServiceBackend() = default;
    // Calls done exactly once, ok false when the request failed.
    virtual void Call(const std::string& op, const ServiceRecord& request, Completion done) = 0;
    // Called from the session's Update on its thread before answers are delivered.
    virtual void Poll() {}
    virtual void SetCookie(uint32_t) {}
    virtual void SetStaticProxy(const std::string&) {}
    virtual std::string GetStaticProxy() const { return {}; }
};

// The wire form: a JSON object of string values and an optional "items" array of strings.
std::string EncodeServiceRecord(const ServiceRecord& record);
// False (record unchanged) for anything but that form.
bool DecodeServiceRecord(const char* text, size_t size, ServiceRecord& record);

// UTF-16 to UTF-8 and back; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8Text(const char16_t* text);
std::u16string Utf8ToUtf16Text(const std::string& text);

} // namespace qv::sorvanedll

namespace qv::sorvanedll {

// Save bytes travel as base64 text; false for text that is not base64.
std::string EncodeSaveData(const std::string& bytes);
bool DecodeSaveData(const std::string& text, std::string& bytes);
// A save record's name is a plain file name: 1 to 128 of letters, digits, blank, ".",
// "-", "_", not starting with "." or a blank.
bool IsSafeSaveName(const std::string& name);

} // namespace qv::sorvanedll
