#include "app/graphicsoptions.h"

#include "app/settings.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/object.h"
#include "graphic/displaydevice.h"
#include "graphic/viewsettings.h"
#include "kestle/file/binaryreadstream.h"
#include "platform/profile/profile.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr const char kGraphicsIniFileName[] = "Kestrin2.ini";
// A float value in the file is read as at most this many characters.
constexpr size_t kGraphicsFloatTextLength = 16;

std::atomic<Object*> g_graphicsEngineOptions{nullptr};

struct EnvironmentPreset {
    uint32_t environmentRange1, environmentRange2, shadowRange1, shadowRange2;
    bool environmentFeature, clutter, particles;
};
constexpr EnvironmentPreset kEnvironmentPresets[GraphicsOptions::kMaxEnvironmentQuality + 1] = {
    {35, 55, 9, 15, false, false, false},
    {40, 60, 11, 20, false, false, false},
    {45, 65, 13, 25, true, true, false},
    {50, 70, 15, 30, true, true, true},
};

struct ShadowPreset {
    uint32_t shadowRange1, shadowRange2, shadowMapSize;
};
constexpr ShadowPreset kShadowPresets[GraphicsOptions::kMaxShadowQuality + 1] = {
    {9, 20, 512},
    {12, 25, 512},
    {15, 30, 1024},
};

constexpr float kCharacterDetailScales[GraphicsOptions::kMaxCharacterQuality + 1] = {1.6f, 1.3f, 1.0f};

struct TexturePreset {
    float textureBias;
    uint8_t anisotropic, anisotropyLevel, textureFlag;
};
constexpr TexturePreset kTexturePresets[GraphicsOptions::kMaxTextureQuality + 1] = {
    {0.5f, 0, 0, 1},
    {0.25f, 1, 2, 1},
    {0.0f, 1, 4, 0},
};

struct ReflectionPreset {
    bool reflections;
    float values[3];
    float scale;
};
// Row 0's values are kept as they stand; only the render code reads them.
constexpr ReflectionPreset kReflectionPresets[GraphicsOptions::kMaxReflectionQuality + 1] = {
    {false, {0.01f, 1000.0f, 0.0f}, 0.125f},
    {true, {0.25f, 0.2f, 250.0f}, 0.25f},
    {true, {0.25f, 0.1f, 300.0f}, 0.5f},
};

uint32_t ClampToMaximum(uint32_t value, uint32_t maximum) { return value > maximum ? maximum : value; }

// The settings-file routines: the user file's value, else the all-users file's, else
// the default; writes go to the user file alone.
uint32_t ReadGraphicsInt(const GraphicsOptions& o, const char* key, int32_t defaultValue) {
    const uint32_t common =
        Platform::Profile::ReadInt(o.GetCommonFilePath(), GraphicsOptions::kSection, key, defaultValue);
    return Platform::Profile::ReadInt(o.GetUserFilePath(), GraphicsOptions::kSection, key, int32_t(common));
}

bool ReadGraphicsBool(const GraphicsOptions& o, const char* key, bool defaultValue) {
    return ReadGraphicsInt(o, key, defaultValue ? 1 : 0) != 0;
}

[[maybe_unused]] float ReadGraphicsFloat(const GraphicsOptions& o, const char* key, float defaultValue) {
    char fallback[kGraphicsFloatTextLength + 1];
    std::snprintf(fallback, sizeof fallback, "%.5f", double(defaultValue));
    char common[kGraphicsFloatTextLength + 1];
    Platform::Profile::ReadString(o.GetCommonFilePath(), GraphicsOptions::kSection, key, fallback, common,
                                  sizeof common);
    char text[kGraphicsFloatTextLength + 1];
    Platform::Profile::ReadString(o.GetUserFilePath(), GraphicsOptions::kSection, key, common, text, sizeof text);
    return float(std::strtod(text, nullptr));
}

bool WriteGraphicsUInt(const GraphicsOptions& o, const char* key, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return Platform::Profile::WriteString(o.GetUserFilePath(), GraphicsOptions::kSection, key, text);
}

bool WriteGraphicsBool(const GraphicsOptions& o, const char* key, bool value) {
    return Platform::Profile::WriteString(o.GetUserFilePath(), GraphicsOptions::kSection, key, value ? "1" : "0");
}

void CopyGraphicsPath(char* destination, const char* source) {
    std::snprintf(destination, GraphicsOptions::kPathLength, "%s", source != nullptr ? source : "");
}

