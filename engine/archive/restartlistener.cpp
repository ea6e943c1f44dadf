#include "engine/archive/restartlistener.h"

namespace {
// Created on first registration, never destroyed.
SmallArray<RestartListener*>& RestartListenerList() {
    static SmallArray<RestartListener*>* list = [] {
        auto* l = new SmallArray<RestartListener*>;
        l->SetKeepOrder(true);
        return l;
    }();
    return *list;
}
} // namespace

RestartListener::~RestartListener() { Unregister(this); }

bool RestartListener::Register(RestartListener* listener) {
    SmallArray<RestartListener*>& list = RestartListenerList();
    if (listener == nullptr || list.Contains(listener))
        return false;
    const uint32_t size = list.GetSize();
    return list.PushBack(listener) != size;
}

bool RestartListener::Unregister(RestartListener* listener) { return RestartListenerList().RemoveValue(listener); }

void RestartListener::CallRestartBegin() {
    SmallArray<RestartListener*>& list = RestartListenerList();
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        list[i]->OnRestartBegin();
}

void RestartListener::CallRestartEnd() {
    SmallArray<RestartListener*>& list = RestartListenerList();
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        list[i]->OnRestartEnd();
}

uint32_t RestartListener::GetCount() { return RestartListenerList().GetSize(); }
