#include "app/debugkeys.h"

#include "app/engineloop.h"
#include "game/profile/accomplishmentmanager.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/scopedlock.h"

#include <atomic>

namespace {
std::atomic<DebugKeyQueue*> g_debugKeyQueue{nullptr};
}

DebugKeyQueue* DebugKeyQueue::Create() {
    if (DebugKeyQueue* existing = Get())
        return existing;
    auto* queue = System::Memory::NewObject<DebugKeyQueue>(System::Memory::DefaultHeap);
    g_debugKeyQueue.store(queue, std::memory_order_release);
    return queue;
}

void DebugKeyQueue::Destroy() { System::Memory::DeleteObject(g_debugKeyQueue.exchange(nullptr)); }

DebugKeyQueue* DebugKeyQueue::Get() { return g_debugKeyQueue.load(std::memory_order_acquire); }

void DebugKeyQueue::PushCharacter(uint32_t character) {
    Kestle::ScopedLock hold(&m_lock);
    m_characters.PushBack(character);
}

void DebugKeyQueue::PushKeyCode(uint32_t code) {
    Kestle::ScopedLock hold(&m_lock);
    m_keyCodes.PushBack(code);
}

uint32_t DebugKeyQueue::TakeCharacters(SmallArray<uint32_t>* out) {
    Kestle::ScopedLock hold(&m_lock);
    out->Swap(m_characters);
    m_characters.Clear();
    m_keyCodes.Clear();
    return out->GetSize();
}

namespace DebugKeys {

void Apply(uint32_t character, bool ctrl, bool shift) {
    if (character >= 'a' && character <= 'z')
        character -= 'a' - 'A';
    if (ctrl && shift)
        return;
    if (ctrl) {
        switch (character) {
        case 'D':
            if (AccomplishmentManager* manager = AccomplishmentManager::GetInstance())
                manager->RunDebugOperation();
            break;
        case 'Z':
            Engine::Quit();
            break;
        default:
            break;
        }
        return;
    }
    if (shift)
        return;
    switch (character) {
    case ' ':
        if (Engine::IsEngineStopped())
            Engine::ResumeEngine();
        else
            Engine::RequestEngineStop();
        break;
    default:
        break;
    }
}

void Step() {
    DebugKeyQueue* queue = DebugKeyQueue::Get();
    if (!queue)
        return;
    SmallArray<uint32_t> characters;
    if (queue->TakeCharacters(&characters) == 0)
        return;
    for (uint32_t i = 0; i < characters.GetSize(); ++i)
        Apply(characters[i], queue->IsCtrl(), queue->IsShift());
}

} // namespace DebugKeys
