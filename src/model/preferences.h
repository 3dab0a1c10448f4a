// The per-user data folder and the preferences file "preferences.json" inside it.
#pragma once

#include <filesystem>
#include <string>

#include "core/error.h"
#include "model/records.h"

namespace model {

// "OrloLauncher" under the platform's per-user data folder base, else under the relative folder
// "data". Read anew on every call; creates nothing.
std::filesystem::path data_dir();

// Creates the data folder when missing and reads "preferences.json". A missing file gives the
// default preferences and writes nothing; a file that does not parse gives "Invalid preferences.json"
// with the JSON error as its cause. Only a plain file (or a link to one) of at most 1 MiB is read:
// anything else gives "preferences.json is not a regular file" or "preferences.json is too large".
core::Result<Preferences> load_preferences();

// Writes "preferences.json" (two-space indent, no final line feed) through a temporary file beside it
// that is synced and renamed over it, so a failed save leaves the previous file whole. Does not
// create the data folder.
core::Status save_preferences(const Preferences& preferences);

// The exact text `save_preferences` writes.
core::Result<std::string> preferences_document(const Preferences& preferences);

}  // namespace model
