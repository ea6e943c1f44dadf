#include "eventtestsupport.h"

#include "engine/event/engineevents.h"
#include "engine/event/eventclasses.h"
#include "engine/event/logevents.h"
#include "engine/event/referencingevents.h"
#include "engine/event/teleportevents.h"
#include "engine/event/uievents.h"
#include "engine/event/worldevents.h"
#include "engine/fastload/binarystream.h"
#include "engine/object/initializer.h"
#include "support/bytesource.h"
#include "ui/loadingscreencomponent.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr uint8_t kNullTag = BinaryStream::kTagNull;

// A handle on the stream: not local, then the id.
Bytes& HandleBytes(Bytes& b, ObjectID id) { return b.u8(0).u32(id); }
// An engine text: its length, the characters and the NUL.
Bytes& TextBytes(Bytes& b, const char* text) {
    const uint32_t n = uint32_t(std::strlen(text));
    b.u32(n);
    if (n)
        b.raw(text, n + 1);
    return b;
}
// A wide text the same way, two bytes a character.
Bytes& WideBytes(Bytes& b, const char* text) {
    const uint32_t n = uint32_t(std::strlen(text));
    b.u32(n);
    if (n)
        for (uint32_t i = 0; i <= n; ++i)
            b.u8(uint8_t(text[i])).u8(0);
    return b;
}
std::string Narrow(const LString& text) {
    std::string out;
    for (const char16_t* p = text.Data(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}
std::string Text(const String& text) { return text.Data() ? text.Data() : "<null>"; }

struct ClassCase {
    const char* name;
    ClassID classID;
    std::function<void(Bytes&)> bytes;
    // Checks the fields of a loaded object and of each copy of it.
    std::function<void(Object*)> check;
    // The class of a duplicate; 0 for the records that are not events.
    ClassID duplicateClass;
};

// Every event starts with its sender handle.
void Sender(Bytes& b) { HandleBytes(b, 0x700); }

void ExpectSender(Object* o) { EXPECT_EQ(static_cast<Event*>(o)->GetSender().GetObjectID(), 0x700u); }

std::vector<ClassCase> Cases() {
    return {
        {"EngineEvent", EngineEvent::kClassID, Sender, ExpectSender, EngineEvent::kClassID},
        {"EngineLoadWorldEvent", EngineLoadWorldEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             b.u32(0x1234);
             HandleBytes(b, 0x501);
             HandleBytes(b, 0x502);
         },
         [](Object* o) {
             ExpectSender(o);
             auto* e = static_cast<EngineLoadWorldEvent*>(o);
             EXPECT_EQ(e->WorldToLoad, 0x1234u);
             EXPECT_EQ(e->TransitionPortal.GetObjectID(), 0x501u);
             EXPECT_EQ(e->TransitionProfile.GetObjectID(), 0x502u);
         },
         EngineLoadWorldEvent::kClassID},
        {"PrePauseEvent", PrePauseEvent::kClassID, [](Bytes& b) { Sender(b), b.u8(0).u8(1); },
         [](Object* o) {
             auto* e = static_cast<PrePauseEvent*>(o);
             EXPECT_FALSE(e->Pause);
             EXPECT_TRUE(e->ExtraFlag);
         },
         Event::kClassID},
        {"UIShowMissionActivatorMenuEvent", UIShowMissionActivatorMenuEvent::kClassID,
         [](Bytes& b) { Sender(b), b.u8(kNullTag); },
         [](Object* o) {
             auto* e = static_cast<UIShowMissionActivatorMenuEvent*>(o);
             EXPECT_EQ(e->MissionConstraintInfo, nullptr);
             EXPECT_EQ(e->ActivatorFlag, 1);
         },
         Event::kClassID},
        {"UIMissionActivatorMenuClosedEvent", UIMissionActivatorMenuClosedEvent::kClassID,
         [](Bytes& b) { Sender(b), b.u8(kNullTag).u8(1); },
         [](Object* o) { EXPECT_TRUE(static_cast<UIMissionActivatorMenuClosedEvent*>(o)->Accepted); },
         Event::kClassID},
        {"UIMissionFailedEvent", UIMissionFailedEvent::kClassID,
         [](Bytes& b) { Sender(b), b.u32(0x4455).u8(kNullTag).u8(1); },
         [](Object* o) {
             auto* e = static_cast<UIMissionFailedEvent*>(o);
             EXPECT_EQ(e->MissionID, 0x4455u);
             EXPECT_TRUE(e->MissionFailedFlag);
         },
         Event::kClassID},
        {"UIMissionFailedBoxClosedEvent", UIMissionFailedBoxClosedEvent::kClassID,
         [](Bytes& b) { Sender(b), b.u8(kNullTag).u32(2).u8(1); },
         [](Object* o) {
             auto* e = static_cast<UIMissionFailedBoxClosedEvent*>(o);
             EXPECT_EQ(e->Action, UIMissionFailedBoxClosedEvent::MissionFailedAction_Retry);
             EXPECT_TRUE(e->DisableConstraints);
         },
         Event::kClassID},
        {"UISetMissionFailedMessage", UISetMissionFailedMessage::kClassID, [](Bytes& b) { Sender(b), b.u32(77); },
         [](Object* o) { EXPECT_EQ(static_cast<UISetMissionFailedMessage*>(o)->MessageTextID, 77); },
         Event::kClassID},
        {"GoToTitleScreenEvent", GoToTitleScreenEvent::kClassID, Sender, ExpectSender, Event::kClassID},
        {"NewsEvent", NewsEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             WideBytes(b, "Head");
             WideBytes(b, "");
             WideBytes(b, "u");
         },
         [](Object* o) {
             auto* e = static_cast<NewsEvent*>(o);
             EXPECT_EQ(Narrow(e->Header), "Head");
             EXPECT_EQ(e->Body.Data(), nullptr);
             EXPECT_EQ(Narrow(e->URL), "u");
         },
         Event::kClassID},
        {"UIMissionTransitionEvent", UIMissionTransitionEvent::kClassID, [](Bytes& b) { Sender(b), b.u8(1); },
         [](Object* o) { EXPECT_TRUE(static_cast<UIMissionTransitionEvent*>(o)->Activate); }, Event::kClassID},
        {"UIAudioEvent", UIAudioEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             b.u32(1);
             HandleBytes(b, 0x503);
             b.u32(0xCAFE);
         },
         [](Object* o) {
             auto* e = static_cast<UIAudioEvent*>(o);
             EXPECT_EQ(e->SoundAction, UIAudioEvent::AudioAction_Stop);
             EXPECT_EQ(e->SourceItem.GetObjectID(), 0x503u);
             EXPECT_EQ(e->InstanceNameCRC, 0xCAFEu);
         },
         Event::kClassID},
        {"UIFXEvent", UIFXEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             HandleBytes(b, 0x504);
             b.u32(0xF00D);
         },
         [](Object* o) {
             auto* e = static_cast<UIFXEvent*>(o);
             EXPECT_EQ(e->SourceItem.GetObjectID(), 0x504u);
             EXPECT_EQ(e->FXNameCRC, 0xF00Du);
         },
         Event::kClassID},
        {"UIVideoEvent", UIVideoEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             TextBytes(b, "intro");
             HandleBytes(b, 0x505);
             b.u32(0xBEEF);
         },
         [](Object* o) {
             auto* e = static_cast<UIVideoEvent*>(o);
             EXPECT_EQ(Text(e->VideoName), "intro");
             EXPECT_EQ(e->SourceItem.GetObjectID(), 0x505u);
             EXPECT_EQ(e->VideoNameCRC, 0xBEEFu);
         },
         Event::kClassID},
        {"TeleportEvent", TeleportEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             Vec(b, 1, 2, 3, 0);
             Vec(b, 0, 0, 0.5f, 0.75f);
             b.u32(0x77);
         },
         [](Object* o) {
             auto* e = static_cast<TeleportEvent*>(o);
             EXPECT_EQ(e->Position.y, 2.0f);
             EXPECT_EQ(e->Rotation.z, 0.5f);
             EXPECT_EQ(e->Rotation.w, 0.75f);
             EXPECT_EQ(e->TeleportID, 0x77u);
         },
         Event::kClassID},
        {"TeleportCompletedEvent", TeleportCompletedEvent::kClassID, [](Bytes& b) { Sender(b), b.u32(0x78); },
         [](Object* o) { EXPECT_EQ(static_cast<TeleportCompletedEvent*>(o)->TeleportID, 0x78u); }, Event::kClassID},
        {"ReferencingEvent", ReferencingEvent::kClassID, Sender, ExpectSender, Event::kClassID},
        {"ReferencingConstraintEvent", ReferencingConstraintEvent::kClassID,
         [](Bytes& b) {
             Sender(b);
             b.u32(0x99);
             HandleBytes(b, 0x506);
             b.u8(0);
         },
         [](Object* o) {
             auto* e = static_cast<ReferencingConstraintEvent*>(o);
             EXPECT_EQ(e->ConstraintID, 0x99u);
             EXPECT_EQ(e->SpawnedEntity.GetObjectID(), 0x506u);
             EXPECT_FALSE(e->IsConstraintEnabled);
         },
         Event::kClassID},
        {"ReferencingSpecification", ReferencingSpecification::kClassID,
         [](Bytes& b) {
             HandleBytes(b, 0x507);
             b.u32(0).u32(EntityAliasSelector::kClassID);
         },
         [](Object* o) { EXPECT_EQ(static_cast<ReferencingSpecification*>(o)->Owner.GetObjectID(), 0x507u); }, 0},
        {"WorldEntityAddedEvent", WorldEntityAddedEvent::kClassID,
         [](Bytes& b) {
             b.u8(kNullTag);
             HandleBytes(b, 0x508);
         },
         [](Object* o) {
             auto* e = static_cast<WorldEntityAddedEvent*>(o);
             EXPECT_EQ(e->World, nullptr);
             EXPECT_EQ(e->Entity.GetObjectID(), 0x508u);
         },
         0},
        {"WorldAreaLoadingEvent", WorldAreaLoadingEvent::kClassID, [](Bytes& b) { b.u8(kNullTag).u8(kNullTag); },
         [](Object* o) { EXPECT_EQ(static_cast<WorldAreaLoadingEvent*>(o)->Sender, nullptr); }, 0},
        {"WorldCreatedEvent", WorldCreatedEvent::kClassID, [](Bytes& b) { b.u8(kNullTag); },
         [](Object* o) { EXPECT_EQ(static_cast<WorldCreatedEvent*>(o)->Sender, nullptr); }, 0},
        {"LogEvent", LogEvent::kClassID,
         [](Bytes& b) {
             b.u32(3);
             TextBytes(b, "net");
             TextBytes(b, "");
             TextBytes(b, "lost");
         },
         [](Object* o) {
             auto* e = static_cast<LogEvent*>(o);
             EXPECT_EQ(e->Type, 3u);
             EXPECT_EQ(Text(e->Category), "net");
             EXPECT_EQ(Text(e->Message), "<null>");
             EXPECT_EQ(Text(e->Details), "lost");
         },
         0},
        {"LogActionMonitorEvent", LogActionMonitorEvent::kClassID, [](Bytes& b) { TextBytes(b, "line"); },
         [](Object* o) { EXPECT_EQ(Text(static_cast<LogActionMonitorEvent*>(o)->Line), "line"); }, 0},
    };
}

class EventClassTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        EventClasses::RegisterEngineEventClasses();
        ClassManager::Validate();
    }
    // Created by class, then loaded; null when the class has no factory.
    Object* Load(ClassID classID, const std::vector<uint8_t>& bytes, bool* ok, bool* consumed) {
        const ClassDescriptor* descriptor = ClassManager::FindClass(classID);
        if (!descriptor || !descriptor->create)
            return nullptr;
        Object* object = descriptor->create(0, nullptr);
        ByteSource source(bytes);
        BinaryStream stream;
        DataLoader::Context context;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        object->LoadBinary(&stream);
        *ok = !stream.Failed();
        *consumed = stream.Remaining() == 0;
        return object;
    }
};

TEST_F(EventClassTest, EveryClassLoadsClonesAndDuplicatesItsFields) {
    for (const ClassCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Bytes b;
        c.bytes(b);
        bool ok = false, consumed = false;
        Object* loaded = Load(c.classID, b.data, &ok, &consumed);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(consumed);
        EXPECT_EQ(loaded->GetClassID(), c.classID);
        c.check(loaded);

        ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
        Object* copy = loaded->Clone(nullptr);
        Engine::Initializer::PopContext();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetClassID(), c.classID);
        c.check(copy);
        // The copy keeps its fields once the source is gone.
        Object::Delete(loaded);
        c.check(copy);

        if (c.duplicateClass) {
            Event* duplicate = static_cast<Event*>(copy)->Duplicate();
            ASSERT_NE(duplicate, nullptr);
            EXPECT_EQ(duplicate->GetClassID(), c.duplicateClass);
            EXPECT_EQ(duplicate->GetSender().GetObjectID(), static_cast<Event*>(copy)->GetSender().GetObjectID());
            if (c.duplicateClass == c.classID)
                c.check(duplicate);
            Object::Delete(duplicate);
        }
        Object::Delete(copy);
    }
}

