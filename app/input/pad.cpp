#include "app/input/pad.h"

#include "app/input/inputmanager.h"
#include "app/input/virtualpad.h"
#include "app/timebase.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/debugoutput.h"
#include "kestle/thread/timing.h"

#include <cmath>

namespace {

#define KV_PAD_VALUE(name, value) {#name, value, Crc32::HashStringConst(#name)}
constexpr EnumValue kPadTypeValues[] = {
    KV_PAD_VALUE(MouseKeyboardPad, 0), KV_PAD_VALUE(PCPad, 1), KV_PAD_VALUE(XenonPad, 2), KV_PAD_VALUE(PS2Pad, 3)};
constexpr EnumValue kPadButtonValues[] = {
    KV_PAD_VALUE(Button1, 0),         KV_PAD_VALUE(Button2, 1),         KV_PAD_VALUE(Button3, 2),
    KV_PAD_VALUE(Button4, 3),         KV_PAD_VALUE(PadDown, 4),         KV_PAD_VALUE(PadLeft, 5),
    KV_PAD_VALUE(PadUp, 6),           KV_PAD_VALUE(PadRight, 7),        KV_PAD_VALUE(Select, 8),
    KV_PAD_VALUE(Start, 9),           KV_PAD_VALUE(ShoulderLeft1, 10),  KV_PAD_VALUE(ShoulderLeft2, 11),
    KV_PAD_VALUE(ShoulderRight1, 12), KV_PAD_VALUE(ShoulderRight2, 13), KV_PAD_VALUE(StickLeft, 14),
    KV_PAD_VALUE(StickRight, 15),     KV_PAD_VALUE(NbButtons, 16)};
constexpr EnumValue kPadStickValues[] = {KV_PAD_VALUE(Left, 0), KV_PAD_VALUE(Right, 1), KV_PAD_VALUE(NbSticks, 2)};
#undef KV_PAD_VALUE

constexpr EnumDescriptor kPadEnums[] = {
    {kPadTypeValues, 4, Crc32::HashStringConst("Pad::PadType"), "Pad::PadType"},
    {kPadButtonValues, 17, Crc32::HashStringConst("Pad::PadButton"), "Pad::PadButton"},
    {kPadStickValues, 3, Crc32::HashStringConst("Pad::PadStick"), "Pad::PadStick"},
};

uint8_t g_padVibrationSwitch = 1;
uint8_t g_padVibrationOffOption = 0;

constexpr const char* kPadButtonNames[Pad::NbButtons] = {
    "Button1", "Button2", "Button3",       "Button4",       "PadDown",        "PadLeft",        "PadUp",     "PadRight",
    "Select",  "Start",   "ShoulderLeft1", "ShoulderLeft2", "ShoulderRight1", "ShoulderRight2", "StickLeft", "StickRight"};

// Counts in a span of seconds; a span of no time (zero, negative or not a number) is 0
// counts, and one beyond the 64-bit range the whole range.
uint64_t PadSpanCounts(uint64_t countsPerSecond, float seconds) {
    const double counts = double(countsPerSecond) * double(seconds);
    if (!(counts > 0.0))
        return 0;
    if (counts >= 18446744073709551615.0)
        return UINT64_MAX;
    return uint64_t(counts);
}

uint64_t PadRealSpan(float seconds) { return PadSpanCounts(System::GetTimeBase().ticksPerSecond, seconds); }

bool IsPadKeyboardProfileSelected() {
    InputManager* manager = InputManager::Get();
    VirtualPad* virtualPad = manager ? manager->GetVirtualPad() : nullptr;
    return virtualPad && virtualPad->GetSelectedEntry()->type == Pad::MouseKeyboardPad;
}

// The input manager's lock guards every effect list; a pad without a manager (tests) has no other reader.
class PadEffectLock {
public:
    PadEffectLock() : m_manager(InputManager::Get()) {
        if (m_manager)
            m_manager->GetLock().Enter();
    }
    ~PadEffectLock() {
        if (m_manager)
            m_manager->GetLock().Leave();
    }
    PadEffectLock(const PadEffectLock&) = delete;
    PadEffectLock& operator=(const PadEffectLock&) = delete;

private:
    InputManager* m_manager;
};

} // namespace

// No properties and no factory: pads are never created by object id. Every device
// pad answers this one descriptor.
static constexpr ClassDescriptor DescribePad() {
    // Built over the base's factory-free form: the pad class itself cannot be instantiated.
    ClassDescriptor d = Engine::DescribeClass<ManagedObject>("Pad", ManagedObject::kClassID, ClassDescriptor::kAbstract,
                                                             nullptr, 0, kPadEnums, 3);
    d.classID = Pad::kClassID;
    d.objectSize = uint32_t(sizeof(Pad));
    d.destruct = &Engine::DestructInstance<Pad>;
    return d;
}
constinit ClassDescriptor Pad::s_classDescriptor = DescribePad();

