#include "app/engineoptions.h"

#include "app/engineviewsurface.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "graphic/viewsurface.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/file/binaryreadstream.h"
#include "ui/veskmanager.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

struct EngineOptionsLayout {
    static constexpr uint32_t kFlagWord = offsetof(EngineOptions, m_flagWord);
    static constexpr uint32_t kFloats = offsetof(EngineOptions, m_floats);
    static constexpr uint32_t kProfilingLevel = offsetof(EngineOptions, m_profilingLevel);
    static constexpr uint32_t kFlagByte = offsetof(EngineOptions, m_flagByte);
    static constexpr uint32_t kGraphicsOption = offsetof(EngineOptions, m_graphicsOption);
    static constexpr uint32_t kHideDisplays = offsetof(EngineOptions, m_hideDisplays);
    static constexpr PropertyDescriptor::Setter kHideDisplaysSetter = &EngineOptions::SetHideDisplaysEntry;
};

namespace {

using P = PropertyDescriptor;

// Bit-field storage units: 1 byte (code 0) and 4 bytes (code 2).
constexpr uint32_t kEngineOptionsByteUnit = 0;
constexpr uint32_t kEngineOptionsWordUnit = 2;

// Property ids of the switches in member order (0-30), then of the floats (31-35).
constexpr uint32_t kEngineOptionsSwitchIDs[31] = {
    0xE0622D50u, 0x7D3275A0u, 0x0CA39830u, 0x41A87E75u, 0x79C7CDCDu, 0x4D57A54Cu, 0x0E6BA7BDu, 0x73E13F5Fu,
    0x26DD14A8u, 0x4C51FD32u, 0x8E78E608u, 0x50402E0Bu, 0xE010F2DEu, 0x5799A9A1u, 0x2E28DC96u, 0x329D34F7u,
    0x06A8BA63u, 0x3F60EF7Fu, 0x60E32C52u, 0xC43BE9FDu, 0xE3267ECAu, 0x2A2347ACu, 0xF4AE53B3u,
    EngineOptions::kDisplayDebugSwitch23ID, 0xF95EBDE7u, 0xEBE55B89u, 0x469170C3u, 0x0FEF35E1u,
    0x986175B2u, 0x82C8411Cu, 0xDE8FAB66u};
constexpr uint32_t kEngineOptionsFloatIDs[5] = {0xAD9CD9D2u, 0x0A75F851u, 0x32C017E2u, 0xC8E4CA90u, 0xB4D1BD09u};
constexpr uint32_t kEngineOptionsMember36 = 0xC01B6DC8u;
constexpr uint32_t kEngineOptionsProfilingLevel = 0xC5CF2E5Du;
constexpr uint32_t kEngineOptionsMember38 = 0x9002E991u;
constexpr uint32_t kProfilingLevelEnumID = ::Crc32::HashStringConst("EngineOptions::ProfilingLevelEnum");

constexpr EnumValue kProfilingLevelValues[] = {
    {"Normal", 0, ::Crc32::HashStringConst("Normal")},
    {"Fine", 1, ::Crc32::HashStringConst("Fine")},
    {"VeryFine", 2, ::Crc32::HashStringConst("VeryFine")},
};
constexpr EnumDescriptor kEngineOptionsEnums[] = {
    {kProfilingLevelValues, 3, kProfilingLevelEnumID, "EngineOptions::ProfilingLevelEnum"}};

constexpr uint32_t kEngineOptionsPropertyCount = 39;

constexpr std::array<PropertyDescriptor, kEngineOptionsPropertyCount> MakeEngineOptionsProperties() {
    std::array<PropertyDescriptor, kEngineOptionsPropertyCount> p{};
    uint32_t n = 0;
    for (uint32_t bit = 0; bit < EngineOptions::kFlagWordMembers; ++bit)
        p[n++] = {bit == EngineOptions::kDisplacementEnabled ? 0u : P::kSaved, kEngineOptionsSwitchIDs[bit], 0,
                  P::MakeBitFieldTypeWord(kTypeBool, 1, kEngineOptionsWordUnit),
                  P::MakeLocation(EngineOptionsLayout::kFlagWord) | (bit << P::kLocBitIndexShift), nullptr, nullptr, 0};
    for (uint32_t bit = 0; bit < EngineOptions::kFlagByteMembers; ++bit)
        p[n++] = {P::kSaved, kEngineOptionsSwitchIDs[EngineOptions::kFlagWordMembers + bit], 0,
                  P::MakeBitFieldTypeWord(kTypeBool, 1, kEngineOptionsByteUnit),
                  P::MakeLocation(EngineOptionsLayout::kFlagByte) | (bit << P::kLocBitIndexShift), nullptr, nullptr, 0};
    for (uint32_t i = 0; i < EngineOptions::kFloatCount; ++i)
        p[n++] = {P::kSaved, kEngineOptionsFloatIDs[i], 0, P::MakeTypeWord(kTypeFloat),
                  P::MakeLocation(EngineOptionsLayout::kFloats + 4 * i), nullptr, nullptr, 0};
    p[n++] = {0, kEngineOptionsMember36, 0, P::MakeTypeWord(kTypeBool),
              P::MakeLocation(EngineOptionsLayout::kGraphicsOption), nullptr, nullptr, 0};
    p[n++] = {0, kEngineOptionsProfilingLevel, kProfilingLevelEnumID, P::MakeTypeWord(kTypeEnum),
              P::MakeLocation(EngineOptionsLayout::kProfilingLevel), nullptr, nullptr, 0};
    p[n++] = {P::kHasSetter, kEngineOptionsMember38, 0, P::MakeTypeWord(kTypeBool),
              P::MakeLocation(EngineOptionsLayout::kHideDisplays), nullptr, EngineOptionsLayout::kHideDisplaysSetter, 0};
    return p;
}

constinit std::array<PropertyDescriptor, kEngineOptionsPropertyCount> g_engineOptionsProperties = MakeEngineOptionsProperties();

std::atomic<EngineOptions*> g_engineOptions{nullptr};
std::atomic<uint8_t> g_displaysHiddenSwitch{0};

} // namespace

