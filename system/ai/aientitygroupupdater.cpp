#include "system/ai/aientitygroupupdater.h"

#include "ai/abstractaientitygroup.h"
#include "engine/ai/aienginebase.h"
#include "kestle/memory/memallochelper.h"

AIEntityGroupUpdater* AIEntityGroupUpdater::s_instance = nullptr;

void AIEntityGroupUpdater::Install() {
    if (s_instance)
        return;
    s_instance = System::Memory::NewObject<AIEntityGroupUpdater>(nullptr);
    if (s_instance)
        AIEngineBase::RegisterClient(s_instance);
}

void AIEntityGroupUpdater::Uninstall() {
    if (s_instance) {
        AIEngineBase::UnregisterClient(s_instance);
        System::Memory::DeleteObject(s_instance);
    }
    s_instance = nullptr;
}

void AIEntityGroupUpdater::AddGroup(AbstractAIEntityGroup* group) {
    if (group && !m_groups.Contains(group))
        m_groups.PushBack(group);
}

void AIEntityGroupUpdater::RemoveGroup(AbstractAIEntityGroup* group) {
    if (group)
        m_groups.RemoveValue(group);
}

// The count is read once when the walk starts. A handler that adds or removes
// groups may move the storage, so each step reads the element afresh and the
// walk never passes the current end.
void AIEntityGroupUpdater::UpdateStep1() {
    const uint32_t count = m_groups.GetSize();
    for (uint32_t i = 0; i < count && i < m_groups.GetSize(); ++i)
        m_groups[i]->SendUpdateEvent1();
}

void AIEntityGroupUpdater::UpdateStep2() {}

void AIEntityGroupUpdater::UpdateStep3() {
    const uint32_t count = m_groups.GetSize();
    for (uint32_t i = 0; i < count && i < m_groups.GetSize(); ++i)
        m_groups[i]->SendUpdateEvent2();
}

void AIEntityGroupUpdater::BeforeLoadCompletion() {
    if (s_instance)
        m_groups.ResetSize();
}

void AIEntityGroupUpdater::AfterLoadCompletion() {}
