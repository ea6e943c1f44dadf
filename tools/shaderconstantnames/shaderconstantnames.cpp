// Writes the shader-constant name table and the fixed register table from one data
// file of lines "id name register" (register "-" when the shader's own table gives it).
// Fails when an id is missing, repeated or out of range, or a name does not fit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data file> <output .cpp>\n", argv[0]);
        return 2;
    }
    constexpr int kCount = 310;
    constexpr size_t kSlot = 128;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::vector<std::string> names(kCount);
    std::vector<int> registers(kCount, -1);
    std::vector<int> seen(kCount, 0);
    std::vector<int> order;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int id = -1;
        std::string name, reg;
        if (!(fields >> id >> name >> reg) || id < 0 || id >= kCount || name.size() >= kSlot) {
            std::fprintf(stderr, "%s:%d: bad line\n", argv[1], lineNumber);
            return 1;
        }
        if (seen[id]++) {
            std::fprintf(stderr, "%s:%d: id %d repeated\n", argv[1], lineNumber, id);
            return 1;
        }
        names[id] = name;
        registers[id] = reg == "-" ? -1 : std::atoi(reg.c_str());
        order.push_back(id);
    }
    for (int i = 0; i < kCount; ++i)
        if (!seen[i]) {
            std::fprintf(stderr, "%s: id %d missing\n", argv[1], i);
            return 1;
        }
    std::ofstream out(argv[2]);
    out << "// Generated from " << "shaderconstantnames.txt" << "; do not edit.\n";
    out << "#include \"graphic/shaderconstantnames.h\"\n\nnamespace Graphic {\n\n";
    out << "const char ShaderConstantNames[kShaderConstantNameCount][kShaderConstantNameSlot] = {\n";
    for (int i = 0; i < kCount; ++i)
        out << "    \"" << names[i] << "\",\n";
    out << "};\n\nconst int16_t ShaderConstantFixedRegisters[kShaderConstantNameCount] = {\n";
    for (int i = 0; i < kCount; ++i)
        out << "    " << registers[i] << ",\n";
    out << "};\n\nconst uint16_t ShaderConstantDataFileIds[] = {\n";
    for (int id : order)
        out << "    " << id << ",\n";
    out << "};\nconst uint32_t ShaderConstantDataFileIdCount = " << order.size() << ";\n\n} // namespace Graphic\n";
    return out ? 0 : 1;
}
