#include "qv/common/httpclient.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/inet/inet.h"
#include "qv/common/assert.h"
#include "qv/common/event.h"
#include "qv/common/httpresponsehead.h"
#include "qv/common/md5.h"
#include "qv/common/mutex.h"
#include "qv/httpproxy/httpproxyconfig.h"

namespace qv::common {

namespace {

constexpr uint32_t kLowSpeedSeconds = 30;
constexpr size_t kFileBufferSize = 65536;

struct Seams {
    std::atomic<const char*> myCaFile{nullptr};
    std::atomic<uint32_t> myLowSpeedSeconds{0};
    std::atomic<qv::httpproxy::HttpProxyConfig*> myProxyConfig{nullptr};
    std::atomic<bool> myRefuseThreadStart{false};
};

Seams& GetSeams()
{
    static Seams* seams = new Seams();
    return *seams;
}

bool IsRedirectStatus(int status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307;
}

// Hands a download's bytes to a thread of its own in order, so that slow work on them
// (hashing, writing the file) overlaps the transfer: bytes are copied into blocks the
// thread takes one by one. Without its thread the work runs on the caller's. A
// subclass calls Finish in its destructor.
class DownloadBlockThread : public Thread {
public:
    static constexpr size_t kBlockSize = 1 << 18;
    static constexpr int kBlockCount = 16;

    explicit DownloadBlockThread(const char* name) : myName(name) {}
    ~DownloadBlockThread() override { QV_ASSERT(!myThreaded || myFinished); }

    void Add(const uint8_t* bytes, size_t count)
    {
        if (!myStartTried) {
            myStartTried = true;
            for (int i = 0; i < kBlockCount; ++i) {
                myBlocks[i] = std::make_unique<uint8_t[]>(kBlockSize);
                myFree[i] = i;
            }
            myFreeCount = kBlockCount;
            myThreaded = Start();
            if (myThreaded)
                myCurrent = TakeFreeBlock();
        }
        if (!myThreaded) {
            Consume(bytes, count);
            return;
        }
        while (count > 0) {
            size_t piece = std::min(count, kBlockSize - myUsed);
            memcpy(myBlocks[myCurrent].get() + myUsed, bytes, piece);
            myUsed += piece;
            bytes += piece;
            count -= piece;
            if (myUsed == kBlockSize) {
                Submit();
                myCurrent = TakeFreeBlock();
            }
        }
    }

    // Waits until every byte added has been consumed and stops the thread.
    void Finish()
    {
        if (!myThreaded || myFinished)
            return;
        myFinished = true;
        if (myUsed > 0)
            Submit();
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myEnd = true;
        }
        myChanged.notify_all();
        Join();
    }

protected:
    virtual void Consume(const uint8_t* bytes, size_t count) = 0;

    void Run() override
    {
        SetName(myName);
        for (;;) {
            int block;
            size_t used;
            {
                std::unique_lock<std::mutex> lock(myMutex);
                myChanged.wait(lock, [this] { return myReadyCount > 0 || myEnd; });
                if (myReadyCount == 0)
                    return;
                block = myReady[myReadyHead].block;
                used = myReady[myReadyHead].used;
                myReadyHead = (myReadyHead + 1) % kBlockCount;
                --myReadyCount;
            }
            Consume(myBlocks[block].get(), used);
            {
                std::lock_guard<std::mutex> lock(myMutex);
                myFree[myFreeCount++] = block;
            }
            myChanged.notify_all();
        }
    }

private:
    struct ReadyBlock {
        int block;
        size_t used;
    };

    int TakeFreeBlock()
    {
        std::unique_lock<std::mutex> lock(myMutex);
        myChanged.wait(lock, [this] { return myFreeCount > 0; });
        return myFree[--myFreeCount];
    }

    void Submit()
    {
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myReady[(myReadyHead + myReadyCount) % kBlockCount] = ReadyBlock{myCurrent, myUsed};
            ++myReadyCount;
        }
        myChanged.notify_all();
        myUsed = 0;
    }

    const char* myName;
    std::unique_ptr<uint8_t[]> myBlocks[kBlockCount];
    std::mutex myMutex;
    std::condition_variable myChanged;
    int myFree[kBlockCount] = {};
    int myFreeCount = 0;
    ReadyBlock myReady[kBlockCount] = {};
    int myReadyHead = 0;
    int myReadyCount = 0;
    bool myEnd = false;
    bool myStartTried = false;
    bool myThreaded = false;
    bool myFinished = false;
    int myCurrent = 0;
    size_t myUsed = 0;
};

// The running MD5 of a download.
class DownloadDigest final : public DownloadBlockThread {
public:
    DownloadDigest() : DownloadBlockThread("DownloadDigest") {}
    ~DownloadDigest() override { Finish(); }
    void HexDigest(char (&text)[33])
    {
        Finish();
        myDigest.HexDigest(text);
    }

protected:
    void Consume(const uint8_t* bytes, size_t count) override { myDigest.Update(bytes, count); }

private:
    MD5 myDigest;
};

