// swfgen DESCRIPTION OUTPUT: writes the SWF bytes of a movie description.
// swfgen --cpp HEADER NAME DESCRIPTION OUTPUT: writes them as a C++ array NAME.
#include "swfgen.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

int main(int argc, char** argv) {
    const bool cpp = argc == 6 && std::strcmp(argv[1], "--cpp") == 0;
    if (argc != 3 && !cpp) {
        std::fprintf(stderr, "usage: swfgen DESCRIPTION OUTPUT\n       swfgen --cpp HEADER NAME DESCRIPTION OUTPUT\n");
        return 2;
    }
    const char* input = argv[cpp ? 4 : 1];
    const char* output = argv[cpp ? 5 : 2];
    std::ifstream in(input);
    if (!in) {
        std::fprintf(stderr, "swfgen: cannot read %s\n", input);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SwfGen::Compile(text.str(), &bytes, &error)) {
        std::fprintf(stderr, "swfgen: %s: %s\n", input, error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    if (cpp) {
        const std::string source = SwfGen::CppArray(bytes, argv[2], argv[3]);
        out.write(source.data(), static_cast<std::streamsize>(source.size()));
    } else {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) {
        std::fprintf(stderr, "swfgen: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
