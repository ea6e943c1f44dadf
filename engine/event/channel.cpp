#include "engine/event/channel.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"

constinit ClassDescriptor Channel::s_classDescriptor = Engine::DescribeClass<Channel>("Channel", ManagedObject::kClassID);

void Channel::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

Kestle::CriticalSection& ChannelLock() {
    static Kestle::CriticalSection lock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    return lock;
}

// Creation of the global channels; a channel is made once even when threads race.
Kestle::CriticalSection& GlobalChannelLock() {
    static Kestle::CriticalSection lock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    return lock;
}

ChannelRegistry* g_registry = nullptr;

Channel* NewChannel() { return static_cast<Channel*>(Engine::CreateInstance<Channel>(0, nullptr)); }

Channel* GetOrCreate(std::atomic<Channel*>* slot, bool registered) {
    Channel* channel = slot->load(std::memory_order_acquire);
    if (channel)
        return channel;
    Kestle::ScopedLock hold(&GlobalChannelLock());
    channel = slot->load(std::memory_order_acquire);
    if (!channel) {
        channel = NewChannel();
        if (registered && g_registry)
            g_registry->Register(slot);
        slot->store(channel, std::memory_order_release);
    }
    return channel;
}

void DeleteSlot(std::atomic<Channel*>* slot) {
    Kestle::ScopedLock hold(&GlobalChannelLock());
    Object::Delete(slot->exchange(nullptr, std::memory_order_acq_rel));
}

} // namespace

Channel::Channel() {
    m_subscribers.SetKeepOrder(true);
    m_pendingCopy.SetKeepOrder(true);
}

Channel::~Channel() = default;

Object* Channel::Clone(Object* destination) const {
    Channel* copy = destination ? static_cast<Channel*>(destination) : NewChannel();
    if (copy)
        ManagedObject::Clone(copy);
    return copy;
}

SmallArray<Handle>* Channel::ListInUse() {
    if (!m_broadcasting)
        return &m_subscribers;
    if (!m_pending) {
        m_pendingCopy = m_subscribers;
        m_pending = 1;
    }
    return &m_pendingCopy;
}

void Channel::AddSubscriber(ManagedObject* object) {
    const Handle handle(object);
    Kestle::ScopedLock hold(&ChannelLock());
    ListInUse()->PushBack(handle);
}

void Channel::RemoveSubscriber(ManagedObject* object) {
    Kestle::ScopedLock hold(&ChannelLock());
    RemoveSubscriberByHandle(Handle(object));
}

void Channel::RemoveSubscriberByHandle(const Handle& handle) {
    Kestle::ScopedLock hold(&ChannelLock());
    SmallArray<Handle>* list = ListInUse();
    for (uint32_t i = 0; i < list->GetSize(); ++i) {
        if ((*list)[i].GetContainer() == handle.GetContainer()) {
            list->RemoveAt(i);
            return;
        }
    }
}

std::pair<const Handle*, const Handle*> Channel::BeginBroadcast() {
    Kestle::ScopedLock hold(&ChannelLock());
    ++m_broadcasting;
    const Handle* first = m_subscribers.GetData();
    return {first, first + m_subscribers.GetSize()};
}

void Channel::EndBroadcast() {
    Kestle::ScopedLock hold(&ChannelLock());
    if (m_broadcasting > 1) {
        --m_broadcasting;
        return;
    }
    if (m_pending) {
        m_subscribers = m_pendingCopy;
        m_pendingCopy.Clear();
        m_pending = 0;
    }
    m_broadcasting = 0;
}

uint32_t Channel::GetSubscriberCount() const {
    Kestle::ScopedLock hold(&ChannelLock());
    return m_subscribers.GetSize();
}

bool Channel::IsBroadcasting() const {
    Kestle::ScopedLock hold(&ChannelLock());
    return m_broadcasting != 0;
}

ChannelRegistry* ChannelRegistry::Create() {
    if (!g_registry)
        g_registry = new ChannelRegistry();
    return g_registry;
}

void ChannelRegistry::Destroy() {
    if (g_registry)
        g_registry->ReleaseAll();
    delete g_registry;
    g_registry = nullptr;
}

ChannelRegistry* ChannelRegistry::Get() { return g_registry; }

void ChannelRegistry::Register(std::atomic<Channel*>* slot) {
    Kestle::ScopedLock hold(&GlobalChannelLock());
    m_slots.PushBack(slot);
}

void ChannelRegistry::ReleaseAll() {
    Kestle::ScopedLock hold(&GlobalChannelLock());
    for (uint32_t i = 0; i < m_slots.GetSize(); ++i)
        Object::Delete(m_slots[i]->exchange(nullptr, std::memory_order_acq_rel));
    m_slots.Clear();
}

namespace {
std::atomic<Channel*> g_engineChannel{nullptr};
std::atomic<Channel*> g_gameplayChannel{nullptr};
} // namespace

#define KV_GLOBAL_CHANNEL(getter)                         \
    Channel* getter() {                                   \
        static std::atomic<Channel*> s_channel{nullptr};  \
        return GetOrCreate(&s_channel, true);             \
    }

namespace EventChannels {
Channel* GetEngineChannel() { return g_engineChannel.load(std::memory_order_acquire); }
void CreateEngineChannel() { GetOrCreate(&g_engineChannel, false); }
void DestroyEngineChannel() { DeleteSlot(&g_engineChannel); }
Channel* GetGameplayChannel() { return GetOrCreate(&g_gameplayChannel, false); }
void ReleaseGameplayChannel() { DeleteSlot(&g_gameplayChannel); }
KV_GLOBAL_CHANNEL(GetUIChannel)
KV_GLOBAL_CHANNEL(GetMissionChannel)
KV_GLOBAL_CHANNEL(GetCharacterLogicChannel)
KV_GLOBAL_CHANNEL(GetAIChannel)
KV_GLOBAL_CHANNEL(GetDeathChannel)
KV_GLOBAL_CHANNEL(GetInventoryChannel)
KV_GLOBAL_CHANNEL(GetCollectibleChannel)
KV_GLOBAL_CHANNEL(GetItemSettingsChannel)
KV_GLOBAL_CHANNEL(GetVillaChannel)
KV_GLOBAL_CHANNEL(GetVehicleChannel)
KV_GLOBAL_CHANNEL(GetSiegeChannel)
KV_GLOBAL_CHANNEL(GetRespawnChannel)
} // namespace EventChannels

namespace GameplayEventChannel {
KV_GLOBAL_CHANNEL(Get)
}
namespace UIEventChannel {
KV_GLOBAL_CHANNEL(Get)
}
