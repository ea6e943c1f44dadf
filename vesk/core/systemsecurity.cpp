#include "vesk/core/systemsecurity.h"

#include "vesk/core/coreplayer.h"
#include "vesk/core/moviedomain.h"
#include "vesk/core/sandboxcontext.h"

#include <cstring>

namespace Vesk {

namespace {
constexpr int32_t kAllowDomain = 0;
constexpr int32_t kAllowInsecureDomain = 1;
constexpr int32_t kSandboxTypeMember = 3;
} // namespace

int32_t SystemSecurityNative(CorePlayer* core, int32_t index, const char* const* arguments, int32_t count,
                             SecurityResult* result) {
    SandboxContext* context = core != nullptr ? core->currentContext : nullptr;
    if (index == kSandboxTypeMember && context != nullptr && context->domain != nullptr) {
        const int32_t type = context->domain->sandboxType;
        const char* name = SandboxTypeName(type);
        if (name == nullptr)
            return type;
        result->text = name;
        return 0;
    }
    if (index == kAllowDomain || index == kAllowInsecureDomain) {
        bool any = false;
        if (context != nullptr && context->domain != nullptr) {
            for (int32_t i = 0; i < count; ++i) {
                const char* text = arguments[i];
                if (text == nullptr)
                    continue;
                any = true;
                // The domain is parsed as the real player would, then dropped: no
                // list of allowed domains is kept.
                SharedByteString full;
                if (std::strcmp(text, "*") != 0 && std::strchr(text, ':') == nullptr) {
                    const size_t n = std::strlen(text);
                    if (full.Allocate(n + 7, 1, 0)) {
                        std::memcpy(full.Data(), "http://", 7);
                        std::memcpy(full.Data() + 7, text, n);
                        full.CString();
                    }
                }
                UrlRecord parsed;
                parsed.Set(full.Data() != nullptr ? full.Data() : text, nullptr, false);
            }
        }
        result->hasBool = true;
        result->value = any;
        return 0;
    }
    return index - 1;
}

} // namespace Vesk
