#include "app/inputsettings.h"

#include "app/input/inputbinding.h"
#include "app/input/inputmanager.h"
#include "app/settings.h"
#include "platform/profile/profile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char kInputSection[] = "Input";
constexpr const char kSelectedInputKey[] = "SelectedInput";
constexpr const char kHighProfileToggleKey[] = "HighProfileToggle";
constexpr const char kVendorIdKey[] = "VendorID";
constexpr const char kProductIdKey[] = "ProductID";
constexpr const char kKeyboardPrefix[] = "Keyboard";

// The keys in the order the files keep them, with their slot in the table.
struct ProfileBindingKey {
    const char* key;
    int32_t slot;
};
constexpr ProfileBindingKey kProfileBindingKeys[InputMap::NbBindings] = {
    {"Button1", 0},         {"Button2", 1},         {"Button3", 2},          {"Button4", 3},
    {"PadUp", 6},           {"PadRight", 7},        {"PadDown", 4},          {"PadLeft", 5},
    {"Select", 8},          {"Start", 9},           {"ShoulderLeft1", 10},   {"ShoulderLeft2", 11},
    {"ShoulderRight1", 12}, {"ShoulderRight2", 13}, {"StickLeft", 14},       {"StickRight", 15},
    {"LeftStickUp", InputMap::LeftStickUp},         {"LeftStickDown", InputMap::LeftStickDown},
    {"LeftStickLeft", InputMap::LeftStickLeft},     {"LeftStickRight", InputMap::LeftStickRight},
    {"RightStickUp", InputMap::RightStickUp},       {"RightStickDown", InputMap::RightStickDown},
    {"RightStickLeft", InputMap::RightStickLeft},   {"RightStickRight", InputMap::RightStickRight}};

// Code ranges of the two profile kinds.
constexpr int32_t kMouseCodeBase = 256;
constexpr int32_t kLastMouseCode = 263;
constexpr int32_t kPovCodeBase = 64;
constexpr int32_t kLastPovCode = 127;
constexpr int32_t kAxisCodeBase = 126; // + control 3-8
constexpr int32_t kSliderCode = 135;   // + slider index
constexpr int32_t kPovStep = 9000;

bool g_highProfileToggle = false;

void SetBindingRecord(InputBinding* binding, int32_t device, int32_t control, int32_t index) {
    binding->device = device;
    binding->control = control;
    binding->index = index;
}

// Hard pad defaults by slot: control and index.
void ApplyHardPadDefaults(InputMap* table) {
    static constexpr int32_t kButtons[InputMap::kButtonBindings][2] = {
        {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 18000}, {2, 27000}, {2, 0}, {2, 9000},
        {1, 8}, {1, 9}, {1, 4}, {1, 6}, {1, 5},     {1, 7},     {1, 10}, {1, 11}};
    for (int32_t i = 0; i < InputMap::kButtonBindings; ++i)
        SetBindingRecord(&table->bindings[i], InputBinding::kGameController, kButtons[i][0], kButtons[i][1]);
    for (int32_t slot : {InputMap::LeftStickUp, InputMap::LeftStickDown})
        SetBindingRecord(&table->bindings[slot], InputBinding::kGameController, InputBinding::kAxisY, 0);
    for (int32_t slot : {InputMap::LeftStickLeft, InputMap::LeftStickRight})
        SetBindingRecord(&table->bindings[slot], InputBinding::kGameController, InputBinding::kAxisX, 0);
    for (int32_t slot : {InputMap::RightStickUp, InputMap::RightStickDown})
        SetBindingRecord(&table->bindings[slot], InputBinding::kGameController, InputBinding::kRotationZ, 0);
    for (int32_t slot : {InputMap::RightStickLeft, InputMap::RightStickRight})
        SetBindingRecord(&table->bindings[slot], InputBinding::kGameController, InputBinding::kAxisZ, 0);
}

// Section names of a file, in file order.
std::vector<std::string> ListProfileSections(const char* path) {
    std::vector<char> list(InputSettings::kSectionListSize);
    const size_t length = Platform::Profile::ReadSectionNames(path, list.data(), list.size());
    std::vector<std::string> names;
    for (size_t at = 0; at < length && list[at];) {
        names.emplace_back(list.data() + at);
        at += names.back().size() + 1;
    }
    return names;
}

bool ProfileIdsMatch(uint32_t fileId, uint16_t deviceId) { return fileId != 0 && fileId == deviceId; }

void CopyProfileSection(char* section, const std::string& name) {
    std::snprintf(section, InputSettings::kSectionLength, "%s", name.c_str());
}

void WriteProfileInteger(const char* path, const char* section, const char* key, int64_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    // Write failures leave the old file; the next save tries again.
    (void)Platform::Profile::WriteString(path, section, key, text);
}

} // namespace

