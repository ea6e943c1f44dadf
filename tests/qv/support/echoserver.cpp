#include "qv/support/echoserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qvtest {

EchoServer::EchoServer(SSL_CTX* tls, uint32_t bindAddress) : myTls(tls)
{
    myListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(bindAddress);
    socklen_t length = sizeof(address);
    if (bind(myListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(myListener, 128) != 0 ||
        getsockname(myListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    myPort = ntohs(address.sin_port);
    myThread = std::thread([this] { serve(); });
}

EchoServer::~EchoServer()
{
    myStop = true;
    if (myThread.joinable())
        myThread.join();
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        clients.swap(myClients);
    }
    for (std::thread& client : clients)
        client.join();
    close(myListener);
}

void EchoServer::serve()
{
    while (!myStop) {
        pollfd waiter{myListener, POLLIN, 0};
        if (poll(&waiter, 1, 20) <= 0)
            continue;
        int client = accept4(myListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++myConnections;
        std::lock_guard<std::mutex> lock(myMutex);
        myClients.emplace_back([this, client] { echo(client); });
    }
}

void EchoServer::echo(int client)
{
    timeval limit{0, 20000};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    SSL* tls = nullptr;
    if (myTls) {
        tls = SSL_new(myTls);
        SSL_set_fd(tls, client);
        int accepted = -1;
        while (!myStop) {
            accepted = SSL_accept(tls);
            if (accepted == 1)
                break;
            int reason = SSL_get_error(tls, accepted);
            if (reason != SSL_ERROR_WANT_READ && !(reason == SSL_ERROR_SYSCALL && errno == EAGAIN))
                break;
        }
        if (accepted != 1) {
            SSL_free(tls);
            close(client);
            return;
        }
    }
    char buffer[65536];
    while (!myStop) {
        ssize_t got;
        if (tls) {
            int n = SSL_read(tls, buffer, sizeof(buffer));
            if (n <= 0) {
                int reason = SSL_get_error(tls, n);
                if (reason == SSL_ERROR_WANT_READ || (reason == SSL_ERROR_SYSCALL && errno == EAGAIN))
                    continue;
                break;
            }
            got = n;
        } else {
            got = recv(client, buffer, sizeof(buffer), 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (got <= 0)
                break;
        }
        ssize_t sent = 0;
        while (sent < got) {
            ssize_t n = tls ? SSL_write(tls, buffer + sent, int(got - sent))
                            : send(client, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    if (tls)
        SSL_free(tls);
    close(client);
}

uint16_t ListenOnLoopback(int* listener)
{
    *listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (*listener < 0 || bind(*listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(*listener, 16) != 0 || getsockname(*listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int AcceptWithin(int listener, int milliseconds)
{
    pollfd waiter{listener, POLLIN, 0};
    if (poll(&waiter, 1, milliseconds) <= 0)
        return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

} // namespace qvtest
