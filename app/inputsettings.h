#pragma once
// The input sections of the settings file: the selected device, one profile section of
// 24 binding codes per device (with its vendor and product ids) and the high-profile
// toggle; the defaults come from "DefaultBindings.map". Sections whose name begins with
// "Keyboard" are keyboard-and-mouse profiles, every other one a pad profile.

#include <cstddef>
#include <cstdint>

struct InputBinding;
struct InputMap;

class InputSettings {
public:
    static constexpr size_t kSectionLength = 260;
    // Room for the section list of a settings file.
    static constexpr size_t kSectionListSize = 16640;

    // Binding codes <-> binding records.
    static bool IsKeyboardProfile(const char* section);
    // Updates binding by code; false (binding unchanged) for a code that names no control.
    static bool ApplyCode(bool keyboardProfile, int32_t code, InputBinding* binding);
    static int32_t GetCode(bool keyboardProfile, const InputBinding& binding);

    static void ReadBinding(const char* section, const char* key, const char* path, InputBinding* binding);
    // Hard pad defaults (pad profiles only), then the defaults file, then the user file;
    // a null path is skipped. Nothing without a table.
    static void ReadBindingTable(const char* section, const char* defaultsPath, const char* userPath,
                                 InputMap* table);
    // section holds the device name on entry and the chosen section on return.
    static void FindProfileSection(const char* deviceName, uint16_t vendorId, uint16_t productId, char* section,
                                   bool defaultsOnly);
    static void Load();
    static void RestoreDefaults();
    static void WriteBinding(const char* section, const char* key, const char* path, const InputBinding& binding);
    static void WriteBindingTable(const char* section, const char* path, const InputMap* table);
    static void Save();

    // The high-profile toggle flag, set by Load.
    static bool GetHighProfileToggle();
    static void SetHighProfileToggle(bool on);

    // Wide device names as 8-bit (UTF-8) section names, cut to 259 bytes.
    static void NameToText(const char16_t* name, char* text, size_t size);
};
