#include "platform/sorvaneapi/sorvaneapi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sorvaneapi/httpservice.h"
#include "platform/sorvaneapi/servicebackend.h"

namespace qv::sorvanedll {

namespace {

struct SorvaneConfig {
    std::mutex myMutex;
    std::string myAddress;
    std::string mySaveFolder = "savegames";
    IServiceBackend* myBackend = nullptr;
    std::vector<Proxy*> myProxies;
};

SorvaneConfig& GetSorvaneConfig()
{
    static SorvaneConfig* config = new SorvaneConfig();
    return *config;
}

// Answers wait here until the owner's Update delivers them on its thread.
struct SorvaneInbox {
    std::mutex myMutex;
    std::deque<std::function<void()>> myItems;

    void Push(std::function<void()> item)
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myItems.push_back(std::move(item));
    }
    void Drain()
    {
        std::deque<std::function<void()>> items;
        {
            std::lock_guard<std::mutex> lock(myMutex);
            items.swap(myItems);
        }
        for (auto& item : items)
            item();
    }
};

// The installed back end, or one of our own on the configured address.
std::shared_ptr<IServiceBackend> MakeSorvaneBackend()
{
    SorvaneConfig& config = GetSorvaneConfig();
    std::lock_guard<std::mutex> lock(config.myMutex);
    if (config.myBackend)
        return std::shared_ptr<IServiceBackend>(config.myBackend, [](IServiceBackend*) {});
    return std::make_shared<HttpService>(config.myAddress);
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4)
        return false;
    return a == 127 && b < 256 && c < 256 && d < 256;
}

} // namespace

void SetServiceAddress(const char* address)
{
    SorvaneConfig& config = GetSorvaneConfig();
    std::lock_guard<std::mutex> lock(config.myMutex);
    config.myAddress = address ? address : "";
}

void SetSaveFolder(const char* folder)
{
    SorvaneConfig& config = GetSorvaneConfig();
    std::lock_guard<std::mutex> lock(config.myMutex);
    config.mySaveFolder = (folder && *folder) ? folder : "savegames";
}

void SetServiceBackend(IServiceBackend* backend)
{
    SorvaneConfig& config = GetSorvaneConfig();
    std::lock_guard<std::mutex> lock(config.myMutex);
    config.myBackend = backend;
}

bool IsUsableServiceAddress(const char* address)
{
    if (!address)
        return false;
    const std::string text(address);
    std::string rest;
    bool secure = false;
    if (text.rfind("https://", 0) == 0) {
        secure = true;
        rest = text.substr(8);
    } else if (text.rfind("http://", 0) == 0) {
        rest = text.substr(7);
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(0, close + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty())
        return false;
    return secure || IsLoopbackHost(host);
}

// ---------------------------------------------------------------------------
// Session

struct SorvaneSession::State {
    std::atomic<uint32_t> myNextId{1};
    std::shared_ptr<IServiceBackend> myBackend;
    std::shared_ptr<SorvaneInbox> myInbox = std::make_shared<SorvaneInbox>();

    // The answer is turned into the listener's call on the owner's thread.
    void Send(const std::string& op, const ServiceRecord& request,
              std::function<void(bool, const ServiceRecord&)> deliver)
    {
        std::weak_ptr<SorvaneInbox> inbox = myInbox;
        myBackend->Call(op, request, [inbox, deliver](bool ok, const ServiceRecord& answer) {
            if (auto target = inbox.lock())
                target->Push([deliver, ok, answer] { deliver(ok, answer); });
        });
    }
};

SorvaneSession::SorvaneSession() : myState(new State)
{
    myState->myBackend = MakeSorvaneBackend();
}

SorvaneSession::~SorvaneSession()
{
    delete myState;
}

uint32_t SorvaneSession::GetRequestUniqueId()
{
    uint32_t id = myState->myNextId.fetch_add(1);
    if (id == 0)
        id = myState->myNextId.fetch_add(1);
    return id;
}

void SorvaneSession::LogIn(uint32_t id, ILogInListener* listener, const char* user, const char16_t* password)
{
    ServiceRecord request;
    request.values["user"] = user ? user : "";
    request.values["password"] = Utf16ToUtf8Text(password);
    myState->Send("LogIn", request, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok)
            listener->OnRequestFailed(id);
        else
            listener->OnLogIn(id, int32_t(answer.GetInt("result", kLogInFailed)));
    });
}

