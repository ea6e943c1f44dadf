#pragma once
// Invariant breaches of the object model (a container index or binding count
// past its field, initializer contexts nested too deep). The operation refuses
// and leaves its state unchanged; the handler reports. The default handler
// prints the breach and aborts; tests install one that records it.

namespace Engine {

using ObjectFaultHandler = void (*)(const char* what, const char* file, unsigned line);

// Returns the previous handler; null restores the default.
ObjectFaultHandler SetObjectFaultHandler(ObjectFaultHandler handler);
void ReportObjectFault(const char* what, const char* file, unsigned line);

} // namespace Engine

#define KV_OBJECT_FAULT(what) ::Engine::ReportObjectFault(what, __FILE__, __LINE__)
