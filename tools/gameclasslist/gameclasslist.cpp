// Writes the game class registration list from its one source table, and the
// engine's statechart interfaces (their id cells, registrations and typed
// sends) from theirs.
// Usage: kv_gameclasslist <table> <output.cpp>
//        kv_gameclasslist --interfaces <table> <output.h> <output.inc> <output.cpp>
// The class list registers the built entries only, in table order, and lists
// every entry with its built flag so that the missing ones can be reported.
#include <cstdint>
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

int WriteInterfaces(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--interfaces")
        return WriteInterfaces(argc, argv);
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

// ---------------------------------------------------------------- statechart interfaces

namespace {

struct InterfaceId {
    uint32_t constant = 0;
    std::string name;               // empty when the id has no name of its own
    bool isEvent = false;           // interface event (typed send) rather than general event
    std::vector<std::string> args;  // object, class, out, word, handle
};

struct Interface {
    std::string name;
    std::vector<std::string> includes;
    std::string copyOf;
    std::vector<InterfaceId> ids;
};

uint32_t Crc32Of(const std::string& text) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

std::string CellName(const InterfaceId& id) { return id.name.empty() ? "Event_" + Hex8(id.constant) : id.name; }

const Interface* FindInterface(const std::vector<Interface>& all, const std::string& name) {
    for (const Interface& i : all)
        if (i.name == name)
            return &i;
    return nullptr;
}

bool ReadInterfaces(const char* path, std::vector<Interface>* out) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    std::set<std::string> cells, constants;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        std::istringstream fields(line);
        std::string word;
        if (!(fields >> word) || word[0] == '#')
            continue;
        auto fail = [&](const std::string& what) {
            std::cerr << path << ":" << lineNumber << ": " << what << "\n";
            return false;
        };
        if (word == "interface") {
            Interface next;
            if (!(fields >> next.name) || !IsIdentifier(next.name) || next.name[0] != 'I')
                return fail("an interface name is I followed by its class name");
            if (FindInterface(*out, next.name))
                return fail(next.name + " listed twice");
            out->push_back(next);
            cells.clear();
            continue;
        }
        if (out->empty())
            return fail("expected interface first");
        Interface& current = out->back();
        if (word == "include" || word == "copy") {
            std::string name;
            if (!(fields >> name))
                return fail("expected an interface name");
            if (word == "include")
                current.includes.push_back(name);
            else
                current.copyOf = name;
            continue;
        }
        if (word != "general" && word != "event")
            return fail("unknown line kind " + word);
        InterfaceId id;
        id.isEvent = word == "event";
        std::string constant, name;
        if (!(fields >> constant >> name) || constant.size() != 8 ||
            constant.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fail("expected an eight-digit hexadecimal constant and a name");
        id.constant = uint32_t(std::stoul(constant, nullptr, 16));
        if (name != "-") {
            if (!IsIdentifier(name))
                return fail("bad name " + name);
            if (Crc32Of(current.name + name) != id.constant)
                return fail("constant is not the CRC-32 of " + current.name + name + " (" + Hex8(Crc32Of(current.name + name)) + ")");
            id.name = name;
        }
        if (id.isEvent) {
            std::string arg;
            while (fields >> arg) {
                if (arg == "none")
                    continue;
                if (arg != "object" && arg != "class" && arg != "out" && arg != "word" && arg != "handle")
                    return fail("unknown argument kind " + arg);
                id.args.push_back(arg);
            }
            if (id.args.size() > 3)
                return fail("at most three arguments");
        }
        if (!constants.insert(Hex8(id.constant)).second)
            return fail("constant " + Hex8(id.constant) + " listed twice");
        if (!cells.insert(CellName(id)).second)
            return fail("name " + CellName(id) + " used twice in " + current.name);
        current.ids.push_back(id);
    }
    // Includes and copies name interfaces of the table, and a copy's cells must not clash.
    for (const Interface& i : *out) {
        for (const std::string& inc : i.includes)
            if (!FindInterface(*out, inc) || inc == i.name) {
                std::cerr << path << ": " << i.name << " includes unknown " << inc << "\n";
                return false;
            }
        if (!i.copyOf.empty()) {
            const Interface* source = FindInterface(*out, i.copyOf);
            if (!source || source == &i) {
                std::cerr << path << ": " << i.name << " copies unknown " << i.copyOf << "\n";
                return false;
            }
            for (const InterfaceId& copied : source->ids)
                for (const InterfaceId& own : i.ids)
                    if (copied.isEvent && CellName(copied) == CellName(own)) {
                        std::cerr << path << ": " << i.name << " copies a cell name it has itself\n";
                        return false;
                    }
        }
    }
    return true;
}

std::string ArgType(const std::string& kind) {
    if (kind == "class")
        return "ClassID";
    if (kind == "handle")
        return "Handle";
    return "void*";
}

std::string SendParameters(const InterfaceId& id) {
    std::string text = "Statechart* const* slot";
    for (size_t i = 0; i < id.args.size(); ++i)
        text += ", " + ArgType(id.args[i]) + " a" + std::to_string(i + 1);
    return text;
}

std::string GenerateInterfaceHeader(const std::vector<Interface>& all, const char* tablePath) {
    std::ostringstream out;
    out << "// Generated from " << tablePath << " by kv_gameclasslist; edit the table, not this file.\n";
    out << "#pragma once\n\n#include \"engine/statechart/statechartinterface.h\"\n#include \"system/math/crc32.h\"\n\n"
           "#include <cstdint>\n\n";
    for (const Interface& i : all) {
        out << "class " << i.name << " {\npublic:\n";
        out << "    static constexpr const char* kName = \"" << i.name << "\";\n";
        out << "    static constexpr uint32_t kNameHash = ::Crc32::HashStringConst(\"" << i.name << "\");\n";
        out << "    // Registers the interface once; later calls return at once.\n";
        out << "    static void Register();\n";
        out << "    static StatechartDesc* GetDesc() { return s_desc; }\n\n";
        for (const InterfaceId& id : i.ids)
            out << "    static uint32_t " << CellName(id) << "; // " << (id.isEvent ? "interface event " : "general event ")
                << Hex8(id.constant) << "\n";
        if (!i.copyOf.empty()) {
            out << "    // Copies of " << i.copyOf << "'s interface-event ids.\n";
            for (const InterfaceId& id : FindInterface(all, i.copyOf)->ids)
                if (id.isEvent)
                    out << "    static uint32_t " << CellName(id) << ";\n";
        }
        out << "\n    // Null until registered.\n    static StatechartDesc* s_desc;\n};\n\n";
    }
    return out.str();
}

std::string GenerateSendDeclarations(const std::vector<Interface>& all, const char* tablePath) {
    std::ostringstream out;
    out << "// Generated from " << tablePath << " by kv_gameclasslist; included in the body of class Statechart.\n";
    out << "// The typed sends of the engine's interface events: 3 when the slot is null or nothing answered,\n"
           "// else the answer of the last handler called.\n";
    for (const Interface& i : all)
        for (const InterfaceId& id : i.ids)
            if (id.isEvent)
                out << "static int SendEvent_" << Hex8(id.constant) << "(" << SendParameters(id) << "); // "
                    << i.name << "\n";
    return out.str();
}

std::string GenerateInterfaceSource(const std::vector<Interface>& all, const char* tablePath) {
    std::ostringstream out;
    out << "// Generated from " << tablePath << " by kv_gameclasslist; edit the table, not this file.\n";
    out << "#include \"engine/statechart/statechartinterfaces.h\"\n\n#include \"engine/object/handle.h\"\n"
           "#include \"engine/statechart/statechart.h\"\n#include \"engine/statechart/statechartmanager.h\"\n\n";
    for (const Interface& i : all) {
        out << "StatechartDesc* " << i.name << "::s_desc = nullptr;\n";
        for (const InterfaceId& id : i.ids)
            out << "uint32_t " << i.name << "::" << CellName(id) << " = 0;\n";
        if (!i.copyOf.empty())
            for (const InterfaceId& id : FindInterface(all, i.copyOf)->ids)
                if (id.isEvent)
                    out << "uint32_t " << i.name << "::" << CellName(id) << " = 0;\n";
    }
    out << "\nnamespace {\n\n";
    for (const Interface& i : all)
        out << "Engine::StatechartInterfaces::DescriptionStorage g_interfaceStorage" << i.name << ";\n";
    out << "\n";
    for (const Interface& i : all) {
        out << "constexpr Engine::StatechartInterfaces::IdEntry kInterfaceIds" << i.name << "[] = {\n";
        for (const InterfaceId& id : i.ids)
            out << "    {0x" << Hex8(id.constant) << "u, \"" << id.name << "\", " << (id.isEvent ? "true" : "false")
                << ", " << id.args.size() << ", &" << i.name << "::" << CellName(id) << "},\n";
        if (i.ids.empty())
            out << "    {0, \"\", false, 0, nullptr},\n";
        out << "};\n";
        if (!i.copyOf.empty()) {
            out << "constexpr Engine::StatechartInterfaces::IdEntry kInterfaceCopies" << i.name << "[] = {\n";
            for (const InterfaceId& id : FindInterface(all, i.copyOf)->ids)
                if (id.isEvent)
                    out << "    {0x" << Hex8(id.constant) << "u, \"" << id.name << "\", true, " << id.args.size()
                        << ", &" << i.name << "::" << CellName(id) << "},\n";
            out << "};\n";
        }
    }
    out << "\nconstexpr Engine::StatechartInterfaces::InterfaceEntry kInterfaceCatalogue[] = {\n";
    for (const Interface& i : all) {
        size_t copies = 0;
        if (!i.copyOf.empty())
            for (const InterfaceId& id : FindInterface(all, i.copyOf)->ids)
                copies += id.isEvent ? 1 : 0;
        out << "    {\"" << i.name << "\", " << i.name << "::kNameHash, &" << i.name << "::Register, &" << i.name
            << "::s_desc, kInterfaceIds" << i.name << ", " << i.ids.size() << ", "
            << (i.copyOf.empty() ? "nullptr" : "kInterfaceCopies" + i.name) << ", " << copies << ", \"" << i.copyOf
            << "\"},\n";
    }
    out << "};\n\n} // namespace\n\n";

    for (const Interface& i : all) {
        out << "void " << i.name << "::Register() {\n";
        for (const std::string& inc : i.includes)
            out << "    " << inc << "::Register();\n";
        out << "    if (s_desc)\n        return;\n";
        out << "    s_desc = g_interfaceStorage" << i.name << ".Construct(kNameHash);\n";
        for (const InterfaceId& id : i.ids)
            out << "    " << CellName(id) << " = StatechartDesc::AllocateID(0x" << Hex8(id.constant) << "u);\n";
        if (!i.copyOf.empty())
            for (const InterfaceId& id : FindInterface(all, i.copyOf)->ids)
                if (id.isEvent)
                    out << "    " << CellName(id) << " = " << i.copyOf << "::" << CellName(id) << ";\n";
        out << "    if (StatechartManager* manager = StatechartManager::Get())\n"
               "        manager->RegisterDesc(s_desc);\n}\n\n";
    }

    for (const Interface& i : all)
        for (const InterfaceId& id : i.ids) {
            if (!id.isEvent)
                continue;
            out << "int Statechart::SendEvent_" << Hex8(id.constant) << "(" << SendParameters(id) << ") {\n";
            out << "    return SendTyped(slot, " << i.name << "::" << CellName(id);
            for (size_t a = 0; a < id.args.size(); ++a)
                out << ", a" << a + 1;
            out << ");\n}\n\n";
        }

    out << "namespace Engine::StatechartInterfaces {\n\n";
    out << "const InterfaceEntry* GetInterfaces() { return kInterfaceCatalogue; }\n";
    out << "uint32_t GetInterfaceCount() { return " << all.size() << "; }\n";
    out << "const char* GetSourceTable() { return \"" << tablePath << "\"; }\n\n";
    out << "void ResetAll() {\n";
    out << "    for (const InterfaceEntry& entry : kInterfaceCatalogue) {\n"
           "        for (uint32_t i = 0; i < entry.idCount; ++i)\n"
           "            if (entry.ids[i].cell)\n"
           "                *entry.ids[i].cell = 0;\n"
           "        for (uint32_t i = 0; i < entry.copyCount; ++i)\n"
           "            *entry.copies[i].cell = 0;\n"
           "    }\n";
    for (const Interface& i : all)
        out << "    g_interfaceStorage" << i.name << ".Destroy(&" << i.name << "::s_desc);\n";
    out << "}\n\n} // namespace Engine::StatechartInterfaces\n";
    return out.str();
}

bool WriteText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << path << ": cannot write\n";
        std::remove(path);
        return false;
    }
    return true;
}

} // namespace

int WriteInterfaces(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: kv_gameclasslist --interfaces <table> <output.h> <output.inc> <output.cpp>\n";
        return 2;
    }
    const char* table = argv[2];
    for (const char* p = table; *p; ++p)
        if (*p == '"' || *p == '\\') {
            std::cerr << table << ": the table path cannot be quoted into the output\n";
            return 1;
        }
    std::vector<Interface> all;
    if (!ReadInterfaces(table, &all))
        return 1;
    if (!WriteText(argv[3], GenerateInterfaceHeader(all, table)) ||
        !WriteText(argv[4], GenerateSendDeclarations(all, table)) ||
        !WriteText(argv[5], GenerateInterfaceSource(all, table)))
        return 1;
    return 0;
}
