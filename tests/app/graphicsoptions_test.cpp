#include "app/graphicsoptions.h"

#include "engine/object/classfactory.h"
#include "engine/object/object.h"
#include "graphic/displaydevice.h"
#include "graphic/viewsettings.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/memory/memalloc.h"
#include "settingsfiles.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using SettingsTest::SettingsFilesTest;

namespace {

constexpr const char* kGraphicsPropertyNames[GraphicsOptions::kPropertyCount] = {
    "DisplayModeIndex", "MultiSampleIndex", "DisplayWidth", "DisplayHeight", "RefreshRate",
    "MultiSampleType", "VSync", "ShadowMapSize", "Reflections", "ReflectionScale",
    "GraphicsOption11", "Anisotropic", "CharacterDetailScale", "CharacterFeature1", "CharacterFeature2",
    "EnvironmentRange1", "EnvironmentRange2", "ShadowRange1", "ShadowRange2", "EnvironmentFeature",
    "Clutter", "Particles", "PostFX", "EnvironmentQuality", "TextureQuality",
    "ShadowQuality", "ReflectionQuality", "CharacterQuality"};

// The 28 values through the class's own descriptor, as "Name=value" lines.
std::vector<std::string> GraphicsValues(const GraphicsOptions& o) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < GraphicsOptions::kPropertyCount; ++i) {
        const PropertyDescriptor& p = GraphicsOptions::s_properties[i];
        const char* address = reinterpret_cast<const char*>(&o) + p.GetByteOffset();
        std::string value;
        if (p.GetType() == kTypeBool)
            value = *reinterpret_cast<const bool*>(address) ? "1" : "0";
        else if (p.GetType() == kTypeFloat)
            value = std::to_string(*reinterpret_cast<const float*>(address));
        else
            value = std::to_string(*reinterpret_cast<const uint32_t*>(address));
        lines.push_back(std::string(kGraphicsPropertyNames[i]) + "=" + value);
    }
    return lines;
}

TEST(GraphicsOptionsRecord, DescriptorOrderIdsAndDefaults) {
    EXPECT_EQ(GraphicsOptions::kClassID, Crc32::HashStringConst("GraphicsOptions"));
    EXPECT_EQ(GraphicsOptions::s_classDescriptor.baseClassID, ClassDescriptor::kValueClass);
    EXPECT_EQ(GraphicsOptions::s_classDescriptor.propertyCount, 28u);
    EXPECT_NE(GraphicsOptions::s_classDescriptor.create, nullptr);
    EXPECT_NE(GraphicsOptions::s_classDescriptor.clone, nullptr);
    EXPECT_NE(GraphicsOptions::s_classDescriptor.loadBinary, nullptr);
    for (uint32_t i = 0; i < GraphicsOptions::kPropertyCount; ++i) {
        SCOPED_TRACE(kGraphicsPropertyNames[i]);
        const uint32_t id = i == 14 ? 0xC01B6DC8u : Crc32::HashString(kGraphicsPropertyNames[i]);
        EXPECT_EQ(GraphicsOptions::s_properties[i].propertyID, id);
    }
    TestSupport::XdgFolders xdg;
    GraphicsOptions o;
    const std::vector<std::string> defaults = {
        "DisplayModeIndex=4294967295", "MultiSampleIndex=4294967295", "DisplayWidth=0", "DisplayHeight=0",
        "RefreshRate=0", "MultiSampleType=0", "VSync=1", "ShadowMapSize=1024", "Reflections=1",
        "ReflectionScale=0.500000", "GraphicsOption11=0", "Anisotropic=1", "CharacterDetailScale=1.000000",
        "CharacterFeature1=1", "CharacterFeature2=1", "EnvironmentRange1=50", "EnvironmentRange2=70",
        "ShadowRange1=15", "ShadowRange2=30", "EnvironmentFeature=1", "Clutter=1", "Particles=1", "PostFX=1",
        "EnvironmentQuality=3", "TextureQuality=2", "ShadowQuality=2", "ReflectionQuality=2", "CharacterQuality=2"};
    EXPECT_EQ(GraphicsValues(o), defaults);
    EXPECT_EQ(std::string(o.GetUserFilePath()), xdg.UserProductFolder() + "/Kestrin2.ini");
    EXPECT_EQ(std::string(o.GetCommonFilePath()), xdg.CommonProductFolder() + "/Kestrin2.ini");
}

