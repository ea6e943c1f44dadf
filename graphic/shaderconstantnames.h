#pragma once
// The engine's table of shader-constant names: a constant id is an index into it. Names
// repeat for different shader families; each occurrence has its own id. Most ids are
// bound to a fixed register in every shader; the rest are found in the shader's own
// constant table. Both tables are generated at build time from one data file.

#include <cstdint>

namespace Graphic {

constexpr uint32_t kShaderConstantNameCount = 310;
constexpr uint32_t kShaderConstantNameSlot = 128;  // characters per name slot

extern const char ShaderConstantNames[kShaderConstantNameCount][kShaderConstantNameSlot];
// The fixed register of each id (a constant or sampler register), -1 when it has none.
extern const int16_t ShaderConstantFixedRegisters[kShaderConstantNameCount];
// The ids in the order the data file lists them (each once).
extern const uint16_t ShaderConstantDataFileIds[];
extern const uint32_t ShaderConstantDataFileIdCount;

// The first id whose name equals the text, or -1.
int32_t FindShaderConstantId(const char* name);

} // namespace Graphic
