#pragma once
// The engine's display and debugging options (object 2222), loaded by the bootstrap.
// Most members are debug-display switches that no code reads; they are kept so the
// data keeps its layout. Not saved: member 25 (the displacement manager's per-frame
// work), member 36 (written by the graphics settings), ProfilingLevel, and member 38,
// whose setter also switches the UI player's and the engine view surface's displays.

#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"

#include <cstdint>

class EngineOptions : public ManagedObject {
    KV_REFLECTED_CLASS(EngineOptions)

public:
    enum ProfilingLevelEnum : int32_t { Normal = 0, Fine = 1, VeryFine = 2 };

    // Member numbers: 0-27 are bits of the flag word, 28-30 bits of the flag byte.
    static constexpr uint32_t kShowHud = 0;
    static constexpr uint32_t kMember1 = 1;
    static constexpr uint32_t kDisplayIKDebug = 3;
    static constexpr uint32_t kDisplayActionMonitor = 6;
    static constexpr uint32_t kDisplayLookAt = 7;
    static constexpr uint32_t kDisplayAnimationEvents = 11;
    static constexpr uint32_t kDisplaySynch = 14;
    static constexpr uint32_t kDisplayDebugSwitch23 = 23;
    static constexpr uint32_t kDisplacementEnabled = 25;
    static constexpr uint32_t kDisplayClimbDebug = 28;
    static constexpr uint32_t kFlagWordMembers = 28;
    static constexpr uint32_t kFlagByteMembers = 3;
    // Bytes the binary body holds: one per saved switch, then five floats.
    static constexpr uint32_t kBinaryBytes = 50;
    static constexpr uint32_t kSavedSwitches = 30;
    static constexpr uint32_t kFloatCount = 5;
    // Member 23's property id: the CRC-32 of the name it is given here.
    static constexpr uint32_t kDisplayDebugSwitch23ID = ::Crc32::HashStringConst("DisplayDebugSwitch23");

    EngineOptions() = default;
    ~EngineOptions() override = default;

    // Every member by its descriptor (tagged streams find them by property id).
    void Serialize(ObjectSerializer* serializer) override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    // Members 0-30 by number (false outside).
    bool GetSwitch(uint32_t member) const;
    void SetSwitch(uint32_t member, bool on);

    bool GetShowHud() const { return GetSwitch(kShowHud); }
    bool IsDisplacementEnabled() const { return GetSwitch(kDisplacementEnabled); }
    float GetDisplayBoneSize() const { return m_floats[0]; }
    float GetFloat(uint32_t index) const { return index < kFloatCount ? m_floats[index] : 0.0f; }
    void SetFloat(uint32_t index, float value) {
        if (index < kFloatCount)
            m_floats[index] = value;
    }
    ProfilingLevelEnum GetProfilingLevel() const { return m_profilingLevel; }
    void SetProfilingLevel(ProfilingLevelEnum level) { m_profilingLevel = level; }
    // Member 36: written by the graphics settings each time they are applied.
    bool GetGraphicsOption() const { return m_graphicsOption; }
    void SetGraphicsOption(bool on) { m_graphicsOption = on; }
    // Member 38: hides the UI player's display, seven of the engine view surface's
    // display flags and the graphics side's display switch while set; sets member 1.
    bool GetHideDisplays() const { return m_hideDisplays; }
    void SetHideDisplays(bool on);

    uint32_t GetFlagWord() const { return m_flagWord; }
    uint8_t GetFlagByte() const { return m_flagByte; }

    // The global switch byte member 38 writes (the graphics side has its own).
    static bool GetDisplaysHiddenSwitch();

private:
    friend struct EngineOptionsLayout;
    static void SetHideDisplaysEntry(Object* object, const void* value);

    // Bits 0 and 25 set; bits 28-31 are not members.
    uint32_t m_flagWord = (1u << kShowHud) | (1u << kDisplacementEnabled);
    float m_floats[kFloatCount] = {0.02f, 1.0f, 0.6f, 0.7f, 1.1f};
    ProfilingLevelEnum m_profilingLevel = Normal;
    uint8_t m_flagByte = 0;
    bool m_graphicsOption = true;
    bool m_hideDisplays = false;
};

namespace Engine {
// Null before the bootstrap and when the object is missing; not owned.
EngineOptions* GetEngineOptions();
bool HasEngineOptions();
void SetEngineOptions(EngineOptions* options);
} // namespace Engine
