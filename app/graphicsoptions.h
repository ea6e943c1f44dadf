#pragma once
// The graphics settings: one reflected record with its quality presets, read from and
// written to section "Graphics" of the settings file "Kestrin2.ini", and applied to the
// display device and the engine view's render settings. The program keeps three: the
// settings in force (read by the render code), the settings file's record, and the
// options menu's working copy.
//
// Reads take the user file's value, else the all-users file's, else the default; writes
// go to the user file only. Every setter clamps first: a value above the maximum
// becomes the maximum.

#include "engine/object/classdescriptor.h"
#include "engine/object/propertydescriptor.h"
#include "system/math/crc32.h"

#include <cstddef>
#include <cstdint>

class BinaryReadStream;
class Object;

class GraphicsOptions {
public:
    static constexpr ClassID kClassID = Crc32::HashStringConst("GraphicsOptions");
    static constexpr uint32_t kPropertyCount = 28;
    static constexpr uint32_t kNotChosen = 0xFFFFFFFFu;
    static constexpr size_t kPathLength = 512;
    static constexpr const char* kSection = "Graphics";
    // CharacterFeature2 carries the id of the engine options' soft-body switch, which
    // applying a record sets from it (stored data and the engine options find it by id).
    static constexpr uint32_t kCharacterFeature2ID = 0xC01B6DC8u;

    static constexpr uint32_t kMaxMultiSampleType = 8;
    static constexpr uint32_t kMaxEnvironmentQuality = 3;
    static constexpr uint32_t kMaxTextureQuality = 2;
    static constexpr uint32_t kMaxShadowQuality = 2;
    static constexpr uint32_t kMaxReflectionQuality = 2;
    static constexpr uint32_t kMaxCharacterQuality = 2;
    static constexpr float kMaxReflectionScale = 0.5f;

    static ClassDescriptor s_classDescriptor;
    static PropertyDescriptor s_properties[kPropertyCount];
    static ClassDescriptor* GetStaticClassDescriptor() { return &s_classDescriptor; }
    static void RegisterClass();

    // The defaults, and the two settings-file paths (their folders are created).
    GraphicsOptions();
    // A copy of the 28 properties and the paths.
    GraphicsOptions(const GraphicsOptions& other);
    // Copies the 28 properties; the paths stay.
    GraphicsOptions& operator=(const GraphicsOptions& other);
    // The clone: into destination when given, else a new record with this one's paths.
    GraphicsOptions* Clone(GraphicsOptions* destination) const;
    // The fast-load body: the 28 properties in descriptor order (u32, bool as one byte,
    // float). A stream that runs out fails and leaves the record as it was.
    bool LoadBinary(BinaryReadStream* stream);

    // Reads section "Graphics" of the settings files.
    void LoadFromSettingsFile();
    // Writes section "Graphics" of the user file; false when a key could not be written.
    bool SaveToSettingsFile() const;

    // An index the device lists also takes that entry's width, height and refresh rate.
    void SetDisplayModeIndex(uint32_t index);
    // The property setter of MultiSampleIndex: a changed index takes the entry's type.
    void SetMultiSampleIndex(uint32_t index);
    void SetMultiSampleType(uint32_t type);
    void SetReflectionScale(float scale);
    void SetEnvironmentQuality(uint32_t quality);
    void SetTextureQuality(uint32_t quality);
    void SetShadowQuality(uint32_t quality);
    void SetReflectionQuality(uint32_t quality);
    void SetCharacterQuality(uint32_t quality);
    void GetResolution(uint32_t* width, uint32_t* height, uint32_t* refreshRate) const;

    // The device's lists, for the options menu.
    static uint32_t GetDisplayModeCount();
    static bool GetDisplayMode(uint32_t index, uint32_t* width, uint32_t* height, uint32_t* refreshRate);
    static uint32_t GetMultiSampleCount();
    static bool GetMultiSample(uint32_t index, uint32_t* type, uint32_t* quality);

    const char* GetUserFilePath() const { return m_userFile; }
    const char* GetCommonFilePath() const { return m_commonFile; }
    // Tests: other settings files.
    void SetFilePaths(const char* userFile, const char* commonFile);

    // The engine options object whose boolean property with CharacterFeature2's id takes
    // CharacterFeature2 when a record is applied; none until the bootstrap loaded it.
    static Object* SetEngineOptions(Object* engineOptions);
    static Object* GetEngineOptions();

    // The 32-bit values, in this order.
    uint32_t DisplayModeIndex = kNotChosen;
    uint32_t MultiSampleIndex = kNotChosen;
    uint32_t DisplayWidth = 0;
    uint32_t DisplayHeight = 0;
    uint32_t RefreshRate = 0;
    uint32_t MultiSampleType = 0;
    uint32_t ShadowMapSize = 1024;
    float ReflectionScale = 0.5f;
    uint32_t GraphicsOption11 = 0;
    float CharacterDetailScale = 1.0f;
    uint32_t EnvironmentRange1 = 50;
    uint32_t EnvironmentRange2 = 70;
    uint32_t ShadowRange1 = 15;
    uint32_t ShadowRange2 = 30;
    uint32_t EnvironmentQuality = 3;
    uint32_t TextureQuality = 2;
    uint32_t ShadowQuality = 2;
    uint32_t ReflectionQuality = 2;
    uint32_t CharacterQuality = 2;
    // The booleans.
    bool VSync = true;
    bool Reflections = true;
    bool Anisotropic = true;
    bool CharacterFeature1 = true;
    bool CharacterFeature2 = true;
    bool EnvironmentFeature = true;
    bool Clutter = true;
    bool Particles = true;
    bool PostFX = true;

private:
    void CopyProperties(const GraphicsOptions& other);

    char m_userFile[kPathLength] = {};
    char m_commonFile[kPathLength] = {};
};

namespace Graphic {

// The three records, each created on first use and never destroyed.
GraphicsOptions* GetGraphicsSettings();
GraphicsOptions* GetSettingsFileGraphicsSettings();
GraphicsOptions* GetWorkingGraphicsSettings();

// Writes section "Graphics" of the record's user file.
bool SaveGraphicsSettings(const GraphicsOptions* options);
// Applies the record to the engine view's settings and the display device; unless it
// is the settings in force, it is then copied into them.
void ApplyGraphicsSettings(GraphicsOptions* options);

} // namespace Graphic
