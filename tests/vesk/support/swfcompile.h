#pragma once
// Test movies from swfgen's text form; a description that does not compile fails the test.

#include "swfgen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> Compile(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SwfGen::Compile(text, &bytes, &error)) << error;
    return bytes;
}
