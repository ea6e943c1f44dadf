#include "qv/common/writebuffer.h"

#include <cstring>

#include "qv/common/hybridarray.h"

namespace qv::common {

WriteBuffer::WriteBuffer()
{
    memset(myData, kNewFill, sizeof myData);
}

void WriteBuffer::Destroy()
{
    // Collect the run of following blocks that only this chain still holds, each
    // unlinked from its successor, so that releasing them recurses no deeper than one.
    SafeHybridArray<SharedPtr<WriteBuffer>, 256> collected;
    SharedPtr<WriteBuffer> next = std::move(myNext);
    while (next && next->GetReferenceCount() == 1) {
        SharedPtr<WriteBuffer> after = std::move(next->myNext);
        collected.Add(std::move(next));
        next = std::move(after);
    }
    memset(myData, kDestroyedFill, sizeof myData);
    delete this;
}

} // namespace qv::common
