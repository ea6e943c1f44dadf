#include "engine/fastload/loading.h"

#include "engine/object/classdescriptor.h"
#include "engine/archive/dataloader.h"
#include "engine/object/objectmanager.h"
#include "platform/debug/debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Used by the main thread during start-up and by the loading thread; no lock.
struct GroupState {
    int32_t current = -1;
    uint32_t nesting = 0;
    uint8_t opened = 0;
};

GroupState& Groups() {
    static GroupState* state = new GroupState();
    return *state;
}

std::atomic<bool> g_suppressMessageBoxes{false};

// Per-thread texts, freed with their thread.
thread_local char t_loadName[Loading::kLoadNameLength];
thread_local char t_objectName[Loading::kObjectNameLength];

void CopyCut(char* destination, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(destination, text, n);
    destination[n] = 0;
}

} // namespace

int32_t Loading::OpenLoadGroup(const char* name, int32_t argument, bool reuse) {
    GroupState& groups = Groups();
    groups.opened = 1;
    int32_t id = groups.current;
    if (!reuse || id == -1) {
        id = -1;
        if (DataLoader* loader = DataLoader::Get())
            id = loader->OpenGroup(name, argument, 1, ObjectManager::Get() != nullptr);
    }
    if (reuse) {
        ++groups.nesting;
        groups.current = id;
    }
    return id;
}

void Loading::CloseLoadGroup() {
    GroupState& groups = Groups();
    if (groups.nesting == 0)
        return;
    if (--groups.nesting == 0) {
        if (DataLoader* loader = DataLoader::Get())
            loader->CloseGroup(groups.current);
        groups.current = -1;
    }
}

int32_t Loading::GetCurrentLoadGroup() { return Groups().current; }
bool Loading::WasLoadGroupOpened() { return Groups().opened != 0; }
uint32_t Loading::GetNesting() { return Groups().nesting; }

void Loading::ResetLoadGroups() { Groups() = GroupState(); }

void Loading::FormatGroupName(const char* base, char* buffer, size_t size) {
    if (size != 0)
        std::snprintf(buffer, size, "%s%s", base ? base : "", GetPlatformName());
}

void Loading::SetCurrentLoadName(const char* text) { CopyCut(t_loadName, kLoadNameLength, text ? text : ""); }

const char* Loading::GetCurrentLoadName() { return t_loadName; }

const char* Loading::GetObjectDebugName(const char* text, const ClassDescriptor* descriptor, ClassID classID,
                                        ObjectID objectID) {
    char* out = t_objectName;
    if (text) {
        CopyCut(out, kObjectNameLength, text);
        return out;
    }
    if (descriptor) {
        // Each part only while it fits whole.
        out[0] = 0;
        size_t used = 0;
        const char* name = descriptor->name ? descriptor->name : "";
        const size_t nameLength = std::strlen(name);
        if (nameLength < kObjectNameLength) {
            std::memcpy(out, name, nameLength + 1);
            used = nameLength;
        }
        if (used + 1 < kObjectNameLength) {
            out[used++] = '_';
            out[used] = 0;
        }
        char id[16];
        std::snprintf(id, sizeof(id), "0x%08X", objectID);
        if (used + std::strlen(id) < kObjectNameLength)
            std::memcpy(out + used, id, std::strlen(id) + 1);
        return out;
    }
    std::snprintf(out, kObjectNameLength, "Class 0x%08X, 0x%08X", classID, objectID);
    return out;
}

int32_t Loading::HeadlessAnswer(int32_t kind) {
    switch (kind) {
    case 1:
    case 3:
    case 4:
        return Platform::kAnswerCancel;
    case 2:
        return Platform::kAnswerNo;
    default:
        return Platform::kAnswerOk;
    }
}

int32_t Loading::ShowMessageBox(const char* text, const char* caption, int32_t kind) {
    if (g_suppressMessageBoxes.load(std::memory_order_acquire))
        return kAnswerNo;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasDisplay = (display && *display) || (wayland && *wayland);
    if (Platform::AreMessageBoxesHeadless() || !hasDisplay) {
        // Without a display the answer leans the same way as suppression: the negative button.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return HeadlessAnswer(kind);
    }
    return Platform::ShowMessageBox(text, caption, uint32_t(kind < 0 ? 5 : kind));
}

void Loading::SetMessageBoxSuppression(bool on) { g_suppressMessageBoxes.store(on, std::memory_order_release); }
bool Loading::IsMessageBoxSuppressed() { return g_suppressMessageBoxes.load(std::memory_order_acquire); }

const char* Loading::SkipBlanks(const char* text) {
    while (IsBlank(*text))
        ++text;
    return text;
}

bool Loading::IsAllDigits(const char* text) {
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

uint32_t Loading::CopyIdentifier(const char* text, char* buffer, uint32_t size) {
    if (size == 0)
        return 0;
    uint32_t n = 0;
    while (n + 1 < size && IsIdentifierChar(text[n])) {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = 0;
    return n;
}
