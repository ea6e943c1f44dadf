#pragma once
// Warning message boxes for failure reports. While the quiet switch is set no box
// is shown and the asking boxes answer No.

#include <cstdint>

namespace Kestle {

// Answers keep the Windows values.
constexpr int32_t kAnswerOk = 1;
constexpr int32_t kAnswerCancel = 2;
constexpr int32_t kAnswerRetry = 4;
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;

// Kinds of ShowMessage.
enum MessageKind : uint32_t {
    kMessageOk = 0,
    kMessageOkCancel = 1,
    kMessageYesNo = 2,
    kMessageYesNoCancel = 3,
    kMessageRetryCancel = 4,
};

// "Exception Caught" box with an OK button; nothing while quiet.
void ShowExceptionMessage(const char* text);
// Yes and No; No while quiet.
int32_t AskYesNo(const char* text, const char* caption);
// A box of the kind (any other kind: OK without the warning icon); No while quiet.
int32_t ShowMessage(const char* text, const char* caption, uint32_t kind);
void SetQuietMessageBoxes(bool quiet);
bool AreMessageBoxesQuiet();

} // namespace Kestle
