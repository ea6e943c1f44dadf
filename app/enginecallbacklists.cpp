#include "app/enginecallbacklists.h"

EngineCallbackLists* EngineCallbackLists::s_instance = nullptr;

EngineCallbackLists* EngineCallbackLists::Create() {
    if (s_instance == nullptr)
        s_instance = new EngineCallbackLists;
    return s_instance;
}

void EngineCallbackLists::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}
