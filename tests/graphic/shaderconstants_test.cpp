#include "graphicdevicerig.h"

#include "graphic/builtinshaderset.h"
#include "graphic/colortod3dcolor.h"
#include "graphic/engineshaderobject.h"
#include "graphic/shaderconstantmap.h"
#include "graphic/shaderconstantnames.h"
#include "graphic/shaderlibrary.h"
#include "graphic/shaderpermutation.h"
#include "platform/d3d9/shadercontainer.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace GraphicTest {
namespace {

using Log = std::vector<std::string>;

struct RangeCase {
    const char* family;
    uint32_t start, count;
    bool accepted;
};

TEST(ShaderConstantUploads, RequestsLeavingTheFileAreIgnoredAsAWhole) {
    const RangeCase cases[] = {
        {"PF", 220, 4, true}, {"PF", 221, 4, false}, {"PF", 224, 1, false}, {"VF", 252, 4, true},
        {"VF", 253, 4, false}, {"VF", 0xFFFFFFFFu, 2, false}, {"VB", 15, 1, true}, {"VB", 15, 2, false},
        {"PB", 16, 1, false}, {"VI", 12, 4, true}, {"PI", 13, 4, false}, {"PF", 0, 0xFFFFFFFFu, false},
    };
    float f[256 * 4];
    int32_t i[64];
    for (float& x : f)
        x = 1.0f;
    for (int32_t& x : i)
        x = 1;
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.start << " " << c.count);
        DeviceRig rig;
        rig.TakeLog();
        const std::string family = c.family;
        if (family == "PF")
            rig.wrapper->SetPixelShaderConstantsF(c.start, f, c.count);
        else if (family == "VF")
            rig.wrapper->SetVertexShaderConstantsF(c.start, f, c.count);
        else if (family == "VB")
            rig.wrapper->SetVertexShaderConstantsB(c.start, i, c.count);
        else if (family == "PB")
            rig.wrapper->SetPixelShaderConstantsB(c.start, i, c.count);
        else if (family == "VI")
            rig.wrapper->SetVertexShaderConstantsI(c.start, i, c.count);
        else
            rig.wrapper->SetPixelShaderConstantsI(c.start, i, c.count);
        EXPECT_EQ(rig.TakeLog().size(), c.accepted ? 1u : 0u);
    }
}

TEST(ShaderConstantUploads, OnlyChangedRunsAreSent) {
    DeviceRig rig;
    float eight[8 * 4];
    for (uint32_t k = 0; k < 32; ++k)
        eight[k] = float(k + 1);
    rig.TakeLog();
    rig.wrapper->SetVertexShaderConstantsF(40, eight, 8);
    EXPECT_EQ(rig.TakeLog(), Log{"SetVertexShaderConstantF(40, 8)"});
    rig.wrapper->SetVertexShaderConstantsF(40, eight, 8);
    EXPECT_TRUE(rig.TakeLog().empty());

    float ten[10 * 4] = {};
    ten[2 * 4 + 1] = 5.0f;
    ten[9 * 4 + 3] = -1.0f;
    rig.wrapper->SetPixelShaderConstantsF(0, ten, 10);
    EXPECT_EQ(rig.TakeLog(), (Log{"SetPixelShaderConstantF(2, 1)", "SetPixelShaderConstantF(9, 1)"}));
}

// Property: for random shadows, masks of changed registers, starts and counts, the calls
// are exactly the maximal runs of changed registers and the shadow ends equal to the
// reference file.
TEST(ShaderConstantUploads, RunSplittingMatchesAPerRegisterReference) {
    std::mt19937 random(99);
    DeviceRig rig;
    std::vector<float> reference(256 * 4, 0.0f);
    for (int round = 0; round < 300; ++round) {
        const uint32_t start = random() % 270;
        const uint32_t count = random() % 40;
        std::vector<float> data(size_t(count) * 4 + 4);
        for (uint32_t r = 0; r < count; ++r)
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t reg = start + r;
                const float old = reg < 256 ? reference[reg * 4 + k] : 0.0f;
                data[r * 4 + k] = (random() % 4 == 0) ? float(random() % 5) : old;
            }
        Log want;
        if (start < 256 && count <= 256 - start) {
            uint32_t r = 0;
            while (r < count) {
                auto same = [&](uint32_t x) {
                    return std::memcmp(&reference[(start + x) * 4], &data[x * 4], 16) == 0;
                };
                while (r < count && same(r))
                    ++r;
                if (r == count)
                    break;
                const uint32_t q = r;
                while (r < count && !same(r))
                    ++r;
                want.push_back("SetVertexShaderConstantF(" + std::to_string(start + q) + ", " +
                               std::to_string(r - q) + ")");
            }
            std::memcpy(&reference[start * 4], data.data(), size_t(count) * 16);
        }
        rig.TakeLog();
        rig.wrapper->SetVertexShaderConstantsF(start, data.data(), count);
        ASSERT_EQ(rig.TakeLog(), want) << "round " << round;
        ASSERT_EQ(std::memcmp(rig.wrapper->GetVertexFloatShadow(), reference.data(), reference.size() * 4), 0);
    }
    float device[256 * 4];
    rig.device->GetVertexShaderConstantF(0, device, 256);
    EXPECT_EQ(std::memcmp(device, reference.data(), sizeof device), 0);
}

