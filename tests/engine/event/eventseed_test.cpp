#include "eventtestsupport.h"

#include "engine/event/eventdesc.h"
#include "engine/event/eventseed.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "support/bytesource.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Log = std::vector<std::tuple<int, int, int>>;

// A description: inline template of the class, flags, mode, link data, target, delay.
std::vector<uint8_t> DescriptionBytes(ClassID templateClass, uint32_t mode, ObjectID target, float delay) {
    Bytes b;
    b.u8(BinaryStream::kTagInline).u32(0).u32(templateClass);
    b.u8(0).u32(0);                      // the template's Sender: a null handle
    b.u8(0).u8(1).u32(mode);             // SendImmediately off, SeedFlag on
    b.u32(0).u32(EventDescLinkData::kClassID).u32(77).f32(0.25f).u8(1);
    b.u32(target).f32(delay);
    return b.data;
}

bool LoadDescription(const std::vector<uint8_t>& bytes, EventDesc* description) {
    ByteSource source(bytes);
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    return description->LoadBinary(&stream) && !stream.Failed();
}

class BroadcastSeed : public SenderOverrideBroadcastingEventSeed {
public:
    explicit BroadcastSeed(Channel* channel) : m_channel(channel) {}
    Channel* GetChannel(void*) override { return m_channel; }

private:
    Channel* m_channel;
};

class EventSeedTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        EventSeed::RegisterClass();
        TargetedEventSeed::RegisterClass();
        SenderOverrideBroadcastingEventSeed::RegisterClass();
        EventSeedLinkData::RegisterClass();
        EventDescLinkData::RegisterClass();
        EventDesc::RegisterClass();
        EventData::RegisterClass();
        ClassManager::Validate();
    }
    void TearDown() override {
        if (LoadedObjectMap::Get())
            LoadedObjectMap::Get()->Clear();
        EventTest::TearDown();
    }
    // An entity under the id with a listener component that records SeqEvents as listener 9.
    Entity* MakeListeningEntity(ObjectID id) {
        auto* entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(id, nullptr));
        auto* component =
            static_cast<EventListenerComponent*>(Engine::CreateInstance<EventListenerComponent>(0, nullptr));
        component->GetListener()->SetHandler(MakeEventHandler<SeqEvent>([this](SeqEvent* e) {
            log.emplace_back(9, e->source, e->sequence);
            senders.push_back(e->GetSender().Get());
        }));
        entity->AddComponent(component);
        components.push_back(component);
        return entity;
    }
    void DeleteEntity(Entity* entity) {
        if (auto* component = entity->GetEventListenerComponent())
            Object::Delete(component);
        Object::Delete(entity);
    }
    std::vector<EventListenerComponent*> components;
    std::vector<ManagedObject*> senders;
};