bool InputSettings::IsKeyboardProfile(const char* section) {
    return section && std::strncmp(section, kKeyboardPrefix, sizeof(kKeyboardPrefix) - 1) == 0;
}

bool InputSettings::ApplyCode(bool keyboardProfile, int32_t code, InputBinding* binding) {
    if (keyboardProfile) {
        if (code >= 0 && code < kMouseCodeBase) {
            binding->device = InputBinding::kKeyboardKey;
            binding->index = code;
        } else if (code >= kMouseCodeBase && code <= kLastMouseCode) {
            binding->device = InputBinding::kMouseButton;
            binding->index = code - kMouseCodeBase;
        } else {
            return false;
        }
        return true;
    }
    if (code >= 0 && code < kPovCodeBase)
        SetBindingRecord(binding, InputBinding::kGameController, InputBinding::kButton, code);
    else if (code >= kPovCodeBase && code <= kLastPovCode)
        SetBindingRecord(binding, InputBinding::kGameController, InputBinding::kPovDirection, (code - kPovCodeBase) * kPovStep);
    else if (code >= kAxisCodeBase + InputBinding::kAxisX && code <= kAxisCodeBase + InputBinding::kRotationZ)
        SetBindingRecord(binding, InputBinding::kGameController, code - kAxisCodeBase, 0);
    else if (code == kSliderCode || code == kSliderCode + 1)
        SetBindingRecord(binding, InputBinding::kGameController, InputBinding::kSlider, code - kSliderCode);
    else
        return false; // below 0, 128 and above 136 name no control
    return true;
}

int32_t InputSettings::GetCode(bool keyboardProfile, const InputBinding& binding) {
    if (keyboardProfile) {
        if (binding.device == InputBinding::kKeyboardKey)
            return binding.index;
        if (binding.device == InputBinding::kMouseButton)
            return binding.index + kMouseCodeBase;
        return -1;
    }
    if (binding.device != InputBinding::kGameController)
        return -1;
    switch (binding.control) {
    case InputBinding::kButton:
        return binding.index;
    case InputBinding::kPovDirection:
        return int32_t(uint32_t(binding.index) / uint32_t(kPovStep)) + kPovCodeBase;
    case InputBinding::kSlider:
        return kSliderCode + (binding.index != 0 ? 1 : 0);
    default:
        if (binding.control >= InputBinding::kAxisX && binding.control <= InputBinding::kRotationZ)
            return kAxisCodeBase + binding.control;
        return -1;
    }
}

void InputSettings::ReadBinding(const char* section, const char* key, const char* path, InputBinding* binding) {
    const int32_t code = int32_t(Platform::Profile::ReadInt(path, section, key, -1));
    ApplyCode(IsKeyboardProfile(section), code, binding);
}

void InputSettings::ReadBindingTable(const char* section, const char* defaultsPath, const char* userPath,
                                     InputMap* table) {
    if (!table)
        return;
    if (!IsKeyboardProfile(section))
        ApplyHardPadDefaults(table);
    for (const char* path : {defaultsPath, userPath}) {
        if (!path)
            continue;
        for (const ProfileBindingKey& key : kProfileBindingKeys)
            ReadBinding(section, key.key, path, &table->bindings[key.slot]);
    }
}

void InputSettings::FindProfileSection(const char* deviceName, uint16_t vendorId, uint16_t productId, char* section,
                                       bool defaultsOnly) {
    if (!defaultsOnly) {
        const char* iniPath = Settings::GetIniPath();
        bool found = false;
        for (const std::string& name : ListProfileSections(iniPath)) {
            const uint32_t vendor = Platform::Profile::ReadInt(iniPath, name.c_str(), kVendorIdKey, -1);
            const uint32_t product = Platform::Profile::ReadInt(iniPath, name.c_str(), kProductIdKey, -1);
            if (!ProfileIdsMatch(vendor, vendorId) || !ProfileIdsMatch(product, productId))
                continue;
            CopyProfileSection(section, name);
            found = true;
            if (name == deviceName)
                return;
        }
        if (found)
            return;
    }
    const char* defaultsPath = Settings::GetDefaultBindingsPath();
    bool vendorCopied = false;
    for (const std::string& name : ListProfileSections(defaultsPath)) {
        if (name == deviceName) {
            CopyProfileSection(section, name);
            return;
        }
        const uint32_t vendor = Platform::Profile::ReadInt(defaultsPath, name.c_str(), kVendorIdKey, -1);
        if (!ProfileIdsMatch(vendor, vendorId))
            continue;
        if (!vendorCopied) {
            CopyProfileSection(section, name);
            vendorCopied = true;
        }
        const uint32_t product = Platform::Profile::ReadInt(defaultsPath, name.c_str(), kProductIdKey, -1);
        if (ProfileIdsMatch(product, productId))
            CopyProfileSection(section, name);
    }
}

