#pragma once
// A fresh temporary folder per test, and helpers to fill it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace discovery_test {

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / "glimgate-discovery" / info->test_suite_name() / info->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Writes `text` to `relative` below the folder, creating parent folders.
    fs::path write(const fs::path& relative, const std::string& text, fs::perms perms = fs::perms::none) const {
        const auto path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        if (perms != fs::perms::none) fs::permissions(path, perms);
        return path;
    }
    fs::path root;
};

}  // namespace discovery_test
