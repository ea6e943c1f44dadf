#pragma once
// The pad that gameplay, cameras, menus and movies read. Each frame it reads every
// device and copies the state of the entry the player has selected: one of four
// keyboard-and-mouse profiles (entries 0-3) or a game controller (entries 4-7).

#include "app/input/inputdeviceentry.h"
#include "app/input/pad.h"

class MouseKeyboardPad;

class VirtualPad : public Pad {
public:
    static constexpr int32_t kEntryCount = 8;
    static constexpr int32_t kProfileCount = 4;

    // The virtual pad takes the keyboard pad; the four profiles are added over it.
    explicit VirtualPad(::MouseKeyboardPad* keyboardPad);
    ~VirtualPad() override;

    void Update() override;
    void UpdateWithMap(InputMap* map) override;
    void Reset() override;
    bool IsConnected() override;
    bool CaptureBinding(InputBinding* binding) override;
    bool IsAnyInputJustPressed(uint32_t requester) override;
    bool IsAnyInputJustReleased(uint32_t requester) override;
    bool IsStickOnCursorKeys(int32_t stick) override;

    bool IsMouseLeftJustPressed() override;
    bool IsMouseLeftJustReleased() override;
    bool IsMouseRightJustPressed() override;
    bool IsMouseRightJustReleased() override;
    int32_t GetMouseWheel() override;
    bool IsEnterJustPressed() override;
    bool IsEnterJustReleased() override;
    bool IsBackspaceJustPressed() override;
    bool IsBackspaceJustReleased() override;
    bool IsEscapeJustPressed() override;
    bool IsEscapeJustReleased() override;
    bool IsUpJustReleased() override;
    bool IsUpJustPressed() override;
    bool IsDownJustReleased() override;
    bool IsDownJustPressed() override;
    bool IsLeftJustReleased() override;
    bool IsLeftJustPressed() override;
    bool IsRightJustReleased() override;
    bool IsRightJustPressed() override;

    virtual void SetVibrationEnabled(bool enabled);
    // Passed on to the selected entry's device.
    void AddVibration(int32_t motor, float intensity, float seconds) override;

    // Takes the first free entry; false when all eight are in use. Keyboard-and-mouse
    // and PC controller entries get a fresh map. The name is cut to 259 characters.
    bool AddDevice(Pad* device, int32_t type, const char16_t* name, uint16_t vendorId, uint16_t productId);

    ::MouseKeyboardPad* GetKeyboardPad() const { return m_keyboardPad; }
    int32_t GetSelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int32_t index) { m_selected = index; }
    int32_t GetEntryCount() const { return m_entriesAdded; }
    InputDeviceEntry* GetEntry(int32_t i) { return i >= 0 && i < kEntryCount ? &m_entries[i] : nullptr; }
    InputDeviceEntry* GetSelectedEntry() { return &m_entries[m_selected]; }

private:
    ::MouseKeyboardPad* m_keyboardPad;
    int32_t m_selected = 0;
    int32_t m_entriesAdded = 0;
    InputDeviceEntry m_entries[kEntryCount];
};
