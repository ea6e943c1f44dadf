#include "qv/common/event.h"

#include <chrono>

namespace qv::common {

void Event::Set()
{
    std::lock_guard<std::mutex> lock(myLock);
    mySet = true;
    myCondition.notify_all();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(myLock);
    mySet = false;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(myLock);
    return mySet;
}

bool Event::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(myLock);
    if (milliseconds == kInfinite) {
        myCondition.wait(lock, [this] { return mySet; });
        return true;
    }
    return myCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mySet; });
}

void Event::Wait()
{
    Wait(kInfinite);
}

} // namespace qv::common
