#pragma once
// The base of objects that replace the standard step of one path node. Derived
// solvers belong to the subsystems that need them; a path only copies, detaches
// and deletes them.

#include "engine/object/object.h"

#include <cstdint>

struct PropertyPathEntry;
class PropertyPathEntryPool;

class PropertyPathNodeSolver : public Object {
    KV_REFLECTED_CLASS_ID(PropertyPathNodeSolver, 0x45CABF31u)
public:
    // Kind 0 comes from node resolution (parent, pool, last-node flag); kind 1
    // carries the shorthand's two arguments.
    struct Request {
        uint32_t kind = 0;
        PropertyPathEntry* parent = nullptr;
        PropertyPathEntryPool* pool = nullptr;
        uint8_t lastNode = 0;
        void* first = nullptr;
        void* second = nullptr;
    };

    virtual void SolveWith(void* first, void* second) {
        Request request;
        request.kind = 1;
        request.first = first;
        request.second = second;
        Solve(request);
    }
    virtual void Solve(const Request& request) = 0;
};
