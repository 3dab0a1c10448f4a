// One check that the POSIX and the Win32 suites share: the metadata of a file tells it from the file it
// was after its write time was put back, and after another file replaced it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/fs.h"

namespace test_support {

inline void expect_versions_told_apart(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::ofstream(folder / "old", std::ios::binary) << "old bytes";
    std::ofstream(folder / "new", std::ios::binary) << "new bytes";
    const auto old_file = platform::metadata(folder / "old").value();
    const auto new_file = platform::metadata(folder / "new").value();
    EXPECT_NE(old_file.file_id, new_file.file_id);
    EXPECT_EQ(old_file.volume, new_file.volume);

    // A write time put back is still told apart by the change time, which only moves forward.
    const auto long_ago = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2001} / 1 / 1}});
    fs::last_write_time(folder / "old", fs::file_time_type(long_ago));
    const auto backdated = platform::metadata(folder / "old").value();
    EXPECT_EQ(backdated.modified, long_ago);
    EXPECT_GT(backdated.changed, long_ago);
    EXPECT_EQ(backdated.file_id, old_file.file_id);

    ASSERT_TRUE(platform::replace_file(folder / "new", folder / "old").has_value());
    const auto replaced = platform::metadata(folder / "old").value();
    EXPECT_EQ(replaced.file_id, new_file.file_id);
    EXPECT_EQ(replaced.modified, new_file.modified);
    auto opened = platform::open_no_follow(folder / "old", platform::OpenAs::file);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->info()->file_id, new_file.file_id);
}

}  // namespace test_support
