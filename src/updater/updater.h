// The signed self-updater: the start-up check of the signed update manifest, and the download,
// double digest check and start of the installer that the user asked for.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/error.h"
#include "model/records.h"
#include "platform/fs.h"
#include "updater/crypto.h"
#include "updater/installer.h"

namespace updater {

// The Ed25519 key that signs update manifests, as 64 hexadecimal digits; empty in a build without
// one, which then never offers an update.
extern const std::string_view UPDATE_PUBLIC_KEY;
// The version of this build.
extern const std::string_view INSTALLED_VERSION;

// What a check depends on besides the service. The defaults are the build's own values.
struct CheckOptions {
    std::string public_key = std::string(UPDATE_PUBLIC_KEY);
    std::string installed_version = std::string(INSTALLED_VERSION);
    // For the whole exchange, body included.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
};

// What an install depends on besides the service. The defaults are the product's.
struct InstallOptions {
    // For the whole download, body included.
    std::chrono::milliseconds timeout = std::chrono::seconds(240);
    // The running program's path; none asks the system.
    std::optional<std::filesystem::path> program_path;
    // Where the update folder is made; none: the user's temporary folder.
    std::optional<std::filesystem::path> temp_dir;
};

// Fetches and verifies the signed manifest below `base`: the published Release when it is newer than
// the installed version, none when it is not or when nothing is published (404), or the error.
core::Result<std::optional<model::Release>> check_for_update(std::string_view base, const CheckOptions& options = {});

// Downloads the installer of `release` into a new temporary folder, checks its size and SHA-256
// digest while streaming and again from disk, and starts it: with the silent-install switches when
// the program was installed by such an installer, with no arguments otherwise. Success means the
// installer runs; on every failure the folder is gone again.
core::Status download_and_install_update(std::string_view base, const model::Release& release,
                                         const InstallOptions& options = {});

// The check of a fetched manifest's bytes (at most 16 KiB): the envelope, its signature under `key`
// over exactly the payload, then the Release and its rules; the Release when it is newer than
// `installed_version`, none when it is not.
core::Result<std::optional<model::Release>> read_manifest(std::string_view body, const PublicKey& key,
                                                          std::string_view installed_version);

// (major, minor, patch); tuples compare part by part, major first.
using Version = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// Exactly three "."-separated parts of 1 to 9 ASCII digits each, without a leading zero unless the
// part is "0"; anything else is none.
std::optional<Version> parse_version(std::string_view text);

// The rules a Release must meet before it is offered or downloaded (the installed version is not
// among them): a version, channel "stable", target "windows-x64", filename "orlo-launcher-" + version
// + ".exe", size 1 to 256 MiB, a digest of 64 lower-case hexadecimal digits. Any failure is
// "Invalid update manifest".
core::Status check_release(const model::Release& release);

// Reads `file` from its start and checks it holds exactly `release.size` bytes whose SHA-256 digest
// is `release.sha256`. Nothing is written.
core::Status verify_downloaded_file(const platform::File& file, const model::Release& release);

// "Invalid update public key".
core::Error invalid_key_error();

}  // namespace updater
