// fakegame: the stand-in game program of the launcher's tests. It writes its arguments,
// its working folder and the descriptors it inherited above 2 to the file named by
// FAKEGAME_RECORD (else "fakegame_record.txt" in its working folder), one per line,
// then sleeps FAKEGAME_SLEEP_MS milliseconds and ends with FAKEGAME_EXIT (0).

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const char* recordPath = std::getenv("FAKEGAME_RECORD");
    std::FILE* file = std::fopen(recordPath && *recordPath ? recordPath : "fakegame_record.txt", "w");
    if (!file)
        return 3;
    char folder[4096] = {};
    if (!getcwd(folder, sizeof(folder)))
        folder[0] = 0;
    std::fprintf(file, "cwd=%s\n", folder);
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "argv[%d]=%s\n", i, argv[i]);
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own && fd != fileno(file))
                std::fprintf(file, "fd=%d\n", fd);
        }
        closedir(fds);
    }
    std::fclose(file);
    if (const char* sleepText = std::getenv("FAKEGAME_SLEEP_MS"))
        usleep(useconds_t(std::atoi(sleepText)) * 1000);
    const char* exitText = std::getenv("FAKEGAME_EXIT");
    return exitText ? std::atoi(exitText) : 0;
}
