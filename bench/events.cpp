// Event posting and dispatch: post throughput from 1 and 8 threads through the
// queue lock, dispatch of 10k posts to a 100-listener channel, and the
// temporaries pool against malloc/free of the same event sizes.
#include "engine/event/channel.h"
#include "engine/event/event.h"
#include "engine/event/eventmanager.h"
#include "engine/event/eventtemporaries.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/membootstrap.h"
#include "sound/eventlistener.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

class CountEvent : public Event {
    KV_REFLECTED_CLASS(CountEvent)
public:
    uint64_t payload[4] = {};
};
constinit ClassDescriptor CountEvent::s_classDescriptor = Engine::DescribeClass<CountEvent>("CountEvent", Event::kClassID);
void CountEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void EnsureEvents() {
    static std::once_flag once;
    std::call_once(once, [] {
        System::Memory::BootstrapStart();
        Engine::ObjectModel::StartUp();
        Event::RegisterClass();
        CountEvent::RegisterClass();
        EventListener::RegisterClass();
        Channel::RegisterClass();
        ClassManager::Validate();
        ChannelRegistry::Create();
        EventManager::Create();
    });
}

uint64_t g_delivered = 0;

void PostThroughput(benchmark::State& state) {
    EnsureEvents();
    static EventListener* listener = nullptr;
    static CountEvent* event = nullptr;
    if (state.thread_index() == 0) {
        listener = static_cast<EventListener*>(Engine::CreateInstance<EventListener>(0, nullptr));
        event = static_cast<CountEvent*>(Engine::CreateInstance<CountEvent>(0, nullptr));
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            event->PostByHandle(listener);
        state.PauseTiming();
        if (state.thread_index() == 0)
            EventManager::Get()->ClearQueue();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    if (state.thread_index() == 0) {
        EventManager::Get()->ClearQueue();
        Object::Delete(listener);
        Object::Delete(event);
    }
}
BENCHMARK(PostThroughput)->Threads(1)->Threads(8)->UseRealTime();

void DispatchToChannel(benchmark::State& state) {
    EnsureEvents();
    Channel* channel = EventChannels::GetAIChannel();
    std::vector<EventListener*> listeners;
    for (int i = 0; i < 100; ++i) {
        auto* listener = static_cast<EventListener*>(Engine::CreateInstance<EventListener>(0, nullptr));
        listener->SetHandler(MakeEventHandler<CountEvent>([](CountEvent*) { ++g_delivered; }));
        JoinChannel(listener, channel);
        listeners.push_back(listener);
    }
    CountEvent event;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            event.Post(channel);
        state.ResumeTiming();
        EventManager::Get()->DispatchEvents();
    }
    state.SetItemsProcessed(state.iterations() * 10000 * 100);
    for (EventListener* listener : listeners) {
        LeaveChannel(listener, channel);
        Object::Delete(listener);
    }
}
BENCHMARK(DispatchToChannel)->Unit(benchmark::kMillisecond);

void TemporariesPool(benchmark::State& state) {
    EnsureEvents();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(EventTemporaries::Create<CountEvent>());
        EventTemporaries::Release();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(TemporariesPool);

void MallocFree(benchmark::State& state) {
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            blocks[size_t(i)] = std::malloc(sizeof(CountEvent));
            benchmark::DoNotOptimize(new (blocks[size_t(i)]) CountEvent());
        }
        for (void* block : blocks) {
            static_cast<CountEvent*>(block)->~CountEvent();
            std::free(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(MallocFree);

} // namespace