TEST_F(EventClassTest, EveryTruncatedFixtureFailsCleanly) {
    for (const ClassCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Bytes b;
        c.bytes(b);
        for (size_t n = 0; n < b.data.size(); ++n) {
            SCOPED_TRACE(n);
            bool ok = true, consumed = false;
            Object* loaded = Load(c.classID, std::vector<uint8_t>(b.data.begin(), b.data.begin() + long(n)), &ok,
                                 &consumed);
            ASSERT_NE(loaded, nullptr);
            EXPECT_FALSE(ok);
            Object::Delete(loaded);
        }
    }
}

TEST_F(EventClassTest, ClassesMadeByClassIdHaveTheirDefaults) {
    auto make = [](ClassID id) { return ClassManager::FindClass(id)->create(0, nullptr); };
    auto* added = static_cast<WorldEntityAddedEvent*>(make(WorldEntityAddedEvent::kClassID));
    EXPECT_EQ(added->World, nullptr);
    EXPECT_TRUE(added->Entity.IsNull());
    auto* constraint = static_cast<ReferencingConstraintEvent*>(make(ReferencingConstraintEvent::kClassID));
    EXPECT_TRUE(constraint->IsConstraintEnabled);
    auto* pause = static_cast<PrePauseEvent*>(make(PrePauseEvent::kClassID));
    EXPECT_TRUE(pause->Pause && pause->ExtraFlag);
    auto* message = static_cast<UISetMissionFailedMessage*>(make(UISetMissionFailedMessage::kClassID));
    EXPECT_EQ(message->MessageTextID, -1);
    auto* teleport = static_cast<TeleportEvent*>(make(TeleportEvent::kClassID));
    EXPECT_EQ(teleport->Rotation.w, 0.0f); // zero, not the identity
    EXPECT_EQ(ClassManager::FindClass(UIEvent::kClassID)->create, nullptr);
    for (Object* o : std::initializer_list<Object*>{added, constraint, pause, message, teleport})
        Object::Delete(o);
}

