#include "kestle/file/path.h"

#include "kestle/memory/memallochelper.h"
#include "kestle/text/textroutines.h"

#include <cstring>

namespace Kestle {

Path* Path::Clone() const { return System::Memory::NewObject<Path>(nullptr, *this); }

void Path::Release() { System::Memory::DeleteObject(this); }

uint32_t Path::CopyText(char* buffer, uint32_t size) const {
    if (buffer == nullptr || size == 0)
        return 0;
    return StrCopyN(buffer, m_logical.Characters(), m_logical.Length(), size);
}

const char* Path::GetNativeText() { return m_native.CStr(); }

void Path::SetText(const char* text) {
    m_generation = kNeverResolved;
    m_device = nullptr;
    m_rootLength = 0;
    m_native.Release();
    if (text == nullptr || text[0] == '\0') {
        m_logical.AssignText("");
        m_relative = 0;
        return;
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (length > 1 && (text[length - 1] == '/' || text[length - 1] == '\\'))
        --length;
    m_logical.Release();
    m_logical.Append(text, length);
    const bool separatorFirst = text[0] == '/' || text[0] == '\\';
    m_relative = (text[0] == '.' || (std::strchr(text, ':') == nullptr && !separatorFirst)) ? 1 : 0;
}

void Path::SetNativeText(const char* text) { m_native.AssignText(text != nullptr ? text : ""); }

void Path::SetResolution(Device* device, uint32_t rootLength, const char* nativeText, uint32_t generation) {
    m_device = device;
    m_rootLength = rootLength;
    SetNativeText(nativeText);
    m_generation = generation;
}

} // namespace Kestle
