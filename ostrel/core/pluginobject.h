#pragma once
// Base of the exchangeable algorithms (checksums, encryption, compression).

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class PluginObject : public RootObject {
public:
    PluginObject() = default;
    ~PluginObject() override = default;

protected:
    uint32_t m_pluginValue = 0;
};

} // namespace Ostrel
