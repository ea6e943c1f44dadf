#pragma once
// The registry of every statechart description, in registration order. One
// manager exists from system start-up to system shutdown.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

class StatechartDesc;

class StatechartManager : public Object {
    KV_REFLECTED_CLASS(StatechartManager)

public:
    // The one manager; null before Create and after Destroy.
    static PropertyDescriptor s_properties[];

    static StatechartManager* Get() { return s_instance; }
    static StatechartManager* Create();
    // Clears the manager, then destroys it.
    static void Destroy();

    StatechartManager() = default;
    ~StatechartManager() override { Clear(); }
    StatechartManager(const StatechartManager&) = delete;
    StatechartManager& operator=(const StatechartManager&) = delete;

    void RegisterDesc(StatechartDesc* desc);
    // Removes the first equal entry; nothing when absent.
    void UnregisterDesc(StatechartDesc* desc);
    void Clear();

    // Descriptions are not owned.
    SmallArray<StatechartDesc*> StatechartDescs;

private:
    static StatechartManager* s_instance;
};