void BuildGraphicsFilePath(char* destination, const char* folder) {
    destination[0] = 0;
    if (folder == nullptr || folder[0] == 0)
        return; // no folder: the file reads as missing and is never written
    const int n = std::snprintf(destination, GraphicsOptions::kPathLength, "%s/%s", folder, kGraphicsIniFileName);
    if (n < 0 || size_t(n) >= GraphicsOptions::kPathLength)
        destination[0] = 0;
}

Object* CreateGraphicsOptions(ObjectID, void* memory) {
    if (memory == nullptr) {
        memory = Engine::AllocateObjectStorage(sizeof(GraphicsOptions), alignof(GraphicsOptions));
        if (memory == nullptr)
            return nullptr;
    }
    // A value class without a virtual table: the factory hands it back as untyped storage.
    return reinterpret_cast<Object*>(new (memory) GraphicsOptions());
}

void LoadGraphicsOptionsBinary(void* object, BinaryReadStream* stream) {
    static_cast<GraphicsOptions*>(object)->LoadBinary(stream);
}

void SetGraphicsMultiSampleIndex(Object* object, const void* value) {
    reinterpret_cast<GraphicsOptions*>(object)->SetMultiSampleIndex(*static_cast<const uint32_t*>(value));
}

constexpr uint32_t kGraphicsU32 = PropertyDescriptor::MakeTypeWord(kTypeU32);
constexpr uint32_t kGraphicsBool = PropertyDescriptor::MakeTypeWord(kTypeBool);
constexpr uint32_t kGraphicsFloat = PropertyDescriptor::MakeTypeWord(kTypeFloat);

#define KV_GRAPHICS_PROPERTY(member, type)                                                                  \
    PropertyDescriptor {                                                                                    \
        PropertyDescriptor::kSaved, Crc32::HashStringConst(#member), 0, type,                               \
            PropertyDescriptor::MakeLocation(offsetof(GraphicsOptions, member)), nullptr, nullptr, 0        \
    }

constexpr ClassDescriptor DescribeGraphicsOptions() {
    ClassDescriptor d = Engine::DescribeValueClass<GraphicsOptions>(
        "GraphicsOptions", 0, GraphicsOptions::s_properties, GraphicsOptions::kPropertyCount);
    d.create = &CreateGraphicsOptions;
    d.loadBinary = &LoadGraphicsOptionsBinary;
    return d;
}

} // namespace

