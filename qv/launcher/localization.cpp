#include "qv/launcher/localization.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qv/common/commandline.h"
#include "qv/common/logger.h"
#include "qv/launcher/gamestartsettings.h"
#include "qv/launcher/settings.h"

namespace qv::launcher {

using qv::common::CommandLine;
using qv::common::LOG_DEBUG5;
using qv::common::Str16;
using qv::common::Str8;

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// A path written with "\" under folder, in the platform's form.
std::string LocalizedFilePath(const char* folder, const char* path)
{
    std::string out = folder && *folder ? std::string(folder) + "/" : std::string();
    for (const char* p = path; *p; ++p)
        out += *p == '\\' ? '/' : *p;
    return out;
}

bool ReadWholeLocalizedFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof(piece), file)) > 0)
        bytes.append(piece, got);
    std::fclose(file);
    return true;
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string DecodeLocalizedUtf8(const std::string& bytes)
{
    std::u16string out;
    size_t i = 0;
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
        i = 3;
    while (i < bytes.size()) {
        uint8_t lead = uint8_t(bytes[i]);
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : extra == 2 ? lead & 0x0Fu : lead & 0x07u;
        bool valid = extra >= 0 && i + size_t(extra) < bytes.size();
        for (int k = 1; valid && k <= extra; ++k) {
            uint8_t next = uint8_t(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (next & 0x3Fu);
        }
        static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        if (valid && (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += kReplacementCharacter;
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += size_t(extra) + 1;
    }
    return out;
}

std::string LocalizedUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void SetLocalizedEntry(LocalizationParser::Table& table, const std::u16string& key, const std::u16string& text)
{
    qv::common::Str16* old = nullptr;
    if (table.Get(key.c_str(), old))
        delete old;
    table.Set(key.c_str(), new qv::common::Str16(text.c_str()));
    QV_LOG(LOG_DEBUG5, "key: %s value: %s", LocalizedUtf8(key).c_str(), LocalizedUtf8(text).c_str());
}

// One line (at most kMaxReadCharacters, without its line end).
void ParseLocalizedLine(const std::u16string& line, LocalizationParser::Table& table)
{
    size_t separator = 0;
    while (separator < line.size() && line[separator] != u' ' && line[separator] != u'\t')
        ++separator;
    std::u16string key = line.substr(0, separator);
    // The table keys are terminated texts: a key ends at its first NUL, and one that is
    // empty there is no entry.
    key.resize(std::min(key.size(), key.find(u'\0')));
    while (!key.empty() && key.back() < 33)
        key.pop_back();
    if (key.empty())
        return;
    std::u16string rest = separator < line.size() ? line.substr(separator + 1) : std::u16string();
    size_t begin = 0;
    size_t end = rest.size();
    while (begin < end && rest[begin] < 33)
        ++begin;
    while (end > begin && rest[end - 1] < 33)
        --end;
    std::u16string text;
    for (size_t i = begin; i < end; ++i) {
        if (rest[i] == u'\\' && i + 1 < end && rest[i + 1] == u'n') {
            text += u'\n';
            ++i;
        } else {
            text += rest[i];
        }
    }
    SetLocalizedEntry(table, key, text.empty() ? key : text);
}

} // namespace

LocalizationParser* LocalizationParser::GetInstance()
{
    static LocalizationParser* theInstance =
        new LocalizationParser(*CommandLine::GetInstance(), GameStartSettings::GetInstance()->GetProductId());
    return theInstance;
}

LocalizationParser::LocalizationParser(const CommandLine& commandLine, int32_t productId, const char* folder)
{
    GetLanguage(commandLine, folder, myLanguage);
    Str8 path;
    path.Format("data\\default\\loc\\%s_loc.txt", myLanguage.GetBuffer());
    if (!ReadFile(LocalizedFilePath(folder, path.GetBuffer()).c_str(), myDefault)) {
        myLanguage = "en-US";
        path.Format("data\\default\\loc\\%s_loc.txt", myLanguage.GetBuffer());
        ReadFile(LocalizedFilePath(folder, path.GetBuffer()).c_str(), myDefault);
    }
    if (productId != 0) {
        path.Format("data\\%u\\loc\\%s_loc.txt", unsigned(productId), myLanguage.GetBuffer());
        ReadFile(LocalizedFilePath(folder, path.GetBuffer()).c_str(), myProduct);
    }
}

LocalizationParser::~LocalizationParser()
{
    Clear(myDefault);
    Clear(myProduct);
}

void LocalizationParser::Clear(Table& table)
{
    Table::Iterator it(table);
    while (it.Next()) {
        delete it.GetValue();
        it.GetValue() = nullptr;
    }
}

bool LocalizationParser::ReadFile(const char* path, Table& table)
{
    std::string bytes;
    if (!ReadWholeLocalizedFile(path, bytes))
        return false;
    ReadBytes(bytes.data(), bytes.size(), table);
    return true;
}

void LocalizationParser::ReadBytes(const char* bytes, size_t size, Table& table)
{
    std::u16string text = DecodeLocalizedUtf8(std::string(bytes, size));
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;  // text mode: CR LF reads as LF
        if (c == u'\n') {
            ParseLocalizedLine(line, table);
            line.clear();
            continue;
        }
        line += c;
        if (int(line.size()) == kMaxReadCharacters) {
            ParseLocalizedLine(line, table);
            line.clear();
        }
    }
    if (!line.empty())
        ParseLocalizedLine(line, table);
}

const char16_t* LocalizationParser::GetText(const char16_t* key)
{
    if (!key)
        return u"";
    Str16* text = nullptr;
    if (myProduct.Get(key, text) && text)
        return text->GetBuffer();
    if (myDefault.Get(key, text) && text)
        return text->GetBuffer();
    text = new Str16(key);
    myDefault.Set(key, text);
    return text->GetBuffer();
}

void GetLanguage(Str8& tag)
{
    GetLanguage(*CommandLine::GetInstance(), nullptr, tag);
}

void GetLanguage(const CommandLine& commandLine, const char* folder, Str8& tag)
{
    if (const char* language = commandLine.GetArgument("lng")) {
        tag = language;
        WriteSetting("Settings", "LastLanguage", language);
        return;
    }
    std::string bytes;
    if (ReadWholeLocalizedFile(LocalizedFilePath(folder, "lang.txt"), bytes)) {
        std::string first = bytes.substr(0, 5);
        size_t begin = 0;
        size_t end = first.size();
        while (begin < end && uint8_t(first[begin]) < 33)
            ++begin;
        while (end > begin && uint8_t(first[end - 1]) < 33)
            --end;
        first = first.substr(begin, end - begin);
        tag = first.empty() ? "en-US" : first.c_str();
        return;
    }
    tag = "en-US";
}

void GetLanguageCode(Str8& code)
{
    Str8 tag;
    GetLanguage(tag);
    GetLanguageCode(tag.GetBuffer(), code);
}

void GetLanguageCode(const char* tag, Str8& code)
{
    char language[3] = {};
    char region[3] = {};
    if (tag && std::sscanf(tag, "%2s-%2s", language, region) == 2)
        code = language;
    else
        code = "en";
}

} // namespace qv::launcher
