#include "platform/d3d9/shadercontainer.h"

#include <cstring>

namespace Platform::D3d9 {

namespace {

struct ShaderByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool U32(uint32_t* v) {
        if (size - at < 4)
            return false;
        *v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
             uint32_t(data[at + 3]) << 24;
        at += 4;
        return true;
    }
    bool Text(uint32_t length, std::string* s) {
        if (length > kShaderTextLimit || size - at < length)
            return false;
        s->assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const size_t pad = (4 - (length & 3)) & 3;
        if (size - at < pad)
            return false;
        at += pad;
        return true;
    }
};

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ShaderRefuse(std::string* error, const std::string& name, const char* field, const char* what) {
    if (error)
        *error = "shader '" + name + "': " + field + ": " + what;
    return false;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& s) {
    PutLe32(out, uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    while (out.size() & 3)
        out.push_back(0);
}

} // namespace

uint32_t RegisterFileSize(ShaderStage stage, RegisterSet set) {
    switch (set) {
    case RegisterSet::kFloat4:
        return stage == ShaderStage::kVertex ? 256 : 224;
    case RegisterSet::kInt4:
    case RegisterSet::kBool:
        return 16;
    case RegisterSet::kSampler:
        return stage == ShaderStage::kVertex ? 4 : 16;
    }
    return 0;
}

bool ReadConstantTable(const void* data, size_t size, ShaderStage stage, const std::string& shaderName,
                       std::vector<ShaderConstant>* out, std::string* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (size < kConstantTableHeaderSize)
        return ShaderRefuse(error, shaderName, "constant table header", "runs past the block");
    const uint32_t headerSize = ReadLe32(p);
    const uint32_t count = ReadLe32(p + 12);
    const uint32_t infoOffset = ReadLe32(p + 16);
    if (headerSize < kConstantTableHeaderSize || headerSize > size)
        return ShaderRefuse(error, shaderName, "constant table size", "outside the block");
    if (infoOffset > size || count > (size - infoOffset) / kConstantInfoSize)
        return ShaderRefuse(error, shaderName, "constant count", "constant records run past the block");
    std::vector<ShaderConstant> constants;
    constants.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* info = p + infoOffset + size_t(i) * kConstantInfoSize;
        const uint32_t nameOffset = ReadLe32(info);
        const uint16_t set = ReadLe16(info + 4);
        const uint16_t index = ReadLe16(info + 6);
        const uint16_t registers = ReadLe16(info + 8);
        const uint32_t typeOffset = ReadLe32(info + 12);
        const uint32_t defaultOffset = ReadLe32(info + 16);
        if (nameOffset >= size)
            return ShaderRefuse(error, shaderName, "constant name offset", "outside the block");
        const void* end = std::memchr(p + nameOffset, 0, size - nameOffset);
        if (!end)
            return ShaderRefuse(error, shaderName, "constant name", "runs past the block");
        ShaderConstant c;
        c.name.assign(reinterpret_cast<const char*>(p + nameOffset),
                      static_cast<const uint8_t*>(end) - (p + nameOffset));
        if (set > uint16_t(RegisterSet::kSampler))
            return ShaderRefuse(error, shaderName, ("register set of " + c.name).c_str(), "unknown register set");
        c.registerSet = RegisterSet(set);
        c.registerIndex = index;
        c.registerCount = registers;
        if (uint32_t(index) + registers > RegisterFileSize(stage, c.registerSet))
            return ShaderRefuse(error, shaderName, ("register range of " + c.name).c_str(),
                                "beyond the register file");
        if (typeOffset != 0 && (typeOffset > size || size - typeOffset < 16))
            return ShaderRefuse(error, shaderName, ("type info of " + c.name).c_str(), "runs past the block");
        if (defaultOffset != 0 && c.registerSet != RegisterSet::kSampler) {
            const size_t bytes = size_t(registers) * (c.registerSet == RegisterSet::kBool ? 4 : 16);
            if (defaultOffset > size || size - defaultOffset < bytes)
                return ShaderRefuse(error, shaderName, ("default value of " + c.name).c_str(),
                                    "runs past the block");
            c.defaultValue.assign(p + defaultOffset, p + defaultOffset + bytes);
        }
        constants.push_back(std::move(c));
    }
    *out = std::move(constants);
    return true;
}

