#include "qv/common/commandline.h"

#include <string>
#include <strings.h>

#include "platform/process/process.h"
#include "qv/common/logger.h"

namespace qv::common {

namespace {

char* CopyText(const char* text)
{
    size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

// One code point from UTF-8 at bytes[i]; a byte that does not start a valid sequence
// is taken as Latin-1. Advances i.
uint32_t DecodeUtf8(const unsigned char* bytes, size_t size, size_t& i)
{
    unsigned char lead = bytes[i];
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (lead < 0x80 || extra == 0 || lead > 0xF4 || i + static_cast<size_t>(extra) >= size) {
        ++i;
        return lead;
    }
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = bytes[i + static_cast<size_t>(k)];
        if ((c & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return lead;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

Str16 DecodeWord(const unsigned char* bytes, size_t size)
{
    Str16 word;
    size_t i = 0;
    while (i < size) {
        uint32_t cp = DecodeUtf8(bytes, size, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            word.Append(static_cast<char16_t>(0xD800 + (cp >> 10)));
            word.Append(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            word.Append(static_cast<char16_t>(cp));
        }
    }
    return word;
}

// UTF-8 of a 16-bit text, for the log line.
std::string ToUtf8(const Str16& text)
{
    std::string out;
    const char16_t* p = text.GetBuffer();
    for (int i = 0; p[i]; ++i) {
        uint32_t c = p[i];
        if (c >= 0xD800 && c < 0xDC00 && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

std::vector<Str16> CommandLine::DecodeWords(const char* bytes, size_t size)
{
    std::vector<Str16> words;
    size_t start = 0;
    for (size_t i = 0; i <= size && bytes; ++i) {
        if (i == size || bytes[i] == 0) {
            if (i > start || i < size)
                words.push_back(DecodeWord(reinterpret_cast<const unsigned char*>(bytes) + start, i - start));
            start = i + 1;
        }
    }
    return words;
}

std::vector<Str16> CommandLine::ReadProcessWords()
{
    char* bytes = nullptr;
    size_t size = Platform::ReadCommandLineBytes(&bytes);
    std::vector<Str16> words = DecodeWords(bytes, size);
    Platform::FreeCommandLineBytes(bytes);
    return words;
}

CommandLine* CommandLine::GetInstance()
{
    // Thread-safe first use; never destroyed.
    static CommandLine* theInstance = new CommandLine(ReadProcessWords());
    return theInstance;
}

CommandLine::CommandLine(const std::vector<Str16>& words)
{
    Logger* logger = Logger::GetLoggers();
    if (logger->GetLevel() >= LOG_DEBUG) {
        Str16 whole;
        // The password and the cookie never reach a log.
        bool maskNext = false;
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                whole.Append(u" ");
            if (maskNext && words[i].GetBuffer()[0] != u'-')
                whole.Append(u"***");
            else
                whole.Append(words[i]);
            maskNext = words[i].CompareNoCase(u"-sorvanepassword") == 0 || words[i].CompareNoCase(u"-sorvanecookie") == 0;
        }
        QV_LOG(LOG_DEBUG, "argv: %s", ToUtf8(whole).c_str());
    }
    for (size_t i = 1; i < words.size(); ++i) {
        Str8 word(words[i].GetBuffer());
        if (word.At(0) != '-')
            continue;
        ArgumentStruct* argument = new ArgumentStruct;
        argument->myName = CopyText(word.GetBuffer() + 1);
        if (i + 1 < words.size() && words[i + 1].GetBuffer()[0] != u'-') {
            Str8 value(words[i + 1].GetBuffer());
            argument->myValue = CopyText(value.GetBuffer());
            ++i;
        }
        myArguments.Add(argument);
    }
}

CommandLine::~CommandLine()
{
    for (int i = 0; i < myArguments.Count(); ++i) {
        delete[] myArguments[i]->myName;
        delete[] myArguments[i]->myValue;
        delete myArguments[i];
    }
}

const ArgumentStruct* CommandLine::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < myArguments.Count(); ++i) {
        if (strcasecmp(myArguments[i]->myName, name) == 0)
            return myArguments[i];
    }
    return nullptr;
}

bool CommandLine::HasSwitch(const char* name) const
{
    return Find(name) != nullptr;
}

const char* CommandLine::GetSwitchValue(const char* name) const
{
    const ArgumentStruct* argument = Find(name);
    return argument ? argument->myValue : nullptr;
}

bool CommandLine::GetSwitchString(const char* name, Str8& out) const
{
    const char* value = GetSwitchValue(name);
    if (!value)
        return false;
    out.Assign(value);
    return true;
}

bool CommandLine::GetSwitchInt(const char* name, int& out) const
{
    const char* value = GetSwitchValue(name);
    if (!value)
        return false;
    out = Str8(value).ToInt();
    return true;
}

bool CommandLine::GetSwitchFloat(const char* name, float& out) const
{
    const char* value = GetSwitchValue(name);
    if (!value)
        return false;
    out = Str8(value).ToFloat();
    return true;
}

void CommandLine::ListSwitchNames(std::vector<Str8>& out) const
{
    for (int i = 0; i < myArguments.Count(); ++i)
        out.emplace_back(myArguments[i]->myName);
}

ArgumentStruct* CommandLine::MakeLowerKey(const char* text, int count)
{
    ArgumentStruct* argument = new ArgumentStruct;
    argument->myName = new char[static_cast<size_t>(count > 0 ? count : 0) + 1];
    for (int i = 0; i < count; ++i) {
        char c = text[i];
        argument->myName[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    argument->myName[count > 0 ? count : 0] = 0;
    return argument;
}

} // namespace qv::common