void Pad::RegisterClass() {
    for (const EnumDescriptor& e : kPadEnums)
        ClassManager::RegisterEnum(&e, false);
    ClassManager::RegisterClass(&s_classDescriptor);
}

Pad::Pad() : m_deadZone(kDeadZone), m_ownerToken(0), m_ownerCount(0), m_motors{0.0f, 0.0f}, m_vibrationEnabled(1) {
    Pad::Reset();
}

void Pad::UpdateWithMap(InputMap*) { Update(); }
bool Pad::CaptureBinding(InputBinding*) { return false; }
bool Pad::IsAnyInputJustPressed(uint32_t) { return false; }
bool Pad::IsAnyInputJustReleased(uint32_t) { return false; }
bool Pad::IsStickOnCursorKeys(int32_t) { return false; }
void Pad::Update() { UpdateEffects(); }

void Pad::Reset() {
    for (int32_t i = 0; i < NbButtons; ++i) {
        m_previousButtons[i] = 0;
        m_currentButtons[i] = 0;
        m_pressRealTime[i] = 0;
        m_pressEngineTime[i] = 0;
        m_analog[i] = 0.0f;
    }
    m_previousRealTime = 0;
    m_currentRealTime = 0;
    m_previousEngineTime = 0;
    m_currentEngineTime = 0;
    for (zefVector4& stick : m_sticks)
        stick = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    m_ownerToken = 0;
    m_ownerCount = 0;
}

bool Pad::IsButtonDown(int32_t button, uint32_t requester) const {
    return IsValidButton(button) && IsAccessibleBy(requester) && m_currentButtons[button] == 1;
}

bool Pad::IsButtonJustPressed(int32_t button, uint32_t requester) const {
    return IsValidButton(button) && IsAccessibleBy(requester) && m_previousButtons[button] == 0 &&
           m_currentButtons[button] == 1;
}

bool Pad::IsButtonJustReleased(int32_t button, uint32_t requester) const {
    return IsValidButton(button) && IsAccessibleBy(requester) && m_previousButtons[button] == 1 &&
           m_currentButtons[button] == 0;
}

float Pad::GetButtonValue(int32_t button, uint32_t requester) const {
    return IsValidButton(button) && IsAccessibleBy(requester) ? m_analog[button] : 0.0f;
}

zefVector4 Pad::GetStickValue(int32_t stick, uint32_t requester) const {
    if (!IsValidStick(stick) || !IsAccessibleBy(requester))
        return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    return m_sticks[stick];
}

bool Pad::TakeOwnership(uint32_t token) {
    if (m_ownerToken != 0 && m_ownerToken != token)
        return false;
    ++m_ownerCount;
    m_ownerToken = token;
    return true;
}

bool Pad::GiveBackOwnership(uint32_t token) {
    if (m_ownerToken != token || m_ownerCount == 0)
        return false;
    if (--m_ownerCount == 0)
        m_ownerToken = 0;
    return true;
}

void Pad::UpdateFrameTimes() {
    m_previousRealTime = m_currentRealTime;
    m_previousEngineTime = m_currentEngineTime;
    m_currentRealTime = int64_t(Kestle::GetPerformanceCounter());
    const System::Clock* clock = System::GetGlobalClock();
    m_currentEngineTime = clock ? clock->GetTotalTicks() : 0;
    for (int32_t i = 0; i < NbButtons; ++i) {
        if (m_currentButtons[i] == 1 && m_previousButtons[i] == 0) {
            m_pressRealTime[i] = m_currentRealTime;
            m_pressEngineTime[i] = m_currentEngineTime;
        }
    }
}

void Pad::UpdateEffects() {
    m_motors[0] = 0.0f;
    m_motors[1] = 0.0f;
    if (g_padVibrationSwitch == 1) {
        PadEffectLock lock;
        RunEffects();
    }
}

void Pad::RunEffects() {
    for (uint32_t i = m_effects.GetSize(); i-- > 0;) {
        m_effects[i].Update();
        if (m_effects[i].IsFinished())
            m_effects.RemoveAtUnordered(i);
    }
}

void Pad::RaiseMotor(int32_t motor, float value) {
    if (motor == 0 || motor == 2)
        m_motors[0] = m_motors[0] < value ? value : m_motors[0];
    if (motor == 1 || motor == 2)
        m_motors[1] = m_motors[1] < value ? value : m_motors[1];
}

