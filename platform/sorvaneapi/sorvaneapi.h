#pragma once
// The launcher's side of the online API library: a session that answers requests
// through listeners, and the proxy that keeps the online save games in step with the
// local folder. Every request takes an id (GetRequestUniqueId) and a listener; the
// answer is exactly one call of that listener (its answer or OnRequestFailed), made
// only inside SorvaneSession::Update on the thread that calls it.

#include <cstddef>
#include <cstdint>

namespace qv::sorvanedll {

class IServiceBackend;

class IRequestListener {
public:
    virtual ~IRequestListener() = default;
    virtual void OnRequestFailed(uint32_t id) = 0;
};

// Log-in results.
constexpr int32_t kLogInFailed = 0;
constexpr int32_t kLogInRefused = 1;
constexpr int32_t kLoggedIn = 3;

class ILogInListener : public IRequestListener {
public:
    virtual void OnLogIn(uint32_t id, int32_t result) = 0;
};

class IGetTosListener : public IRequestListener {
public:
    virtual void OnGetTos(uint32_t id, const char16_t* text) = 0;
};

class IIsVersionBannedListener : public IRequestListener {
public:
    virtual void OnIsVersionBanned(uint32_t id, bool banned, const char* updateAddress) = 0;
};

// Name check results.
constexpr int32_t kUsernameFree = 0;
constexpr int32_t kUsernameTaken = 2;
constexpr int32_t kUsernameServerDown = 5;

class IValidateUsernameListener : public IRequestListener {
public:
    virtual void OnValidateUsername(uint32_t id, int32_t result, const char* const* suggestions, uint32_t count) = 0;
};

// Results 0 (created) to 15.
class ICreateAccountListener : public IRequestListener {
public:
    virtual void OnCreateAccount(uint32_t id, int32_t result) = 0;
};

class ILogOutListener : public IRequestListener {
public:
    virtual void OnLogOut(uint32_t id) = 0;
};

class IGetGeoIpCountryListener : public IRequestListener {
public:
    virtual void OnGetGeoIpCountry(uint32_t id, const char* country) = 0;
};

// Peaks in bytes per second, totals in bytes.
class IGetNetworkTrafficListener : public IRequestListener {
public:
    virtual void OnNetworkTraffic(uint32_t id, uint32_t outgoingPeak, uint32_t incomingPeak, uint32_t outgoingTotal,
                                  uint32_t incomingTotal) = 0;
};

// Told of every file the library writes to disk.
class IFileCallback {
public:
    virtual ~IFileCallback() = default;
    virtual void OnFileWritten(const char* path) = 0;
};

// Told when a download or an upload of the save games fails.
class ISavegameSyncCallback {
public:
    virtual ~ISavegameSyncCallback() = default;
    virtual void OnSavegameSyncFailed() = 0;
};

// The library's configuration, set before the first session or proxy is made.
// The service address: "http://" only to a loopback address, "https://" elsewhere.
void SetServiceAddress(const char* address);
// The folder the save games are kept in ("savegames" under the current folder unless set).
void SetSaveFolder(const char* folder);
// Tests: every session and proxy made afterwards talks to this back end instead of the
// service address (null restores the network). Not owned.
void SetServiceBackend(IServiceBackend* backend);
// True when the address is one the library may send a password to.
bool IsUsableServiceAddress(const char* address);

class SorvaneSession {
public:
    SorvaneSession();
    ~SorvaneSession();
    SorvaneSession(const SorvaneSession&) = delete;
    SorvaneSession& operator=(const SorvaneSession&) = delete;

    // Ids start at 1 and are never 0.
    uint32_t GetRequestUniqueId();

    void LogIn(uint32_t id, ILogInListener* listener, const char* user, const char16_t* password);
    void GetTos(uint32_t id, IGetTosListener* listener, const char* country, const char* language);
    void IsVersionBanned(uint32_t id, IIsVersionBannedListener* listener, uint32_t productId, uint32_t gameVersion);
    void ValidateUsername(uint32_t id, IValidateUsernameListener* listener, const char* user);
    void CreateAccount(uint32_t id, ICreateAccountListener* listener, const char* email, const char* user,
                       const char16_t* password, const char* country, const char* language, uint8_t day,
                       uint8_t month, uint16_t year, bool offer1, bool offer2);
    void LogOut(uint32_t id, ILogOutListener* listener);
    void GetGeoIpCountry(uint32_t id, IGetGeoIpCountryListener* listener);
    void GetNetworkTraffic(uint32_t id, IGetNetworkTrafficListener* listener);

    // Delivers every answer that has arrived, and the proxies' save-sync reports.
    void Update();

    struct State;

private:
    State* myState;
};

class Proxy {
public:
    static constexpr size_t kProxyTextSize = 4096;

    explicit Proxy(IFileCallback* fileCallback);
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    void SetUseOnlineSave(bool use);
    void SetStaticProxy(const char* host);
    void SetCookie(uint32_t cookie);
    // False when the service address is unusable.
    bool Start();
    void SetSavegameSyncCallback(ISavegameSyncCallback* callback);
    // Downloads the online save games into the save folder (mode 0; no status callback).
    void StartSavegameSync(int32_t mode, void* statusCallback);
    // Uploads the save folder's games.
    void StartProcessingSavegameSyncTasks();
    bool IsSavegamesInSync();
    void StopSavegameSync();
    // True with the proxy text (at most kProxyTextSize - 1 characters, terminated) when
    // an HTTP proxy is used for url:port.
    bool GetProxyIfNeeded(const char* url, uint16_t port, char* result, size_t size);

    // Called by the session's Update: save-sync reports on the caller's thread.
    void DeliverReports();

    struct State;

private:
    State* myState;
};

} // namespace qv::sorvanedll