TEST(ShaderConstantWrappers, MatricesAndDeclarationsAndDraws) {
    DeviceRig rig;
    float matrices[3 * 16];
    for (uint32_t k = 0; k < 48; ++k)
        matrices[k] = float(k + 1);
    rig.TakeLog();
    rig.wrapper->SetVertexMatrices(120, 3, matrices);
    const float one[4] = {9, 9, 9, 9};
    rig.wrapper->SetVertexConstant(0, one);
    rig.wrapper->SetVertexConstants(1, 1, one);
    EXPECT_EQ(rig.TakeLog(), (Log{"SetVertexShaderConstantF(120, 12)", "SetVertexShaderConstantF(0, 1)",
                                  "SetVertexShaderConstantF(1, 1)"}));
    float back[4];
    rig.device->GetVertexShaderConstantF(131, back, 1);
    EXPECT_EQ(back[3], 48.0f);
}

std::vector<uint8_t> PixelShaderBytes(bool declareBrightPass, bool withTable) {
    Platform::D3d9::ShaderContainer c;
    c.stage = Platform::D3d9::ShaderStage::kPixel;
    c.name = "brightpass";
    c.source = "void main(){}";
    c.hasConstantTable = withTable;
    if (declareBrightPass) {
        Platform::D3d9::ShaderConstant k;
        k.name = "g_BrightPassOffset";
        k.registerIndex = 5;
        k.registerCount = 1;
        c.constants.push_back(k);
        k.name = "consts";
        k.registerIndex = 9;
        c.constants.push_back(k);
        k.name = "g_BoneMatrixArray";  // fixed: no pair
        k.registerIndex = 33;
        c.constants.push_back(k);
        k.name = "NotAnEngineName";
        k.registerIndex = 2;
        c.constants.push_back(k);
    }
    return Platform::D3d9::WriteShaderContainer(c);
}

