#include "kestle/thread/messagebox.h"

#include "platform/debug/debug.h"

#include <atomic>

namespace Kestle {

namespace {
std::atomic<uint8_t> theQuiet{0};
} // namespace

void SetQuietMessageBoxes(bool quiet) { theQuiet.store(quiet ? 1 : 0); }
bool AreMessageBoxesQuiet() { return theQuiet.load() != 0; }

void ShowExceptionMessage(const char* text) {
    if (!AreMessageBoxesQuiet())
        Platform::ShowMessageBox(text, "Exception Caught", kMessageOk);
}

int32_t AskYesNo(const char* text, const char* caption) {
    if (AreMessageBoxesQuiet())
        return kAnswerNo;
    return Platform::ShowMessageBox(text, caption, kMessageYesNo);
}

int32_t ShowMessage(const char* text, const char* caption, uint32_t kind) {
    if (AreMessageBoxesQuiet())
        return kAnswerNo;
    return Platform::ShowMessageBox(text, caption, kind);
}

} // namespace Kestle
