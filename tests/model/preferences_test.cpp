// The data folder and "preferences.json" in real temporary folders: the file byte for byte, load
// failures and their texts, and a save that never leaves a half-written file.
#include "model/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "core/paths.h"
#include "platform/fs.h"
#include "preferences_fixture.h"

namespace {

namespace fs = std::filesystem;

using model_test::PreferencesFile;
using test_support::ScopedEnv;

// Checks where the data folder lies and what loading and saving do to "preferences.json" there.
// Loading creates the folder but no file, while saving expects the folder to exist, so tests that
// save first create it themselves. The failure tests look at the returned error and also at the
// disk afterwards, since a failed call must leave the earlier contents as they were.
TEST_F(PreferencesFile, DataFolderIsUnderLocalAppData) {
    EXPECT_EQ(model::data_dir(), root_ / "OrloLauncher");
    ScopedEnv empty("LOCALAPPDATA", "");
    EXPECT_EQ(model::data_dir(), fs::path("OrloLauncher"));
}

TEST_F(PreferencesFile, WithoutAnyBaseTheFolderIsRelativeAndTheLoadCreatesIt) {
    // Hides the fixture's own override until the end of this test.
    ScopedEnv local("LOCALAPPDATA", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(model::data_dir(), fs::path("data") / "OrloLauncher");

    const fs::path before = fs::current_path();
    // The folder is relative here, so the working directory moves into the temporary folder to
    // keep the load from creating "data" wherever the tests were started.
    fs::current_path(root_);
    const auto loaded = model::load_preferences();
    const bool created = fs::is_directory(root_ / "data" / "OrloLauncher");
    // The working directory belongs to the whole process. It is put back before the assertions,
    // because a failed ASSERT returns at once and would leave it changed for later tests.
    fs::current_path(before);
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_TRUE(created);
}

TEST_F(PreferencesFile, FirstStartGivesDefaultsAndWritesNothing) {
    const auto loaded = model::load_preferences();
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(*loaded, model::Preferences{});
    EXPECT_TRUE(fs::is_directory(folder()));
    // The folder was made by the load, but a missing file is not an error and is not written with
    // defaults.
    EXPECT_EQ(entries_in_folder(), 0u);
}

TEST_F(PreferencesFile, SavedFileByteForByte) {
    struct Case {
        const char* name;
        model::Preferences preferences;
        std::string file;
    };
    const Case cases[] = {
        {"defaults", {}, "{\n  \"selected\": null,\n  \"favorites\": [],\n  \"language\": \"\"\n}"},
        {"one favourite", {"city", {"city"}, "th"},
         "{\n  \"selected\": \"city\",\n  \"favorites\": [\n    \"city\"\n  ],\n  \"language\": \"th\"\n}"},
        {"non-ASCII and escapes", {"เมือง", {"a\"b\\c\n\x01"}, "zh-CN"},
         "{\n  \"selected\": \"เมือง\",\n  \"favorites\": [\n    \"a\\\"b\\\\c\\n\\u0001\"\n  ],\n  \"language\": \"zh-CN\"\n}"},
    };
    // Saving does not create the folder.
    fs::create_directories(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on this replaces an existing file, so both a first save and an
        // overwrite are covered.
        ASSERT_TRUE(model::save_preferences(c.preferences));
        EXPECT_EQ(read(), c.file);
        EXPECT_EQ(entries_in_folder(), 1u);  // no temporary left beside it
        const auto loaded = model::load_preferences();
        ASSERT_TRUE(loaded) << loaded.error().message();
        EXPECT_EQ(*loaded, c.preferences);
    }
    // Line by line with their line feeds: 2 + 20 + 19 + 17, and 1 for the closing brace, which has
    // no line feed after it.
    EXPECT_EQ(cases[0].file.size(), 59u);
}

TEST_F(PreferencesFile, SaveThenLoadGivesEqualPreferences) {
    fs::create_directories(folder());
    // The favourites are out of order on purpose; they are kept as a set, so the order given does
    // not matter for equality.
    const model::Preferences preferences{"b", {"c", "a", "b", "日本"}, "ja"};
    ASSERT_TRUE(model::save_preferences(preferences));
    const auto loaded = model::load_preferences();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, preferences);
}

TEST_F(PreferencesFile, LoadFailures) {
    struct Case {
        const char* name;
        std::string file;
        std::string message;
        std::string cause;  // empty: no cause
    };
    // The columns point at the last character read: 2 is the closing brace of "{}", 4 the final
    // letter of "null". A byte-order mark is refused as bad JSON, not skipped.
    const Case cases[] = {
        {"empty object", "{}", "Invalid preferences.json", "missing field `favorites` at line 1 column 2"},
        {"null", "null", "Invalid preferences.json", "invalid type: null, expected struct Preferences at line 1 column 4"},
        {"not JSON", "favorites", "Invalid preferences.json", ""},
        {"not UTF-8", "{\"favorites\":[\"\xFF\"]}", "stream did not contain valid UTF-8", ""},
        {"byte-order mark", "\xEF\xBB\xBF{\"favorites\":[]}", "Invalid preferences.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.file);
        const auto loaded = model::load_preferences();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message(), c.message);
        // JSON and field errors share one message and carry the detail as their cause. Bytes that
        // are not UTF-8 have a message of their own and no cause.
        if (c.message == "Invalid preferences.json") {
            ASSERT_NE(loaded.error().cause(), nullptr);
            if (!c.cause.empty()) {
                EXPECT_EQ(loaded.error().cause()->message(), c.cause);
            }
        } else {
            EXPECT_EQ(loaded.error().cause(), nullptr);
        }
        EXPECT_EQ(read(), c.file);  // a bad file is left as it was
    }
}

TEST_F(PreferencesFile, AFolderInPlaceOfTheFileIsAnIoError) {
    // Makes a folder at the path of the file itself.
    fs::create_directories(file());
    const auto loaded = model::load_preferences();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "preferences.json is not a regular file");
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(PreferencesFile, AFilePastOneMebibyteIsNotRead) {
    // 19 bytes of valid JSON and 1,048,576 spaces, so 19 bytes past the limit. Spaces after the
    // value are allowed, which leaves the size as the only reason to refuse it.
    write("{\"favorites\":[\"a\"]}" + std::string(1024 * 1024, ' '));
    const auto loaded = model::load_preferences();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "preferences.json is too large");
}

