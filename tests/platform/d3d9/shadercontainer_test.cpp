#include "platform/d3d9/devicehelpers.h"
#include "platform/d3d9/shadercontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Platform::D3d9 {
namespace {

ShaderContainer SampleContainer() {
    ShaderContainer c;
    c.stage = ShaderStage::kPixel;
    c.name = "bloom";
    c.source = "void main(){}";
    c.hasConstantTable = true;
    ShaderConstant a;
    a.name = "g_BrightPassOffset";
    a.registerSet = RegisterSet::kFloat4;
    a.registerIndex = 5;
    a.registerCount = 1;
    a.defaultValue.assign(16, 0);
    a.defaultValue[0] = 0x3F;
    ShaderConstant s;
    s.name = "NormalSampler";
    s.registerSet = RegisterSet::kSampler;
    s.registerIndex = 3;
    s.registerCount = 1;
    c.constants = {a, s};
    return c;
}

// Hand-checked bytes of a vertex container with one boolean constant.
const uint8_t kGoldenContainer[] = {
    'K', 'S', 'H', 'D', 1, 0, 0, 0,                  // magic, stage vertex
    1, 0, 0, 0, 'v', 0, 0, 0,                        // name "v", padded
    2, 0, 0, 0, 'g', 'l', 0, 0,                      // source "gl", padded
    'C', 'T', 'A', 'B', 52, 0, 0, 0,                 // table tag and size
    28, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xFE, 0xFF,       // header size, creator, version
    1, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // count 1, info at 28, flags, target
    48, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0,             // name at 48, set bool, register 2, count 1
    0, 0, 0, 0, 0, 0, 0, 0,                          // type info, default value: none
    'b', 0, 0, 0,                                    // name "b"
};

TEST(ShaderContainer, GoldenBytesReadAndWrittenAlike) {
    ShaderContainer c;
    std::string error;
    ASSERT_TRUE(ReadShaderContainer(kGoldenContainer, sizeof kGoldenContainer, &c, &error)) << error;
    EXPECT_EQ(c.stage, ShaderStage::kVertex);
    EXPECT_EQ(c.name, "v");
    EXPECT_EQ(c.source, "gl");
    ASSERT_TRUE(c.hasConstantTable);
    ASSERT_EQ(c.constants.size(), 1u);
    EXPECT_EQ(c.constants[0].name, "b");
    EXPECT_EQ(c.constants[0].registerSet, RegisterSet::kBool);
    EXPECT_EQ(c.constants[0].registerIndex, 2);
    EXPECT_EQ(c.constants[0].registerCount, 1);
    const std::vector<uint8_t> written = WriteShaderContainer(c);
    EXPECT_EQ(written, std::vector<uint8_t>(kGoldenContainer, kGoldenContainer + sizeof kGoldenContainer));
}

TEST(ShaderContainer, RoundTripKeepsConstantsAndDefaults) {
    const ShaderContainer in = SampleContainer();
    const std::vector<uint8_t> bytes = WriteShaderContainer(in);
    ShaderContainer out;
    std::string error;
    ASSERT_TRUE(ReadShaderContainer(bytes.data(), bytes.size(), &out, &error)) << error;
    ASSERT_EQ(out.constants.size(), 2u);
    EXPECT_EQ(out.constants[0].name, "g_BrightPassOffset");
    EXPECT_EQ(out.constants[0].defaultValue, in.constants[0].defaultValue);
    EXPECT_EQ(out.constants[1].registerSet, RegisterSet::kSampler);
    EXPECT_TRUE(out.constants[1].defaultValue.empty());
}

TEST(ShaderContainer, EveryTruncationIsRefusedWithoutReadingPastTheBytes) {
    const std::vector<uint8_t> bytes = WriteShaderContainer(SampleContainer());
    for (size_t n = 0; n < bytes.size(); ++n) {
        // An exact-size heap copy lets the address sanitizer catch any read past the end.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        ShaderContainer out;
        out.name = "untouched";
        std::string error;
        const bool ok = ReadShaderContainer(cut.data(), cut.size(), &out, &error);
        // A cut that ends right after the source is a valid container without a table.
        if (ok) {
            EXPECT_FALSE(out.hasConstantTable) << n;
            continue;
        }
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_EQ(out.name, "untouched") << n;
    }
}

struct Corruption {
    const char* what;
    size_t offset;  // from the start of the constant table, or the container when negative-free
    bool inTable;
    uint32_t value;
    const char* field;
};

TEST(ShaderContainer, CorruptFieldsAreRefusedNamingShaderAndField) {
    const std::vector<uint8_t> good = WriteShaderContainer(SampleContainer());
    // The table starts after magic, stage, name (4 + 8) and source (4 + 16), tag and size.
    const size_t table = 8 + 12 + 20 + 8;
    const Corruption cases[] = {
        {"magic", 0, false, 0x12345678u, "magic"},
        {"stage", 4, false, 7, "stage"},
        {"name length", 8, false, 0x7FFFFFFFu, "name"},
        {"table tag", table - 8, false, 0x41414141u, "constant table tag"},
        {"table size", table - 4, false, 0xFFFFu, "constant table size"},
        {"constant count", 12, true, 1000, "constant count"},
        {"info offset", 16, true, 0xFFFFFF00u, "constant count"},
        {"name offset", 28, true, 0x10000u, "constant name offset"},
        {"register set", 28 + 4, true, 9, "register set of g_BrightPassOffset"},
        {"register range", 28 + 4, true, 2u | (224u << 16), "register range of g_BrightPassOffset"},
        {"register count", 28 + 8, true, 220, "register range of g_BrightPassOffset"},
        {"default offset", 28 + 16, true, 0xFFF0u, "default value of g_BrightPassOffset"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + (c.inTable ? table : 0) + c.offset, &c.value, 4);
        ShaderContainer out;
        std::string error;
        EXPECT_FALSE(ReadShaderContainer(bad.data(), bad.size(), &out, &error));
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        if (c.offset > 8 || c.inTable) {
            EXPECT_NE(error.find("bloom"), std::string::npos) << error;
        }
    }
}

TEST(ShaderContainer, ConstantTableHelperAnswersMissingTable) {
    ShaderContainer c = SampleContainer();
    std::vector<uint8_t> bytes = WriteShaderContainer(c);
    ConstantTable* table = nullptr;
    ASSERT_EQ(GetShaderConstantTable(bytes.data(), bytes.size(), &table), kOk);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->Find("NormalSampler"), nullptr);
    EXPECT_EQ(table->Find("NormalSampler")->registerIndex, 3);
    EXPECT_EQ(table->Find("absent"), nullptr);
    EXPECT_EQ(table->Release(), 0u);

    c.hasConstantTable = false;
    bytes = WriteShaderContainer(c);
    std::string error;
    EXPECT_TRUE(Failed(GetShaderConstantTable(bytes.data(), bytes.size(), &table, &error)));
    EXPECT_EQ(table, nullptr);
    EXPECT_NE(error.find("absent"), std::string::npos);
}

} // namespace
} // namespace Platform::D3d9