class GraphicsSettingsFile : public SettingsFilesTest {
protected:
    void SetUp() override {
        SettingsFilesTest::SetUp();
        Settings::GetUserFolder();   // both folders made
        Settings::GetCommonFolder();
    }
    std::string UserFile() { return xdg.UserProductFolder() + "/Kestrin2.ini"; }
    std::string CommonFile() { return xdg.CommonProductFolder() + "/Kestrin2.ini"; }
};

struct LoadCase {
    const char* name;
    const char* user;   // null: no file
    const char* common; // null: no file
    std::vector<std::string> changed; // from the load list's defaults
};

TEST_F(GraphicsSettingsFile, LoadTable) {
    // What a load with neither file gives: the defaults of the load list (VSync off).
    const std::vector<std::string> base = {
        "DisplayModeIndex=4294967295", "MultiSampleIndex=4294967295", "DisplayWidth=0", "DisplayHeight=0",
        "RefreshRate=0", "MultiSampleType=0", "VSync=0", "ShadowMapSize=1024", "Reflections=1",
        "ReflectionScale=0.500000", "GraphicsOption11=0", "Anisotropic=1", "CharacterDetailScale=1.000000",
        "CharacterFeature1=1", "CharacterFeature2=1", "EnvironmentRange1=50", "EnvironmentRange2=70",
        "ShadowRange1=15", "ShadowRange2=30", "EnvironmentFeature=1", "Clutter=1", "Particles=1", "PostFX=1",
        "EnvironmentQuality=3", "TextureQuality=2", "ShadowQuality=2", "ReflectionQuality=2", "CharacterQuality=2"};
    const std::vector<LoadCase> cases = {
        {"neither file", nullptr, nullptr, {}},
        {"texture quality 5 alone loads 2", "[Graphics]\nTextureQuality=5\n", nullptr, {}},
        {"the common file's shadow quality when the user file has none", "[Graphics]\nVSync=1\n",
         "[Graphics]\nShadowQuality=0\n",
         {"VSync=1", "ShadowMapSize=512", "ShadowRange1=9", "ShadowRange2=20", "ShadowQuality=0"}},
        {"environment quality 7 loads as 3", "[Graphics]\nEnvironmentQuality=7\n", nullptr, {}},
        {"environment quality 0: its preset, the shadow preset's ranges", "[Graphics]\nEnvironmentQuality=0\n",
         nullptr,
         {"EnvironmentRange1=35", "EnvironmentRange2=55", "EnvironmentFeature=0", "Clutter=0", "Particles=0",
          "EnvironmentQuality=0"}},
        {"environment 2 with shadow 1", "[Graphics]\nEnvironmentQuality=2\nShadowQuality=1\n", nullptr,
         {"ShadowMapSize=512", "EnvironmentRange1=45", "EnvironmentRange2=65", "ShadowRange1=12", "ShadowRange2=25",
          "Particles=0", "EnvironmentQuality=2", "ShadowQuality=1"}},
        {"multisample type 12 loads as 8", "[Graphics]\nMultiSampleType=12\n", nullptr, {"MultiSampleType=8"}},
        {"the user file wins over the common one", "[Graphics]\nEnvironmentQuality=1\nPostFX=0\n",
         "[Graphics]\nEnvironmentQuality=0\nPostFX=1\nTextureQuality=0\nCharacterQuality=0\n",
         {"CharacterDetailScale=1.600000", "EnvironmentRange1=40", "EnvironmentRange2=60", "EnvironmentFeature=0",
          "Clutter=0", "Particles=0", "PostFX=0", "EnvironmentQuality=1", "TextureQuality=0",
          "CharacterQuality=0"}},
        {"-1 reads as all bits set: stored as is, clamped by the setters",
         "[Graphics]\nDisplayWidth=-1\nCharacterQuality=-1\nReflectionQuality=-1\nMultiSampleType=-1\n", nullptr,
         {"DisplayWidth=4294967295", "MultiSampleType=8"}},
        {"booleans: non-zero is true", "[Graphics]\nVSync=7\nPostFX=0\n", nullptr, {"VSync=1", "PostFX=0"}},
        {"resolution and rate, character 1", "[Graphics]\nDisplayWidth=1280\nDisplayHeight=720\nRefreshRate=75\n"
         "CharacterQuality=1\nReflectionQuality=0\n", nullptr,
         {"DisplayWidth=1280", "DisplayHeight=720", "RefreshRate=75", "CharacterDetailScale=1.300000",
          "ReflectionQuality=0", "CharacterQuality=1"}},
        {"another section's keys are not read", "[Input]\nTextureQuality=0\n[Graphics]\nShadowQuality=1\n",
         nullptr, {"ShadowMapSize=512", "ShadowRange1=12", "ShadowRange2=25", "ShadowQuality=1"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(UserFile().c_str());
        std::remove(CommonFile().c_str());
        if (c.user)
            WriteFile(UserFile(), c.user);
        if (c.common)
            WriteFile(CommonFile(), c.common);
        std::vector<std::string> expected = base;
        for (const std::string& change : c.changed) {
            const std::string key = change.substr(0, change.find('=') + 1);
            for (std::string& line : expected)
                if (line.rfind(key, 0) == 0)
                    line = change;
        }
        GraphicsOptions o;
        o.LoadFromSettingsFile();
        EXPECT_EQ(GraphicsValues(o), expected);
    }
}

TEST_F(GraphicsSettingsFile, GoldenSectionAfterSaveNeverInTheCommonFile) {
    WriteFile(UserFile(), "[Input]\r\nSelectedInput=Keyboard\r\n");
    WriteFile(CommonFile(), "[Graphics]\r\nTextureQuality=1\r\nVSync=1\r\n");
    const std::string common = ReadFile(CommonFile());
    GraphicsOptions o;
    o.LoadFromSettingsFile();
    ASSERT_TRUE(Graphic::SaveGraphicsSettings(&o));
    EXPECT_EQ(ReadFile(UserFile()),
              "[Input]\r\nSelectedInput=Keyboard\r\n"
              "[Graphics]\r\nDisplayWidth=0\r\nDisplayHeight=0\r\nRefreshRate=0\r\nMultiSampleType=0\r\n"
              "VSync=1\r\nEnvironmentQuality=3\r\nTextureQuality=1\r\nShadowQuality=2\r\nReflectionQuality=2\r\n"
              "CharacterQuality=2\r\nPostFX=1\r\n");
    EXPECT_EQ(ReadFile(CommonFile()), common);

    // A second save rewrites the keys in place, and the values read back.
    o.SetShadowQuality(0);
    o.VSync = false;
    o.PostFX = false;
    o.DisplayWidth = 1920;
    ASSERT_TRUE(o.SaveToSettingsFile());
    const std::string second = ReadFile(UserFile());
    EXPECT_NE(second.find("[Graphics]\r\nDisplayWidth=1920\r\n"), std::string::npos);
    EXPECT_NE(second.find("VSync=0\r\n"), std::string::npos);
    EXPECT_NE(second.find("ShadowQuality=0\r\n"), std::string::npos);
    EXPECT_NE(second.find("PostFX=0\r\n"), std::string::npos);
    GraphicsOptions back;
    back.LoadFromSettingsFile();
    EXPECT_EQ(GraphicsValues(back), GraphicsValues(o));
}

TEST_F(GraphicsSettingsFile, SaveWithoutAUserFolderFails) {
    GraphicsOptions o;
    o.SetFilePaths("", CommonFile().c_str());
    EXPECT_FALSE(o.SaveToSettingsFile());
    o.LoadFromSettingsFile(); // reads the common file only
    EXPECT_EQ(o.TextureQuality, 2u);
}

TEST(GraphicsOptionsRecord, SettersClampAndPresets) {
    TestSupport::XdgFolders xdg;
    GraphicsOptions o;
    o.SetMultiSampleType(9);
    EXPECT_EQ(o.MultiSampleType, 8u);
    o.SetReflectionScale(0.75f);
    EXPECT_EQ(o.ReflectionScale, 0.5f);
    o.SetReflectionScale(-1.0f);
    EXPECT_EQ(o.ReflectionScale, 0.0f);
    o.SetTextureQuality(3);
    EXPECT_EQ(o.TextureQuality, 2u);
    o.SetReflectionQuality(0xFFFFFFFFu);
    EXPECT_EQ(o.ReflectionQuality, 2u);
    // The preset applied last sets the shadow ranges.
    o.SetShadowQuality(1);
    o.SetEnvironmentQuality(0);
    EXPECT_EQ(o.ShadowRange1, 9u);
    EXPECT_EQ(o.ShadowRange2, 15u);
    EXPECT_EQ(o.ShadowMapSize, 512u);
    o.CharacterFeature1 = o.CharacterFeature2 = false;
    o.SetCharacterQuality(0);
    EXPECT_EQ(o.CharacterDetailScale, 1.6f);
    EXPECT_TRUE(o.CharacterFeature1 && o.CharacterFeature2);

    // The multisample index's property setter: a changed index takes the entry's type code.
    const PropertyDescriptor& index = GraphicsOptions::s_properties[1];
    ASSERT_TRUE(index.flags & PropertyDescriptor::kHasSetter);
    const struct {
        uint32_t index;
        uint32_t before;
        uint32_t type;
    } cases[] = {{0, 5, 0}, {1, 5, 1}, {2, 5, 2}, {3, 5, 4}, {3, 7, 7}, {9, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        o.MultiSampleType = c.before;
        index.setter(reinterpret_cast<Object*>(&o), &c.index);
        EXPECT_EQ(o.MultiSampleIndex, c.index);
        EXPECT_EQ(o.MultiSampleType, c.type);
    }
}

TEST(GraphicsOptionsRecord, CloneCopiesPropertiesNotPaths) {
    TestSupport::XdgFolders xdg;
    GraphicsOptions a;
    a.SetEnvironmentQuality(1);
    a.DisplayWidth = 800;
    a.GraphicsOption11 = 42;
    a.SetFilePaths("/a/user.ini", "/a/common.ini");
    GraphicsOptions b;
    b.SetFilePaths("/b/user.ini", "/b/common.ini");
    EXPECT_EQ(a.Clone(&b), &b);
    EXPECT_EQ(GraphicsValues(b), GraphicsValues(a));
    EXPECT_STREQ(b.GetUserFilePath(), "/b/user.ini");
    EXPECT_STREQ(b.GetCommonFilePath(), "/b/common.ini");
    void* copy = GraphicsOptions::s_classDescriptor.clone(&a, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GraphicsValues(*static_cast<GraphicsOptions*>(copy)), GraphicsValues(a));
    GraphicsOptions::s_classDescriptor.destruct(copy);
    System::Memory::FreeBlock(copy, Kestle::kKindObjectDelete);
}

// The fast-load body: 28 values in descriptor order, booleans one byte each.
std::vector<uint8_t> GraphicsBody() {
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto f32 = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    u32(3); u32(1); u32(1280); u32(720); u32(60); u32(2); bytes.push_back(0); u32(512); bytes.push_back(2);
    f32(0.25f); u32(11); bytes.push_back(0); f32(1.3f); bytes.push_back(0); bytes.push_back(1);
    u32(40); u32(60); u32(12); u32(25); bytes.push_back(0); bytes.push_back(1); bytes.push_back(0);
    bytes.push_back(1); u32(1); u32(0); u32(1); u32(0); u32(1);
    return bytes;
}

TEST(GraphicsOptionsRecord, FastLoadReadsTheBodyAndRefusesATruncatedOne) {
    TestSupport::XdgFolders xdg;
    const std::vector<uint8_t> body = GraphicsBody();
    ASSERT_EQ(body.size(), 19u * 4 + 9u);
    GraphicsOptions o;
    ByteSource source(body);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, source.Size()));
    GraphicsOptions::s_classDescriptor.loadBinary(&o, &stream);
    EXPECT_FALSE(stream.Failed());
    const std::vector<std::string> expected = {
        "DisplayModeIndex=3", "MultiSampleIndex=1", "DisplayWidth=1280", "DisplayHeight=720", "RefreshRate=60",
        "MultiSampleType=2", "VSync=0", "ShadowMapSize=512", "Reflections=1", "ReflectionScale=0.250000",
        "GraphicsOption11=11", "Anisotropic=0", "CharacterDetailScale=1.300000", "CharacterFeature1=0",
        "CharacterFeature2=1", "EnvironmentRange1=40", "EnvironmentRange2=60", "ShadowRange1=12",
        "ShadowRange2=25", "EnvironmentFeature=0", "Clutter=1", "Particles=0", "PostFX=1", "EnvironmentQuality=1",
        "TextureQuality=0", "ShadowQuality=1", "ReflectionQuality=0", "CharacterQuality=1"};
    EXPECT_EQ(GraphicsValues(o), expected);

    for (size_t cut : {size_t(0), size_t(1), size_t(24), body.size() - 1}) {
        SCOPED_TRACE(cut);
        GraphicsOptions fresh;
        const std::vector<std::string> before = GraphicsValues(fresh);
        ByteSource shortSource(std::vector<uint8_t>(body.begin(), body.begin() + cut));
        BinaryReadStream shortStream;
        ASSERT_TRUE(shortStream.Attach(&shortSource, shortSource.Size()));
        EXPECT_FALSE(fresh.LoadBinary(&shortStream));
        EXPECT_TRUE(shortStream.Failed());
        EXPECT_EQ(GraphicsValues(fresh), before) << "a cut body changes nothing";
    }
}

// A device with a fixed mode list that records what it is asked.
class RecordingDevice : public Graphic::DisplayDevice {
public:
    std::vector<Platform::D3d9::DisplayMode> modes = {
        {800, 600, 60, 22}, {1024, 576, 60, 22}, {1920, 1080, 60, 22}, {1920, 1080, 144, 22}};
    Platform::D3d9::DisplayMode current = {1920, 1080, 60, 22};
    std::vector<std::string> calls;
    Graphic::ViewSettings applied;

    uint32_t GetDisplayModeCount() override { return uint32_t(modes.size()); }
    bool GetDisplayMode(uint32_t index, Platform::D3d9::DisplayMode* mode) override {
        if (index >= modes.size())
            return false;
        *mode = modes[index];
        return true;
    }
    uint32_t FindDisplayMode(uint32_t w, uint32_t h, uint32_t r) override {
        for (uint32_t i = 0; i < modes.size(); ++i)
            if (modes[i].width == w && modes[i].height == h && modes[i].refreshRate == r)
                return i;
        return Platform::D3d9::kNoIndex;
    }
    bool GetCurrentDisplayMode(uint32_t* w, uint32_t* h, uint32_t* r, bool* windowed) override {
        *w = current.width;
        *h = current.height;
        *r = current.refreshRate;
        *windowed = true;
        return true;
    }
    void SetDisplayMode(uint32_t w, uint32_t h, uint32_t r, bool vsync) override {
        calls.push_back("SetDisplayMode(" + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(r) +
                        "," + (vsync ? "1" : "0") + ")");
        DisplayDevice::SetDisplayMode(w, h, r, vsync);
    }
    void SetMultisample(uint32_t code, uint32_t quality) override {
        calls.push_back("SetMultisample(" + std::to_string(code) + "," + std::to_string(quality) + ")");
    }
    void ApplyViewSettings(const Graphic::ViewSettings& settings) override {
        calls.push_back("ApplyViewSettings");
        applied = settings;
    }
    void SetReflectionScale(float scale) override {
        calls.push_back("SetReflectionScale(" + std::to_string(scale) + ")");
        DisplayDevice::SetReflectionScale(scale);
    }
    void SetShadowMapSize(int32_t size) override {
        calls.push_back("SetShadowMapSize(" + std::to_string(size) + ")");
        DisplayDevice::SetShadowMapSize(size);
    }
};

// An object with a boolean member under CharacterFeature2's id, as the engine options have
// (their soft-body switch).
class FeatureHolder : public Object {
public:
    static constexpr ClassID kClassID = Crc32::HashStringConst("GraphicsTestFeatureHolder");
    static PropertyDescriptor s_properties[1];
    static ClassDescriptor s_descriptor;
    ClassDescriptor* GetClassDescriptor() const override { return &s_descriptor; }
    ClassID GetClassID() const override { return kClassID; }
    uint32_t padding = 0;
    bool feature = true;
};
PropertyDescriptor FeatureHolder::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("EnableSoftBodies"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBool), PropertyDescriptor::MakeLocation(offsetof(FeatureHolder, feature)),
     nullptr, nullptr, 0}};
