#pragma once
// One HTTP GET on a thread of its own: the body arrives in chunks of at most 512 bytes,
// the outcome as one finished call, after which the request deletes itself. Redirects
// are followed (at most kMaxRedirects), and a 408 answer is retried when allowed.
//
// Results: 0 status 200 and the whole body read; 1-3 local set-up failures; 4 name,
// connect, TLS or send failure; 5 no complete answer head; 6 unreadable status line;
// 7 the body stalled; 8 the body could not be read whole; 1000 + status otherwise.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "qv/common/str.h"
#include "qv/common/thread.h"

namespace qv::httpproxy {
class HttpProxyConfig;
}

namespace qv::common {

class HttpClient : public Thread {
public:
    static constexpr int kChunkSize = 512;
    static constexpr int kMaxRedirects = 10;
    static constexpr uint32_t kRetryDelayMilliseconds = 500;
    static constexpr const char* kUserAgent = "Dralvex/1.0 (Windows)";
    static constexpr const char* kNoCacheHeader = "Cache-control: no-cache\n";

    enum Result : int {
        kOk = 0,
        kNoSession = 1,
        kNoConnection = 2,
        kNoRequest = 3,
        kSendFailed = 4,
        kNoResponse = 5,
        kNoStatus = 6,
        kBodyStalled = 7,
        kBodyFailed = 8,
        kStatusBase = 1000,
    };

    class ICbReceiveData {
    public:
        virtual ~ICbReceiveData() = default;
        virtual void OnReceiveData(const uint8_t* bytes, int count, int user) = 0;
    };
    class ICbRequestFinished {
    public:
        virtual ~ICbRequestFinished() = default;
        virtual void OnRequestFinished(int result, int user) = 0;
    };

    // False, with nothing started, for a null, empty or unreadable URL, a scheme other
    // than http or https, or a thread that could not start. fileName null or empty: the
    // body goes to the receive callback only.
    static bool StartGet(const char* url, bool noCache, const char* fileName, ICbRequestFinished* finished,
                         ICbReceiveData* receive, int attemptsOn408);

    // Test seams, set while no request runs. Null/0 restore the defaults.
    static void SetCaFile(const char* path);  // the https trust store in place of the system's
    static void SetLowSpeedSeconds(uint32_t seconds);
    static void SetProxyConfig(qv::httpproxy::HttpProxyConfig* config);
    static void SetRefuseThreadStart(bool refuse);

protected:
    void Run() override;

private:
    class Sink;

    HttpClient() = default;
    int Perform();

    int myKind = 1;  // 0 into a file, 1 into memory only
    Str16 myUrl;
    bool myNoCache = false;
    Str16 myHeaders;
    Str8 myFileName;
    ICbReceiveData* myReceive = nullptr;
    ICbRequestFinished* myFinished = nullptr;
    int myAttempts = 1;
    int myUser = 0;
};

// Blocking GET into memory (one attempt on 408); the body is appended to text.
bool ToStringDownloader(const char* url, Str8& text, bool noCache);

class IDownloadProgressListener {
public:
    virtual ~IDownloadProgressListener() = default;
    // The size of the whole download set and the bytes received so far.
    virtual void OnPatchProgress(uint64_t total, uint64_t soFar) = 0;
};

// Blocking GET into a file (five attempts on 408): md5Text gets the 32 lower-case hex
// digits of the bytes received, byteCount their number, runningTotal grows by it.
bool ToFileDownloader(const char* url, const char* fileName, char (&md5Text)[33], IDownloadProgressListener* listener,
                      uint64_t progressTotal, uint64_t* byteCount, uint64_t* runningTotal);

} // namespace qv::common