void SorvaneSession::GetTos(uint32_t id, IGetTosListener* listener, const char* country, const char* language)
{
    ServiceRecord request;
    request.values["country"] = country ? country : "";
    request.values["language"] = language ? language : "";
    myState->Send("GetTos", request, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok) {
            listener->OnRequestFailed(id);
            return;
        }
        const std::u16string text = Utf8ToUtf16Text(answer.Get("text"));
        listener->OnGetTos(id, text.c_str());
    });
}

void SorvaneSession::IsVersionBanned(uint32_t id, IIsVersionBannedListener* listener, uint32_t productId,
                                     uint32_t gameVersion)
{
    ServiceRecord request;
    request.values["product"] = std::to_string(productId);
    request.values["version"] = std::to_string(gameVersion);
    myState->Send("IsVersionBanned", request, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok)
            listener->OnRequestFailed(id);
        else
            listener->OnIsVersionBanned(id, answer.GetInt("banned") != 0, answer.Get("url").c_str());
    });
}

void SorvaneSession::ValidateUsername(uint32_t id, IValidateUsernameListener* listener, const char* user)
{
    ServiceRecord request;
    request.values["user"] = user ? user : "";
    myState->Send("ValidateUsername", request, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok) {
            listener->OnRequestFailed(id);
            return;
        }
        std::vector<const char*> suggestions;
        for (const std::string& item : answer.items)
            suggestions.push_back(item.c_str());
        listener->OnValidateUsername(id, int32_t(answer.GetInt("result", kUsernameServerDown)),
                                     suggestions.empty() ? nullptr : suggestions.data(),
                                     uint32_t(suggestions.size()));
    });
}

void SorvaneSession::CreateAccount(uint32_t id, ICreateAccountListener* listener, const char* email,
                                   const char* user, const char16_t* password, const char* country,
                                   const char* language, uint8_t day, uint8_t month, uint16_t year, bool offer1,
                                   bool offer2)
{
    ServiceRecord request;
    request.values["email"] = email ? email : "";
    request.values["user"] = user ? user : "";
    request.values["password"] = Utf16ToUtf8Text(password);
    request.values["country"] = country ? country : "";
    request.values["language"] = language ? language : "";
    request.values["day"] = std::to_string(day);
    request.values["month"] = std::to_string(month);
    request.values["year"] = std::to_string(year);
    request.values["offer1"] = offer1 ? "1" : "0";
    request.values["offer2"] = offer2 ? "1" : "0";
    myState->Send("CreateAccount", request, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok) {
            listener->OnRequestFailed(id);
            return;
        }
        const int64_t result = answer.GetInt("result", -1);
        if (result < 0 || result > 15)
            listener->OnRequestFailed(id);
        else
            listener->OnCreateAccount(id, int32_t(result));
    });
}

void SorvaneSession::LogOut(uint32_t id, ILogOutListener* listener)
{
    myState->Send("LogOut", {}, [id, listener](bool ok, const ServiceRecord&) {
        if (!listener)
            return;
        if (!ok)
            listener->OnRequestFailed(id);
        else
            listener->OnLogOut(id);
    });
}

void SorvaneSession::GetGeoIpCountry(uint32_t id, IGetGeoIpCountryListener* listener)
{
    myState->Send("GetGeoIpCountry", {}, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok)
            listener->OnRequestFailed(id);
        else
            listener->OnGetGeoIpCountry(id, answer.Get("country").c_str());
    });
}

