#include "system/curves/timepoint.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "game/missions/clip.h"
#include "system/curves/arrayload.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor TimePoint::s_properties[2] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("ListeningClips"), Clip::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(TimePoint, m_listeningClips)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("ResolveTime"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(TimePoint, m_resolveTime)), nullptr, nullptr, 0},
};

constinit ClassDescriptor TimePoint::s_classDescriptor = Engine::DescribeClass<TimePoint>(
    "TimePoint", ManagedObject::kClassID, 0, TimePoint::s_properties, 2);

void TimePoint::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

// The array frees its storage itself unless a load block owns it.
TimePoint::~TimePoint() { ReleaseListeners(); }

Object* TimePoint::Clone(Object* destination) const {
    TimePoint* copy = destination ? static_cast<TimePoint*>(destination)
                                  : static_cast<TimePoint*>(Engine::CreateInstance<TimePoint>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    // Listeners register at run time.
    copy->m_resolveTime = m_resolveTime;
    return copy;
}

void TimePoint::LoadBinary(BinaryReadStream* readStream) {
    ManagedObject::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint32_t count = 0;
    if (!CurvesLoad::ReadCount(stream, 1, &count))
        return;
    if (!CurvesLoad::SizeArray<Clip*>(stream, &m_listeningClips, count, s_properties[0].flags, nullptr))
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (stream->ReadReference(reinterpret_cast<ManagedObject**>(&m_listeningClips[i])) < 0)
            return;
    float resolveTime = 0.0f;
    if (stream->ReadValue(resolveTime))
        m_resolveTime = resolveTime;
}

void TimePoint::AddListener(Clip* clip) {
    if (!clip)
        return;
    for (Clip* listed : m_listeningClips)
        if (listed == clip)
            return;
    m_listeningClips.PushBack(clip);
}

void TimePoint::RemoveListener(Clip* clip) {
    const uint32_t size = m_listeningClips.GetSize();
    for (uint32_t i = 0; i < size; ++i) {
        if (m_listeningClips[i] != clip)
            continue;
        if (clip && clip->CountTimePointReferences(this) == 1)
            m_listeningClips.Remove(i);
        return;
    }
}

void TimePoint::Trigger(float previousTime, float currentTime, Clip*) {
    if (!(previousTime < m_resolveTime && m_resolveTime <= currentTime))
        return;
    // A listener may leave while it is told; index and size are read afresh.
    for (uint32_t i = 0; i < m_listeningClips.GetSize(); ++i)
        if (Clip* clip = m_listeningClips[i])
            clip->OnTimePointReached(this);
}

void TimePoint::ReleaseListeners() {
    while (!m_listeningClips.IsEmpty()) {
        Clip* clip = m_listeningClips[0];
        if (clip) {
            clip->StopListening(this);
            // A clip that does not refer here, or one listed twice, is not removed by
            // its stop-listening call: the entry goes here so that the loop ends.
            if (!m_listeningClips.IsEmpty() && m_listeningClips[0] == clip)
                m_listeningClips.Remove(0);
        } else {
            m_listeningClips.Remove(0);
        }
    }
}
