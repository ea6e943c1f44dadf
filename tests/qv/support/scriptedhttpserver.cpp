#include "qv/support/scriptedhttpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <utility>
#include <chrono>
#include <cstring>

namespace qvtest {

namespace {

int ListenLoopback(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool WaitReadable(int fd, int milliseconds)
{
    pollfd waiter{fd, POLLIN, 0};
    return poll(&waiter, 1, milliseconds) > 0;
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(SSL_CTX* tls) : myTls(tls)
{
    myListener = ListenLoopback(&myPort);
    if (myListener >= 0)
        myThread = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    myStop = true;
    if (myThread.joinable())
        myThread.join();
    if (myListener >= 0)
        close(myListener);
}

std::string ScriptedHttpServer::url(const std::string& path) const
{
    return std::string(myTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(myPort) + path;
}

void ScriptedHttpServer::add(CannedAnswer answer)
{
    std::lock_guard<std::mutex> lock(myMutex);
    myAnswers.push_back(std::move(answer));
}

CannedAnswer ScriptedHttpServer::ok(const std::string& body, const std::string& extraHeaders)
{
    return CannedAnswer{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                        "Connection: close\r\n\r\n" + body};
}

CannedAnswer ScriptedHttpServer::status(int code, const std::string& extraHeaders)
{
    std::string body = "status " + std::to_string(code);
    return CannedAnswer{"HTTP/1.1 " + std::to_string(code) + " Whatever\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body};
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myRequests;
}

void ScriptedHttpServer::serve()
{
    while (!myStop) {
        if (!WaitReadable(myListener, 20))
            continue;
        int client = accept4(myListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++myConnections;
        handle(client);
        close(client);
    }
}

void ScriptedHttpServer::handle(int client)
{
    SSL* tls = nullptr;
    if (myTls) {
        // Blocking handshake, bounded by a receive time-out.
        timeval limit{5, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        tls = SSL_new(myTls);
        SSL_set_fd(tls, client);
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            return;
        }
        limit = timeval{0, 20000};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    auto receive = [&](char* buffer, size_t size) -> ssize_t {
        if (!tls)
            return recv(client, buffer, size, 0);
        int got = SSL_read(tls, buffer, int(size));
        if (got > 0)
            return got;
        int reason = SSL_get_error(tls, got);
        return reason == SSL_ERROR_WANT_READ || (reason == SSL_ERROR_SYSCALL && errno == EAGAIN) ? -2 : 0;
    };
    auto transmit = [&](const char* bytes, size_t size) -> ssize_t {
        return tls ? SSL_write(tls, bytes, int(size)) : send(client, bytes, size, MSG_NOSIGNAL);
    };
    handleStream(receive, transmit, client);
    if (tls) {
        SSL_shutdown(tls);
        SSL_free(tls);
    }
}

template <typename Receive, typename Transmit>
void ScriptedHttpServer::handleStream(Receive& receive, Transmit& transmit, int client)
{
    std::string head;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (myStop || std::chrono::steady_clock::now() > deadline)
            return;
        if (!myTls && !WaitReadable(client, 20))
            continue;
        ssize_t got = receive(buffer, sizeof(buffer));
        if (got == -2)
            continue;  // the TLS read timed out: look at the stop flag again
        if (got <= 0)
            return;
        head.append(buffer, size_t(got));
    }
    head.resize(head.find("\r\n\r\n"));
    RecordedRequest request;
    size_t lineEnd = head.find("\r\n");
    request.requestLine = head.substr(0, lineEnd);
    if (lineEnd != std::string::npos)
        request.headers = head.substr(lineEnd + 2);
    CannedAnswer answer{"", CannedAnswer::Ending::NoAnswer};
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myRequests.push_back(request);
        if (!myAnswers.empty()) {
            answer = std::move(myAnswers.front());
            myAnswers.pop_front();
        }
    }
    if (answer.ending == CannedAnswer::Ending::NoAnswer)
        return;
    size_t sent = 0;
    while (sent < answer.bytes.size() && !myStop) {
        ssize_t put = transmit(answer.bytes.data() + sent, answer.bytes.size() - sent);
        if (put <= 0)
            return;
        sent += size_t(put);
    }
    if (answer.ending == CannedAnswer::Ending::Stall) {
        // Hold the connection silent until the client gives up or the server stops.
        while (!myStop) {
            if (WaitReadable(client, 20) && recv(client, buffer, sizeof(buffer), 0) <= 0)
                return;
        }
    }
}

uint16_t ClosedLoopbackPort()
{
    uint16_t port = 0;
    int fd = ListenLoopback(&port);
    if (fd >= 0)
        close(fd);
    return port;
}

} // namespace qvtest
