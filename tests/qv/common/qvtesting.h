#pragma once
// What the qv tests share: a file's whole content.

#include <fstream>
#include <sstream>
#include <string>

namespace QvTesting {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace QvTesting
