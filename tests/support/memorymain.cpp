// The object model's and the game layer's tests run with memory set up as the program start-up leaves it.
#include "kestle/memory/membootstrap.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!System::Memory::BootstrapStart()) {
        std::fprintf(stderr, "memory bootstrap failed\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    System::Memory::BootstrapStop();
    return result;
}
