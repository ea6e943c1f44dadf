// Writes the game class registration list from its one source table.
// Usage: kv_gameclasslist <table> <output.cpp>
// The output registers the built entries only, in table order, and lists every
// entry with its built flag so that the missing ones can be reported.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    bool isEnum = false;
    std::string header; // empty while not built
};

bool IsIdentifier(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool IsHeaderPath(const std::string& s) {
    if (s.size() < 3 || s.compare(s.size() - 2, 2, ".h") != 0 || s[0] == '/')
        return false;
    for (char c : s)
        if (c == '"' || c == '\\' || c == ' ')
            return false;
    return s.find("..") == std::string::npos;
}

bool ReadTable(const char* path, std::vector<Entry>* entries) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    std::set<std::string> seen;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, kind, built, extra;
        if (!(fields >> name >> kind >> built) || (fields >> extra)) {
            std::cerr << path << ":" << lineNumber << ": expected three columns: name kind built\n";
            return false;
        }
        if (!IsIdentifier(name) || (kind != "class" && kind != "enum")) {
            std::cerr << path << ":" << lineNumber << ": bad name or kind\n";
            return false;
        }
        if (built != "-" && !IsHeaderPath(built)) {
            std::cerr << path << ":" << lineNumber << ": built must be - or a header path\n";
            return false;
        }
        if (!seen.insert(name).second) {
            std::cerr << path << ":" << lineNumber << ": " << name << " listed twice\n";
            return false;
        }
        entries->push_back({name, kind == "enum", built == "-" ? std::string() : built});
    }
    return true;
}

std::string Generate(const std::vector<Entry>& entries, const char* tablePath) {
    std::ostringstream out;
    out << "// Generated from " << tablePath << " by kv_gameclasslist; edit the table, not this file.\n";
    out << "#include \"engine/gameclasslist.h\"\n#include \"engine/object/classmanager.h\"\n";
    std::set<std::string> headers;
    for (const Entry& e : entries)
        if (!e.header.empty() && headers.insert(e.header).second)
            out << "#include \"" << e.header << "\"\n";
    out << "\nnamespace Engine::GameClassList {\n\nnamespace {\n\n";
    out << "constexpr Entry kEntries[] = {\n";
    for (const Entry& e : entries)
        out << "    {\"" << e.name << "\", " << (e.isEnum ? "true" : "false") << ", "
            << (e.header.empty() ? "false" : "true") << "},\n";
    out << "};\n\n";
    size_t missing = 0;
    for (const Entry& e : entries)
        missing += e.header.empty() ? 1 : 0;
    out << "constexpr uint32_t kMissing[] = {";
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].header.empty())
            out << (i % 16 == 0 ? "\n    " : " ") << i << ",";
    // Keeps the array non-empty once every entry is built.
    out << (missing == 0 ? "0" : "") << "\n};\n\n} // namespace\n\n";
    out << "const Entry* GetEntries() { return kEntries; }\n";
    out << "size_t GetEntryCount() { return " << entries.size() << "; }\n";
    out << "const uint32_t* GetMissing() { return kMissing; }\n";
    out << "size_t GetMissingCount() { return " << missing << "; }\n";
    out << "const char* GetSourceTable() { return \"" << tablePath << "\"; }\n\n";
    out << "void RegisterBuilt() {\n";
    for (const Entry& e : entries) {
        if (e.header.empty())
            continue;
        if (e.isEnum)
            out << "    ClassManager::RegisterEnum(GetEnumDescriptor_" << e.name << "(), true);\n";
        else
            out << "    " << e.name << "::RegisterClass();\n";
    }
    out << "}\n\n} // namespace Engine::GameClassList\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kv_gameclasslist <table> <output.cpp>\n";
        return 2;
    }
    std::vector<Entry> entries;
    if (!ReadTable(argv[1], &entries))
        return 1;
    for (const char* p = argv[1]; *p; ++p)
        if (*p == '"' || *p == '\\') {
            std::cerr << argv[1] << ": the table path cannot be quoted into the output\n";
            return 1;
        }
    const std::string text = Generate(entries, argv[1]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
