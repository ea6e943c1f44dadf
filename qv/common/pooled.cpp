#include "qv/common/pooled.h"

#include "platform/thread/thread.h"

namespace qv::common {

void PoolCreationPause()
{
    Platform::SleepMilliseconds(1);
}

} // namespace qv::common
