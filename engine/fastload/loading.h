#pragma once
// The small entry points of loading: load groups opened and closed around
// loads, the per-thread texts naming what is being loaded, a suppressible
// message box, and the character tests of the property-path parser.

#include "engine/object/propertytype.h"

#include <cstddef>
#include <cstdint>

class ClassDescriptor;
class Object;
struct LoadInformation;

class Loading {
public:
    static constexpr uint32_t kLoadNameLength = 512;
    static constexpr uint32_t kObjectNameLength = 256;
    // Message box answer given while boxes are suppressed.
    static constexpr int32_t kAnswerNo = 7;

    // Group ids; -1 is none. With reuse, nested opens share the current group.
    static int32_t OpenLoadGroup(const char* name, int32_t argument, bool reuse);
    static void CloseLoadGroup();
    static int32_t GetCurrentLoadGroup();
    static bool IsLoadGroupOpen() { return GetCurrentLoadGroup() != -1; }
    static bool WasLoadGroupOpened();
    static uint32_t GetNesting();
    static int32_t GetDefaultLoadArgument() { return -1; }
    static int32_t GetThirdLoadDefault() { return -1; }
    static const char* GetPlatformName() { return "PC"; }
    // "%s%s" of the base name and the platform name, cut to the buffer.
    static void FormatGroupName(const char* base, char* buffer, size_t size);
    // Forgets every group (start-up and tests).
    static void ResetLoadGroups();
    // Around one request: the load heap is marked in use, then tidied up.
    static void BeginHeapUse();
    static void EndHeapUse();

    static void SetCurrentLoadName(const char* text);
    // The empty text on a thread that never set one.
    static const char* GetCurrentLoadName();
    static const char* GetObjectDebugName(const char* text, const ClassDescriptor* descriptor, ClassID classID,
                                          ObjectID objectID);

    // Kinds 0-4: OK, OK/Cancel, Yes/No, Yes/No/Cancel, Retry/Cancel (warning
    // icon); any other kind: OK without icon.
    static int32_t ShowMessageBox(const char* text, const char* caption, int32_t kind);
    // Without a display: OK for OK, No for Yes/No, Cancel for the other kinds.
    static int32_t HeadlessAnswer(int32_t kind);
    static void SetMessageBoxSuppression(bool on);
    static bool IsMessageBoxSuppressed();

    static bool IsIdentifierChar(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static const char* SkipBlanks(const char* text);
    // The empty text counts as all digits.
    static bool IsAllDigits(const char* text);
    // Copies at most size - 1 identifier characters and terminates; the count copied.
    static uint32_t CopyIdentifier(const char* text, char* buffer, uint32_t size);
};

namespace Engine {

// One object request served by the loading thread: a load context holds the
// request, the object and what it links to are read through the data loader,
// then the context's links are resolved. The loaded object, or null when the
// loader holds nothing readable under the id.
Object* Loading(ObjectID id, uint32_t request0, uint32_t request1, uint32_t request2, LoadInformation* information,
                uint8_t mode);

// A load served by the loading thread (on the calling thread when there is none).
// The result is null when the data holds nothing readable under the id, or an
// object that is not of the class (class id 0 takes any class).
Object* LoadAndWait(ObjectID id, ClassID classID);
using LoadCompletion = void (*)(Object* object, void* user);
// The completion runs on the loading thread; false when the request was refused.
bool QueueLoad(ObjectID id, ClassID classID, LoadCompletion completion, void* user);

} // namespace Engine
