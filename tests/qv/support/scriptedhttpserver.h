#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 with an ephemeral port for the tests: each
// connection reads one request head, records its request line and headers, and plays
// the next canned answer (raw bytes), then closes, stalls or closes without answering.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace qvtest {

struct CannedAnswer {
    enum class Ending { Close, Stall, NoAnswer };
    std::string bytes;
    Ending ending = Ending::Close;
};

struct RecordedRequest {
    std::string requestLine;
    std::string headers;  // the lines after the request line, CRLF separated
};

class ScriptedHttpServer {
public:
    // Listening when constructed; port() is 0 on failure. With a server context it is the
    // TLS twin (https URLs).
    explicit ScriptedHttpServer(SSL_CTX* tls = nullptr);
    ~ScriptedHttpServer();

    uint16_t port() const { return myPort; }
    std::string url(const std::string& path) const;
    void add(CannedAnswer answer);
    // A 200 answer with Content-Length and this body.
    static CannedAnswer ok(const std::string& body, const std::string& extraHeaders = "");
    static CannedAnswer status(int code, const std::string& extraHeaders = "");
    std::vector<RecordedRequest> requests() const;
    size_t connectionCount() const { return myConnections.load(); }

private:
    void serve();
    void handle(int client);
    template <typename Receive, typename Transmit>
    void handleStream(Receive& receive, Transmit& transmit, int client);

    SSL_CTX* myTls;
    int myListener = -1;
    uint16_t myPort = 0;
    std::atomic<bool> myStop{false};
    std::atomic<size_t> myConnections{0};
    mutable std::mutex myMutex;
    std::deque<CannedAnswer> myAnswers;
    std::vector<RecordedRequest> myRequests;
    std::thread myThread;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
uint16_t ClosedLoopbackPort();

} // namespace qvtest
