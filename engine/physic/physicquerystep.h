#pragma once
// The physics queries' part of AI engine creation: the step that readies the
// query collectors for the AI engine.

class AIEngineBase;

class PhysicQueryStep {
public:
    PhysicQueryStep() = default;
    virtual ~PhysicQueryStep() = default;
    PhysicQueryStep(const PhysicQueryStep&) = delete;
    PhysicQueryStep& operator=(const PhysicQueryStep&) = delete;

    virtual void SetUpForAIEngine(AIEngineBase* engine);
};
