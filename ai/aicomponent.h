#pragma once
// The component that gives an entity its AI: the AI statechart and the AI
// object's movement candidate provider. Neither is owned.

#include "engine/component/component.h"

class AICandidateProvider;
class Statechart;

class AIComponent : public Component {
    KV_REFLECTED_CLASS(AIComponent)

public:
    AIComponent() = default;

    // The world pipeline's AI updates (update lists 2, 3 and 4 and the interaction
    // set) and the world's post-update walk; nothing here.
    virtual void UpdateAISingleThreaded() {}
    virtual void UpdateAIMultiThreaded() {}
    virtual void UpdateAIInteraction() {}
    virtual void PostUpdateAI() {}

    Statechart* GetAI() const { return m_ai; }
    void SetAI(Statechart* ai) { m_ai = ai; }
    AICandidateProvider* GetCandidateProvider() const { return m_candidateProvider; }
    void SetCandidateProvider(AICandidateProvider* provider) { m_candidateProvider = provider; }

private:
    Statechart* m_ai = nullptr;
    AICandidateProvider* m_candidateProvider = nullptr;
};
