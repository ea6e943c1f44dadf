#include "qv/launcher/gamestartsettings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qv/common/base64.h"
#include "qv/common/commandline.h"

namespace qv::launcher {

using qv::common::CommandLine;
using qv::common::Str16;

GameStartSettings* GameStartSettings::GetInstance()
{
    static GameStartSettings* theInstance = new GameStartSettings(*CommandLine::GetInstance());
    return theInstance;
}

GameStartSettings::GameStartSettings(const CommandLine& commandLine)
{
    if (const char* productId = commandLine.GetArgument("prodid"))
        myProductId = std::atoi(productId);
    bool plain = commandLine.HasArgument("nob64");
    if (const char* value = commandLine.GetArgument("gameexe"))
        myGameExe = DecodeGameValue(value, plain);
    if (const char* value = commandLine.GetArgument("gameargs"))
        myGameArgs = DecodeGameValue(value, plain);
    if (const char* value = commandLine.GetArgument("gamewdir"))
        myGameWorkingDirectory = DecodeGameValue(value, plain);
}

Str16 GameStartSettings::DecodeGameValue(const char* value, bool plain)
{
    Str16 text;
    if (!value)
        return text;
    int length = int(strlen(value));
    if (plain) {
        for (int i = 0; i < length; ++i)
            text.AppendChar(char16_t(uint8_t(value[i])));
        return text;
    }
    // As many 16-bit characters as the text has characters: always room enough.
    std::vector<uint8_t> bytes(size_t(length) * 2 + 2);
    int count = qv::common::Base64Decode(length, value, bytes.data(), int(bytes.size() - 2));
    for (int i = 0; i + 1 < count; i += 2) {
        char16_t character = char16_t(bytes[size_t(i)] | bytes[size_t(i) + 1] << 8);
        if (character == 0)
            break;
        text.AppendChar(character);
    }
    return text;
}

} // namespace qv::launcher