ClassDescriptor FeatureHolder::s_descriptor =
    Engine::DescribeClass<FeatureHolder>("GraphicsTestFeatureHolder", Object::kClassID, 0, s_properties, 1);

struct ApplyCase {
    const char* name;
    uint32_t modeIndex;
    uint32_t width, height, rate;
    uint32_t multiSampleType;
    uint32_t textureQuality, reflectionQuality, shadowQuality;
    std::vector<std::string> calls;
    uint32_t modeIndexAfter;
    uint32_t multiSampleIndexAfter, multiSampleTypeAfter;
};

class GraphicsApply : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Graphic::DisplayDevice::SetMain(&device); }
    void TearDown() override {
        Graphic::DisplayDevice::SetMain(m_previous);
        GraphicsOptions::SetEngineOptions(nullptr);
    }
    TestSupport::XdgFolders xdg;
    RecordingDevice device;

private:
    Graphic::DisplayDevice* m_previous = nullptr;
};

TEST_F(GraphicsApply, DeviceCallsTable) {
    const uint32_t no = GraphicsOptions::kNotChosen;
    const std::vector<ApplyCase> cases = {
        {"a chosen entry", 1, 0, 0, 0, 4, 2, 2, 2,
         {"SetDisplayMode(1024,576,60,1)", "SetMultisample(2,0)", "ApplyViewSettings",
          "SetReflectionScale(0.500000)", "SetShadowMapSize(1024)"}, 1, 2, 4},
        {"looked up by size and rate", no, 1920, 1080, 144, 8, 0, 0, 0,
         {"SetDisplayMode(1920,1080,144,1)", "SetMultisample(4,0)", "ApplyViewSettings",
          "SetReflectionScale(0.125000)", "SetShadowMapSize(512)"}, 3, 3, 8},
        {"a mode the device does not list: its current mode", no, 1234, 567, 75, 6, 1, 1, 1,
         {"SetDisplayMode(1920,1080,60,1)", "SetMultisample(0,0)", "ApplyViewSettings",
          "SetReflectionScale(0.250000)", "SetShadowMapSize(512)"}, 2, 0, 0},
        {"an index past the list counts as not chosen", 17, 800, 600, 60, 2, 2, 2, 2,
         {"SetDisplayMode(800,600,60,1)", "SetMultisample(1,0)", "ApplyViewSettings",
          "SetReflectionScale(0.500000)", "SetShadowMapSize(1024)"}, 0, 1, 2},
        {"a multisample code is no sample type", 0, 0, 0, 0, 1, 2, 2, 2,
         {"SetDisplayMode(800,600,60,1)", "SetMultisample(0,0)", "ApplyViewSettings",
          "SetReflectionScale(0.500000)", "SetShadowMapSize(1024)"}, 0, 0, 0},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.calls.clear();
        GraphicsOptions o;
        o.DisplayModeIndex = c.modeIndex;
        o.DisplayWidth = c.width;
        o.DisplayHeight = c.height;
        o.RefreshRate = c.rate;
        o.MultiSampleType = c.multiSampleType;
        o.SetTextureQuality(c.textureQuality);
        o.SetReflectionQuality(c.reflectionQuality);
        o.SetShadowQuality(c.shadowQuality);
        Graphic::ApplyGraphicsSettings(&o);
        EXPECT_EQ(device.calls, c.calls);
        EXPECT_EQ(o.DisplayModeIndex, c.modeIndexAfter);
        EXPECT_EQ(o.MultiSampleIndex, c.multiSampleIndexAfter);
        EXPECT_EQ(o.MultiSampleType, c.multiSampleTypeAfter);
        EXPECT_EQ(GraphicsValues(*Graphic::GetGraphicsSettings()), GraphicsValues(o)) << "copied into the settings in force";
    }
    // The device's current mode itself unlisted: no index.
    device.current = {640, 480, 50, 22};
    GraphicsOptions o;
    Graphic::ApplyGraphicsSettings(&o);
    EXPECT_EQ(o.DisplayModeIndex, Platform::D3d9::kNoIndex);
}

