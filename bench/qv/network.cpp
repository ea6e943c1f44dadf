// A 100 MB loopback download through the launcher's helper beside libcurl's own
// transfer loop writing to a file (what "curl -o" does), and completion-port and
// framed-connection round trips and bulk transfer (TLS off and on) beside a plain
// blocking socket pair.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/iocp/iocp.h"
#include "qv/common/commandline.h"
#include "qv/common/httpclient.h"
#include "qv/common/md5.h"
#include "qv/httpproxy/httpproxyconfig.h"
#include "qv/serverbox/messageframes.h"
#include "qv/serverbox/resolver.h"
#include "qv/serverbox/tcpconnection.h"
#include "qv/support/echoserver.h"
#include "qv/support/scriptedhttpserver.h"
#include "qv/support/testcertificates.h"

namespace {

constexpr size_t kDownloadSize = 100 * 1024 * 1024;

const std::string& Body()
{
    static std::string* body = new std::string(kDownloadSize, 'q');
    return *body;
}

qv::httpproxy::HttpProxyConfig* DirectConfig()
{
    static qv::common::CommandLine* words =
        new qv::common::CommandLine(std::vector<qv::common::Str16>{qv::common::Str16(u"b"), qv::common::Str16(u"-nohttpproxy")});
    static qv::httpproxy::HttpProxyConfig* config = new qv::httpproxy::HttpProxyConfig(*words);
    return config;
}

void BM_ToFileDownloader(benchmark::State& state)
{
    qv::common::HttpClient::SetProxyConfig(DirectConfig());
    qvtest::ScriptedHttpServer server;
    std::string url = server.url("/big");
    for (auto _ : state) {
        state.PauseTiming();
        server.add(qvtest::ScriptedHttpServer::ok(Body()));
        state.ResumeTiming();
        char md5Text[33];
        uint64_t bytes = 0;
        bool ok = qv::common::ToFileDownloader(url.c_str(), "/tmp/bench_qvnetwork.bin", md5Text, nullptr, 0, &bytes,
                                               nullptr);
        if (!ok || bytes != kDownloadSize)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadSize));
    std::remove("/tmp/bench_qvnetwork.bin");
}
BENCHMARK(BM_ToFileDownloader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

size_t WriteFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

void BM_CurlToFile(benchmark::State& state)
{
    qvtest::ScriptedHttpServer server;
    std::string url = server.url("/big");
    for (auto _ : state) {
        state.PauseTiming();
        server.add(qvtest::ScriptedHttpServer::ok(Body()));
        state.ResumeTiming();
        FILE* file = std::fopen("/tmp/bench_qvnetwork_curl.bin", "wb");
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("curl failed");
        curl_easy_cleanup(easy);
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadSize));
    std::remove("/tmp/bench_qvnetwork_curl.bin");
}
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same loop with the running MD5 the helper must keep: the fair share of the gap.
struct FileAndDigest {
    FILE* file;
    qv::common::MD5 digest;
};

size_t WriteFileAndDigest(char* data, size_t size, size_t count, void* user)
{
    FileAndDigest* target = static_cast<FileAndDigest*>(user);
    target->digest.Update(data, size * count);
    return std::fwrite(data, size, count, target->file);
}

