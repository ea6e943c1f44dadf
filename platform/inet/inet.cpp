#include "platform/inet/inet.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace Platform::Inet {

namespace {

// Fewer, larger hand-overs from libcurl; the caller splits them as it needs.
constexpr long kReceiveBufferSize = 65536;

void GlobalStart()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    size_t bytes = size * count;
    return static_cast<ResponseSink*>(user)->OnHeaderLine(data, bytes) ? bytes : 0;
}

size_t BodyCallback(char* data, size_t size, size_t count, void* user)
{
    size_t bytes = size * count;
    return static_cast<ResponseSink*>(user)->OnBody(reinterpret_cast<const uint8_t*>(data), bytes) ? bytes : 0;
}

Failure Classify(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return Failure::None;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_PROXY:
        return Failure::Connect;
    case CURLE_OPERATION_TIMEDOUT: return Failure::TimedOut;
    case CURLE_GOT_NOTHING: return Failure::GotNothing;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Failure::BadReply;
    case CURLE_RECV_ERROR: return Failure::Receive;
    case CURLE_PARTIAL_FILE: return Failure::Partial;
    case CURLE_WRITE_ERROR: return Failure::Stopped;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_NOT_BUILT_IN:
        return Failure::Setup;
    default: return Failure::Other;
    }
}

} // namespace

bool CrackUrl(const char* url, UrlParts* parts)
{
    if (!url || !*url)
        return false;
    GlobalStart();
    CURLU* handle = curl_url();
    if (!handle)
        return false;
    bool ok = curl_url_set(handle, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    char* query = nullptr;
    char* port = nullptr;
    ok = ok && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    ok = ok && (strcmp(scheme, "http") == 0 || strcmp(scheme, "https") == 0);
    ok = ok && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    ok = ok && curl_url_get(handle, CURLUPART_PATH, &path, 0) == CURLUE_OK;
    if (ok) {
        parts->portGiven = curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK && port;
        if (!parts->portGiven)
            ok = curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port;
    }
    if (ok) {
        parts->scheme = scheme;
        parts->host = host;
        parts->pathAndQuery = path ? path : "/";
        if (curl_url_get(handle, CURLUPART_QUERY, &query, 0) == CURLUE_OK && query) {
            parts->pathAndQuery += '?';
            parts->pathAndQuery += query;
        }
        parts->port = uint16_t(strtoul(port, nullptr, 10));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(path);
    curl_free(query);
    curl_free(port);
    curl_url_cleanup(handle);
    return ok;
}

Failure Get(const Request& request, ResponseSink& sink)
{
    GlobalStart();
    CURL* easy = curl_easy_init();
    if (!easy)
        return Failure::Setup;
    curl_slist* headers = nullptr;
    const char* cursor = request.extraHeaders ? request.extraHeaders : "";
    bool ok = true;
    while (*cursor) {
        const char* end = strchr(cursor, '\n');
        size_t length = end ? size_t(end - cursor) : strlen(cursor);
        if (length > 0 && cursor[length - 1] == '\r')
            --length;
        if (length > 0) {
            std::string line(cursor, length);
            curl_slist* grown = curl_slist_append(headers, line.c_str());
            if (!grown) {
                ok = false;
                break;
            }
            headers = grown;
        }
        cursor = end ? end + 1 : cursor + strlen(cursor);
    }
    auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, request.url));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy ? request.proxy : ""));
    set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(request.connectTimeoutSeconds)));
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.lowSpeedSeconds)));
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent));
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, BodyCallback));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink));
    set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (request.caFile)
        set(curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile));
    Failure result = ok ? Classify(curl_easy_perform(easy)) : Failure::Setup;
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return result;
}

} // namespace Platform::Inet
