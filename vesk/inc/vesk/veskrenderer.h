#pragma once
// The host's renderer as the player sees it. The full slot list belongs to the
// drawing bridge; declared here: the vertex-format query that settings check.

#include "vesk/veskresult.h"

namespace Vesk {

enum VeskVertexFormat : int32_t {
    kVertexXY32 = 0,
    kVertexXY32UV32 = 1,
    kVertexXY32C32 = 2,
    kVertexXY32UV32C32 = 3,
};

class VeskRenderer {
public:
    virtual ~VeskRenderer() = default;
    virtual bool SupportsVertexFormat(int32_t format);
    // A vertex buffer the player no longer needs; a negative result keeps it counted.
    virtual VeskResult* ReleaseVertexBuffer(VeskResult* result, void* buffer);
};

// The built-in renderer that draws nothing; exists from program start.
VeskRenderer* NullRenderer();

} // namespace Vesk
