#include "app/input/pad.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/timing.h"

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
}