void SorvaneSession::GetNetworkTraffic(uint32_t id, IGetNetworkTrafficListener* listener)
{
    myState->Send("GetNetworkTraffic", {}, [id, listener](bool ok, const ServiceRecord& answer) {
        if (!listener)
            return;
        if (!ok) {
            listener->OnRequestFailed(id);
            return;
        }
        auto value = [&answer](const char* key) {
            return uint32_t(std::clamp<int64_t>(answer.GetInt(key), 0, 0xFFFFFFFFll));
        };
        listener->OnNetworkTraffic(id, value("outgoingPeak"), value("incomingPeak"), value("outgoingTotal"),
                                   value("incomingTotal"));
    });
}

void SorvaneSession::Update()
{
    myState->myBackend->Poll();
    std::vector<Proxy*> proxies;
    {
        SorvaneConfig& config = GetSorvaneConfig();
        std::lock_guard<std::mutex> lock(config.myMutex);
        proxies = config.myProxies;
    }
    for (Proxy* proxy : proxies)
        proxy->DeliverReports();
    myState->myInbox->Drain();
}

// ---------------------------------------------------------------------------
// Proxy

struct Proxy::State {
    IFileCallback* myFileCallback = nullptr;
    ISavegameSyncCallback* mySyncCallback = nullptr;
    bool myUseOnlineSave = true;
    bool myStarted = false;
    uint32_t myCookie = 0;
    std::string myStaticProxy;
    std::string mySaveFolder;
    std::shared_ptr<IServiceBackend> myBackend;
    std::shared_ptr<SorvaneInbox> myInbox = std::make_shared<SorvaneInbox>();
    // A stop or a new sync makes answers of an older generation void.
    uint32_t myGeneration = 0;
    int myOutstanding = 0;
    bool myFailed = false;
    bool myInSync = false;

    void Send(const std::string& op, const ServiceRecord& request,
              std::function<void(bool, const ServiceRecord&)> deliver)
    {
        std::weak_ptr<SorvaneInbox> inbox = myInbox;
        ++myOutstanding;
        myBackend->Call(op, request, [inbox, deliver](bool ok, const ServiceRecord& answer) {
            if (auto target = inbox.lock())
                target->Push([deliver, ok, answer] { deliver(ok, answer); });
        });
    }
    void Fail()
    {
        if (myFailed)
            return;
        myFailed = true;
        myInSync = false;
        if (mySyncCallback)
            mySyncCallback->OnSavegameSyncFailed();
    }
    void FinishOne()
    {
        if (--myOutstanding == 0 && !myFailed)
            myInSync = true;
    }
    bool WriteSave(const std::string& name, const std::string& bytes);
};

bool Proxy::State::WriteSave(const std::string& name, const std::string& bytes)
{
    ::mkdir(mySaveFolder.c_str(), 0700);
    const std::string path = mySaveFolder + "/" + name;
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (myFileCallback)
        myFileCallback->OnFileWritten(path.c_str());
    return true;
}

Proxy::Proxy(IFileCallback* fileCallback) : myState(new State)
{
    myState->myFileCallback = fileCallback;
}

Proxy::~Proxy()
{
    SorvaneConfig& config = GetSorvaneConfig();
    {
        std::lock_guard<std::mutex> lock(config.myMutex);
        config.myProxies.erase(std::remove(config.myProxies.begin(), config.myProxies.end(), this),
                               config.myProxies.end());
    }
    delete myState;
}

void Proxy::SetUseOnlineSave(bool use)
{
    myState->myUseOnlineSave = use;
}

void Proxy::SetStaticProxy(const char* host)
{
    myState->myStaticProxy = host ? host : "";
    if (myState->myBackend)
        myState->myBackend->SetStaticProxy(myState->myStaticProxy);
}