TEST_F(EventClassTest, ActivatorFlagIsNeitherLoadedNorCopied) {
    auto* source =
        static_cast<UIShowMissionActivatorMenuEvent*>(Engine::CreateInstance<UIShowMissionActivatorMenuEvent>(0, nullptr));
    source->ActivatorFlag = 0;
    auto* copy = static_cast<UIShowMissionActivatorMenuEvent*>(source->Clone(nullptr));
    EXPECT_EQ(copy->ActivatorFlag, 1);
    Object::Delete(source);
    Object::Delete(copy);
}

TEST_F(EventClassTest, TextsClonedIntoTheSameRecordStay) {
    auto* log = static_cast<LogEvent*>(Engine::CreateInstance<LogEvent>(0, nullptr));
    log->Category.Assign("cat");
    log->Details.Assign("d");
    EXPECT_EQ(log->Clone(log), log);
    EXPECT_EQ(Text(log->Category), "cat");
    EXPECT_EQ(Text(log->Details), "d");
    auto* news = static_cast<NewsEvent*>(Engine::CreateInstance<NewsEvent>(0, nullptr));
    const char16_t header[] = u"h";
    news->Header.Assign(header);
    news->Clone(news);
    EXPECT_EQ(Narrow(news->Header), "h");
    Object::Delete(log);
    Object::Delete(news);
}

