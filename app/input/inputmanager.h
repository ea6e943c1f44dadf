#pragma once
// The owner of every input device. Created during engine initialisation, updated
// once per frame on the engine chain's first task; the pad queries of later tasks
// read without locks. When the input interface, the system mouse or the system
// keyboard cannot be opened there is no virtual pad: GetPad answers null and every
// other operation does nothing.

#include "kestle/thread/criticalsection.h"

#include <cstdint>

class Pad;
class VirtualPad;
struct InputMap;

namespace Platform::Input {
class Interface;
}

class InputManager {
public:
    // Creates the one input manager and enumerates the devices; the existing one
    // when called again.
    static InputManager* Create();
    static void Destroy();
    static InputManager* Get();

    void Update();
    // 0: the virtual pad; otherwise the second controller's own pad when there is
    // one, else the virtual pad. Null without a virtual pad.
    Pad* GetPad(int32_t padIndex);
    int32_t IsPresent() const { return 1; }
    void SelectDevice(int32_t index);
    int32_t SelectNextDevice();
    int32_t GetDeviceCount() const;
    int32_t GetSelectedIndex() const;
    int32_t GetSelectedType() const;
    // Fields of the i-th entry in use; null or 0 for an entry that is not.
    const char16_t* GetDeviceName(int32_t i) const;
    uint16_t GetDeviceVendorID(int32_t i) const;
    uint16_t GetDeviceProductID(int32_t i) const;
    InputMap* GetDeviceMap(int32_t i) const;
    const char16_t* GetSelectedDeviceName() const { return GetDeviceName(GetSelectedIndex()); }
    uint16_t GetSelectedVendorID() const { return GetDeviceVendorID(GetSelectedIndex()); }
    uint16_t GetSelectedProductID() const { return GetDeviceProductID(GetSelectedIndex()); }
    InputMap* GetSelectedMap() const { return GetDeviceMap(GetSelectedIndex()); }
    void RefreshBindingNames();
    // Applies every device's bindings: their display names come from the devices.
    void ApplyBindings() { RefreshBindingNames(); }
    bool IsConnected() const;

    VirtualPad* GetVirtualPad() const { return m_virtualPad; }
    uint32_t GetXInputCount() const { return m_xinputCount; }
    // Guards the vibration effect lists of all pads.
    Kestle::CriticalSection& GetLock() { return m_lock; }

    // Controllers with these (vendor, product) ids are read by user index.
    static bool IsXInputController(uint16_t vendorId, uint16_t productId);

private:
    InputManager();
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void EnumerateControllers();

    Kestle::CriticalSection m_lock;
    Platform::Input::Interface* m_interface = nullptr;
    VirtualPad* m_virtualPad = nullptr;
    uint32_t m_xinputCount = 0;
};