void InputSettings::NameToText(const char16_t* name, char* text, size_t size) {
    size_t out = 0;
    for (size_t i = 0; name && name[i]; ++i) {
        uint32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        uint8_t bytes[4];
        size_t n;
        if (c < 0x80) {
            bytes[0] = uint8_t(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = uint8_t(0xC0 | (c >> 6));
            bytes[1] = uint8_t(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = uint8_t(0xE0 | (c >> 12));
            bytes[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = uint8_t(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = uint8_t(0xF0 | (c >> 18));
            bytes[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = uint8_t(0x80 | (c & 0x3F));
            n = 4;
        }
        // Whole characters only.
        if (out + n + 1 > size)
            break;
        std::memcpy(text + out, bytes, n);
        out += n;
    }
    if (size > 0)
        text[out] = 0;
}

void InputSettings::Load() {
    InputManager* manager = InputManager::Get();
    const char* iniPath = Settings::GetIniPath();
    char selected[kSectionLength];
    Platform::Profile::ReadString(iniPath, kInputSection, kSelectedInputKey, "", selected, sizeof(selected));
    const int32_t count = manager ? manager->GetDeviceCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[kSectionLength];
        NameToText(manager->GetDeviceName(i), name, sizeof(name));
        if (std::strcmp(name, selected) == 0)
            manager->SelectDevice(i);
        char section[kSectionLength];
        std::memcpy(section, name, sizeof(section));
        InputMap* map = manager->GetDeviceMap(i);
        if (map)
            FindProfileSection(name, manager->GetDeviceVendorID(i), manager->GetDeviceProductID(i), section, false);
        ReadBindingTable(section, Settings::GetDefaultBindingsPath(), Settings::GetIniPath(), map);
    }
    if (manager)
        manager->ApplyBindings();
    g_highProfileToggle = Platform::Profile::ReadInt(Settings::GetIniPath(), kInputSection, kHighProfileToggleKey, 0) != 0;
}

void InputSettings::RestoreDefaults() {
    InputManager* manager = InputManager::Get();
    if (!manager)
        return;
    const int32_t i = manager->GetSelectedIndex();
    char name[kSectionLength];
    NameToText(manager->GetDeviceName(i), name, sizeof(name));
    char section[kSectionLength];
    std::memcpy(section, name, sizeof(section));
    InputMap* map = manager->GetDeviceMap(i);
    if (map)
        FindProfileSection(name, manager->GetDeviceVendorID(i), manager->GetDeviceProductID(i), section, true);
    ReadBindingTable(section, Settings::GetDefaultBindingsPath(), nullptr, map);
    manager->ApplyBindings();
}

void InputSettings::WriteBinding(const char* section, const char* key, const char* path, const InputBinding& binding) {
    WriteProfileInteger(path, section, key, GetCode(IsKeyboardProfile(section), binding));
}

void InputSettings::WriteBindingTable(const char* section, const char* path, const InputMap* table) {
    if (!table)
        return;
    for (const ProfileBindingKey& key : kProfileBindingKeys)
        WriteBinding(section, key.key, path, table->bindings[key.slot]);
}

void InputSettings::Save() {
    InputManager* manager = InputManager::Get();
    if (manager) {
        char name[kSectionLength];
        NameToText(manager->GetSelectedDeviceName(), name, sizeof(name));
        (void)Platform::Profile::WriteString(Settings::GetIniPath(), kInputSection, kSelectedInputKey, name);
        const int32_t count = manager->GetDeviceCount();
        for (int32_t i = 0; i < count; ++i) {
            NameToText(manager->GetDeviceName(i), name, sizeof(name));
            const uint16_t vendor = manager->GetDeviceVendorID(i);
            const uint16_t product = manager->GetDeviceProductID(i);
            if (vendor != 0 && product != 0) {
                WriteProfileInteger(Settings::GetIniPath(), name, kVendorIdKey, vendor);
                WriteProfileInteger(Settings::GetIniPath(), name, kProductIdKey, product);
            }
            WriteBindingTable(name, Settings::GetIniPath(), manager->GetDeviceMap(i));
        }
    }
    (void)Platform::Profile::WriteString(Settings::GetIniPath(), kInputSection, kHighProfileToggleKey,
                                         g_highProfileToggle ? "1" : "0");
}

bool InputSettings::GetHighProfileToggle() { return g_highProfileToggle; }

void InputSettings::SetHighProfileToggle(bool on) { g_highProfileToggle = on; }
