#include "app/input/timedpadeffect.h"

void TimedPadEffect::Update() {
    if (m_timer.IsElapsed())
        m_finished = 1;
}
