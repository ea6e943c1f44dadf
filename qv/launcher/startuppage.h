#pragma once
// The first page shown. For now it holds only the start-up decision: a banned game
// version ends the launcher after pointing the user to the update; otherwise stored
// credentials log in by themselves ("LaunchingPage") or the user types them
// ("LoginPage"). The patch check joins it here later.

#include <cstdint>

#include "platform/sorvaneapi/sorvaneapi.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/page.h"

namespace qv::common {
class CommandLine;
}

namespace qv::launcher {

class LaunchingPage;
class PagedComponent;

class StartupPage : public Page, public qv::sorvanedll::IIsVersionBannedListener {
public:
    static constexpr const char* kName = "StartupPage";

    StartupPage(uint32_t productId, uint32_t gameVersion, LaunchingPage* launchingPage);

    // Test seams (null: the process's).
    void SetSession(qv::sorvanedll::SorvaneSession* session) { mySession = session; }
    void SetCommandLine(const qv::common::CommandLine* commandLine) { myCommandLine = commandLine; }

    void Init(PagedComponent* window) override;
    void OnLeave(PagedComponent*) override {}
    void OnEnter(PagedComponent* window, Page* previous) override;
    void Update() override {}
    void Paint(Surface&) override {}
    void OnMouseMove(int32_t, int32_t) override {}
    bool OnMouseDown(int32_t, int32_t) override { return false; }
    void OnMouseUp(int32_t, int32_t) override {}

    void OnIsVersionBanned(uint32_t id, bool banned, const char* updateAddress) override;
    void OnRequestFailed(uint32_t id) override;

private:
    qv::sorvanedll::SorvaneSession* Session() const;

    uint32_t myProductId;
    uint32_t myGameVersion;
    LaunchingPage* myLaunchingPage;
    LoginHelper myLoginHelper;
    uint32_t myRequestId = 0;
    qv::sorvanedll::SorvaneSession* mySession = nullptr;
    const qv::common::CommandLine* myCommandLine = nullptr;
};

// The pages whose own content comes later: a name and the smallest bounds.
class PendingPage : public Page {
public:
    explicit PendingPage(const char* name) { myName = name; }
    void Init(PagedComponent*) override
    {
        myWidth = 1;
        myHeight = 1;
    }
    void OnLeave(PagedComponent*) override {}
    void OnEnter(PagedComponent*, Page*) override {}
    void Update() override {}
    void Paint(Surface&) override {}
    void OnMouseMove(int32_t, int32_t) override {}
    bool OnMouseDown(int32_t, int32_t) override { return false; }
    void OnMouseUp(int32_t, int32_t) override {}
};

} // namespace qv::launcher