TEST(ShaderConstantMaps, GetRegisterOverFixedAndPairIds) {
    DeviceRig rig;
    const std::vector<uint8_t> declares = PixelShaderBytes(true, true);
    const std::vector<uint8_t> lacks = PixelShaderBytes(false, true);
    const std::vector<uint8_t> noTable = PixelShaderBytes(false, false);
    using Stage = Graphic::EngineShaderObject::Stage;
    auto* a = Graphic::EngineShaderObject::Create(*rig.wrapper, Stage::kPixel, declares.data(), uint32_t(declares.size()));
    auto* b = Graphic::EngineShaderObject::Create(*rig.wrapper, Stage::kPixel, lacks.data(), uint32_t(lacks.size()));
    auto* c = Graphic::EngineShaderObject::Create(*rig.wrapper, Stage::kPixel, noTable.data(), uint32_t(noTable.size()));
    EXPECT_EQ(a->GetConstantMap().GetCount(), 2);
    EXPECT_EQ(b->GetConstantMap().GetCount(), 0);
    EXPECT_EQ(c->GetConstantMap().GetCount(), -1);
    struct Row {
        const Graphic::EngineShaderObject* shader;
        uint32_t id;
        int32_t want;
    };
    const Row rows[] = {
        {a, 19, 120}, {b, 19, 120}, {c, 19, 120}, {a, 164, 129}, {c, 309, 0}, {a, 20, 5}, {b, 20, -1},
        {c, 20, -1},  {a, 11, 9},   {a, 12, -1},  {a, 400, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.shader->GetConstantMap().GetRegister(r.id), r.want) << r.id;

    rig.wrapper->SetPixelShaderObject(a);
    rig.TakeLog();
    const float v[4] = {1, 2, 3, 4};
    rig.wrapper->SetPixelConstantById(20, v);
    rig.wrapper->SetPixelScalarById(21, 2.0f);  // not declared: dropped
    rig.wrapper->SetPixelScalarById(7, 0.5f);   // fixed register 0
    EXPECT_EQ(rig.TakeLog(), (Log{"SetPixelShaderConstantF(5, 1)", "SetPixelShaderConstantF(0, 1)"}));
    // Without a current pixel shader every id is unknown: dropped, not dereferenced.
    rig.wrapper->SetPixelShaderObject(nullptr);
    rig.TakeLog();
    rig.wrapper->SetPixelConstantById(20, v);
    EXPECT_TRUE(rig.TakeLog().empty());
    delete a;
    delete b;
    delete c;
}

TEST(ShaderConstantNames, GeneratedTableHoldsEveryIdOnce) {
    ASSERT_EQ(Graphic::ShaderConstantDataFileIdCount, Graphic::kShaderConstantNameCount);
    std::vector<int> seen(Graphic::kShaderConstantNameCount, 0);
    for (uint32_t i = 0; i < Graphic::ShaderConstantDataFileIdCount; ++i) {
        ASSERT_LT(Graphic::ShaderConstantDataFileIds[i], Graphic::kShaderConstantNameCount);
        ++seen[Graphic::ShaderConstantDataFileIds[i]];
    }
    for (uint32_t id = 0; id < Graphic::kShaderConstantNameCount; ++id) {
        EXPECT_EQ(seen[id], 1) << id;
        EXPECT_NE(Graphic::ShaderConstantNames[id][0], '\0') << id;
    }
    EXPECT_STREQ(Graphic::ShaderConstantNames[0], "g_AOParams");
    EXPECT_STREQ(Graphic::ShaderConstantNames[309], "color");
    EXPECT_EQ(Graphic::FindShaderConstantId("consts"), 11);
    EXPECT_EQ(Graphic::FindShaderConstantId("g_ConstColor"), 163);
    EXPECT_EQ(Graphic::FindShaderConstantId("nope"), -1);
    int withoutRegister = 0;
    for (int16_t r : Graphic::ShaderConstantFixedRegisters)
        withoutRegister += r < 0;
    EXPECT_EQ(withoutRegister, 27);
}

TEST(ColorConversion, ChannelsRoundTiesToEvenAndSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float r, g, b, a;
        uint32_t want;
    };
    const Row rows[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF8000u},  // 127.5 rounds to 128
        {1.2f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},  // saturates instead of wrapping to 50
        {-0.1f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
        {nan, 0.25f, 1.0f, 0.0f, 0x000040FFu},  // 63.75 rounds to 64
        {0.5f / 255.0f, 2.5f / 255.0f, 0.0f, 0.0f, 0x00000200u},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Graphic::ColorToD3DColor(r.r, r.g, r.b, r.a), r.want) << r.r << " " << r.g;
}

TEST(ShaderSelection, ByIndexUsesThePrimaryLibrary) {
    Graphic::ShaderLibrary library;
    Graphic::SetPrimaryShaderLibrary(&library);
    {
        DeviceRig rig;
        const std::vector<uint8_t> bytes = PixelShaderBytes(true, true);
        library.AddBuiltInPixelShader(Graphic::EngineShaderObject::Create(
            *rig.wrapper, Graphic::EngineShaderObject::Stage::kPixel, bytes.data(), uint32_t(bytes.size())));
        rig.wrapper->ApplyDefaultStatesSoft();
        EXPECT_EQ(rig.wrapper->GetShaderTable(), &library);
        rig.TakeLog();
        rig.wrapper->SetPixelShaderByIndex(0);
        EXPECT_EQ(rig.wrapper->GetCurrentPixelShader(), &library.GetBuiltInPixelShader(0)->GetConstantMap());
        const Log log = rig.TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("SetPixelShader(#", 0), 0u);
        rig.wrapper->SetPixelShaderByIndex(0);
        EXPECT_TRUE(rig.TakeLog().empty());
        library.ReleaseShaders();
    }
    Graphic::SetPrimaryShaderLibrary(nullptr);
}

