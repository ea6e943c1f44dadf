#pragma once
// The engine's event class list: the event base classes, then the engine,
// world, UI, teleport, referencing and log event classes, bases first.

namespace EventClasses {
void RegisterEngineEventClasses();
}
