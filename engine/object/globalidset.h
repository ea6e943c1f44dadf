#pragma once
// The engine's set of global object ids: objects that every world shares. The
// engine start-up installs it; without one no id is global.

#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

class GlobalIdSet {
public:
    static GlobalIdSet* Get() { return s_instance; }
    // Installed and removed by the engine start-up and shutdown (not owned here).
    static void Install(GlobalIdSet* set) { s_instance = set; }

    bool Add(ObjectID id);
    bool Contains(ObjectID id) const { return id != 0 && m_ids.Contains(id); }

private:
    static GlobalIdSet* s_instance;
    SmallArray<ObjectID> m_ids;
};
