#include "platform/registry/registry.h"

#include "platform/folders/folders.h"
#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(RegistryValues, KeysAndValuesFromTheRegistryFile) {
    TestSupport::XdgFolders xdg;
    using namespace Platform::Registry;
    Platform::Registry::Key key = nullptr;
    EXPECT_EQ(OpenKey(Root::LocalMachine, "SOFTWARE\\A", &key), kNotFound); // no file
    EXPECT_EQ(key, nullptr);

    ASSERT_TRUE(Platform::Folders::CreateFolderTree(xdg.UserProductFolder().c_str()));
    {
        std::ofstream out(xdg.UserProductFolder() + "/Registry.ini");
        out << "[SOFTWARE\\A]\nName=Value\nLong=" << std::string(300, 'z') << "\n";
    }
    char path[Platform::Folders::kMaxPath];
    ASSERT_TRUE(GetRegistryFilePath(path, sizeof(path)));
    EXPECT_EQ(std::string(path), xdg.UserProductFolder() + "/Registry.ini");

    EXPECT_EQ(OpenKey(Root::LocalMachine, "SOFTWARE\\B", &key), kNotFound);
    ASSERT_EQ(OpenKey(Root::LocalMachine, "software\\a", &key), kSuccess);
    uint8_t data[16] = {};
    uint32_t size = sizeof(data);
    EXPECT_EQ(QueryValue(key, "name", data, &size), kSuccess);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "Value");
    size = sizeof(data);
    EXPECT_EQ(QueryValue(key, "Missing", data, &size), kNotFound);
    size = sizeof(data);
    EXPECT_EQ(QueryValue(key, "Long", data, &size), kMoreData);
    EXPECT_EQ(size, 300u);
    size = 0;
    EXPECT_EQ(QueryValue(key, "Long", nullptr, &size), kSuccess); // a length query
    EXPECT_EQ(size, 300u);
    CloseKey(key);
}
