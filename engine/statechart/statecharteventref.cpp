#include "engine/statechart/statecharteventref.h"

#include "engine/object/initializer.h"
#include "engine/object/object.h"
#include "kestle/thread/assert.h"

StatechartEventRef StatechartEventRef::Duplicate() const {
    StatechartEventRef copy{Payload, Key, uint16_t(Flags | kOwned)};
    switch (GetKind()) {
    case kObject:
        if (Payload) {
            const bool pushed = Engine::Initializer::PushContext(0, 0);
            copy.Payload = static_cast<const Object*>(Payload)->Clone(nullptr);
            if (pushed)
                Engine::Initializer::PopContext();
        }
        break;
    case kClassData:
        KESTLE_ASSERT(GetKind() != kClassData, "statechart events carrying plain class data are not supported");
        return StatechartEventRef{nullptr, Key, uint16_t(kEmpty | kOwned)};
    default:
        break;
    }
    return copy;
}

void StatechartEventRef::Release() {
    if (OwnsPayload() && GetKind() == kObject && Payload)
        Object::Delete(static_cast<Object*>(Payload));
    *this = EmptyRef();
}