void Proxy::SetCookie(uint32_t cookie)
{
    myState->myCookie = cookie;
    if (myState->myBackend)
        myState->myBackend->SetCookie(cookie);
}

bool Proxy::Start()
{
    if (myState->myStarted)
        return true;
    SorvaneConfig& config = GetSorvaneConfig();
    {
        std::lock_guard<std::mutex> lock(config.myMutex);
        if (!config.myBackend && !IsUsableServiceAddress(config.myAddress.c_str()))
            return false;
        myState->mySaveFolder = config.mySaveFolder;
    }
    myState->myBackend = MakeSorvaneBackend();
    myState->myBackend->SetCookie(myState->myCookie);
    myState->myBackend->SetStaticProxy(myState->myStaticProxy);
    myState->myStarted = true;
    std::lock_guard<std::mutex> lock(config.myMutex);
    config.myProxies.push_back(this);
    return true;
}

void Proxy::SetSavegameSyncCallback(ISavegameSyncCallback* callback)
{
    myState->mySyncCallback = callback;
}

void Proxy::StartSavegameSync(int32_t, void*)
{
    State& s = *myState;
    ++s.myGeneration;
    s.myOutstanding = 0;
    s.myFailed = false;
    s.myInSync = false;
    if (!s.myStarted || !s.myUseOnlineSave) {
        s.myInSync = true;
        return;
    }
    const uint32_t generation = s.myGeneration;
    s.Send("ListSaves", {}, [this, generation](bool ok, const ServiceRecord& answer) {
        State& state = *myState;
        if (generation != state.myGeneration)
            return;
        // Items alternate: name, base64 bytes.
        if (!ok || answer.items.size() % 2 != 0) {
            state.Fail();
            return;
        }
        for (size_t i = 0; i + 1 < answer.items.size(); i += 2) {
            std::string bytes;
            if (!IsSafeSaveName(answer.items[i]) || !DecodeSaveData(answer.items[i + 1], bytes) ||
                !state.WriteSave(answer.items[i], bytes)) {
                state.Fail();
                return;
            }
        }
        state.FinishOne();
    });
}

void Proxy::StartProcessingSavegameSyncTasks()
{
    State& s = *myState;
    ++s.myGeneration;
    s.myOutstanding = 0;
    s.myFailed = false;
    s.myInSync = false;
    if (!s.myStarted || !s.myUseOnlineSave) {
        s.myInSync = true;
        return;
    }
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(s.mySaveFolder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool partial = name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0;
            if (IsSafeSaveName(name) && !partial)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const uint32_t generation = s.myGeneration;
    for (const std::string& name : names) {
        const std::string path = s.mySaveFolder + "/" + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        ServiceRecord request;
        request.values["name"] = name;
        request.values["data"] = EncodeSaveData(bytes);
        s.Send("PutSave", request, [this, generation](bool ok, const ServiceRecord&) {
            State& state = *myState;
            if (generation != state.myGeneration)
                return;
            if (!ok)
                state.Fail();
            else
                state.FinishOne();
        });
    }
    if (s.myOutstanding == 0)
        s.myInSync = true;
}

bool Proxy::IsSavegamesInSync()
{
    return myState->myInSync;
}

void Proxy::StopSavegameSync()
{
    State& s = *myState;
    ++s.myGeneration;
    s.myOutstanding = 0;
    s.myFailed = false;
    s.myInSync = false;
}

bool Proxy::GetProxyIfNeeded(const char*, uint16_t, char* result, size_t size)
{
    if (!result || size == 0)
        return false;
    result[0] = 0;
    const std::string& proxy = myState->myStaticProxy;
    if (proxy.empty())
        return false;
    const size_t n = std::min(proxy.size(), std::min(size, kProxyTextSize) - 1);
    std::memcpy(result, proxy.data(), n);
    result[n] = 0;
    return true;
}

void Proxy::DeliverReports()
{
    myState->myInbox->Drain();
}

} // namespace qv::sorvanedll
