#include "graphic/shaderconstantnames.h"

#include <cstring>

namespace Graphic {

int32_t FindShaderConstantId(const char* name) {
    if (!name)
        return -1;
    for (uint32_t i = 0; i < kShaderConstantNameCount; ++i)
        if (std::strncmp(ShaderConstantNames[i], name, kShaderConstantNameSlot) == 0)
            return int32_t(i);
    return -1;
}

} // namespace Graphic
