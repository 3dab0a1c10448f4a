// The preferences suites' fixture: LOCALAPPDATA pointed at a fresh temporary folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "core/paths.h"
#include "test_support.h"

namespace model_test {

// Gives each test its own data folder on the real disk by overriding LOCALAPPDATA, with helpers
// that reach the file directly instead of through the code under test.
class PreferencesFile : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("orlo-model-" + std::to_string(std::random_device()()));
        // `create_directory` answers false for a folder that already exists, so a clash of random
        // names fails the test instead of sharing files.
        ASSERT_TRUE(std::filesystem::create_directory(root_));
        local_.emplace("LOCALAPPDATA", core::path_to_utf8(root_));
    }
    void TearDown() override {
        // The override ends before the folder it points to is deleted.
        local_.reset();
        // With an error code the removal does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path folder() const { return root_ / "OrloLauncher"; }
    std::filesystem::path file() const { return folder() / "preferences.json"; }

    void write(const std::string& bytes) {
        std::filesystem::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::size_t entries_in_folder() const {
        // Throws when the folder is missing, so call it only once the folder exists.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path root_;
    std::optional<test_support::ScopedEnv> local_;
};

}  // namespace model_test
