#pragma once
// A broadcast address for events: handles of the listeners that joined it, in
// joining order. Joins and leaves made while a broadcast walks the list go to a
// pending copy that replaces the list when the outermost broadcast ends.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <atomic>
#include <utility>

class Channel : public ManagedObject {
    KV_REFLECTED_CLASS(Channel)

public:
    Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() override;
    void LoadBinary(BinaryReadStream*) override {}
    Object* Clone(Object* destination) const override;

    // No duplicate check: a listener that joins twice is served twice.
    void AddSubscriber(ManagedObject* object);
    // Removes the first entry of the object; nothing when there is none.
    void RemoveSubscriber(ManagedObject* object);
    void RemoveSubscriberByHandle(const Handle& handle);

    // Broadcasts nest (also across threads): the list they walk stays put until
    // the last one ends.
    std::pair<const Handle*, const Handle*> BeginBroadcast();
    void EndBroadcast();

    uint32_t GetSubscriberCount() const;
    bool IsBroadcasting() const;

private:
    SmallArray<Handle>* ListInUse();

    SmallArray<Handle> m_subscribers;
    uint8_t m_broadcasting = 0;  // depth of running broadcasts
    uint8_t m_pending = 0;
    SmallArray<Handle> m_pendingCopy;
};

// Global channels that die at the bootstrap shutdown.
class ChannelRegistry {
public:
    static ChannelRegistry* Create();
    static void Destroy();
    static ChannelRegistry* Get();

    void Register(std::atomic<Channel*>* slot);
    // Deletes every registered channel and nulls its pointer.
    void ReleaseAll();

private:
    SmallArray<std::atomic<Channel*>*> m_slots;
};

namespace EventChannels {
Channel* GetEngineChannel();
// The event manager makes and ends the engine channel.
void CreateEngineChannel();
void DestroyEngineChannel();
Channel* GetGameplayChannel();
void ReleaseGameplayChannel();
Channel* GetUIChannel();
Channel* GetMissionChannel();
Channel* GetCharacterLogicChannel();
Channel* GetAIChannel();
Channel* GetDeathChannel();
Channel* GetInventoryChannel();
Channel* GetCollectibleChannel();
Channel* GetItemSettingsChannel();
Channel* GetVillaChannel();
Channel* GetVehicleChannel();
Channel* GetSiegeChannel();
Channel* GetRespawnChannel();
} // namespace EventChannels

namespace GameplayEventChannel {
Channel* Get();
}
namespace UIEventChannel {
Channel* Get();
}