// The target file of a download. A write that fails closes the file and drops the
// rest, as before: the request itself does not fail for it.
class DownloadFileWriter final : public DownloadBlockThread {
public:
    explicit DownloadFileWriter(std::FILE* file) : DownloadBlockThread("DownloadFile"), myFile(file) {}
    ~DownloadFileWriter() override { Close(); }
    void Close()
    {
        Finish();
        if (myFile) {
            std::fclose(myFile);
            myFile = nullptr;
        }
    }

protected:
    void Consume(const uint8_t* bytes, size_t count) override
    {
        if (myFile && std::fwrite(bytes, 1, count, myFile) != count) {
            std::fclose(myFile);
            myFile = nullptr;
        }
    }

private:
    std::FILE* myFile;
};

} // namespace

// Reads the head, opens the target file once a 200 head without Location is complete,
// and hands the body on in chunks; any other answer's body is not read.
class HttpClient::Sink : public Platform::Inet::ResponseSink {
public:
    explicit Sink(HttpClient& client) : myClient(client) {}
    ~Sink() override { CloseFile(); }

    bool OnHeaderLine(const char* line, size_t length) override
    {
        bool ok = myHead.AddLine(line, length);
        if (ok && myHead.IsComplete() && IsBodyWanted() && myClient.myKind == 0 && !myFileOpened) {
            myFileOpened = true;
            // A file that cannot be created does not fail the request: the body still
            // reaches the receive callback.
            std::FILE* file = std::fopen(myClient.myFileName.GetBuffer(), "wb");
            if (file) {
                std::setvbuf(file, nullptr, _IOFBF, kFileBufferSize);
                myFile = std::make_unique<DownloadFileWriter>(file);
            }
        }
        return ok;
    }

    bool OnBody(const uint8_t* bytes, size_t count) override
    {
        if (!myHead.IsComplete() || !IsBodyWanted())
            return false;
        if (myFile)
            myFile->Add(bytes, count);
        while (count > 0) {
            int piece = count > size_t(kChunkSize) ? kChunkSize : int(count);
            if (myClient.myReceive)
                myClient.myReceive->OnReceiveData(bytes, piece, myClient.myUser);
            bytes += piece;
            count -= size_t(piece);
        }
        return true;
    }

    bool IsBodyWanted() const { return myHead.GetStatus() == 200 && myHead.GetLocation().IsEmpty(); }
    void CloseFile()
    {
        if (myFile) {
            myFile->Close();
            myFile.reset();
        }
    }
    const HttpResponseHead& GetHead() const { return myHead; }

private:
    HttpClient& myClient;
    HttpResponseHead myHead;
    bool myFileOpened = false;
    std::unique_ptr<DownloadFileWriter> myFile;
};

void HttpClient::SetCaFile(const char* path)
{
    GetSeams().myCaFile.store(path);
}

void HttpClient::SetLowSpeedSeconds(uint32_t seconds)
{
    GetSeams().myLowSpeedSeconds.store(seconds);
}

void HttpClient::SetProxyConfig(qv::httpproxy::HttpProxyConfig* config)
{
    GetSeams().myProxyConfig.store(config);
}

void HttpClient::SetRefuseThreadStart(bool refuse)
{
    GetSeams().myRefuseThreadStart.store(refuse);
}

bool HttpClient::StartGet(const char* url, bool noCache, const char* fileName, ICbRequestFinished* finished,
                          ICbReceiveData* receive, int attemptsOn408)
{
    Platform::Inet::UrlParts parts;
    if (!url || !*url || !Platform::Inet::CrackUrl(url, &parts))
        return false;
    HttpClient* client = new HttpClient();
    client->myKind = fileName && *fileName ? 0 : 1;
    client->myUrl = url;
    client->myNoCache = noCache;
    if (client->myKind == 0)
        client->myFileName = fileName;
    client->myFinished = finished;
    client->myReceive = receive;
    client->myAttempts = attemptsOn408;
    // Without its thread the request would never report: nothing is started then.
    if (GetSeams().myRefuseThreadStart.load() || !client->Start()) {
        delete client;
        return false;
    }
    return true;
}

void HttpClient::Run()
{
    if (myNoCache)
        myHeaders.Insert(0, Str16(kNoCacheHeader).GetBuffer());
    int result = Perform();
    if (myFinished)
        myFinished->OnRequestFinished(result, myUser);
    delete this;
}

