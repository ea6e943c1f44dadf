#pragma once
// A client of the AI engine: called once per client in each of the three steps
// of the AI global update, and twice in the engine's completion step after a
// load (every client's BeforeLoadCompletion, then every client's AfterLoadCompletion).

#include "engine/task/callbackinterface.h"

class AIEngineClient : public CallbackInterface {
public:
    AIEngineClient() = default;
    ~AIEngineClient() override = default;

    virtual void UpdateStep1() = 0;
    virtual void UpdateStep2() = 0;
    virtual void UpdateStep3() = 0;
    virtual void BeforeLoadCompletion() = 0;
    virtual void AfterLoadCompletion() = 0;
};
