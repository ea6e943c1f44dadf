#include "platform/sorvaneapi/httpservice.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "platform/sorvaneapi/sorvaneapi.h"

namespace qv::sorvanedll {

namespace {

struct HttpServiceBody {
    std::string bytes;
    bool tooLong = false;
};

size_t HttpServiceWrite(char* data, size_t size, size_t count, void* context)
{
    HttpServiceBody* body = static_cast<HttpServiceBody*>(context);
    const size_t n = size * count;
    if (body->bytes.size() + n > HttpService::kMaxAnswerBytes) {
        body->tooLong = true;
        return 0;
    }
    body->bytes.append(data, n);
    return n;
}

uint64_t HttpServiceNowSecond()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

uint32_t HttpServiceClamp(uint64_t value)
{
    return uint32_t(std::min<uint64_t>(value, 0xFFFFFFFFu));
}

} // namespace

HttpService::HttpService(const std::string& address)
    : myAddress(address), myUsable(IsUsableServiceAddress(address.c_str()))
{
    while (!myAddress.empty() && myAddress.back() == '/')
        myAddress.pop_back();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    myThread = std::thread([this] { Run(); });
}

HttpService::~HttpService()
{
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myStopping = true;
    }
    myWake.notify_all();
    myThread.join();
}

void HttpService::Call(const std::string& op, const ServiceRecord& request, Completion done)
{
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myJobs.push_back(Job{op, request, std::move(done)});
    }
    myWake.notify_one();
}

void HttpService::SetCookie(uint32_t cookie)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myCookie = cookie;
}

void HttpService::SetStaticProxy(const std::string& host)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myStaticProxy = host;
}

std::string HttpService::GetStaticProxy() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myStaticProxy;
}

void HttpService::CountTraffic(uint64_t outgoing, uint64_t incoming)
{
    std::lock_guard<std::mutex> lock(myMutex);
    const uint64_t second = HttpServiceNowSecond();
    if (second != myCurrentSecond) {
        myCurrentSecond = second;
        myOutgoingThisSecond = 0;
        myIncomingThisSecond = 0;
    }
    myOutgoingThisSecond += outgoing;
    myIncomingThisSecond += incoming;
    myOutgoingTotal += outgoing;
    myIncomingTotal += incoming;
    myOutgoingPeak = std::max(myOutgoingPeak, myOutgoingThisSecond);
    myIncomingPeak = std::max(myIncomingPeak, myIncomingThisSecond);
}

void HttpService::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(myMutex);
            myWake.wait(lock, [this] { return myStopping || !myJobs.empty(); });
            if (myJobs.empty())
                return;
            job = std::move(myJobs.front());
            myJobs.pop_front();
        }
        ServiceRecord answer;
        bool ok = false;
        if (job.op == "GetNetworkTraffic") {
            // The library's own figures: nothing to ask the service.
            std::lock_guard<std::mutex> lock(myMutex);
            answer.values["outgoingPeak"] = std::to_string(HttpServiceClamp(myOutgoingPeak));
            answer.values["incomingPeak"] = std::to_string(HttpServiceClamp(myIncomingPeak));
            answer.values["outgoingTotal"] = std::to_string(HttpServiceClamp(myOutgoingTotal));
            answer.values["incomingTotal"] = std::to_string(HttpServiceClamp(myIncomingTotal));
            ok = true;
        } else if (myUsable) {
            ok = Post(job, answer);
        }
        job.done(ok, answer);
    }
}

bool HttpService::Post(const Job& job, ServiceRecord& answer)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    std::string proxy;
    uint32_t cookie = 0;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        proxy = myStaticProxy;
        cookie = myCookie;
    }
    const std::string url = myAddress + "/api/" + job.op;
    const std::string body = EncodeServiceRecord(job.request);
    const std::string cookieHeader = "X-Sorvane-Cookie: " + std::to_string(cookie);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, cookieHeader.c_str());
    HttpServiceBody received;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpServiceWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Only the proxy we were given; never the environment's.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t sent = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    CountTraffic(uint64_t(sent) + body.size(), received.bytes.size());
    if (result != CURLE_OK || status != 200 || received.tooLong)
        return false;
    return DecodeServiceRecord(received.bytes.data(), received.bytes.size(), answer);
}

} // namespace qv::sorvanedll
