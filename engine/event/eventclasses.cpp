#include "engine/event/eventclasses.h"

#include "engine/event/engineevents.h"
#include "engine/event/event.h"
#include "engine/event/eventseed.h"
#include "engine/event/logevents.h"
#include "engine/event/referencingevents.h"
#include "engine/event/teleportevents.h"
#include "engine/event/uievents.h"
#include "engine/event/worldevents.h"
#include "sound/eventlistener.h"
#include "sound/sounddescriptor.h"
#include "sound/wwiseid.h"
#include "ui/loadingscreencomponent.h"

namespace EventClasses {

void RegisterEngineEventClasses() {
    Event::RegisterClass();
    EventListener::RegisterClass();
    EventSeed::RegisterClass();
    EventSeedLinkData::RegisterClass();
    EngineEvent::RegisterClass();
    EngineLoadWorldEvent::RegisterClass();
    EngineLoadWorldEventSeed::RegisterClass();
    EngineLoadWorldEventListener::RegisterClass();
    LoadingScreenComponent::RegisterClass();
    RegisterWorldEventClasses();
    RegisterUIEventClasses();
    RegisterTeleportEventClasses();
    RegisterReferencingEventClasses();
    RegisterLogEventClasses();
    WwiseID::RegisterClass();
    SoundDescriptor::RegisterClass();
}

} // namespace EventClasses
