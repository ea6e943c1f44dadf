#pragma once
// A pad: sixteen buttons and two sticks, the form in which every input device and
// the virtual pad show themselves. Queries take a requester token: a pad owned by
// another token answers as if nothing were active.

#include "app/input/padvibrationeffect.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "system/math/vector4.h"

#include <cstdint>

struct InputBinding;
struct InputMap;

class Pad : public ManagedObject {
    KV_REFLECTED_CLASS(Pad)

public:
    enum PadType : int32_t { MouseKeyboardPad = 0, PCPad = 1, XenonPad = 2, PS2Pad = 3 };
    enum PadButton : int32_t {
        Button1 = 0,
        Button2,
        Button3,
        Button4,
        PadDown,
        PadLeft,
        PadUp,
        PadRight,
        Select,
        Start,
        ShoulderLeft1,
        ShoulderLeft2,
        ShoulderRight1,
        ShoulderRight2,
        StickLeft,
        StickRight,
        NbButtons
    };
    enum PadStick : int32_t { Left = 0, Right, NbSticks };

    static constexpr float kDeadZone = 0.35f;
    static constexpr uint32_t kMaxEffects = 16;
    // Engine ticks per second.
    static constexpr uint32_t kEngineTicksPerSecond = 30000;

    Pad();
    ~Pad() override = default;

    virtual void UpdateWithMap(InputMap* map);
    virtual bool CaptureBinding(InputBinding* binding);
    virtual bool IsAnyInputJustPressed(uint32_t requester);
    virtual bool IsAnyInputJustReleased(uint32_t requester);
    // Menu keys.
    virtual bool IsMouseLeftJustPressed() { return false; }
    virtual bool IsMouseLeftJustReleased() { return false; }
    virtual bool IsMouseRightJustPressed() { return false; }
    virtual bool IsMouseRightJustReleased() { return false; }
    virtual int32_t GetMouseWheel() { return 0; }
    virtual bool IsEnterJustPressed() { return false; }
    virtual bool IsEnterJustReleased() { return false; }
    virtual bool IsBackspaceJustPressed() { return false; }
    virtual bool IsBackspaceJustReleased() { return false; }
    virtual bool IsEscapeJustPressed() { return false; }
    virtual bool IsEscapeJustReleased() { return false; }
    virtual bool IsUpJustReleased() { return false; }
    virtual bool IsUpJustPressed() { return false; }
    virtual bool IsDownJustReleased() { return false; }
    virtual bool IsDownJustPressed() { return false; }
    virtual bool IsLeftJustReleased() { return false; }
    virtual bool IsLeftJustPressed() { return false; }
    virtual bool IsRightJustReleased() { return false; }
    virtual bool IsRightJustPressed() { return false; }
    virtual bool IsStickOnCursorKeys(int32_t stick);
    // The per-frame read; here only the effects step.
    virtual void Update();
    virtual void Reset();
    virtual bool IsConnected() = 0;
    virtual bool QueryUnused() { return false; }

    bool IsButtonDown(int32_t button, uint32_t requester) const;
    bool IsButtonJustPressed(int32_t button, uint32_t requester) const;
    bool IsButtonJustReleased(int32_t button, uint32_t requester) const;
    float GetButtonValue(int32_t button, uint32_t requester) const;
    zefVector4 GetStickValue(int32_t stick, uint32_t requester) const;
    zefVector4 GetStickValue2(int32_t stick, uint32_t requester) const { return GetStickValue(stick, requester); }
    // Timing queries; each answers false when requester may not read the pad.
    // Pressed less than seconds ago (counter time; false before the first read).
    bool WasPressedWithin(int32_t button, float seconds, uint32_t requester) const;
    // The same on engine time.
    bool WasPressedWithinEngineTime(int32_t button, float seconds, uint32_t requester) const;
    // Down, and pressed at least seconds ago.
    bool IsHeldFor(int32_t button, float seconds, uint32_t requester) const;
    // True in the one frame of a hold in which it reaches seconds.
    bool HasJustBeenHeldFor(int32_t button, float seconds, uint32_t requester) const;
    // Released this frame after a press shorter than seconds.
    bool WasTapped(int32_t button, float seconds, uint32_t requester) const;
    bool IsAccessibleBy(uint32_t requester) const { return m_ownerToken == 0 || m_ownerToken == requester; }
    const uint8_t* GetCurrentButtons() const { return m_currentButtons; }
    const uint8_t* GetPreviousButtons() const { return m_previousButtons; }
    const zefVector4* GetSticks() const { return m_sticks; }