TEST_F(EventSeedTest, SeedFromALoadedDescriptionReachesTheTargetsListenerComponent) {
    Entity* target = MakeListeningEntity(0x4401);
    Entity* sender = static_cast<Entity*>(Engine::CreateInstance<Entity>(0x4402, nullptr));
    EventDesc description;
    ASSERT_TRUE(LoadDescription(DescriptionBytes(SeqEvent::kClassID, EventDesc::CommunicationMode_SendToTarget,
                                                 0x4401, 2.9f),
                                &description));
    ASSERT_NE(description.EventTemplate, nullptr);
    EXPECT_EQ(description.EventTemplate->GetClassID(), SeqEvent::kClassID);
    EXPECT_FALSE(description.GetSendImmediately());
    EXPECT_TRUE(description.GetSeedFlag());
    EXPECT_EQ(description.GetCommunicationMode(), EventDesc::CommunicationMode_SendToTarget);
    ASSERT_NE(description.LinkData, nullptr);
    EXPECT_EQ(description.LinkData->LinkID, 77u);
    EXPECT_EQ(description.LinkData->Weight, 0.25f);
    EXPECT_TRUE(description.LinkData->Flag);
    EXPECT_EQ(description.GetTargetEntity().Get(), target);

    TargetedEventSeed seed;
    seed.InitFromDesc(&description);
    EXPECT_EQ(seed.Delay, 2.9f);
    ASSERT_NE(seed.LinkData, nullptr);
    EXPECT_EQ(seed.LinkData->LinkID, 77u);
    EXPECT_NE(seed.EventTemplate, description.EventTemplate);  // its own clone
    seed.Emit(nullptr, sender, nullptr);                        // at once, whatever the delay
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(senders, std::vector<ManagedObject*>{sender});

    // A target that is not an entity gives the null handle.
    Channel* notEntity = static_cast<Channel*>(Engine::CreateInstance<Channel>(0x4403, nullptr));
    EventDesc other;
    other.Target = 0x4403;
    EXPECT_TRUE(other.GetTargetEntity().IsNull());
    other.Target = 0x4404;  // no such object
    EXPECT_TRUE(other.GetTargetEntity().IsNull());
    Object::Delete(notEntity);

    // A copy of the description owns its own template.
    EventDesc copy(description);
    EXPECT_NE(copy.EventTemplate, description.EventTemplate);
    EXPECT_EQ(copy.Target, 0x4401u);
    DeleteEntity(target);
    Object::Delete(sender);
    // The target gone: nothing is sent.
    seed.Emit(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventSeedTest, BadDescriptionBytesAreRefusedCleanly) {
    const std::vector<uint8_t> good = DescriptionBytes(SeqEvent::kClassID, 1, 0, 0.0f);
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EventDesc description;
        EXPECT_FALSE(LoadDescription(std::vector<uint8_t>(good.begin(), good.begin() + long(n)), &description));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"mode beyond three bits", DescriptionBytes(SeqEvent::kClassID, 8, 0, 0.0f)},
        {"template not an event", DescriptionBytes(Channel::kClassID, 1, 0, 0.0f)},
        {"unknown template class", DescriptionBytes(0x12345678u, 1, 0, 0.0f)},
        {"abstract template class", DescriptionBytes(EventData::kClassID, 1, 0, 0.0f)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EventDesc description;
        EXPECT_FALSE(LoadDescription(test.bytes, &description));
    }
    EventDesc fresh;
    EXPECT_EQ(fresh.GetCommunicationMode(), EventDesc::CommunicationMode_BroadcastToUniverse);
    EXPECT_TRUE(fresh.GetSendImmediately());
    EXPECT_TRUE(fresh.GetSeedFlag());
    EXPECT_EQ(fresh.EventTemplate, nullptr);
    EXPECT_EQ(fresh.Target, 0u);
}

TEST_F(EventSeedTest, DelaysAreTruncatedToWholeSeconds) {
    struct Case {
        float delay;
        uint32_t milliseconds;
        bool delayed;  // a delayed post rather than a queued one
    };
    const Case cases[] = {
        {2.9f, 2000, true}, {0.5f, 0, true},  {1.0f, 1000, true}, {0.0f, 0, false},
        {-1.0f, 0, false},  {std::numeric_limits<float>::quiet_NaN(), 0, false},
    };
    Recorder sink(&log, 1);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.delay);
        EXPECT_EQ(EventSeed::DelayMilliseconds(test.delay), test.milliseconds);
        TargetedEventSeed seed;
        seed.EventTemplate = static_cast<Event*>(Engine::CreateInstance<SeqEvent>(0, nullptr));
        seed.Delay = test.delay;
        seed.SendTo(nullptr, sink.listener, false);
        EXPECT_EQ(manager->GetDelayedCount(), test.delayed ? 1u : 0u);
        EXPECT_EQ(manager->GetQueuedCount(), test.delayed ? 0u : 1u);
        manager->ClearDelayedForTest();
        manager->ClearQueue();
    }
    EXPECT_EQ(EventSeed::DelayMilliseconds(1e12f), 4294967000u);
}