constinit ClassDescriptor EngineOptions::s_classDescriptor = Engine::DescribeClass<EngineOptions>(
    "EngineOptions", ManagedObject::kClassID, ClassDescriptor::kDataObject | ClassDescriptor::kFlag4000,
    g_engineOptionsProperties.data(), kEngineOptionsPropertyCount, kEngineOptionsEnums, 1);

void EngineOptions::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

bool EngineOptions::GetSwitch(uint32_t member) const {
    if (member < kFlagWordMembers)
        return (m_flagWord >> member) & 1u;
    if (member < kFlagWordMembers + kFlagByteMembers)
        return (m_flagByte >> (member - kFlagWordMembers)) & 1u;
    return false;
}

void EngineOptions::SetSwitch(uint32_t member, bool on) {
    if (member < kFlagWordMembers) {
        m_flagWord = on ? m_flagWord | (1u << member) : m_flagWord & ~(1u << member);
    } else if (member < kFlagWordMembers + kFlagByteMembers) {
        const uint8_t bit = uint8_t(1u << (member - kFlagWordMembers));
        m_flagByte = on ? uint8_t(m_flagByte | bit) : uint8_t(m_flagByte & ~bit);
    }
}

void EngineOptions::Serialize(ObjectSerializer* serializer) {
    serializer->SetCurrentObject(this);
    if (!serializer->IsReading())
        serializer->BeginObject(s_classDescriptor.name, nullptr, kClassID, 0, 0);
    // The base writes into this object's record, not a header of its own.
    const int32_t header = serializer->GetHeaderState();
    serializer->SetHeaderState(0);
    ManagedObject::Serialize(serializer);
    serializer->SetHeaderState(header);
    serializer->SetCurrentObject(this);
    for (uint32_t i = 0; i < s_classDescriptor.propertyCount; ++i)
        serializer->MemberProperty(this, &s_classDescriptor.properties[i]);
    serializer->EndObject();
}

void EngineOptions::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    // Read whole before anything changes: a cut body leaves the options as they were.
    uint8_t switches[kSavedSwitches];
    float floats[kFloatCount];
    if (!stream->ReadFixed(switches, sizeof switches) || !stream->ReadFixed(floats, sizeof floats))
        return;
    uint32_t at = 0;
    for (uint32_t member = 0; member < kFlagWordMembers + kFlagByteMembers; ++member) {
        if (member == kDisplacementEnabled)
            continue;
        SetSwitch(member, (switches[at++] & 1u) != 0);
    }
    std::memcpy(m_floats, floats, sizeof floats);
}

Object* EngineOptions::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<EngineOptions*>(destination)
                             : static_cast<EngineOptions*>(Engine::CreateInstance<EngineOptions>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    for (uint32_t member = 0; member < kFlagWordMembers + kFlagByteMembers; ++member)
        copy->SetSwitch(member, GetSwitch(member));
    std::memcpy(copy->m_floats, m_floats, sizeof m_floats);
    copy->m_graphicsOption = m_graphicsOption;
    copy->m_profilingLevel = m_profilingLevel;
    copy->m_hideDisplays = m_hideDisplays;
    return copy;
}

void EngineOptions::SetHideDisplays(bool on) {
    m_hideDisplays = on;
    if (VeskManager* vesk = VeskManager::Get())
        vesk->SetDisplaySwitch(!on);
    if (Graphic::ViewSurface* surface = Graphic::GetEngineViewSurface()) {
        for (uint8_t& flag : surface->displayFlags)
            flag = on ? 0 : 1;
        surface->changeWord = 1;
    }
    g_displaysHiddenSwitch.store(on ? 1 : 0, std::memory_order_relaxed);
    Graphic::SetDisplaySwitch(!on);
    SetSwitch(kMember1, on);
}

void EngineOptions::SetHideDisplaysEntry(Object* object, const void* value) {
    static_cast<EngineOptions*>(object)->SetHideDisplays(*static_cast<const bool*>(value));
}

bool EngineOptions::GetDisplaysHiddenSwitch() { return g_displaysHiddenSwitch.load(std::memory_order_relaxed) != 0; }

namespace Engine {
EngineOptions* GetEngineOptions() { return g_engineOptions.load(std::memory_order_acquire); }
bool HasEngineOptions() { return GetEngineOptions() != nullptr; }
void SetEngineOptions(EngineOptions* options) { g_engineOptions.store(options, std::memory_order_release); }
} // namespace Engine
