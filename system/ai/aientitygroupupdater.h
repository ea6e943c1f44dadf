#pragma once
// The AI engine client that forwards the AI update steps to every live AI
// entity group. One instance at most, installed and removed by the game module
// with its singletons.

#include "kestle/containers/smallarray.h"
#include "system/ai/aiengineclient.h"

class AbstractAIEntityGroup;

class AIEntityGroupUpdater : public AIEngineClient {
public:
    // Creates the instance and registers it with the AI engine; nothing when
    // one exists.
    static void Install();
    // Unregisters and frees the instance; the pointer ends null in every case.
    static void Uninstall();
    static AIEntityGroupUpdater* Get() { return s_instance; }

    // Ignores null groups and groups already listed.
    void AddGroup(AbstractAIEntityGroup* group);
    // Removes the group's first occurrence; ignores null and absent groups.
    void RemoveGroup(AbstractAIEntityGroup* group);

    void UpdateStep1() override;
    void UpdateStep2() override;
    void UpdateStep3() override;
    // The end of a load forgets every group at once; none is told.
    void BeforeLoadCompletion() override;
    void AfterLoadCompletion() override;

    uint32_t GetGroupCount() const { return m_groups.GetSize(); }

    AIEntityGroupUpdater() = default;
    ~AIEntityGroupUpdater() override = default;

private:
    static AIEntityGroupUpdater* s_instance;
    SmallArray<AbstractAIEntityGroup*> m_groups;
};