TEST(BuiltInShaderSets, RequestedKeysFlagsAndParameters) {
    Graphic::ShaderLibrary library;
    Graphic::MaterialTemplate material;
    Graphic::ShaderPermutation pixel;
    pixel.key = Graphic::ShaderPermutationKey{0x20, 1};
    pixel.flags = 0x0101;
    pixel.textures.push_back({Crc32::HashString("DiffuseMap"), 4});
    material.pixelPermutations.push_back(pixel);
    pixel.key = Graphic::ShaderPermutationKey{0x20, 3};
    pixel.flags = 0x0010;
    material.pixelPermutations.push_back(pixel);
    Graphic::ShaderPermutation vertex;
    vertex.key = Graphic::ShaderPermutationKey{0x20, 0x11};
    vertex.flags = 0x8000;
    material.vertexPermutations.push_back(vertex);

    Graphic::BuiltInShaderSet set;
    set.Build(0x40, &material, &library);  // bit 6 of the base flags is cleared
    EXPECT_EQ(set.diffuseMapSampler, 4u);
    EXPECT_EQ(set.glowIntensityRegister, 0xffffu);
    EXPECT_EQ(set.pixelFlags, 0x0111u);
    EXPECT_EQ(set.vertexFlags, 0x8000u);
    uint32_t vertexRequests = 0, pixelRequests = 0;
    for (const Graphic::ShaderLibrary::Request& r : library.GetRequests()) {
        EXPECT_EQ(r.key & 0xffffu, 0x20u);
        EXPECT_EQ(r.material, &material);
        const uint32_t high = r.key >> 16;
        if (r.pixel) {
            ++pixelRequests;
            EXPECT_EQ(high & 1u, 1u);
            EXPECT_LT(high, 16u);
        } else {
            ++vertexRequests;
            EXPECT_EQ(high & 0x6u, 0u) << high;  // options 0 and 1 never
            EXPECT_EQ(high & 0x11u, 0x11u);
        }
    }
    EXPECT_EQ(pixelRequests, 16u);
    EXPECT_EQ(vertexRequests, 128u);  // options 2-8 in any combination
    EXPECT_NE(set.vertexShaders[0x11 / 2], nullptr);
    EXPECT_EQ(set.vertexShaders[0x13 / 2], nullptr);
    EXPECT_NE(set.pixelShaders[15], nullptr);
    EXPECT_EQ(set.pixelShaders[15], set.pixelShaders[15 & ~0u]);

    // A material without records gives the absent markers.
    Graphic::MaterialTemplate empty;
    set.Build(3, &empty, &library);
    EXPECT_EQ(set.diffuseMapSampler, 0xffffu);
    EXPECT_EQ(set.glowIntensityRegister, 0xffffu);
    EXPECT_EQ(library.GetRequests().back().key & 0xffffu, 0x23u);
}

TEST(ShaderPermutationKeys, Accessors) {
    using Key = Graphic::ShaderPermutationKey;
    EXPECT_EQ(Key::SelectDefault(0xFFFF), 0xFFF9);
    EXPECT_EQ(Key::SelectDefault(0x0006), 0x0011);
    EXPECT_EQ(Key::SetLowField(0xFFFF, 0x05), 0xFFE5);
    EXPECT_EQ(Key::SetBit2(0, 1), 4);
    EXPECT_EQ(Key::SetBit4(0xFFFF, 0), 0xFFEF);
    EXPECT_EQ(Key::ClearBits(0xFF, 0x0F), 0xF0);
    Key k{0x00FF, 0x0006};
    k.SetMode(1);
    EXPECT_EQ(k.GetMode(), 1u);
    EXPECT_EQ(k.low, 0x00BF);
    EXPECT_EQ(k.high, 0x0011);
    k.SetModeVariant(2);
    EXPECT_EQ(k.GetMode(), 2u);
    EXPECT_EQ(k.high, 0x0011);
    k.SetModeVariant(1);
    EXPECT_EQ(k.high & 1, 1);
    EXPECT_EQ(k.Get32(), uint32_t(k.high) << 16 | k.low);
    const Graphic::ShaderPermutation records[2] = {};
    EXPECT_EQ(Key::FindInList(records, 2, Key{}), &records[0]);
    EXPECT_EQ(Key::FindInList(records, 2, Key{1, 0}), nullptr);
}

} // namespace
} // namespace GraphicTest
