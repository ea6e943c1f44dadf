#pragma once
// The engine's five callback lists, created first by the engine's start-up: list 3
// runs at the end of the engine's initialisation, list 0 at the end of the bootstrap,
// list 2 after every world restart; lists 1 and 4 belong to a teardown the program
// never runs.

#include "app/enginecallbacklist.h"

class EngineCallbackLists {
public:
    static constexpr unsigned kCount = 5;
    enum Index : unsigned {
        kAfterBootstrap = 0,
        kAfterWorldRestart = 2,
        kAfterEngineInit = 3,
    };

    // Null before Create.
    static EngineCallbackLists* Get() { return s_instance; }
    static EngineCallbackLists* Create();
    static void Destroy();

    EngineCallbackList& GetList(unsigned index) { return m_lists[index]; }
    void Call(unsigned index) {
        if (index < kCount)
            m_lists[index].Call(nullptr);
    }

private:
    EngineCallbackLists() = default;
    EngineCallbackList m_lists[kCount];
    static EngineCallbackLists* s_instance;
};