TEST_F(EventClassTest, WorldToLoadSetterClearsThePortalButThePortalSetterKeepsTheWorld) {
    auto* event = static_cast<EngineLoadWorldEvent*>(Engine::CreateInstance<EngineLoadWorldEvent>(0, nullptr));
    Handle portal;
    portal.Acquire(0x601, nullptr);
    const PropertyDescriptor* world =
        ClassDescriptor::FindProperty(event->GetClassDescriptor(), Crc32::HashStringConst("WorldToLoad"));
    const PropertyDescriptor* portalProperty =
        ClassDescriptor::FindProperty(event->GetClassDescriptor(), Crc32::HashStringConst("TransitionPortal"));
    ASSERT_NE(world, nullptr);
    ASSERT_NE(portalProperty, nullptr);
    portalProperty->setter(event, &portal);
    const ObjectID id = 0x602;
    world->setter(event, &id);
    EXPECT_EQ(event->WorldToLoad, 0x602u);
    EXPECT_TRUE(event->TransitionPortal.IsNull());
    portalProperty->setter(event, &portal);
    EXPECT_EQ(event->WorldToLoad, 0x602u);
    EXPECT_EQ(event->TransitionPortal.GetObjectID(), 0x601u);
    Object::Delete(event);
}

class WorldLoadTest : public EventClassTest {
protected:
    void SetUp() override {
        EventClassTest::SetUp();
        screen = static_cast<LoadingScreenComponent*>(Engine::CreateInstance<LoadingScreenComponent>(0, nullptr));
        LoadingScreenComponent::SetGlobal(screen);
        listener = static_cast<EngineLoadWorldEventListener*>(
            Engine::CreateInstance<EngineLoadWorldEventListener>(0, nullptr));
        world = static_cast<Entity*>(Engine::CreateInstance<Entity>(0x801, nullptr));
    }
    void TearDown() override {
        Object::Delete(world);
        Object::Delete(listener);
        Object::Delete(screen);
        EventClassTest::TearDown();
    }
    // A seed whose template asks for the world through portal 0x802 with profile 0x803.
    EngineLoadWorldEventSeed* MakeSeed() {
        auto* seed = static_cast<EngineLoadWorldEventSeed*>(Engine::CreateInstance<EngineLoadWorldEventSeed>(0, nullptr));
        seed->CreateTemplate();
        auto* request = static_cast<EngineLoadWorldEvent*>(seed->EventTemplate);
        request->SetWorldToLoad(0x801);
        Handle portal, profile;
        portal.Acquire(0x802, nullptr);
        profile.Acquire(0x803, nullptr);
        request->SetTransitionPortal(portal);
        request->TransitionProfile = profile;
        return seed;
    }
    LoadingScreenComponent* screen = nullptr;
    EngineLoadWorldEventListener* listener = nullptr;
    Entity* world = nullptr;
};

TEST_F(WorldLoadTest, SeedReachesTheLoadingScreenAtOnceWhateverItsDelay) {
    EngineLoadWorldEventSeed* seed = MakeSeed();
    seed->Delay = 5.0f;
    seed->Emit(nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen->IsRequestPending());
    EXPECT_EQ(screen->GetRequestedWorld().Get(), world);
    EXPECT_EQ(screen->GetRequestedPortal().GetObjectID(), 0x802u);
    EXPECT_EQ(screen->GetRequestedProfile().GetObjectID(), 0x803u);
    EXPECT_EQ(screen->GetRequestValue(), 0u);

    // A request while one is pending is dropped.
    static_cast<EngineLoadWorldEvent*>(seed->EventTemplate)->SetWorldToLoad(0x804);
    seed->Emit(nullptr, nullptr, nullptr);
    EXPECT_EQ(screen->GetRequestedWorld().Get(), world);
    Object::Delete(seed);
}