    // Taking and giving back the pad by a non-zero token; the count nests.
    bool TakeOwnership(uint32_t token);
    bool GiveBackOwnership(uint32_t token);
    uint32_t GetOwnerToken() const { return m_ownerToken; }
    uint32_t GetOwnerCount() const { return m_ownerCount; }

    // Frame and press times; the last step of every per-frame read.
    void UpdateFrameTimes();
    // The first step of every device pad's read: motors to rest.
    void UpdateEffects();
    // Zero inside the dead zone, cut to length 1 outside the unit circle.
    void ApplyStickDeadZone();
    // Starts a vibration of the motor (0 left, 1 right, 2 both) for seconds; any thread.
    virtual void AddVibration(int32_t motor, float intensity, float seconds);
    // Runs every effect, last to first, and drops the finished ones.
    void RunEffects();
    // Raises the motor value (2: both) to at least value.
    void RaiseMotor(int32_t motor, float value);
    bool IsVibrating() const { return m_motors[0] != 0.0f || m_motors[1] != 0.0f; }
    uint32_t GetEffectCount() const { return m_effects.GetSize(); }
    const PadVibrationEffect& GetEffect(uint32_t i) const { return m_effects[i]; }
    // No motor runs while a keyboard profile is selected, nor while the player turned vibration off.
    static bool IsVibrationSuppressed();
    // The switch other subsystems clear and restore (initially on).
    static bool GetVibrationSwitch();
    static void SetVibrationSwitch(bool on);
    // The options menu's vibration-off choice (initially off).
    static bool GetVibrationOffOption();
    static void SetVibrationOffOption(bool off);
    // Traces the just-pressed buttons and the sticks of a pad that has no owner.
    void TraceState() const;
    static const char* GetButtonName(int32_t button);

    void SetVibrationEnabledFlag(bool enabled) { m_vibrationEnabled = enabled ? 1 : 0; }
    bool IsVibrationEnabled() const { return m_vibrationEnabled != 0; }
    float GetMotorValue(int32_t motor) const { return m_motors[motor]; }

    int64_t GetCurrentRealTime() const { return m_currentRealTime; }
    int64_t GetPreviousRealTime() const { return m_previousRealTime; }
    int64_t GetPressRealTime(int32_t button) const { return m_pressRealTime[button]; }
    uint64_t GetCurrentEngineTime() const { return m_currentEngineTime; }
    uint64_t GetPressEngineTime(int32_t button) const { return m_pressEngineTime[button]; }

    static bool IsValidButton(int32_t button) { return button >= 0 && button < NbButtons; }
    static bool IsValidStick(int32_t stick) { return stick >= 0 && stick < NbSticks; }

protected:
    uint8_t m_previousButtons[NbButtons];
    uint8_t m_currentButtons[NbButtons];
    int64_t m_previousRealTime;
    int64_t m_currentRealTime;
    int64_t m_pressRealTime[NbButtons];
    uint64_t m_previousEngineTime;
    uint64_t m_currentEngineTime;
    uint64_t m_pressEngineTime[NbButtons];
    float m_analog[NbButtons];
    zefVector4 m_sticks[NbSticks];
    float m_deadZone;
    uint32_t m_ownerToken;
    uint32_t m_ownerCount;
    float m_motors[2]; // left, right
    uint8_t m_vibrationEnabled;
    SmallArray<PadVibrationEffect> m_effects;
};