PropertyDescriptor GraphicsOptions::s_properties[kPropertyCount] = {
    KV_GRAPHICS_PROPERTY(DisplayModeIndex, kGraphicsU32),
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("MultiSampleIndex"), 0,
     kGraphicsU32, PropertyDescriptor::MakeLocation(offsetof(GraphicsOptions, MultiSampleIndex)), nullptr,
     &SetGraphicsMultiSampleIndex, 0},
    KV_GRAPHICS_PROPERTY(DisplayWidth, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(DisplayHeight, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(RefreshRate, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(MultiSampleType, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(VSync, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(ShadowMapSize, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(Reflections, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(ReflectionScale, kGraphicsFloat),
    KV_GRAPHICS_PROPERTY(GraphicsOption11, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(Anisotropic, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(CharacterDetailScale, kGraphicsFloat),
    KV_GRAPHICS_PROPERTY(CharacterFeature1, kGraphicsBool),
    {PropertyDescriptor::kSaved, GraphicsOptions::kCharacterFeature2ID, 0, kGraphicsBool,
     PropertyDescriptor::MakeLocation(offsetof(GraphicsOptions, CharacterFeature2)), nullptr, nullptr, 0},
    KV_GRAPHICS_PROPERTY(EnvironmentRange1, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(EnvironmentRange2, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(ShadowRange1, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(ShadowRange2, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(EnvironmentFeature, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(Clutter, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(Particles, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(PostFX, kGraphicsBool),
    KV_GRAPHICS_PROPERTY(EnvironmentQuality, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(TextureQuality, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(ShadowQuality, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(ReflectionQuality, kGraphicsU32),
    KV_GRAPHICS_PROPERTY(CharacterQuality, kGraphicsU32),
};

#undef KV_GRAPHICS_PROPERTY

constinit ClassDescriptor GraphicsOptions::s_classDescriptor = DescribeGraphicsOptions();

void GraphicsOptions::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

GraphicsOptions::GraphicsOptions() {
    BuildGraphicsFilePath(m_userFile, Settings::GetUserFolder());
    BuildGraphicsFilePath(m_commonFile, Settings::GetCommonFolder());
}

GraphicsOptions::GraphicsOptions(const GraphicsOptions& other) {
    CopyProperties(other);
    CopyGraphicsPath(m_userFile, other.m_userFile);
    CopyGraphicsPath(m_commonFile, other.m_commonFile);
}

GraphicsOptions& GraphicsOptions::operator=(const GraphicsOptions& other) {
    if (this != &other)
        CopyProperties(other);
    return *this;
}

void GraphicsOptions::CopyProperties(const GraphicsOptions& o) {
    DisplayModeIndex = o.DisplayModeIndex;
    MultiSampleIndex = o.MultiSampleIndex;
    DisplayWidth = o.DisplayWidth;
    DisplayHeight = o.DisplayHeight;
    RefreshRate = o.RefreshRate;
    MultiSampleType = o.MultiSampleType;
    ShadowMapSize = o.ShadowMapSize;
    ReflectionScale = o.ReflectionScale;
    GraphicsOption11 = o.GraphicsOption11;
    CharacterDetailScale = o.CharacterDetailScale;
    EnvironmentRange1 = o.EnvironmentRange1;
    EnvironmentRange2 = o.EnvironmentRange2;
    ShadowRange1 = o.ShadowRange1;
    ShadowRange2 = o.ShadowRange2;
    EnvironmentQuality = o.EnvironmentQuality;
    TextureQuality = o.TextureQuality;
    ShadowQuality = o.ShadowQuality;
    ReflectionQuality = o.ReflectionQuality;
    CharacterQuality = o.CharacterQuality;
    VSync = o.VSync;
    Reflections = o.Reflections;
    Anisotropic = o.Anisotropic;
    CharacterFeature1 = o.CharacterFeature1;
    CharacterFeature2 = o.CharacterFeature2;
    EnvironmentFeature = o.EnvironmentFeature;
    Clutter = o.Clutter;
    Particles = o.Particles;
    PostFX = o.PostFX;
}

GraphicsOptions* GraphicsOptions::Clone(GraphicsOptions* destination) const {
    if (destination == nullptr) {
        void* memory = Engine::AllocateObjectStorage(sizeof(GraphicsOptions), alignof(GraphicsOptions));
        return memory != nullptr ? new (memory) GraphicsOptions(*this) : nullptr;
    }
    *destination = *this;
    return destination;
}

bool GraphicsOptions::LoadBinary(BinaryReadStream* stream) {
    GraphicsOptions loaded(*this);
    for (const PropertyDescriptor& p : s_properties) {
        void* address = reinterpret_cast<char*>(&loaded) + p.GetByteOffset();
        if (p.GetType() == kTypeBool) {
            uint8_t byte = 0;
            if (!stream->ReadValue(byte))
                return false;
            *static_cast<bool*>(address) = byte != 0;
        } else if (!stream->ReadFixed(address, 4)) {
            return false;
        }
    }
    CopyProperties(loaded);
    return true;
}

void GraphicsOptions::LoadFromSettingsFile() {
    DisplayWidth = ReadGraphicsInt(*this, "DisplayWidth", 0);
    DisplayHeight = ReadGraphicsInt(*this, "DisplayHeight", 0);
    RefreshRate = ReadGraphicsInt(*this, "RefreshRate", 0);
    SetMultiSampleType(ReadGraphicsInt(*this, "MultiSampleType", 0));
    VSync = ReadGraphicsBool(*this, "VSync", false);
    SetEnvironmentQuality(ReadGraphicsInt(*this, "EnvironmentQuality", 3));
    SetTextureQuality(ReadGraphicsInt(*this, "TextureQuality", 2));
    // After the environment preset: the shadow preset's ranges win.
    SetShadowQuality(ReadGraphicsInt(*this, "ShadowQuality", 2));
    SetReflectionQuality(ReadGraphicsInt(*this, "ReflectionQuality", 2));
    SetCharacterQuality(ReadGraphicsInt(*this, "CharacterQuality", 2));
    PostFX = ReadGraphicsBool(*this, "PostFX", true);
}

bool GraphicsOptions::SaveToSettingsFile() const {
    bool ok = WriteGraphicsUInt(*this, "DisplayWidth", DisplayWidth);
    ok &= WriteGraphicsUInt(*this, "DisplayHeight", DisplayHeight);
    ok &= WriteGraphicsUInt(*this, "RefreshRate", RefreshRate);
    ok &= WriteGraphicsUInt(*this, "MultiSampleType", MultiSampleType);
    ok &= WriteGraphicsBool(*this, "VSync", VSync);
    ok &= WriteGraphicsUInt(*this, "EnvironmentQuality", EnvironmentQuality);
    ok &= WriteGraphicsUInt(*this, "TextureQuality", TextureQuality);
    ok &= WriteGraphicsUInt(*this, "ShadowQuality", ShadowQuality);
    ok &= WriteGraphicsUInt(*this, "ReflectionQuality", ReflectionQuality);
    ok &= WriteGraphicsUInt(*this, "CharacterQuality", CharacterQuality);
    ok &= WriteGraphicsBool(*this, "PostFX", PostFX);
    return ok;
}

void GraphicsOptions::SetDisplayModeIndex(uint32_t index) {
    DisplayModeIndex = index;
    Platform::D3d9::DisplayMode mode;
    if (index != kNotChosen && Graphic::DisplayDevice::GetMain()->GetDisplayMode(index, &mode)) {
        DisplayWidth = mode.width;
        DisplayHeight = mode.height;
        RefreshRate = mode.refreshRate;
    }
}

void GraphicsOptions::SetMultiSampleIndex(uint32_t index) {
    if (index == MultiSampleIndex)
        return;
    MultiSampleIndex = index;
    Platform::D3d9::MultisampleEntry entry;
    if (Graphic::DisplayDevice::GetMain()->GetMultisample(index, &entry))
        MultiSampleType = Platform::D3d9::MultisampleCode(entry.type);
}

void GraphicsOptions::SetMultiSampleType(uint32_t type) { MultiSampleType = ClampToMaximum(type, kMaxMultiSampleType); }

void GraphicsOptions::SetReflectionScale(float scale) {
    ReflectionScale = scale > kMaxReflectionScale ? kMaxReflectionScale : (scale > 0.0f ? scale : 0.0f);
}

void GraphicsOptions::SetEnvironmentQuality(uint32_t quality) {
    EnvironmentQuality = ClampToMaximum(quality, kMaxEnvironmentQuality);
    const EnvironmentPreset& p = kEnvironmentPresets[EnvironmentQuality];
    EnvironmentRange1 = p.environmentRange1;
    EnvironmentRange2 = p.environmentRange2;
    ShadowRange1 = p.shadowRange1;
    ShadowRange2 = p.shadowRange2;
    EnvironmentFeature = p.environmentFeature;
    Clutter = p.clutter;
    Particles = p.particles;
}

void GraphicsOptions::SetTextureQuality(uint32_t quality) { TextureQuality = ClampToMaximum(quality, kMaxTextureQuality); }

void GraphicsOptions::SetShadowQuality(uint32_t quality) {
    ShadowQuality = ClampToMaximum(quality, kMaxShadowQuality);
    const ShadowPreset& p = kShadowPresets[ShadowQuality];
    ShadowRange1 = p.shadowRange1;
    ShadowRange2 = p.shadowRange2;
    ShadowMapSize = p.shadowMapSize;
}

void GraphicsOptions::SetReflectionQuality(uint32_t quality) {
    ReflectionQuality = ClampToMaximum(quality, kMaxReflectionQuality);
}

void GraphicsOptions::SetCharacterQuality(uint32_t quality) {
    CharacterQuality = ClampToMaximum(quality, kMaxCharacterQuality);
    CharacterDetailScale = kCharacterDetailScales[CharacterQuality];
    CharacterFeature1 = true;
    CharacterFeature2 = true;
}

void GraphicsOptions::GetResolution(uint32_t* width, uint32_t* height, uint32_t* refreshRate) const {
    *width = DisplayWidth;
    *height = DisplayHeight;
    *refreshRate = RefreshRate;
}

uint32_t GraphicsOptions::GetDisplayModeCount() { return Graphic::DisplayDevice::GetMain()->GetDisplayModeCount(); }

bool GraphicsOptions::GetDisplayMode(uint32_t index, uint32_t* width, uint32_t* height, uint32_t* refreshRate) {
    Platform::D3d9::DisplayMode mode;
    if (!Graphic::DisplayDevice::GetMain()->GetDisplayMode(index, &mode))
        return false;
    *width = mode.width;
    *height = mode.height;
    *refreshRate = mode.refreshRate;
    return true;
}

uint32_t GraphicsOptions::GetMultiSampleCount() { return Graphic::DisplayDevice::GetMain()->GetMultisampleCount(); }

bool GraphicsOptions::GetMultiSample(uint32_t index, uint32_t* type, uint32_t* quality) {
    Platform::D3d9::MultisampleEntry entry;
    if (!Graphic::DisplayDevice::GetMain()->GetMultisample(index, &entry))
        return false;
    *type = entry.type;
    *quality = entry.maxQuality;
    return true;
}

void GraphicsOptions::SetFilePaths(const char* userFile, const char* commonFile) {
    CopyGraphicsPath(m_userFile, userFile);
    CopyGraphicsPath(m_commonFile, commonFile);
}

Object* GraphicsOptions::SetEngineOptions(Object* engineOptions) {
    return g_graphicsEngineOptions.exchange(engineOptions, std::memory_order_acq_rel);
}

Object* GraphicsOptions::GetEngineOptions() { return g_graphicsEngineOptions.load(std::memory_order_acquire); }

namespace Graphic {

GraphicsOptions* GetGraphicsSettings() {
    static GraphicsOptions* record = new GraphicsOptions;
    return record;
}

GraphicsOptions* GetSettingsFileGraphicsSettings() {
    static GraphicsOptions* record = new GraphicsOptions;
    return record;
}

GraphicsOptions* GetWorkingGraphicsSettings() {
    static GraphicsOptions* record = new GraphicsOptions;
    return record;
}

bool SaveGraphicsSettings(const GraphicsOptions* options) {
    return options != nullptr && options->SaveToSettingsFile();
}

void ApplyGraphicsSettings(GraphicsOptions* o) {
    if (o == nullptr)
        return;
    ViewSettings* view = GetEngineViewSettings();
    DisplayDevice* device = DisplayDevice::GetMain();

    view->verticalSync = o->VSync;
    view->reflectionsOff = !o->Reflections;
    view->anisotropic = o->Anisotropic;
    view->ranges[0] = float(o->EnvironmentRange1);
    view->ranges[1] = float(o->ShadowRange1);
    view->ranges[2] = float(o->EnvironmentRange2);
    view->ranges[3] = float(o->ShadowRange2);
    view->environmentFeatureOff = !o->EnvironmentFeature;
    view->clutter = o->Clutter;
    view->particlesOff = !o->Particles;

    // The display mode: the chosen entry, else the one of the stored size and rate, else
    // the device's current mode. An index the list does not hold counts as not chosen.
    uint32_t width = o->DisplayWidth, height = o->DisplayHeight, refreshRate = o->RefreshRate;
    uint32_t index = Platform::D3d9::kNoIndex;
    Platform::D3d9::DisplayMode mode;
    if (o->DisplayModeIndex != GraphicsOptions::kNotChosen && device->GetDisplayMode(o->DisplayModeIndex, &mode)) {
        width = mode.width;
        height = mode.height;
        refreshRate = mode.refreshRate;
        index = o->DisplayModeIndex;
    } else {
        index = device->FindDisplayMode(width, height, refreshRate);
    }
    if (index == Platform::D3d9::kNoIndex) {
        bool windowed = true;
        if (device->GetCurrentDisplayMode(&width, &height, &refreshRate, &windowed))
            index = device->FindDisplayMode(width, height, refreshRate);
    }
    device->SetDisplayMode(width, height, refreshRate, o->VSync);
    o->DisplayModeIndex = index;

    uint32_t type = o->MultiSampleType, quality = 0;
    o->MultiSampleIndex = device->FindMultisample(&type, &quality);
    o->MultiSampleType = type;
    device->SetMultisample(Platform::D3d9::MultisampleCode(type), 0);

    device->ApplyViewSettings(*view);

    const TexturePreset& texture = kTexturePresets[ClampToMaximum(o->TextureQuality, GraphicsOptions::kMaxTextureQuality)];
    view->textureBias = texture.textureBias;
    view->anisotropicFiltering = texture.anisotropic;
    view->anisotropyLevel = texture.anisotropyLevel;
    view->textureFlag = texture.textureFlag;

    const ReflectionPreset& reflection =
        kReflectionPresets[ClampToMaximum(o->ReflectionQuality, GraphicsOptions::kMaxReflectionQuality)];
    o->Reflections = reflection.reflections;
    for (int i = 0; i < 3; ++i)
        view->reflectionValues[i] = reflection.values[i];
    o->ReflectionScale = reflection.scale;
    view->reflectionsOff = !o->Reflections;
    device->SetReflectionScale(o->ReflectionScale);

    if (Object* engineOptions = GraphicsOptions::GetEngineOptions()) {
        const PropertyDescriptor* p = ClassDescriptor::FindPropertyForObject(
            engineOptions->GetClassDescriptor(), GraphicsOptions::kCharacterFeature2ID, engineOptions);
        if (p != nullptr && p->GetType() == kTypeBool) {
            const bool value = o->CharacterFeature2;
            if ((p->flags & PropertyDescriptor::kHasSetter) != 0 && p->setter != nullptr)
                p->setter(engineOptions, &value);
            else if (void* address = p->GetRawAddress(engineOptions))
                *static_cast<bool*>(address) = value;
        }
    }

    device->SetShadowMapSize(int32_t(o->ShadowMapSize));

    if (GraphicsOptions* inForce = GetGraphicsSettings(); o != inForce)
        *inForce = *o;
}

} // namespace Graphic
