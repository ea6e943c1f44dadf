#pragma once
// The launcher's log-in plumbing: one log-in request to the online API library whose
// outcome reaches a listener exactly once, the stored credentials in settings.ini (the
// password sealed under a per-user key), the "SaveOnline" setting, and the checks of
// typed user names and passwords.

#include <cstddef>
#include <cstdint>

#include "platform/sorvaneapi/sorvaneapi.h"
#include "qv/common/str.h"

namespace qv::common {
class CommandLine;
}

namespace qv::launcher {

class LoginHelper : public qv::sorvanedll::ILogInListener {
public:
    // Outcome codes.
    static constexpr int32_t kOutcomeFailed = 0;
    static constexpr int32_t kOutcomeRefused = 1;
    static constexpr int32_t kOutcomeLoggedIn = 3;
    // Stored names and passwords are at most this many 16-bit units.
    static constexpr int kMaxStoredLength = 64;

    class ILoginOutcomeListener {
    public:
        virtual ~ILoginOutcomeListener() = default;
        virtual void OnLoginOutcome(int32_t code, const char16_t* text) = 0;
    };

    // Replaces the listener and sends the request through the process's session.
    void LogIn(ILoginOutcomeListener* listener, const char* user, const char16_t* password);
    // The same through the given session (tests).
    void LogIn(qv::sorvanedll::SorvaneSession& session, ILoginOutcomeListener* listener, const char* user,
               const char16_t* password);

    // From the switches "sorvaneusername" and "sorvanepassword" when both are given (as
    // they stand), else from settings.ini (trimmed). False when the stored password cannot
    // be read; the user name is filled then.
    static bool GetStoredCredentials(qv::common::Str16& user, qv::common::Str16& password);
    static bool GetStoredCredentials(const qv::common::CommandLine& commandLine, qv::common::Str16& user,
                                     qv::common::Str16& password);
    // Both at most kMaxStoredLength units (longer is a fatal check).
    static void StoreCredentials(const qv::common::Str16& password, const qv::common::Str16& user);
    static void ClearStoredCredentials();

    void OnLogIn(uint32_t id, int32_t result) override;
    void OnRequestFailed(uint32_t id) override;

private:
    void Deliver(uint32_t id, int32_t code);

    ILoginOutcomeListener* myListener = nullptr;
    uint32_t myRequestId = 0;
};

void SetSaveOnline(bool saveOnline);
// True when "SaveOnline" is missing, "true" or "True".
bool GetSaveOnline();

// At least 3 units of ASCII letters, digits, ".", "-" and "_".
bool IsValidUsername(const char16_t* text);
bool HasForbiddenUsernameCharacters(const char16_t* text);
// A control byte (0x00-0x1F, 0x7F) in the UTF-8 form.
bool HasControlCharacters(const char16_t* text);
// UTF-8 into output (at most size - 1 bytes, terminated); false (empty output) when the
// text does not fit. An empty text gives an empty output and true.
bool WideToUtf8(const char16_t* text, char* output, size_t size);

// The saved password's cipher: AES-256-GCM under a 32-byte key kept in a file of the
// user's own (made on first use). The stored form is base64 of nonce, sealed UTF-16LE
// bytes and tag.
constexpr size_t kEncryptedPasswordSize = 256;
constexpr size_t kDecryptedPasswordBytes = 128;
bool InitPasswordKey();
bool IsPasswordKeyInitialised();
// output of kEncryptedPasswordSize bytes receives the terminated base64 text.
bool EncryptPassword(const char16_t* password, char* output);
// output of kDecryptedPasswordBytes bytes receives the terminated UTF-16 text. False for
// text that is not ours: bad base64, wrong size, another key or a changed byte.
bool DecryptPassword(const char* text, char16_t* output);
void ReleasePasswordKey();
// Where the key lives: "$XDG_CONFIG_HOME/Norwend/Launcher/password.key" unless set
// (tests); null restores it. Releases the key in use.
void SetPasswordKeyPath(const char* path);
const char* GetPasswordKeyPath();

} // namespace qv::launcher
