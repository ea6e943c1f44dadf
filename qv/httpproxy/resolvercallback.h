#pragma once
// A resolver callback that keeps the answer and signals whoever waits for it.

#include "qv/common/event.h"
#include "qv/common/str.h"
#include "qv/serverbox/resolver.h"

namespace qv::httpproxy {

class ResolverCallback : public qv::serverbox::Resolver::Callback {
public:
    void OnResolved(const char* name, const qv::serverbox::SockAddrIn* address, int length) override;

    // Read after myEvent is set.
    qv::common::Str8 myName;
    qv::serverbox::SockAddrIn myAddress;
    bool myResolved = false;
    qv::common::Event myEvent;
};

} // namespace qv::httpproxy
