#include "qv/httpproxy/resolvercallback.h"

namespace qv::httpproxy {

void ResolverCallback::OnResolved(const char* name, const qv::serverbox::SockAddrIn* address, int length)
{
    myName = name ? name : "";
    if (address && length >= int(sizeof(qv::serverbox::SockAddrIn))) {
        myAddress = *address;
        myResolved = true;
    }
    myEvent.Set();
}

} // namespace qv::httpproxy
