// sorvane-fakesvc: the online API library's service for tests. An HTTP/1.1 server on
// 127.0.0.1 that answers the library's JSON operations from a scenario file:
//
//   account <user> <password>          an account (the password is kept only as a salted hash)
//   banned <product> <version> <url>   a banned game version and its update address
//   tos <country> <language> <text>    terms of service
//   taken <name> <suggestion,...>      a taken user name and what to offer instead
//   validate-down                      name checks answer "server down"
//   create-result <n>                  account creation answers n
//   geoip <country>                    the caller's country
//   save <name> <text>                 an online save game
//   drop <op> [count]                  the next count calls of op lose their connection
//   traffic <outPeak> <inPeak> <outTotal> <inTotal>
//
// Usage: sorvane-fakesvc --scenario <file> --port-file <file> [--record <file>]
// The chosen port is written to the port file once the server listens; every call is
// appended to the record file as one line (never a password).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sorvaneapi/servicebackend.h"

namespace {

using qv::sorvanedll::ServiceRecord;

constexpr int kHashIterations = 10000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;

struct Account {
    unsigned char salt[kSaltSize];
    unsigned char hash[kHashSize];
};

struct Scenario {
    std::map<std::string, Account> accounts;
    std::map<std::string, std::string> banned;  // "product version" -> url
    std::map<std::string, std::string> terms;   // "country language" -> text
    std::map<std::string, std::vector<std::string>> taken;
    bool validateDown = false;
    int createResult = -1;
    std::string country = "US";
    std::vector<std::pair<std::string, std::string>> saves;
    std::map<std::string, int> drops;
    std::string traffic[4] = {"0", "0", "0", "0"};
};

bool HashPassword(const std::string& password, const unsigned char* salt, unsigned char* out)
{
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(kSaltSize), kHashIterations,
                             EVP_sha256(), int(kHashSize), out) == 1;
}

bool LoadScenario(const char* path, Scenario& scenario)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        auto rest = [&words]() {
            std::string text;
            std::getline(words, text);
            const size_t start = text.find_first_not_of(' ');
            return start == std::string::npos ? std::string() : text.substr(start);
        };
        if (keyword == "account") {
            std::string user;
            words >> user;
            std::string password = rest();
            Account account{};
            if (RAND_bytes(account.salt, int(kSaltSize)) != 1 || !HashPassword(password, account.salt, account.hash))
                return false;
            OPENSSL_cleanse(password.data(), password.size());
            scenario.accounts[user] = account;
        } else if (keyword == "banned") {
            std::string product, version;
            words >> product >> version;
            scenario.banned[product + " " + version] = rest();
        } else if (keyword == "tos") {
            std::string country, language;
            words >> country >> language;
            scenario.terms[country + " " + language] = rest();
        } else if (keyword == "taken") {
            std::string name, list;
            words >> name >> list;
            std::vector<std::string> suggestions;
            std::stringstream parts(list);
            std::string part;
            while (std::getline(parts, part, ','))
                if (!part.empty())
                    suggestions.push_back(part);
            scenario.taken[name] = suggestions;
        } else if (keyword == "validate-down") {
            scenario.validateDown = true;
        } else if (keyword == "create-result") {
            words >> scenario.createResult;
        } else if (keyword == "geoip") {
            words >> scenario.country;
        } else if (keyword == "save") {
            std::string name;
            words >> name;
            scenario.saves.emplace_back(name, rest());
        } else if (keyword == "drop") {
            std::string op;
            int count = 1;
            words >> op;
            if (!(words >> count))
                count = 1;
            scenario.drops[op] += count;
        } else if (keyword == "traffic") {
            for (std::string& value : scenario.traffic)
                words >> value;
        } else {
            std::fprintf(stderr, "sorvane-fakesvc: unknown scenario line: %s\n", line.c_str());
            return false;
        }
    }
    return true;
}

