#include "kestle/thread/handle.h"

#include "platform/sync/waitable.h"

namespace Kestle {

void Handle::Close() {
    delete m_object;
    m_object = nullptr;
}

bool WaitForEither(const Handle& first, const Handle& second) {
    if (!first.IsValid() || !second.IsValid())
        return false;
    Platform::Sync::Waitable* both[2] = {first.Object(), second.Object()};
    return Platform::Sync::Waitable::WaitAny(both, 2, -1) == 0;
}

} // namespace Kestle