TEST_F(WorldLoadTest, PostedRequestArrivesAtTheNextDispatch) {
    EngineLoadWorldEventSeed* seed = MakeSeed();
    Event* copy = EventTemporaries::DuplicateEvent(seed->EventTemplate);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassID(), EngineLoadWorldEvent::kClassID);
    copy->Post(EventChannels::GetEngineChannel());
    EXPECT_FALSE(screen->IsRequestPending());
    manager->DispatchEvents();
    EXPECT_TRUE(screen->IsRequestPending());
    EXPECT_EQ(screen->GetRequestedWorld().Get(), world);
    Object::Delete(seed);
}

TEST_F(WorldLoadTest, RequestForTheActiveWorldOnlySetsItsStartupPortal) {
    screen->SetActiveWorld(Handle(world));
    EngineLoadWorldEventSeed* seed = MakeSeed();
    seed->Emit(nullptr, nullptr, nullptr);
    EXPECT_FALSE(screen->IsRequestPending());
    EXPECT_EQ(screen->GetStartupTransitionPortal().GetObjectID(), 0x802u);
    Object::Delete(seed);
}

TEST_F(WorldLoadTest, DetachedListenerNoLongerHearsTheEngineChannel) {
    listener->Detach();
    EngineLoadWorldEventSeed* seed = MakeSeed();
    seed->Emit(nullptr, nullptr, nullptr);
    EXPECT_FALSE(screen->IsRequestPending());
    Object::Delete(seed);
}

TEST_F(EventClassTest, SeedDeletesOnlyTemplatesItMadeItself) {
    // Two calls: the first template is the seed's own and goes (LeakSanitizer
    // would report it otherwise).
    auto* seed = static_cast<EngineLoadWorldEventSeed*>(Engine::CreateInstance<EngineLoadWorldEventSeed>(0, nullptr));
    seed->CreateTemplate();
    Event* first = seed->EventTemplate;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(seed->OwnsTemplate());
    seed->CreateTemplate();
    EXPECT_NE(seed->EventTemplate, nullptr);
    Object::Delete(seed);

    // A loaded template is not the seed's to delete when it is replaced.
    Bytes b;
    b.u8(BinaryStream::kTagInline).u32(0).u32(EngineLoadWorldEvent::kClassID);
    HandleBytes(b, 0).u32(0x11);
    HandleBytes(b, 0);
    HandleBytes(b, 0);
    b.f32(0.0f).u8(1).u32(0).u32(EventSeedLinkData::kClassID).u32(1).f32(1.0f).u8(0);
    auto* loadedSeed =
        static_cast<EngineLoadWorldEventSeed*>(Engine::CreateInstance<EngineLoadWorldEventSeed>(0, nullptr));
    ByteSource source(b.data);
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    loadedSeed->LoadBinary(&stream);
    ASSERT_FALSE(stream.Failed());
    Event* loaded = loadedSeed->EventTemplate;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<EngineLoadWorldEvent*>(loaded)->WorldToLoad, 0x11u);
    EXPECT_FALSE(loadedSeed->OwnsTemplate());
    loadedSeed->CreateTemplate();
    EXPECT_NE(loadedSeed->EventTemplate, loaded);
    // Still alive: its owner (here the test, standing for the load block) ends it.
    EXPECT_EQ(static_cast<EngineLoadWorldEvent*>(loaded)->WorldToLoad, 0x11u);
    Object::Delete(loaded);
    Object::Delete(loadedSeed);
}

TEST_F(EventClassTest, ReferencingSpecificationCopyHasItsOwnSelector) {
    auto* source =
        static_cast<ReferencingSpecification*>(Engine::CreateInstance<ReferencingSpecification>(0, nullptr));
    source->ReferencedEntity.SetEntityById(0x901);
    source->ReferencedEntity.firstValue = 4;
    auto* copy = static_cast<ReferencingSpecification*>(source->Clone(nullptr));
    Object::Delete(source);
    EXPECT_EQ(copy->ReferencedEntity.entity.GetObjectID(), 0x901u);
    EXPECT_EQ(copy->ReferencedEntity.firstValue, 4);
    Object::Delete(copy);
}

} // namespace
