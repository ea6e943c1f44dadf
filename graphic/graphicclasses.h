#pragma once
// The render pipeline's class registration list, run by the start-up step
// "RegisterClasses" after the engine class list.

namespace Graphic {
void RegisterClasses();
}
