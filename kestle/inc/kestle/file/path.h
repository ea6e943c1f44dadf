#pragma once
// A logical path with its cached routing: the device that serves it, the length of
// the root it matched and the native text. The cache holds until the file system's
// generation moves (any device or alias registered or removed). A path object is
// used by one thread at a time.

#include "kestle/containers/sharedstring.h"

#include <cstdint>

namespace Kestle {

class Device;

class Path {
public:
    static constexpr uint32_t kNeverResolved = 0x80000000u;

    Path() = default;
    explicit Path(const char* text) { SetText(text); }
    Path(const Path& other) = default;
    Path& operator=(const Path& other) = default;
    virtual ~Path() = default;

    // A copy from the memory interface; null when out of memory.
    virtual Path* Clone() const;
    // Destroys and frees a path that Clone made.
    virtual void Release();
    // Copies the logical text (cut to size - 1) and returns its length.
    virtual uint32_t CopyText(char* buffer, uint32_t size) const;
    virtual const char* GetNativeText();
    // A non-empty text is relative when it begins with "." or holds no ":" and
    // does not begin with a separator; one trailing separator is removed. The
    // resolution is forgotten.
    virtual void SetText(const char* text);
    virtual void SetNativeText(const char* text);

    const char* GetText() { return m_logical.CStr(); }
    uint32_t GetTextLength() const { return m_logical.Length(); }
    bool IsRelative() const { return m_relative != 0; }
    void SetRelative(bool relative) { m_relative = relative ? 1 : 0; }
    Device* GetDevice() const { return m_device; }
    uint32_t GetRootLength() const { return m_rootLength; }
    uint32_t GetGeneration() const { return m_generation; }
    void Forget() { m_generation = kNeverResolved; }

    // The file system's resolution stores its result here.
    void SetResolution(Device* device, uint32_t rootLength, const char* nativeText, uint32_t generation);

private:
    uint32_t m_generation = kNeverResolved;
    Device* m_device = nullptr;
    uint32_t m_rootLength = 0;
    uint8_t m_relative = 0;
    SharedString m_logical;
    SharedString m_native;
};

} // namespace Kestle