TEST_F(PreferencesFile, LoadAcceptsAnyFormTheReaderTakes) {
    // The array form goes by position: selection, favourites, then a language that may be left
    // out. The repeated "a" collapses into one.
    write(" [ null , [\"a\",\"a\"] ] \r\n");
    const auto loaded = model::load_preferences();
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(*loaded, (model::Preferences{std::nullopt, {"a"}, ""}));
}

TEST_F(PreferencesFile, SaveIntoADeletedFolderFailsAndCreatesNothing) {
    // No load has run, so the data folder does not exist yet.
    const auto saved = model::save_preferences(model::Preferences{});
    ASSERT_FALSE(saved);
    // The system's own text for a file in a missing folder, whatever the system.
    const auto missing = platform::create_new_file(folder() / "probe");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
    EXPECT_EQ(saved.error().message(), missing.error().error.message());
    // Neither the save nor the probe may have made the folder.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(PreferencesFile, FailedReplaceKeepsTheOldFileAndRemovesTheTemporary) {
    // A folder where the file should be cannot be renamed over: the save fails after writing.
    fs::create_directories(file() / "occupied");
    const auto saved = model::save_preferences(model::Preferences{"x", {}, ""});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(fs::is_directory(file() / "occupied"));
    // The one entry is the folder named "preferences.json"; "occupied" lies inside it and is not
    // counted.
    EXPECT_EQ(entries_in_folder(), 1u);

}

TEST_F(PreferencesFile, FailedSaveLeavesThePreviousFileWhole) {
    fs::create_directories(folder());
    const model::Preferences first{"first", {"a", "b"}, "en"};
    ASSERT_TRUE(model::save_preferences(first));
    const std::string before = read();

    // The data folder replaced by a file: nothing can be created beside the old file's place.
    fs::rename(folder(), root_ / "moved");
    // A plain file now stands at the folder's path.
    std::ofstream(folder()) << "not a folder";
    EXPECT_FALSE(model::save_preferences(model::Preferences{"second", {}, ""}));
    // Must go first: a folder cannot be renamed onto a plain file.
    fs::remove(folder());
    fs::rename(root_ / "moved", folder());

    EXPECT_EQ(read(), before);
    EXPECT_EQ(entries_in_folder(), 1u);
    EXPECT_EQ(*model::load_preferences(), first);
}

}  // namespace