int HttpClient::Perform()
{
    int redirects = 0;
    for (;;) {
        Str8 url(myUrl.GetBuffer());
        Platform::Inet::UrlParts parts;
        if (!Platform::Inet::CrackUrl(url.GetBuffer(), &parts))
            return kNoSession;
        Str8 authority(parts.host.c_str());
        if (parts.portGiven) {
            authority.Append(":");
            Str8 port;
            port.Format("%u", unsigned(parts.port));
            authority.Append(port);
        }
        qv::httpproxy::HttpProxyConfig* config = GetSeams().myProxyConfig.load();
        if (!config)
            config = qv::httpproxy::HttpProxyConfig::GetInstance();
        Str8 proxy;
        if (!config->GetProxyForHost(authority.GetBuffer(), proxy))
            proxy.Clear();
        // libcurl takes one proxy: the first of the list.
        int end = 0;
        while (end < proxy.Length() && proxy[end] != ';' && proxy[end] != ' ')
            ++end;
        proxy.SetLength(end);

        Str8 headers(myHeaders.GetBuffer());
        const char* caFile = GetSeams().myCaFile.load();
        uint32_t lowSpeed = GetSeams().myLowSpeedSeconds.load();
        Platform::Inet::Request request;
        request.url = url.GetBuffer();
        request.proxy = proxy.GetBuffer();
        request.extraHeaders = headers.GetBuffer();
        request.userAgent = kUserAgent;
        request.caFile = caFile;
        request.lowSpeedSeconds = lowSpeed ? lowSpeed : kLowSpeedSeconds;

        Sink sink(*this);
        Platform::Inet::Failure failure = Platform::Inet::Get(request, sink);
        sink.CloseFile();
        const HttpResponseHead& head = sink.GetHead();
        using Platform::Inet::Failure;
        if (!head.IsComplete()) {
            if (failure == Failure::Setup)
                return kNoSession;
            if (failure == Failure::Connect)
                return kSendFailed;
            if (failure == Failure::BadReply || head.IsUnreadable())
                return kNoStatus;
            return kNoResponse;
        }
        int status = head.GetStatus();
        if (status == 408) {
            if (--myAttempts > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kRetryDelayMilliseconds));
                continue;
            }
            return kStatusBase + status;
        }
        if (!head.GetLocation().IsEmpty() || IsRedirectStatus(status)) {
            Platform::Inet::UrlParts target;
            if (head.GetLocation().IsEmpty() || !Platform::Inet::CrackUrl(head.GetLocation().GetBuffer(), &target))
                return kStatusBase + status;
            // A redirect loop ends here instead of running for ever.
            if (++redirects > kMaxRedirects)
                return kStatusBase + status;
            myUrl = head.GetLocation().GetBuffer();
            continue;
        }
        if (status != 200)
            return kStatusBase + status;
        switch (failure) {
        case Failure::None: return kOk;
        case Failure::TimedOut: return kBodyStalled;
        default: return kBodyFailed;
        }
    }
}

namespace {

// Waits for one request and keeps its outcome.
class BlockingRequest : public HttpClient::ICbRequestFinished, public HttpClient::ICbReceiveData {
public:
    void OnRequestFinished(int result, int) override
    {
        if (result != 0)
            mySuccess = false;
        myResult = result;
        myDone.Set();
    }

    Event myDone;
    bool mySuccess = true;
    int myResult = -1;
};

class StringRequest : public BlockingRequest {
public:
    explicit StringRequest(Str8& text) : myText(text) {}
    void OnReceiveData(const uint8_t* bytes, int count, int) override
    {
        myText.Append(reinterpret_cast<const char*>(bytes), count);
    }

private:
    Str8& myText;
};

class FileRequest : public BlockingRequest {
public:
    FileRequest(IDownloadProgressListener* listener, uint64_t total, uint64_t running)
        : myListener(listener), myTotal(total), myRunning(running)
    {
    }
    void OnReceiveData(const uint8_t* bytes, int count, int) override
    {
        myDigest.Add(bytes, size_t(count));
        myBytes += uint64_t(count);
        if (myListener) {
            myRunning += uint64_t(count);
            myListener->OnPatchProgress(myTotal, myRunning);
        }
    }

    DownloadDigest myDigest;
    uint64_t myBytes = 0;
    IDownloadProgressListener* myListener;
    uint64_t myTotal;
    uint64_t myRunning;
};

} // namespace

bool ToStringDownloader(const char* url, Str8& text, bool noCache)
{
    StringRequest request(text);
    if (!HttpClient::StartGet(url, noCache, nullptr, &request, &request, 1))
        return false;
    request.myDone.Wait();
    return request.mySuccess;
}

bool ToFileDownloader(const char* url, const char* fileName, char (&md5Text)[33], IDownloadProgressListener* listener,
                      uint64_t progressTotal, uint64_t* byteCount, uint64_t* runningTotal)
{
    FileRequest request(listener, progressTotal, runningTotal ? *runningTotal : 0);
    if (!HttpClient::StartGet(url, false, fileName, &request, &request, 5))
        return false;
    request.myDone.Wait();
    request.myDigest.HexDigest(md5Text);
    if (byteCount)
        *byteCount = request.myBytes;
    if (runningTotal && listener)
        *runningTotal = request.myRunning;
    return request.mySuccess;
}

} // namespace qv::common
