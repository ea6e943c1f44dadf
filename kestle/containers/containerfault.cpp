#include "kestle/containers/containerfault.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Kestle {

namespace {
std::atomic<ContainerFaultHandler> g_handler{nullptr};
}

ContainerFaultHandler SetContainerFaultHandler(ContainerFaultHandler handler) {
    return g_handler.exchange(handler);
}

void ReportContainerFault(const char* expression, const char* file, unsigned line) {
    if (ContainerFaultHandler handler = g_handler.load()) {
        handler(expression, file, line);
        return;
    }
    std::fprintf(stderr, "\n\n%s(%u) : ASSERT FAILURE: %s\n", file, line, expression);
    std::abort();
}

} // namespace Kestle
