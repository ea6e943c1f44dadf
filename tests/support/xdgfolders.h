#pragma once
// Points XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_RUNTIME_DIR (and HOME) at folders
// inside a fresh temporary folder, and on destruction puts the old values back and
// removes the folder with everything in it. No test touches the user's home.

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace TestSupport {

class XdgFolders {
public:
    XdgFolders() {
        char pattern[] = "/tmp/kvxdgXXXXXX";
        if (mkdtemp(pattern))
            root = pattern;
        for (int i = 0; i < kCount; ++i) {
            const char* old = getenv(kNames[i]);
            m_had[i] = old != nullptr;
            m_old[i] = old ? old : "";
        }
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/common:/etc/xdg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
    }
    ~XdgFolders() {
        for (int i = 0; i < kCount; ++i) {
            if (m_had[i])
                setenv(kNames[i], m_old[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        if (!root.empty())
            nftw(root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }
    XdgFolders(const XdgFolders&) = delete;
    XdgFolders& operator=(const XdgFolders&) = delete;

    std::string UserProductFolder() const { return root + "/config/Norwend/Kestrin's Tolvar 2"; }
    std::string CommonProductFolder() const { return root + "/common/Norwend/Kestrin's Tolvar 2"; }

    std::string root;

private:
    static constexpr int kCount = 4;
    static constexpr const char* kNames[kCount] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "HOME"};
    bool m_had[kCount] = {};
    std::string m_old[kCount];
};

} // namespace TestSupport