TEST_F(GraphicsApply, ViewSettingsAndEngineOptions) {
    struct ViewCase {
        uint32_t environment, texture, reflection;
        bool anisotropic, vsync, feature2;
        Graphic::ViewSettings appliedView; // what the device's main view is given (before steps 5 and 6)
        Graphic::ViewSettings finalView;
    };
    Graphic::ViewSettings start;
    *Graphic::GetEngineViewSettings() = start;
    FeatureHolder holder;
    GraphicsOptions::SetEngineOptions(&holder);

    GraphicsOptions o;
    o.SetEnvironmentQuality(1); // 40, 60, 11, 20, off, off, off
    o.SetTextureQuality(0);
    o.SetReflectionQuality(0);
    o.Anisotropic = false;
    o.VSync = false;
    o.CharacterFeature2 = false;
    Graphic::ApplyGraphicsSettings(&o);

    const Graphic::ViewSettings& applied = device.applied;
    EXPECT_EQ(applied.verticalSync, 0);
    EXPECT_EQ(applied.reflectionsOff, 0) << "Reflections was still set when the view was applied";
    EXPECT_EQ(applied.anisotropic, 0);
    const float ranges[4] = {40.0f, 11.0f, 60.0f, 20.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(applied.ranges[i], ranges[i]) << i;
    EXPECT_EQ(applied.environmentFeatureOff, 1);
    EXPECT_EQ(applied.clutter, 0);
    EXPECT_EQ(applied.particlesOff, 1);
    EXPECT_EQ(applied.textureBias, start.textureBias) << "texture values come after the view is applied";

    const Graphic::ViewSettings& view = *Graphic::GetEngineViewSettings();
    EXPECT_EQ(view.textureBias, 0.5f);
    EXPECT_EQ(view.anisotropicFiltering, 0);
    EXPECT_EQ(view.anisotropyLevel, 0);
    EXPECT_EQ(view.textureFlag, 1);
    EXPECT_EQ(view.reflectionValues[0], 0.01f);
    EXPECT_EQ(view.reflectionValues[1], 1000.0f);
    EXPECT_EQ(view.reflectionValues[2], 0.0f);
    EXPECT_EQ(view.reflectionsOff, 1);
    EXPECT_FALSE(o.Reflections);
    EXPECT_EQ(o.ReflectionScale, 0.125f);
    EXPECT_FALSE(holder.feature) << "the engine options' member of the same id";

    // Quality 1 rows, and the flag back on.
    o.SetTextureQuality(1);
    o.SetReflectionQuality(1);
    o.CharacterFeature2 = true;
    Graphic::ApplyGraphicsSettings(&o);
    EXPECT_EQ(view.textureBias, 0.25f);
    EXPECT_EQ(view.anisotropicFiltering, 1);
    EXPECT_EQ(view.anisotropyLevel, 2);
    EXPECT_EQ(view.textureFlag, 1);
    EXPECT_EQ(view.reflectionValues[0], 0.25f);
    EXPECT_EQ(view.reflectionValues[1], 0.2f);
    EXPECT_EQ(view.reflectionValues[2], 250.0f);
    EXPECT_EQ(view.reflectionsOff, 0);
    EXPECT_TRUE(holder.feature);

    // Applying the settings in force does not copy it onto itself; targets rebuild only on change.
    const int32_t shadowRebuilds = device.GetShadowRebuildCount();
    Graphic::ApplyGraphicsSettings(Graphic::GetGraphicsSettings());
    Graphic::ApplyGraphicsSettings(Graphic::GetGraphicsSettings());
    EXPECT_EQ(device.GetShadowRebuildCount(), shadowRebuilds);
}

} // namespace
