#pragma once
// A component that owns an ordered list of components and derives its state from theirs:
// initializing the group initializes its members, terminating it terminates them, and it
// is Ready or Terminated once all its members are. The group holds one reference to each
// member. `SystemComponents` is a core's root group; its first member is the "Core" group.

#include "ostrel/core/systemcomponent.h"

#include "ostrel/core/qallocator.h"

namespace Ostrel {

class SystemComponentGroup : public SystemComponent {
public:
    explicit SystemComponentGroup(const char* name);
    ~SystemComponentGroup() override;

    const char* GetType() const override { return "SystemComponentGroup"; }
    bool IsAKindOf(const char* type) const override;
    void TraceDetails(uint32_t flags) override;
    uint32_t BeforeInitialize() override { return GetState(); }
    uint32_t BeforeTerminate() override { return GetState(); }
    bool BeginInitialization() override { return MembersAre(Ready); }
    bool EndInitialization() override { return MembersAre(Ready); }
    bool BeginTermination() override { return MembersAre(Terminated); }
    bool EndTermination() override { return MembersAre(Terminated); }
    uint32_t TestState() override;
    void Refresh() override;

    // Takes over the caller's reference.
    bool AddComponent(SystemComponent* component);
    // Releases the group's reference; false when the component is not a member.
    bool RemoveComponent(SystemComponent* component);
    SystemComponent* FindComponentByState(uint32_t state) const;
    SystemComponent* FindComponentByName(const char* name) const;
    size_t GetMemberCount() const { return m_members.size(); }
    const qList<SystemComponent*>& GetMembers() const { return m_members; }

    // The aggregate of the members' combined state bits.
    static uint32_t Aggregate(uint32_t combined);
    uint32_t GetStateFromMembers();

private:
    bool MembersAre(uint32_t state);

    qList<SystemComponent*> m_members;
};

class SystemComponents : public SystemComponentGroup {
public:
    SystemComponents();
    SystemComponentGroup* GetCoreGroup() const { return m_core; }

private:
    SystemComponentGroup* m_core;
};

} // namespace Ostrel
