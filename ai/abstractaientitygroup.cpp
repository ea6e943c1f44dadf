#include "ai/abstractaientitygroup.h"

#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartevents.h"
#include "system/ai/aientitygroupupdater.h"

AbstractAIEntityGroup::AbstractAIEntityGroup() {
    m_update1.group = this;
    m_update2.group = this;
    // Groups made while no updater is installed are simply not updated.
    if (AIEntityGroupUpdater* updater = AIEntityGroupUpdater::Get())
        updater->AddGroup(this);
}

AbstractAIEntityGroup::~AbstractAIEntityGroup() {
    if (AIEntityGroupUpdater* updater = AIEntityGroupUpdater::Get())
        updater->RemoveGroup(this);
}

void AbstractAIEntityGroup::SendUpdateEvent1() {
    if (m_statechart)
        m_statechart->SendEvent(StatechartEvents::g_groupUpdate1, &m_update1);
}

void AbstractAIEntityGroup::SendUpdateEvent2() {
    if (m_statechart)
        m_statechart->SendEvent(StatechartEvents::g_groupUpdate2, &m_update2);
}
