#pragma once
// In-memory host services for the player's tests. Two groups of slots grow here:
// the streams that loads by URL open, and the font library and external images.

#include "vesk/support/memorystreams.h"
#include "vesk/veskhostservices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VeskTest {

class MemoryHostServices : public Vesk::VeskHostServices {
public:
    // ---- data and image streams (loads by URL) ----
    // Files by URL; a URL without a file fails to open.
    MemoryFile& AddFile(const std::string& url, std::vector<uint8_t> bytes,
                        MemoryFile::Mode mode = MemoryFile::kAtOnce) {
        std::lock_guard<std::mutex> guard(m_streamLock);
        MemoryFile& file = m_files[url];
        file.bytes = std::move(bytes);
        file.mode = mode;
        m_completions[url] = std::make_shared<MemoryCompletion>();
        return file;
    }
    // A stream opened for later completes (or fails); safe from any thread.
    void Complete(const std::string& url) { CompletionOf(url)->complete.store(true); }
    void Fail(const std::string& url) { CompletionOf(url)->failed.store(true); }

    Vesk::HostDataStream* CreateDataStream() override {
        ++dataStreamsMade;
        ++liveStreams;
        return new PendingDataStream(this);
    }
    void DestroyDataStream(Vesk::HostDataStream* stream) override {
        --liveStreams;
        delete stream;
    }
    Vesk::HostImageStream* CreateImageStream() override {
        ++imageStreamsMade;
        ++liveStreams;
        return new PendingImageStream(this);
    }
    void DestroyImageStream(Vesk::HostImageStream* stream) override {
        --liveStreams;
        delete stream;
    }

    std::atomic<int> dataStreamsMade{0};
    std::atomic<int> imageStreamsMade{0};
    std::atomic<int> liveStreams{0};

    // ---- font library and external images ----
    struct FontLibrary {
        std::string name;
        std::vector<uint8_t> body; // a DefineFont3 body from its flags byte
        int32_t state = 2;         // 0 failed, 1 loading, 2 ready
        int32_t opened = 0;
        int32_t released = 0;
    };
    struct ExternalImage {
        std::string name;
        uint32_t width;
        uint32_t height;
    };
    std::vector<FontLibrary> fontLibraries;
    std::vector<ExternalImage> images;
    std::vector<std::string> requestedLibraries;
    bool fontsLoading = false;

    // A font library serving a DefineFont3 body with that name and no glyphs.
    void AddFontLibrary(const std::string& library, const std::string& fontName, int32_t state = 2) {
        FontLibrary l;
        l.name = library;
        l.state = state;
        l.body = {0x80, 1, static_cast<uint8_t>(fontName.size())};
        l.body.insert(l.body.end(), fontName.begin(), fontName.end());
        l.body.insert(l.body.end(), {0, 0, 2, 0});
        fontLibraries.push_back(l);
    }
    void* OpenFontLibrary(const char* name, const void*) override {
        requestedLibraries.push_back(name);
        for (FontLibrary& l : fontLibraries)
            if (l.name == name) {
                ++l.opened;
                return &l;
            }
        return nullptr;
    }
    int32_t FontLibraryState(void* library) override { return static_cast<FontLibrary*>(library)->state; }
    const uint8_t* FontLibraryData(void* library, const uint8_t** end) override {
        auto* l = static_cast<FontLibrary*>(library);
        *end = l->body.data() + l->body.size();
        return l->body.data();
    }
    void ReleaseFontLibrary(void* library) override { ++static_cast<FontLibrary*>(library)->released; }
    bool FontsStillLoading(const void*) override { return fontsLoading; }
    void* OpenExternalImage(const char* name, const void*) override {
        for (ExternalImage& i : images)
            if (i.name == name)
                return &i;
        return nullptr;
    }


private:
    // ---- data and image streams (loads by URL) ----
    // The file is chosen at Open, by the URL the player opens.
    template <typename Base, typename Concrete>
    class Pending : public Base {
    public:
        explicit Pending(MemoryHostServices* services) : m_services(services) {}
        bool IsComplete() override { return m_inner && m_inner->IsComplete(); }
        bool HasFailed() override { return !m_inner || m_inner->HasFailed(); }
        Vesk::VeskResult* Open(Vesk::VeskResult* result, const char* url) override {
            std::lock_guard<std::mutex> guard(m_services->m_streamLock);
            const std::string key = url != nullptr ? url : "";
            auto file = m_services->m_files.find(key);
            auto completion = m_services->m_completions.find(key);
            m_inner = std::make_unique<Concrete>(file != m_services->m_files.end() ? &file->second : nullptr,
                                                 completion != m_services->m_completions.end()
                                                     ? completion->second
                                                     : std::make_shared<MemoryCompletion>());
            m_inner->Open(result, url);
            return result;
        }

    protected:
        MemoryHostServices* m_services;
        std::unique_ptr<Concrete> m_inner;
    };

    class PendingDataStream : public Pending<Vesk::HostDataStream, MemoryDataStream> {
    public:
        using Pending::Pending;
        Vesk::VeskResult* Read(Vesk::VeskResult* r, void* b, uint32_t c, uint32_t* n) override {
            return m_inner->Read(r, b, c, n);
        }
        Vesk::VeskResult* GetSize(Vesk::VeskResult* r, uint32_t* s) override { return m_inner->GetSize(r, s); }
        Vesk::VeskResult* GetDirectData(Vesk::VeskResult* r, const void** d) override {
            return m_inner->GetDirectData(r, d);
        }
    };

    class PendingImageStream : public Pending<Vesk::HostImageStream, MemoryImageStream> {
    public:
        using Pending::Pending;
        Vesk::VeskResult* GetImageSize(Vesk::VeskResult* r, uint32_t* w, uint32_t* h) override {
            return m_inner->GetImageSize(r, w, h);
        }
    };

    std::shared_ptr<MemoryCompletion> CompletionOf(const std::string& url) {
        std::lock_guard<std::mutex> guard(m_streamLock);
        auto& completion = m_completions[url];
        if (!completion)
            completion = std::make_shared<MemoryCompletion>();
        return completion;
    }

    std::mutex m_streamLock;
    std::map<std::string, MemoryFile> m_files;
    std::map<std::string, std::shared_ptr<MemoryCompletion>> m_completions;
};

} // namespace VeskTest
