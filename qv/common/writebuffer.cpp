#include "qv/common/writebuffer.h"

#include <cstring>

namespace qv::common {

WriteBuffer::WriteBuffer()
{
    memset(myData, 0xAA, sizeof myData);
}

WriteBuffer::~WriteBuffer()
{
    memset(myData, 0xBB, sizeof myData);
}

WriteBuffer* WriteBuffer::Create()
{
    return new WriteBuffer();
}

int WriteBuffer::Release()
{
    int left = myReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // A long chain would recurse through each next; unlink iteratively instead.
        SharedPtr<WriteBuffer> next = std::move(myNext);
        delete this;
        while (next && next->myReferences.load(std::memory_order_acquire) == 1) {
            SharedPtr<WriteBuffer> after = std::move(next->myNext);
            next = std::move(after);
        }
    }
    return left;
}

} // namespace qv::common
