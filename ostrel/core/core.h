#pragma once
// The heart of one middleware instance, reached as the instance's kind-3 singleton. It
// owns the per-thread stacks of security contexts.

#include "ostrel/core/instancecontrol.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/securitycontext.h"

#include <cstdint>

namespace Ostrel {

class Core : public RefCountedObject {
public:
    Core();
    ~Core() override;

    // The current instance's core, or none.
    static Core* GetCore();

    void PushSecurityContext(uint32_t principal, uint32_t connection, const char* name);
    // Nothing on an empty stack.
    void PopSecurityContext();
    uint32_t GetCurrentPrincipal();
    uint32_t GetCurrentConnection();
    String GetCurrentContextName();
    SecurityContextVariable* GetSecurityContexts() const { return m_securityContexts; }

private:
    SecurityContextVariable* m_securityContexts;
    PseudoSingleton m_singleton;
};

} // namespace Ostrel