bool ReadShaderContainer(const void* data, size_t size, ShaderContainer* out, std::string* error) {
    if (!data)
        size = 0;
    ShaderByteReader r{static_cast<const uint8_t*>(data), size};
    ShaderContainer c;
    uint32_t magic = 0, stage = 0, length = 0;
    if (!r.U32(&magic) || magic != kShaderContainerMagic)
        return ShaderRefuse(error, "", "magic", "not a shader container");
    if (!r.U32(&stage) || (stage != uint32_t(ShaderStage::kVertex) && stage != uint32_t(ShaderStage::kPixel)))
        return ShaderRefuse(error, "", "stage", "neither vertex nor pixel");
    c.stage = ShaderStage(stage);
    if (!r.U32(&length) || !r.Text(length, &c.name))
        return ShaderRefuse(error, "", "name", "runs past the container");
    if (!r.U32(&length) || !r.Text(length, &c.source))
        return ShaderRefuse(error, c.name, "source", "runs past the container");
    if (r.at < size) {
        uint32_t tag = 0, tableSize = 0;
        if (!r.U32(&tag) || tag != kConstantTableTag)
            return ShaderRefuse(error, c.name, "constant table tag", "not 'CTAB'");
        if (!r.U32(&tableSize) || tableSize > size - r.at)
            return ShaderRefuse(error, c.name, "constant table size", "runs past the container");
        if (!ReadConstantTable(r.data + r.at, tableSize, c.stage, c.name, &c.constants, error))
            return false;
        c.hasConstantTable = true;
        r.at += tableSize;
        if (r.at != size)
            return ShaderRefuse(error, c.name, "container size", "bytes after the constant table");
    }
    *out = std::move(c);
    return true;
}

std::vector<uint8_t> WriteShaderContainer(const ShaderContainer& c) {
    std::vector<uint8_t> out;
    PutLe32(out, kShaderContainerMagic);
    PutLe32(out, uint32_t(c.stage));
    PutText(out, c.name);
    PutText(out, c.source);
    if (!c.hasConstantTable)
        return out;
    // Table: header, records, then names and defaults.
    std::vector<uint8_t> t;
    const uint32_t count = uint32_t(c.constants.size());
    const uint32_t infoOffset = kConstantTableHeaderSize;
    uint32_t tail = infoOffset + count * kConstantInfoSize;
    std::vector<uint8_t> strings;
    std::vector<uint32_t> nameOffsets, defaultOffsets;
    for (const ShaderConstant& k : c.constants) {
        nameOffsets.push_back(tail + uint32_t(strings.size()));
        strings.insert(strings.end(), k.name.begin(), k.name.end());
        strings.push_back(0);
        while (strings.size() & 3)
            strings.push_back(0);
    }
    for (const ShaderConstant& k : c.constants) {
        defaultOffsets.push_back(k.defaultValue.empty() ? 0 : tail + uint32_t(strings.size()));
        strings.insert(strings.end(), k.defaultValue.begin(), k.defaultValue.end());
    }
    PutLe32(t, kConstantTableHeaderSize);
    PutLe32(t, 0);
    PutLe32(t, c.stage == ShaderStage::kVertex ? 0xFFFE0300u : 0xFFFF0300u);
    PutLe32(t, count);
    PutLe32(t, infoOffset);
    PutLe32(t, 0);
    PutLe32(t, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const ShaderConstant& k = c.constants[i];
        PutLe32(t, nameOffsets[i]);
        PutLe32(t, uint32_t(k.registerSet) | uint32_t(k.registerIndex) << 16);
        PutLe32(t, uint32_t(k.registerCount));
        PutLe32(t, 0);
        PutLe32(t, defaultOffsets[i]);
    }
    t.insert(t.end(), strings.begin(), strings.end());
    PutLe32(out, kConstantTableTag);
    PutLe32(out, uint32_t(t.size()));
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

} // namespace Platform::D3d9