void Pad::AddVibration(int32_t motor, float intensity, float seconds) {
    if (IsPadKeyboardProfileSelected() || m_vibrationEnabled == 0 || g_padVibrationSwitch == 0)
        return;
    PadEffectLock lock;
    if (m_effects.GetSize() >= kMaxEffects) {
        uint32_t shortest = 0;
        for (uint32_t i = 1; i < m_effects.GetSize(); ++i) {
            if (m_effects[i].GetTimer().GetRemainingSeconds() < m_effects[shortest].GetTimer().GetRemainingSeconds())
                shortest = i;
        }
        m_effects.RemoveAtUnordered(shortest);
    }
    const float clamped = intensity < 0.0f ? 0.0f : (intensity > 1.0f ? 1.0f : intensity);
    PadVibrationEffect effect(this, motor, clamped);
    effect.GetTimer().SetClock(System::GetGlobalClock());
    effect.GetTimer().Start(seconds);
    m_effects.PushBack(effect);
}

bool Pad::IsVibrationSuppressed() { return IsPadKeyboardProfileSelected() || g_padVibrationOffOption != 0; }
bool Pad::GetVibrationSwitch() { return g_padVibrationSwitch != 0; }
void Pad::SetVibrationSwitch(bool on) { g_padVibrationSwitch = on ? 1 : 0; }
bool Pad::GetVibrationOffOption() { return g_padVibrationOffOption != 0; }
void Pad::SetVibrationOffOption(bool off) { g_padVibrationOffOption = off ? 1 : 0; }

void Pad::ApplyStickDeadZone() {
    for (zefVector4& stick : m_sticks) {
        const float lengthSquared = stick.x * stick.x + stick.y * stick.y + stick.z * stick.z + stick.w * stick.w;
        if (lengthSquared < m_deadZone * m_deadZone) {
            stick = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
        } else if (lengthSquared > 1.0f) {
            const float length = std::sqrt(lengthSquared);
            stick = zefVector4::Set(stick.x / length, stick.y / length, stick.z / length, stick.w / length);
        }
    }
}

bool Pad::WasPressedWithin(int32_t button, float seconds, uint32_t requester) const {
    if (!IsValidButton(button) || !IsAccessibleBy(requester) || m_currentRealTime == 0)
        return false;
    return uint64_t(m_currentRealTime) - uint64_t(m_pressRealTime[button]) < PadRealSpan(seconds);
}

bool Pad::WasPressedWithinEngineTime(int32_t button, float seconds, uint32_t requester) const {
    if (!IsValidButton(button) || !IsAccessibleBy(requester) || m_currentEngineTime == 0)
        return false;
    return m_currentEngineTime - m_pressEngineTime[button] < PadSpanCounts(kEngineTicksPerSecond, seconds);
}

bool Pad::IsHeldFor(int32_t button, float seconds, uint32_t requester) const {
    if (!IsValidButton(button) || !IsAccessibleBy(requester) || m_currentButtons[button] != 1)
        return false;
    return uint64_t(m_currentRealTime) - uint64_t(m_pressRealTime[button]) >= PadRealSpan(seconds);
}

bool Pad::HasJustBeenHeldFor(int32_t button, float seconds, uint32_t requester) const {
    if (!IsValidButton(button) || !IsAccessibleBy(requester) || m_currentButtons[button] != 1)
        return false;
    const uint64_t span = PadRealSpan(seconds);
    const uint64_t press = uint64_t(m_pressRealTime[button]);
    return uint64_t(m_currentRealTime) - press >= span && uint64_t(m_previousRealTime) - press < span;
}

bool Pad::WasTapped(int32_t button, float seconds, uint32_t requester) const {
    if (!IsValidButton(button) || !IsAccessibleBy(requester))
        return false;
    if (m_previousButtons[button] != 1 || m_currentButtons[button] != 0)
        return false;
    return uint64_t(m_previousRealTime) - uint64_t(m_pressRealTime[button]) < PadRealSpan(seconds);
}

const char* Pad::GetButtonName(int32_t button) { return IsValidButton(button) ? kPadButtonNames[button] : ""; }

void Pad::TraceState() const {
    if (m_ownerToken != 0)
        return;
    for (int32_t i = 0; i < NbButtons; ++i) {
        if (IsButtonJustPressed(i, 0))
            Kestle::Trace("ButtonJustPressed => %s\n", kPadButtonNames[i]);
    }
    Kestle::Trace("StickValues : 0 = %f, %f", double(m_sticks[Left].x), double(m_sticks[Left].y));
    Kestle::Trace("     1 = %f, %f\n", double(m_sticks[Right].x), double(m_sticks[Right].y));
}
