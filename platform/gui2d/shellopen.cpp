#include "platform/gui2d/shellopen.h"

#include "platform/gui2d/gui2d.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <thread>
#include <utility>

extern char** environ;

namespace Platform::Gui2d {

namespace {

std::vector<std::string>* gRecorder = nullptr;

bool IsWebAddress(const std::string& address) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos || address.size() <= colon + 3)
        return false;
    const std::string scheme = address.substr(0, colon);
    if (strcasecmp(scheme.c_str(), "http") != 0 && strcasecmp(scheme.c_str(), "https") != 0)
        return false;
    // Control characters have no place in an address handed to another program.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

std::vector<std::string>* SetWebAddressRecorder(std::vector<std::string>* recorder) {
    return std::exchange(gRecorder, recorder);
}

bool OpenWebAddress(const std::u16string& address) {
    return OpenWebAddress(Utf16ToUtf8(address));
}

bool OpenWebAddress(const std::string& address) {
    if (!IsWebAddress(address)) {
        Log(LogLevel::Warn, "shell: not opening \"%s\": only http and https addresses are opened", address.c_str());
        return false;
    }
    if (gRecorder) {
        gRecorder->push_back(address);
        return true;
    }
    char program[] = "xdg-open";
    std::string argument = address;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log(LogLevel::Error, "shell: cannot start xdg-open: %s", std::strerror(error));
        return false;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace Platform::Gui2d
