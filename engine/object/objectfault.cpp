#include "engine/object/objectfault.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Engine {

namespace {

void DefaultHandler(const char* what, const char* file, unsigned line) {
    std::fprintf(stderr, "%s:%u: object model invariant broken: %s\n", file, line, what);
    std::abort();
}

std::atomic<ObjectFaultHandler> g_handler{&DefaultHandler};

} // namespace

ObjectFaultHandler SetObjectFaultHandler(ObjectFaultHandler handler) {
    return g_handler.exchange(handler ? handler : &DefaultHandler);
}

void ReportObjectFault(const char* what, const char* file, unsigned line) { g_handler.load()(what, file, line); }

} // namespace Engine
