#include "game/missions/clip.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "system/curves/timepoint.h"

constinit ClassDescriptor Clip::s_classDescriptor = Engine::DescribeClass<Clip>("Clip", ManagedObject::kClassID);

void Clip::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Clip::~Clip() {
    if (m_startTimePoint)
        StopListening(m_startTimePoint);
    if (m_endTimePoint)
        StopListening(m_endTimePoint);
}

Object* Clip::Clone(Object* destination) const {
    Clip* copy = destination ? static_cast<Clip*>(destination)
                             : static_cast<Clip*>(Engine::CreateInstance<Clip>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_startTimePoint), m_startTimePoint, false);
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_endTimePoint), m_endTimePoint, false);
    return copy;
}

void Clip::OnTimePointReached(TimePoint* timePoint) {
    if (timePoint && timePoint == m_startTimePoint)
        m_started = true;
    else if (timePoint && timePoint == m_endTimePoint)
        m_waitingForEnd = false;
}

void Clip::StopListening(TimePoint* timePoint) {
    if (!timePoint)
        return;
    if (m_startTimePoint == timePoint) {
        timePoint->RemoveListener(this);
        m_startTimePoint = nullptr;
    }
    if (m_endTimePoint == timePoint) {
        timePoint->RemoveListener(this);
        m_endTimePoint = nullptr;
    }
}

uint32_t Clip::CountTimePointReferences(const TimePoint* timePoint) const {
    return uint32_t(m_startTimePoint == timePoint) + uint32_t(m_endTimePoint == timePoint);
}

void Clip::SetStartTimePoint(TimePoint* timePoint) {
    if (m_startTimePoint == timePoint)
        return;
    if (m_startTimePoint) {
        TimePoint* old = m_startTimePoint;
        old->RemoveListener(this);
        m_startTimePoint = nullptr;
    }
    m_startTimePoint = timePoint;
    if (timePoint)
        timePoint->AddListener(this);
}

void Clip::SetEndTimePoint(TimePoint* timePoint) {
    if (m_endTimePoint == timePoint)
        return;
    if (m_endTimePoint) {
        TimePoint* old = m_endTimePoint;
        old->RemoveListener(this);
        m_endTimePoint = nullptr;
    }
    m_endTimePoint = timePoint;
    if (timePoint)
        timePoint->AddListener(this);
}
