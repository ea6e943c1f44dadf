#include "qv/launcher/installedfiles.h"

#include <cstdio>
#include <string>

#include "platform/file/diskops.h"

namespace qv::launcher {

void RecordInstalledFile(const char* path)
{
    if (!path)
        return;
    std::string text(path);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    char folder[260] = {};
    if (!Platform::DiskOps::GetWorkingDirectory(folder, sizeof(folder)))
        folder[0] = 0;
    std::FILE* file = std::fopen("installed_files.txt", "a+");
    if (!file)
        return;
    // An absolute path (ours start at the root) is recorded as it stands.
    if (!text.empty() && text[0] == '\\')
        std::fprintf(file, "%s\r\n", text.c_str());
    else
        std::fprintf(file, "%s\\%s\r\n", folder, text.c_str());
    std::fclose(file);
}

} // namespace qv::launcher
