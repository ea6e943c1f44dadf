#pragma once
// Object model started with the world, AI and test classes registered, the
// engine statechart events numbered and an AI engine created, for one test at
// a time; plus the recording doubles the AI tests share.

#include "engine/world/entity.h"
#include "engine/world/spawnparams.h"
#include "engine/world/spawnrequester.h"
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Acquisition parameters of a concrete kind, and one derived from it.
class TestAcquisitionParams : public SpawnAbstractAcquisitionParams {
    KV_REFLECTED_CLASS(TestAcquisitionParams)
};

class TestDerivedAcquisitionParams : public TestAcquisitionParams {
    KV_REFLECTED_CLASS(TestDerivedAcquisitionParams)
};

// A logic class with a nested enum, and a derived class with its own empty enum.
class TestLogicBase : public Object {
    KV_REFLECTED_CLASS(TestLogicBase)
};

class TestLogic : public TestLogicBase {
    KV_REFLECTED_CLASS(TestLogic)
};

extern const EnumDescriptor kTestLogicBaseRoles;  // values 10, 20, 5
extern const EnumDescriptor kTestLogicEmpty;      // no values

class AiTestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    StatechartEvents::EventTable m_events;
};

// Appends "name:event" per event (event names for the engine events, else the id).
class RecordingStatechart : public Statechart {
public:
    RecordingStatechart(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    std::vector<void*> arguments;
    // Answer of the entity-AI query; null: not handled.
    Object* queryAnswer = nullptr;

protected:
    bool HandleEvent(uint16_t id, void* argument) override;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Appends "name:notification" per notification.
class RecordingRequester : public SpawnRequester {
public:
    RecordingRequester(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    bool OnUpdated(SpawnRequest*) override {
        Add("updated");
        return true;
    }
    void OnReleased(SpawnRequest*) override { Add("released"); }
    void OnGranted(SpawnRequest*, const Handle&) override { Add("granted"); }
    void OnCompleted(SpawnRequest*) override { Add("completed"); }
    void OnReleasing(SpawnRequest*) override { Add("releasing"); }

private:
    void Add(const char* what) { m_log->push_back(m_name + ":" + what); }
    std::string m_name;
    std::vector<std::string>* m_log;
};
