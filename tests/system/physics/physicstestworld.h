#pragma once
// Small physics worlds for the query tests: the object model with the world and
// physics classes, the global random generator and kit thread memory for one test;
// components, characters and constraints that record what they are told.

#include "engine/world/entity.h"
#include "engine/physic/charactercontroller.h"
#include "engine/physic/constraintcomponent.h"
#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "platform/physkit/smallworld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class PhysicsTestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A kit world of either back end with its physics record and engine world.
struct TestWorld {
    explicit TestWorld(PhysKit::SmallWorld::Backend backend)
        : kit(backend), physics(kit.GetWorld()) {
        world.SetPhysicWorld(&physics);
    }
    PhysKit::ScriptedWorld* Scripted() { return kit.GetScripted(); }

    PhysKit::SmallWorld kit;
    PhysicWorld physics;
    World world;
};

// What happened, in order, with the world lock's state at that moment
// (> 0 readers, < 0 a writer).
struct EventLog {
    struct Event {
        std::string what;
        int32_t lockState;
    };
    Kestle::ReadWriteLock* lock = nullptr;
    std::vector<Event> events;
    void Add(const std::string& what) { events.push_back(Event{what, lock != nullptr ? lock->State() : 0}); }
};

class RecordingPhysic : public PhysicComponent {
public:
    explicit RecordingPhysic(EventLog* log = nullptr) : m_log(log) {}
    PhysicBody* GetBody(int32_t index) override {
        return index >= 0 && size_t(index) < m_bodies.size() ? &m_bodies[size_t(index)] : nullptr;
    }
    void ApplyImpact(const ImpactRecord& impact) override {
        m_impacts.push_back(impact);
        if (m_log)
            m_log->Add("impact");
    }
    std::vector<PhysicBody> m_bodies;
    std::vector<ImpactRecord> m_impacts;
    EventLog* m_log;
};

class RecordingCharacter : public CharacterController {
public:
    PhysicBody* GetBody(int32_t index) override { return index == 0 ? &m_body : nullptr; }
    void ApplyImpact(const ImpactRecord& impact) override { m_impacts.push_back(impact); }
    PhysicBody m_body;
    std::vector<ImpactRecord> m_impacts;
};

class RecordingConstraint : public Constraint {
public:
    RecordingConstraint(EventLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Break(World* world) override {
        m_world = world;
        m_log->Add("break " + m_name);
    }
    EventLog* m_log;
    std::string m_name;
    World* m_world = nullptr;
};

inline PhysKit::Vector4 KitVec(float x, float y, float z, float w = 0.0f) { return PhysKit::Vector4{x, y, z, w}; }

inline zefMatrix44 TranslationMatrix(float x, float y, float z) {
    zefMatrix44 m = *zefMatrix44::Identity();
    m.SetTranslation(zefVector4::Set3(x, y, z));
    return m;
}
