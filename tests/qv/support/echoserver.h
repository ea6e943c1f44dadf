#pragma once
// An echo server on 127.0.0.1 (or another loopback address, host order) with an
// ephemeral port: every connection gets back what it sends, over TLS when a server
// context is given. Stopped and joined by its destructor.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace qvtest {

class EchoServer {
public:
    explicit EchoServer(SSL_CTX* tls = nullptr, uint32_t address = 0x7F000001u);
    ~EchoServer();
    uint16_t port() const { return myPort; }
    size_t connectionCount() const { return myConnections.load(); }

private:
    void serve();
    void echo(int client);

    SSL_CTX* myTls;
    int myListener = -1;
    uint16_t myPort = 0;
    std::atomic<bool> myStop{false};
    std::atomic<size_t> myConnections{0};
    std::mutex myMutex;
    std::vector<std::thread> myClients;
    std::thread myThread;
};

// A listening socket on 127.0.0.1 with an ephemeral port (0 on failure).
uint16_t ListenOnLoopback(int* listener);
// The next connection on listener, or -1 after milliseconds.
int AcceptWithin(int listener, int milliseconds);

} // namespace qvtest
