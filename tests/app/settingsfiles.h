#pragma once
// A fixture for the settings-file tests: XDG folders in a temporary folder, which is
// also the working folder (so "DefaultBindings.map" is read from there).

#include "app/settings.h"
#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace SettingsTest {

class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(m_oldFolder, sizeof(m_oldFolder)), nullptr);
        ASSERT_EQ(chdir(xdg.root.c_str()), 0);
        Settings::ForgetWorkingFolder();
    }
    void TearDown() override {
        EXPECT_EQ(chdir(m_oldFolder), 0);
        Settings::ForgetWorkingFolder();
    }
    static void WriteFile(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void WriteIni(const std::string& content) { WriteFile(Settings::GetIniPath(), content); }
    void WriteDefaults(const std::string& content) { WriteFile(xdg.root + "/DefaultBindings.map", content); }
    std::string Ini() { return ReadFile(Settings::GetIniPath()); }

    TestSupport::XdgFolders xdg;

private:
    char m_oldFolder[4096] = {};
};

} // namespace SettingsTest
