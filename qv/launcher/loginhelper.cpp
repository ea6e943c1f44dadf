#include "qv/launcher/loginhelper.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/crypto/aesgcm.h"
#include "platform/crypto/keyfile.h"
#include "platform/crypto/securebytes.h"
#include "platform/sorvaneapi/servicebackend.h"
#include "qv/common/assert.h"
#include "qv/common/base64.h"
#include "qv/common/commandline.h"
#include "qv/common/logger.h"
#include "qv/launcher/installedfiles.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/settings.h"

namespace qv::launcher {

using qv::common::Str16;
using qv::common::Str8;

namespace {

constexpr char kPasswordAssociatedData[] = "qv.launcher.password.v1";
constexpr char kPasswordKeyRelativePath[] = "Norwend/Launcher/password.key";
// Read back through a buffer of this many bytes.
constexpr int kStoredValueSize = 128;

struct PasswordKeyState {
    std::mutex myMutex;
    bool myInitialised = false;
    uint8_t myKey[Platform::Crypto::kAesGcmKeySize] = {};
    std::string myPathOverride;
    std::string myPath;
};

PasswordKeyState& GetPasswordKeyState()
{
    static PasswordKeyState* state = new PasswordKeyState();
    return *state;
}

bool IsLoginBlank(char16_t c)
{
    return c <= 32;
}

void TrimLoginText(Str16& text)
{
    int start = 0;
    int end = text.Length();
    while (start < end && IsLoginBlank(text[start]))
        ++start;
    while (end > start && IsLoginBlank(text[end - 1]))
        --end;
    text = text.Mid(start, end - start);
}

Str16 WidenLoginText(const char* text)
{
    Str16 wide;
    for (const char* p = text ? text : ""; *p; ++p)
        wide.AppendChar(char16_t(uint8_t(*p)));
    return wide;
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

// ---------------------------------------------------------------------------

void LoginHelper::LogIn(ILoginOutcomeListener* listener, const char* user, const char16_t* password)
{
    LogIn(*GetSession(), listener, user, password);
}

void LoginHelper::LogIn(qv::sorvanedll::SorvaneSession& session, ILoginOutcomeListener* listener, const char* user,
                        const char16_t* password)
{
    myListener = listener;
    myRequestId = session.GetRequestUniqueId();
    session.LogIn(myRequestId, this, user, password);
}

void LoginHelper::Deliver(uint32_t id, int32_t code)
{
    // Only the outstanding request reports, once.
    if (id != myRequestId || id == 0)
        return;
    myRequestId = 0;
    if (myListener)
        myListener->OnLoginOutcome(code, u"");
}

void LoginHelper::OnLogIn(uint32_t id, int32_t result)
{
    int32_t code = kOutcomeFailed;
    if (result == qv::sorvanedll::kLoggedIn)
        code = kOutcomeLoggedIn;
    else if (result == qv::sorvanedll::kLogInRefused)
        code = kOutcomeRefused;
    Deliver(id, code);
}

void LoginHelper::OnRequestFailed(uint32_t id)
{
    Deliver(id, kOutcomeFailed);
}

bool LoginHelper::GetStoredCredentials(Str16& user, Str16& password)
{
    return GetStoredCredentials(*qv::common::CommandLine::GetInstance(), user, password);
}

bool LoginHelper::GetStoredCredentials(const qv::common::CommandLine& commandLine, Str16& user, Str16& password)
{
    if (commandLine.HasSwitch("sorvaneusername") && commandLine.HasSwitch("sorvanepassword")) {
        user = WidenLoginText(commandLine.GetSwitchValue("sorvaneusername"));
        password = WidenLoginText(commandLine.GetSwitchValue("sorvanepassword"));
        return true;
    }
    char buffer[kStoredValueSize] = {};
    ReadSetting("Settings", "Username", "", buffer, sizeof(buffer));
    user = WidenLoginText(buffer);
    TrimLoginText(user);
    char stored[kStoredValueSize] = {};
    ReadSetting("Settings", "Password", "", stored, sizeof(stored));
    if (!IsPasswordKeyInitialised())
        InitPasswordKey();
    char16_t decrypted[kDecryptedPasswordBytes / 2] = {};
    const bool ok = DecryptPassword(stored, decrypted);
    Platform::Crypto::Wipe(stored, sizeof(stored));
    if (!ok) {
        QV_LOG(qv::common::LOG_DEBUG, "Failed to decrypt the user password");
        return false;
    }
    password = decrypted;
    Platform::Crypto::Wipe(decrypted, sizeof(decrypted));
    TrimLoginText(password);
    return true;
}

void LoginHelper::StoreCredentials(const Str16& password, const Str16& user)
{
    QV_ASSERT(password.Length() <= kMaxStoredLength);
    QV_ASSERT(user.Length() <= kMaxStoredLength);
    if (!IsPasswordKeyInitialised())
        InitPasswordKey();
    char encrypted[kEncryptedPasswordSize] = {};
    if (!EncryptPassword(password.GetBuffer(), encrypted)) {
        QV_LOG(qv::common::LOG_DEBUG, "Failed to Encrypt the user password");
        return;
    }
    const Str8 narrow(user.GetBuffer());
    if (!WriteSetting("Settings", "Username", narrow.GetBuffer()))
        QV_LOG(qv::common::LOG_DEBUG, "failed to write username to file, error %u", unsigned(errno));
    if (!WriteSetting("Settings", "Password", encrypted))
        QV_LOG(qv::common::LOG_DEBUG, "failed to write password to file, error %u", unsigned(errno));
    RecordInstalledFile("settings.ini");
}

void LoginHelper::ClearStoredCredentials()
{
    WriteSetting("Settings", "Username", "");
    WriteSetting("Settings", "Password", "");
}

// ---------------------------------------------------------------------------

void SetSaveOnline(bool saveOnline)
{
    WriteSetting("Settings", "SaveOnline", saveOnline ? "true" : "false");
}

bool GetSaveOnline()
{
    char buffer[255] = {};
    ReadSetting("Settings", "SaveOnline", "true", buffer, sizeof(buffer));
    return std::strcmp(buffer, "True") == 0 || std::strcmp(buffer, "true") == 0;
}

bool WideToUtf8(const char16_t* text, char* output, size_t size)
{
    if (!output || size == 0)
        return false;
    output[0] = 0;
    if (!text || !*text)
        return true;
    const std::string utf8 = qv::sorvanedll::Utf16ToUtf8Text(text);
    if (utf8.size() + 1 > size)
        return false;
    std::memcpy(output, utf8.c_str(), utf8.size() + 1);
    return true;
}

bool HasForbiddenUsernameCharacters(const char16_t* text)
{
    char utf8[512];
    if (!WideToUtf8(text, utf8, sizeof(utf8)))
        return false;
    size_t units = 0;
    while (text && text[units])
        ++units;
    for (size_t i = 0; i < units && utf8[i]; ++i) {
        const uint8_t b = uint8_t(utf8[i]);
        if (b < 0x20 || b == 0x5C || b > 0x7E)
            return true;
    }
    return false;
}

bool IsValidUsername(const char16_t* text)
{
    if (!text)
        return false;
    int length = 0;
    while (text[length])
        ++length;
    if (length < 3 || HasForbiddenUsernameCharacters(text))
        return false;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (!IsAsciiLetterOrDigit(c) && c != u'.' && c != u'-' && c != u'_')
            return false;
    }
    return true;
}

bool HasControlCharacters(const char16_t* text)
{
    char utf8[512];
    if (!WideToUtf8(text, utf8, sizeof(utf8)) || utf8[0] == 0)
        return false;
    // The terminator is the first zero byte: a U+0000 cannot appear inside.
    for (size_t i = 0; utf8[i]; ++i) {
        const uint8_t b = uint8_t(utf8[i]);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

bool InitPasswordKey()
{
    PasswordKeyState& state = GetPasswordKeyState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    if (state.myInitialised)
        return true;
    const std::string path = state.myPathOverride.empty()
                                 ? Platform::Crypto::GetUserConfigPath(kPasswordKeyRelativePath)
                                 : state.myPathOverride;
    if (!Platform::Crypto::LoadOrCreateKeyFile(path, state.myKey, sizeof(state.myKey))) {
        QV_LOG(qv::common::LOG_ERROR, "cannot read or make the password key %s", path.c_str());
        return false;
    }
    state.myInitialised = true;
    return true;
}

bool IsPasswordKeyInitialised()
{
    PasswordKeyState& state = GetPasswordKeyState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    return state.myInitialised;
}

void ReleasePasswordKey()
{
    PasswordKeyState& state = GetPasswordKeyState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    Platform::Crypto::Wipe(state.myKey, sizeof(state.myKey));
    state.myInitialised = false;
}

void SetPasswordKeyPath(const char* path)
{
    ReleasePasswordKey();
    PasswordKeyState& state = GetPasswordKeyState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    state.myPathOverride = path ? path : "";
}

const char* GetPasswordKeyPath()
{
    PasswordKeyState& state = GetPasswordKeyState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    state.myPath = state.myPathOverride.empty() ? Platform::Crypto::GetUserConfigPath(kPasswordKeyRelativePath)
                                                : state.myPathOverride;
    return state.myPath.c_str();
}

bool EncryptPassword(const char16_t* password, char* output)
{
    namespace Crypto = Platform::Crypto;
    if (!output)
        return false;
    output[0] = 0;
    size_t units = 0;
    while (password && password[units])
        ++units;
    const size_t bytes = units * 2;
    if (bytes > kEncryptedPasswordSize)
        return false;
    uint8_t plain[kEncryptedPasswordSize];
    for (size_t i = 0; i < units; ++i) {
        plain[2 * i] = uint8_t(password[i]);
        plain[2 * i + 1] = uint8_t(password[i] >> 8);
    }
    uint8_t sealed[Crypto::kAesGcmNonceSize + kEncryptedPasswordSize + Crypto::kAesGcmTagSize];
    bool ok = Crypto::RandomBytes(sealed, Crypto::kAesGcmNonceSize);
    {
        PasswordKeyState& state = GetPasswordKeyState();
        std::lock_guard<std::mutex> lock(state.myMutex);
        ok = ok && state.myInitialised &&
             Crypto::AesGcmSeal(state.myKey, sealed, kPasswordAssociatedData, sizeof(kPasswordAssociatedData) - 1,
                                plain, bytes, sealed + Crypto::kAesGcmNonceSize,
                                sealed + Crypto::kAesGcmNonceSize + bytes);
    }
    Crypto::Wipe(plain, sizeof(plain));
    if (!ok)
        return false;
    const int sealedSize = int(Crypto::kAesGcmNonceSize + bytes + Crypto::kAesGcmTagSize);
    const int written = qv::common::Base64Encode(sealed, sealedSize, output, int(kEncryptedPasswordSize));
    if (written <= 0 || written >= int(kEncryptedPasswordSize)) {
        output[0] = 0;
        return false;
    }
    output[written] = 0;
    return true;
}

bool DecryptPassword(const char* text, char16_t* output)
{
    namespace Crypto = Platform::Crypto;
    if (!output)
        return false;
    output[0] = 0;
    if (!text)
        return false;
    uint8_t sealed[kDecryptedPasswordBytes];
    const int count = qv::common::Base64Decode(int(std::strlen(text)), text, sealed, int(sizeof(sealed)));
    constexpr int kOverhead = int(Crypto::kAesGcmNonceSize + Crypto::kAesGcmTagSize);
    if (count <= kOverhead || count >= int(kDecryptedPasswordBytes))
        return false;
    const size_t bytes = size_t(count - kOverhead);
    // Room for the units and the terminator.
    if (bytes % 2 != 0 || bytes + 2 > kDecryptedPasswordBytes)
        return false;
    uint8_t plain[kDecryptedPasswordBytes];
    bool ok;
    {
        PasswordKeyState& state = GetPasswordKeyState();
        std::lock_guard<std::mutex> lock(state.myMutex);
        ok = state.myInitialised &&
             Crypto::AesGcmOpen(state.myKey, sealed, kPasswordAssociatedData, sizeof(kPasswordAssociatedData) - 1,
                                sealed + Crypto::kAesGcmNonceSize, bytes, sealed + Crypto::kAesGcmNonceSize + bytes,
                                plain);
    }
    if (!ok)
        return false;
    for (size_t i = 0; i < bytes / 2; ++i)
        output[i] = char16_t(plain[2 * i] | (plain[2 * i + 1] << 8));
    output[bytes / 2] = 0;
    Crypto::Wipe(plain, sizeof(plain));
    return true;
}

} // namespace qv::launcher
