#include "ostrel/core/systemerror.h"

#include "ostrel/core/threadvariable.h"

namespace Ostrel {

namespace {

ThreadVariable<unsigned int>& LastCode() {
    static ThreadVariable<unsigned int> code(0);
    return code;
}

ThreadVariable<unsigned int>& LastExtra() {
    static ThreadVariable<unsigned int> extra(0);
    return extra;
}

} // namespace

void SystemError::SignalError(const char*, int, uint32_t code, uint32_t extra) {
    LastCode().Set(code);
    LastExtra().Set(extra);
}

uint32_t SystemError::GetLastErrorCode() { return LastCode().Get(); }
uint32_t SystemError::GetLastErrorExtra() { return LastExtra().Get(); }

} // namespace Ostrel