void BM_CurlToFileWithMd5(benchmark::State& state)
{
    qvtest::ScriptedHttpServer server;
    std::string url = server.url("/big");
    for (auto _ : state) {
        state.PauseTiming();
        server.add(qvtest::ScriptedHttpServer::ok(Body()));
        state.ResumeTiming();
        FileAndDigest target{std::fopen("/tmp/bench_qvnetwork_curl.bin", "wb"), {}};
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteFileAndDigest);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &target);
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("curl failed");
        curl_easy_cleanup(easy);
        std::fclose(target.file);
        char hex[33];
        target.digest.HexDigest(hex);
        benchmark::DoNotOptimize(hex[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadSize));
    std::remove("/tmp/bench_qvnetwork_curl.bin");
}
BENCHMARK(BM_CurlToFileWithMd5)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A connected loopback pair: a and b, TCP_NODELAY on both.
void Pair(int* a, int* b)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(*a, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    *b = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    int one = 1;
    setsockopt(*a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(*b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// An echo peer on plain blocking sockets.
std::thread Echo(int socket, size_t size)
{
    return std::thread([socket, size] {
        std::vector<char> buffer(size);
        for (;;) {
            size_t got = 0;
            while (got < size) {
                ssize_t n = recv(socket, buffer.data() + got, size - got, 0);
                if (n <= 0)
                    return;
                got += size_t(n);
            }
            if (send(socket, buffer.data(), size, MSG_NOSIGNAL) != ssize_t(size))
                return;
        }
    });
}

void BM_IocpRoundTrip(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    int a;
    int b;
    Pair(&a, &b);
    std::thread echo = Echo(b, size);
    int error = 0;
    Platform::Iocp::Port* port = Platform::Iocp::CreatePort(&error);
    Platform::Iocp::Associate(port, a, 1, &error);
    std::vector<uint8_t> out(size, 7);
    std::vector<uint8_t> in(size);
    int sendRecord = 0;
    int receiveRecord = 0;
    for (auto _ : state) {
        Platform::Iocp::Buffer sendBuffer{uint32_t(size), out.data()};
        Platform::Iocp::Send(port, a, &sendBuffer, 1, &sendRecord, &error);
        size_t got = 0;
        bool sent = false;
        bool receiving = false;
        while (!sent || got < size) {
            if (!receiving && got < size) {
                Platform::Iocp::Buffer receiveBuffer{uint32_t(size - got), in.data() + got};
                Platform::Iocp::Receive(port, a, &receiveBuffer, 1, &receiveRecord, &error);
                receiving = true;
            }
            uint32_t bytes;
            uintptr_t key;
            void* record;
            if (!Platform::Iocp::GetQueuedCompletionStatus(port, &bytes, &key, &record, 5000, &error)) {
                state.SkipWithError("completion failed");
                break;
            }
            if (record == &sendRecord) {
                sent = true;
            } else {
                receiving = false;
                if (bytes == 0) {
                    state.SkipWithError("peer closed");
                    break;
                }
                got += bytes;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
    Platform::Iocp::CloseSocket(port, a);
    echo.join();
    close(b);
    Platform::Iocp::DestroyPort(port);
}
BENCHMARK(BM_IocpRoundTrip)->Arg(64)->Arg(1 << 20)->UseRealTime();

void BM_BlockingRoundTrip(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    int a;
    int b;
    Pair(&a, &b);
    std::thread echo = Echo(b, size);
    std::vector<char> out(size, 7);
    std::vector<char> in(size);
    for (auto _ : state) {
        // The echo peer reads the whole message before answering, so a blocking send ends.
        size_t sent = 0;
        while (sent < size) {
            ssize_t n = send(a, out.data() + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        size_t got = 0;
        while (got < size) {
            ssize_t n = recv(a, in.data() + got, size - got, 0);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
    shutdown(a, SHUT_RDWR);
    echo.join();
    close(a);
    close(b);
}
BENCHMARK(BM_BlockingRoundTrip)->Arg(64)->Arg(1 << 20)->UseRealTime();

bool BenchLookup(const char* name, uint32_t* address)
{
    if (std::string(name) != "localhost")
        return false;
    *address = htonl(INADDR_LOOPBACK);
    return true;
}

// One round of range(0) bytes in framed messages of at most 65535 body bytes, sent at
// once and read back from an echo peer; range(1) turns TLS on.
void BM_TCPConnectionRoundTrip(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    bool tls = state.range(1) != 0;
    qv::serverbox::Resolver::SetLookup(BenchLookup);
    qvtest::TestCertificates& certificates = qvtest::SharedTestCertificates();
    qvtest::EchoServer echo(tls ? certificates.serverContext() : nullptr);
    qv::serverbox::TCPConnection* connection = qv::serverbox::TCPConnection::Create();
    connection->Connect("localhost", echo.port(), tls, 0);
    std::vector<uint8_t> body(qv::serverbox::kMaxFrameBodyLength, 7);
    std::vector<uint8_t> in(qv::serverbox::kMaxFrameBodyLength);
    qv::common::MessageWriter writer;
    writer.SetMessageLimit(qv::serverbox::TCPConnection::kMaxMessageLength);
    for (auto _ : state) {
        size_t left = size;
        int messages = 0;
        while (left > 0) {
            size_t piece = std::min(left, body.size());
            writer.BeginMessage(1);
            writer.WriteRaw(body.data(), uint32_t(piece));
            left -= piece;
            ++messages;
        }
        connection->Send(writer);
        for (int i = 0; i < messages; ++i) {
            qv::common::MessageReader message;
            bool timedOut = false;
            if (!connection->WaitForMessageTimeout(5000, message, timedOut)) {
                state.SkipWithError("no echo");
                break;
            }
            message.GetSource()->Read(in.data(), message.GetBodySize());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
    connection->CloseAndRelease();
    qv::serverbox::Resolver::SetLookup(nullptr);
}
BENCHMARK(BM_TCPConnectionRoundTrip)->Args({64, 0})->Args({64, 1})->Args({1 << 20, 0})->Args({1 << 20, 1})->UseRealTime();

} // namespace

