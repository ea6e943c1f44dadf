#pragma once
// Object model start-up, event classes and a recording listener for the event tests.

#include "engine/component/component.h"
#include "engine/event/channel.h"
#include "engine/event/event.h"
#include "engine/event/eventlistenercomponent.h"
#include "engine/event/eventmanager.h"
#include "engine/event/eventtemporaries.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/world/entity.h"
#include "kestle/thread/clock.h"
#include "sound/eventlistener.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

// An event that carries who posted it and its sequence number.
class SeqEvent : public Event {
    KV_REFLECTED_CLASS(SeqEvent)

public:
    SeqEvent() = default;
    SeqEvent(int32_t source, int32_t sequence) : source(source), sequence(sequence) {}
    Event* Duplicate() const override {
        auto* copy = static_cast<SeqEvent*>(Engine::CreateInstance<SeqEvent>(0, nullptr));
        copy->SetSenderHandle(GetSender());
        copy->source = source;
        copy->sequence = sequence;
        return copy;
    }
    Object* Clone(Object* destination) const override {
        auto* copy = destination ? static_cast<SeqEvent*>(destination)
                                 : static_cast<SeqEvent*>(Engine::CreateInstance<SeqEvent>(0, nullptr));
        Event::Clone(copy);
        copy->source = source;
        copy->sequence = sequence;
        return copy;
    }
    int32_t source = 0;
    int32_t sequence = 0;
};

inline constinit ClassDescriptor SeqEvent::s_classDescriptor =
    Engine::DescribeClass<SeqEvent>("SeqEvent", Event::kClassID);
inline void SeqEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

// A listener that records (name, source, sequence) of every SeqEvent it gets
// and runs an optional action after recording.
struct Recorder {
    explicit Recorder(std::vector<std::tuple<int, int, int>>* log, int name) : name(name), log(log) {
        listener = static_cast<EventListener*>(Engine::CreateInstance<EventListener>(0, nullptr));
        listener->SetHandler(MakeEventHandler<SeqEvent>([this](SeqEvent* e) {
            {
                std::lock_guard<std::mutex> hold(*logLock);
                this->log->emplace_back(this->name, e->source, e->sequence);
            }
            if (action)
                action(e);
        }));
    }
    ~Recorder() { Object::Delete(listener); }
    int name;
    std::vector<std::tuple<int, int, int>>* log;
    std::mutex* logLock = &SharedLock();
    std::function<void(SeqEvent*)> action;
    EventListener* listener = nullptr;
    static std::mutex& SharedLock() {
        static std::mutex m;
        return m;
    }
};

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        Event::RegisterClass();
        SeqEvent::RegisterClass();
        EventListener::RegisterClass();
        Channel::RegisterClass();
        Component::RegisterClass();
        EventListenerComponent::RegisterClass();
        Entity::RegisterClass();
        ClassManager::Validate();
        System::SetGlobalClock(&clock);
        ChannelRegistry::Create();
        manager = EventManager::Create();
    }
    void TearDown() override {
        EventManager::Destroy();
        ChannelRegistry::Destroy();
        System::SetGlobalClock(nullptr);
        Engine::ObjectModel::ShutDown();
    }
    // Advances the engine clock by whole milliseconds.
    void Advance(float milliseconds) { clock.Advance(milliseconds); }

    System::Clock clock;
    EventManager* manager = nullptr;
    std::vector<std::tuple<int, int, int>> log;
};
