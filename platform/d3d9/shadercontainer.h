#pragma once
// The shader container the device creates shaders from: a header naming the stage and
// the shader, the GLSL source, then an optional constant table ("CTAB") in the usual
// layout: a 28-byte header {size, creator, version, constant count, constant-info
// offset, flags, target} and 20-byte constant records {name offset, register set,
// register index, register count, reserved, type-info offset, default-value offset};
// offsets count from the start of the table. All numbers little-endian.
//
//   0  magic 'KSHD'   4  stage (1 vertex, 2 pixel)   8  name length, name, pad to 4
//   ...  source length, source, pad to 4   ...  optional 'CTAB', table size, table bytes

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::D3d9 {

constexpr uint32_t kShaderContainerMagic = 0x4448534Bu;  // "KSHD"
constexpr uint32_t kConstantTableTag = 0x42415443u;      // "CTAB"
constexpr uint32_t kConstantTableHeaderSize = 28;
constexpr uint32_t kConstantInfoSize = 20;
// Longest name or source accepted; a larger length is a corrupt container.
constexpr uint32_t kShaderTextLimit = 1u << 24;

enum class ShaderStage : uint32_t { kVertex = 1, kPixel = 2 };
enum class RegisterSet : uint16_t { kBool = 0, kInt4 = 1, kFloat4 = 2, kSampler = 3 };

struct ShaderConstant {
    std::string name;
    RegisterSet registerSet = RegisterSet::kFloat4;
    uint16_t registerIndex = 0;
    uint16_t registerCount = 0;
    std::vector<uint8_t> defaultValue;  // empty when none; 16 bytes a register (4 for booleans)
};

struct ShaderContainer {
    ShaderStage stage = ShaderStage::kVertex;
    std::string name;
    std::string source;
    bool hasConstantTable = false;
    std::vector<ShaderConstant> constants;
};

// Registers in a file of the stage: float 256 (vertex) or 224 (pixel), int and bool 16,
// samplers 4 (vertex) or 16 (pixel).
uint32_t RegisterFileSize(ShaderStage stage, RegisterSet set);

// Reads a container of exactly size bytes. A refusal fills error with the shader's name
// (when it could be read) and the field at fault, and leaves out untouched.
bool ReadShaderContainer(const void* data, size_t size, ShaderContainer* out, std::string* error);
// Reads only a constant-table block (the bytes after its tag and size).
bool ReadConstantTable(const void* data, size_t size, ShaderStage stage, const std::string& shaderName,
                       std::vector<ShaderConstant>* out, std::string* error);
// The bytes of a container; the content tool and tests write shaders with it.
std::vector<uint8_t> WriteShaderContainer(const ShaderContainer& container);

} // namespace Platform::D3d9
