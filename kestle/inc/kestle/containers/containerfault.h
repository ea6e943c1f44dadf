#pragma once
// Checks for what can only be a caller's bug in the containers and streams (a
// capacity past the 14-bit field, a push that could not grow). The operation has
// already refused and left its object unchanged; debug builds report the breach.

namespace Kestle {

using ContainerFaultHandler = void (*)(const char* expression, const char* file, unsigned line);

// Replaces the handler and returns the previous one; null restores the default,
// which prints the breach to stderr and aborts.
ContainerFaultHandler SetContainerFaultHandler(ContainerFaultHandler handler);
void ReportContainerFault(const char* expression, const char* file, unsigned line);

} // namespace Kestle

#ifdef NDEBUG
#define KV_CONTAINER_ASSERT(condition) ((void)0)
#else
#define KV_CONTAINER_ASSERT(condition) \
    ((condition) ? (void)0 : ::Kestle::ReportContainerFault(#condition, __FILE__, __LINE__))
#endif