void Record(const char* path, const std::string& line)
{
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// The answer of one operation; false drops the connection.
bool Answer(Scenario& scenario, const char* recordPath, const std::string& op, const ServiceRecord& request,
            ServiceRecord& answer)
{
    std::string note = op;
    if (auto drop = scenario.drops.find(op); drop != scenario.drops.end() && drop->second > 0) {
        --drop->second;
        Record(recordPath, op + " dropped");
        return false;
    }
    if (op == "LogIn") {
        const std::string user = request.Get("user");
        int result = 1;
        auto account = scenario.accounts.find(user);
        if (account != scenario.accounts.end()) {
            unsigned char hash[kHashSize];
            if (HashPassword(request.Get("password"), account->second.salt, hash) &&
                CRYPTO_memcmp(hash, account->second.hash, kHashSize) == 0)
                result = 3;
        }
        answer.values["result"] = std::to_string(result);
        note += " " + user + " " + std::to_string(result);
    } else if (op == "IsVersionBanned") {
        auto ban = scenario.banned.find(request.Get("product") + " " + request.Get("version"));
        answer.values["banned"] = ban != scenario.banned.end() ? "1" : "0";
        answer.values["url"] = ban != scenario.banned.end() ? ban->second : "";
    } else if (op == "GetTos") {
        auto terms = scenario.terms.find(request.Get("country") + " " + request.Get("language"));
        answer.values["text"] = terms != scenario.terms.end() ? terms->second : "";
    } else if (op == "ValidateUsername") {
        const std::string user = request.Get("user");
        if (scenario.validateDown) {
            answer.values["result"] = "5";
        } else if (auto taken = scenario.taken.find(user);
                   taken != scenario.taken.end() || scenario.accounts.count(user)) {
            answer.values["result"] = "2";
            if (taken != scenario.taken.end())
                answer.items = taken->second;
        } else {
            answer.values["result"] = "0";
        }
    } else if (op == "CreateAccount") {
        int result = scenario.createResult;
        const std::string user = request.Get("user");
        if (result < 0) {
            result = scenario.accounts.count(user) ? 2 : 0;
            if (result == 0) {
                Account account{};
                if (RAND_bytes(account.salt, int(kSaltSize)) != 1 ||
                    !HashPassword(request.Get("password"), account.salt, account.hash))
                    return false;
                scenario.accounts[user] = account;
            }
        }
        answer.values["result"] = std::to_string(result);
        note += " " + user + " " + std::to_string(result);
    } else if (op == "LogOut") {
    } else if (op == "GetGeoIpCountry") {
        answer.values["country"] = scenario.country;
    } else if (op == "GetNetworkTraffic") {
        answer.values["outgoingPeak"] = scenario.traffic[0];
        answer.values["incomingPeak"] = scenario.traffic[1];
        answer.values["outgoingTotal"] = scenario.traffic[2];
        answer.values["incomingTotal"] = scenario.traffic[3];
    } else if (op == "ListSaves") {
        for (const auto& [name, bytes] : scenario.saves) {
            answer.items.push_back(name);
            answer.items.push_back(qv::sorvanedll::EncodeSaveData(bytes));
        }
        note += " " + std::to_string(scenario.saves.size());
    } else if (op == "PutSave") {
        std::string bytes;
        const std::string name = request.Get("name");
        if (!qv::sorvanedll::IsSafeSaveName(name) || !qv::sorvanedll::DecodeSaveData(request.Get("data"), bytes))
            return false;
        bool replaced = false;
        for (auto& save : scenario.saves) {
            if (save.first == name) {
                save.second = bytes;
                replaced = true;
            }
        }
        if (!replaced)
            scenario.saves.emplace_back(name, bytes);
        note += " " + name + " " + std::to_string(bytes.size());
    } else {
        return false;
    }
    Record(recordPath, note);
    return true;
}

void SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void Serve(int fd, Scenario& scenario, const char* recordPath)
{
    std::string data;
    char buffer[8192];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0 || data.size() > kMaxRequestBytes)
            return;
        data.append(buffer, size_t(n));
    }
    const std::string head = data.substr(0, headEnd);
    size_t length = 0;
    std::istringstream lines(head);
    std::string requestLine, line;
    std::getline(lines, requestLine);
    while (std::getline(lines, line)) {
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
            length = std::strtoul(line.c_str() + 15, nullptr, 10);
    }
    if (length > kMaxRequestBytes)
        return;
    while (data.size() < headEnd + 4 + length) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        data.append(buffer, size_t(n));
    }
    const std::string body = data.substr(headEnd + 4, length);
    std::istringstream request(requestLine);
    std::string method, target;
    request >> method >> target;
    ServiceRecord in, out;
    std::string status = "200 OK";
    if (method != "POST" || target.rfind("/api/", 0) != 0 || !qv::sorvanedll::DecodeServiceRecord(body.data(), body.size(), in)) {
        status = "400 Bad Request";
    } else if (!Answer(scenario, recordPath, target.substr(5), in, out)) {
        return;  // the dropped connection
    }
    const std::string json = qv::sorvanedll::EncodeServiceRecord(out);
    SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
}

} // namespace

int main(int argc, char** argv)
{
    const char* scenarioPath = nullptr;
    const char* portPath = nullptr;
    const char* recordPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--scenario"))
            scenarioPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--port-file"))
            portPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--record"))
            recordPath = argv[i + 1];
    }
    if (!scenarioPath || !portPath) {
        std::fprintf(stderr, "usage: sorvane-fakesvc --scenario <file> --port-file <file> [--record <file>]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Scenario scenario;
    if (!LoadScenario(scenarioPath, scenario)) {
        std::fprintf(stderr, "sorvane-fakesvc: cannot read the scenario %s\n", scenarioPath);
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("sorvane-fakesvc: listen");
        return 2;
    }
    // The port file appears whole: written aside and renamed.
    const std::string temporary = std::string(portPath) + ".tmp";
    if (std::FILE* file = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(file, "%u\n", unsigned(ntohs(address.sin_port)));
        std::fclose(file);
    }
    if (std::rename(temporary.c_str(), portPath) != 0) {
        std::perror("sorvane-fakesvc: port file");
        return 2;
    }
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd, scenario, recordPath);
        ::close(fd);
    }
}
