#pragma once
// The UI framework's class registration list, run by the start-up step
// "RegisterClasses" after the game's classes.

namespace UI {
void RegisterClasses();
}
