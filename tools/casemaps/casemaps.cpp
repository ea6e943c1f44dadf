// Writes the script strings' Unicode case maps from one data file of lines
// "U key result" (upper case) and "L key result" (lower case), hex code points of the
// Basic Multilingual Plane. Fails on a bad line, a repeated or unsorted key.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <case pairs> <output .cpp>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::vector<std::pair<unsigned, unsigned>> upper, lower;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string which;
        unsigned key = 0, result = 0;
        if (!(fields >> which >> std::hex >> key >> result) || (which != "U" && which != "L") || key == 0 ||
            key > 0xFFFF || result > 0xFFFF) {
            std::fprintf(stderr, "%s:%d: bad line\n", argv[1], lineNumber);
            return 1;
        }
        auto& list = which == "U" ? upper : lower;
        if (!list.empty() && list.back().first >= key) {
            std::fprintf(stderr, "%s:%d: key not above the one before\n", argv[1], lineNumber);
            return 1;
        }
        list.emplace_back(key, result);
    }
    std::ofstream out(argv[2]);
    out << "// Generated from casemaps.txt; do not edit.\n#include \"vesk/text/scriptstring.h\"\n\nnamespace Vesk {\n\n";
    auto write = [&](const char* name, const std::vector<std::pair<unsigned, unsigned>>& list) {
        out << "const uint16_t k" << name << "Keys[] = {";
        for (size_t i = 0; i < list.size(); ++i)
            out << (i % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << list[i].first << ",";
        out << "\n    0};\nconst uint16_t k" << name << "Values[] = {";
        for (size_t i = 0; i < list.size(); ++i)
            out << (i % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << list[i].second << ",";
        out << "\n    0};\nconst uint32_t k" << name << "Count = " << std::dec << list.size() << ";\n\n";
    };
    write("UpperCase", upper);
    write("LowerCase", lower);
    out << "} // namespace Vesk\n";
    return out ? 0 : 1;
}
