#include "platform/aio/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Platform::Aio;

bool WaitDone(Reader* reader, std::atomic<int>* wakes, int count) {
    for (int i = 0; i < 10000; ++i) {
        if (wakes->load() >= count && reader->IsDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(SystemReader, DirectAlignedAndRefusedDirectReadsBothDeliver) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kv_reader_" + std::to_string(::getpid()))).string();
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());

    Reader* reader = CreateSystemReader();
    std::atomic<int> wakes{0};
    reader->SetWake([](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &wakes);
    OpenedFile file{};
    NativeError error{};
    ASSERT_TRUE(reader->Open(path.c_str(), &file, &error));
    EXPECT_EQ(file.size, data.size());

    struct Case {
        const char* label;
        size_t offset; // into the aligned buffer; not a multiple of 512 makes direct reads refuse
        size_t size;
        uint64_t position;
        int64_t expected;
    };
    const Case cases[] = {
        {"aligned", 0, 8192, 4096, 8192},
        {"aligned past the end", 0, 8192, 16384, 20000 - 16384},
        {"unaligned buffer", 3, 1000, 777, 1000},
    };
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, 16384));
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(reader->StartRead(file.handle, buffer + c.offset, c.size, c.position, &error));
        ASSERT_TRUE(WaitDone(reader, &wakes, ++count));
        EXPECT_EQ(reader->Result(&error), c.expected);
        EXPECT_EQ(error, NativeError::None);
        EXPECT_EQ(std::memcmp(buffer + c.offset, data.data() + c.position, static_cast<size_t>(c.expected)), 0);
    }
    std::free(buffer);
    reader->Close(file.handle);
    EXPECT_FALSE(reader->Open((path + ".missing").c_str(), &file, &error));
    EXPECT_EQ(error, NativeError::FileNotFound);
    DestroySystemReader(reader);
    std::filesystem::remove(path);
}

} // namespace