TEST_F(EventSeedTest, BroadcastingSeedModesAndSenderRules) {
    const struct {
        uint32_t descMode;
        SenderOverrideBroadcastingEventSeed::CommunicationMode mode;
    } modes[] = {
        {0, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToSelf},
        {1, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToTarget},
        {2, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToSelf},
        {3, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToSelf},
        {4, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToSelf},
        {5, SenderOverrideBroadcastingEventSeed::CommunicationMode_SendToActivator},
    };
    Channel* channel = EventChannels::GetSiegeChannel();
    for (const auto& m : modes) {
        EventDesc description;
        ASSERT_TRUE(description.SetCommunicationMode(m.descMode));
        BroadcastSeed seed(channel);
        seed.InitFromDesc(&description);
        EXPECT_EQ(seed.Mode, m.mode) << m.descMode;
    }

    Recorder sink(&log, 1);
    JoinChannel(sink.listener, channel);
    Entity* entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Entity* gone = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Channel* notEntity = static_cast<Channel*>(Engine::CreateInstance<Channel>(0, nullptr));
    using Mode = SenderOverrideBroadcastingEventSeed::CommunicationMode;
    const struct {
        const char* name;
        Mode mode;
        ManagedObject* self;
        ManagedObject* activator;
        bool sent;
    } rules[] = {
        {"self entity", Mode::CommunicationMode_SendToSelf, entity, nullptr, true},
        {"self not an entity", Mode::CommunicationMode_SendToSelf, notEntity, nullptr, false},
        {"target alive", Mode::CommunicationMode_SendToTarget, nullptr, nullptr, true},
        {"activator entity", Mode::CommunicationMode_SendToActivator, nullptr, entity, true},
        {"activator missing", Mode::CommunicationMode_SendToActivator, nullptr, nullptr, false},
        {"activator not an entity", Mode::CommunicationMode_SendToActivator, nullptr, notEntity, false},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.name);
        log.clear();
        BroadcastSeed seed(channel);
        seed.EventTemplate = EventTemporaries::DuplicateEvent(&*std::make_unique<SeqEvent>(3, 1))->Duplicate();
        seed.Mode = rule.mode;
        seed.Sender = Handle(entity);
        seed.Emit(nullptr, rule.self, rule.activator);
        manager->DispatchEvents();
        EXPECT_EQ(log.size(), rule.sent ? 1u : 0u);
    }
    // Mode 1 with its sender destroyed sends nothing although the channel is fine.
    log.clear();
    BroadcastSeed seed(channel);
    seed.EventTemplate = static_cast<Event*>(Engine::CreateInstance<SeqEvent>(0, nullptr));
    seed.Sender = Handle(gone);
    Object::Delete(gone);
    seed.Emit(nullptr, entity, entity);
    manager->DispatchEvents();
    EXPECT_TRUE(log.empty());
    Object::Delete(entity);
    Object::Delete(notEntity);
}

TEST_F(EventSeedTest, EachTriggerPostsItsOwnCopy) {
    Recorder sink(&log, 1);
    TargetedEventSeed seed;
    auto* templ = static_cast<SeqEvent*>(Engine::CreateInstance<SeqEvent>(0, nullptr));
    templ->sequence = 1;
    seed.EventTemplate = templ;
    seed.SendTo(nullptr, sink.listener, false);
    templ->sequence = 2;
    seed.SendTo(nullptr, sink.listener, false);
    // Without a template or a receiver nothing is sent.
    seed.SendTo(nullptr, nullptr, false);
    TargetedEventSeed empty;
    empty.SendTo(nullptr, sink.listener, false);
    EXPECT_EQ(EventSeed::ResolveReceiver(nullptr, templ), nullptr);
    EXPECT_EQ(EventSeed::ResolveReceiver(sink.listener, templ), sink.listener);
    manager->DispatchEvents();
    EXPECT_EQ(log, (Log{{1, 0, 1}, {1, 0, 2}}));
}

} // namespace
