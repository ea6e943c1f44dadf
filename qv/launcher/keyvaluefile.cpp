#include "qv/launcher/keyvaluefile.h"

#include <cstdio>
#include <string>

#include "platform/gui2d/gui2d.h"

namespace qv::launcher {

using qv::common::Str8;

namespace {
bool IsKeyValueBlank(char c)
{
    return c >= 1 && c <= 32;
}
} // namespace

void TrimBlanks(Str8& text)
{
    int length = text.Length();
    int start = 0;
    while (start < length && IsKeyValueBlank(text[start]))
        ++start;
    while (length > start && IsKeyValueBlank(text[length - 1]))
        --length;
    if (start > 0 || length < text.Length())
        text = text.Mid(start, length - start);
}

KeyValueFile::~KeyValueFile()
{
    Map::Iterator it(myMap);
    while (it.Next())
        delete it.GetValue();
}

bool KeyValueFile::Read(const char* path)
{
    std::FILE* file = path ? std::fopen(Platform::Gui2d::ToFilePath(path).c_str(), "rb") : nullptr;
    if (!file) {
        myFailed = true;
        return false;
    }
    std::string bytes;
    char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.append(piece, got);
    std::fclose(file);
    ReadBytes(bytes.data(), bytes.size());
    return true;
}

void KeyValueFile::ReadBytes(const char* bytes, size_t size)
{
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        AddLine(bytes + start, length);
        start = end + 1;
    }
}

void KeyValueFile::AddLine(const char* line, size_t length)
{
    if (length == 0)
        return;
    // A zero byte would cut the text short; the line ends there.
    for (size_t i = 0; i < length; ++i)
        if (line[i] == 0)
            length = i;
    if (length == 0)
        return;
    Str8 text(line, int(length));
    const int equals = text.FindChar('=');
    if (equals < 0) {
        myPlainLines.push_back(text);
        return;
    }
    Str8 key = text.Left(equals);
    Str8* value = new Str8(text.Mid(equals + 1));
    TrimBlanks(key);
    TrimBlanks(*value);
    key.MakeLower();
    if (Map::Node* node = myMap.Lookup(key.GetBuffer())) {
        delete node->myValue;
        node->myValue = value;
    } else {
        myMap.Set(key.GetBuffer(), value);
    }
}

const char* KeyValueFile::Get(const char* key) const
{
    Str8* value = nullptr;
    return myMap.Get(key, value) ? value->GetBuffer() : nullptr;
}

void KeyValueFile::GetColour(const char* key, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    int r = 0, g = 0, b = 0;
    if (const char* value = Get(key))
        std::sscanf(value, "%d,%d,%d", &r, &g, &b);
    red = uint8_t(r);
    green = uint8_t(g);
    blue = uint8_t(b);
}

} // namespace qv::launcher
