// The Studio's image requests: logo upload, background uploads in groups of four, and background
// removal, each answered with the server as the service stored it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "model/records.h"

namespace service {

inline constexpr std::size_t max_logo_file = 2 * 1024 * 1024;
inline constexpr std::size_t max_background_file = 5 * 1024 * 1024;
inline constexpr std::size_t upload_group_size = 4;
inline constexpr std::chrono::milliseconds background_upload_timeout = std::chrono::seconds(30);

struct BackgroundUploadOutcome {
    // The answer with the highest revision (the earlier one on a tie), its backgrounds cached as far as
    // the cache could.
    model::Server server;
    std::optional<std::string> last_error;  // the last failed file's message
    std::size_t failed_count = 0;
    // Why the cache could not store the server's backgrounds; the uploads stand all the same.
    std::optional<core::Error> cache_error;
};

// The server after a background was removed, its backgrounds cached as far as the cache could.
struct BackgroundRemoval {
    model::Server server;
    // Why the cache could not store the server's backgrounds; the removal stands all the same.
    std::optional<core::Error> cache_error;
};

// Sends the logo file's bytes (at most 2 MiB; an empty file is allowed). A 204 answer is a success
// and gives null.
core::Result<core::json::Value> upload_logo(std::string_view base, std::string_view token, std::string_view server_id,
                                            const std::filesystem::path& path);

// One background file (1 byte to 5 MiB), answered with the updated server.
core::Result<model::Server> upload_background(const std::filesystem::path& path, std::string_view base,
                                              std::string_view server_id, std::string_view token);

// At most 4 files at once, the results in file order.
std::vector<core::Result<model::Server>> upload_batch(std::span<const std::filesystem::path> paths,
                                                      std::string_view base, std::string_view server_id,
                                                      std::string_view token);

// The error of an upload in which no file succeeded: the last failure, or a fixed text.
core::Error upload_failure_error(std::span<const std::string> failures);

// 1 to 8 files in groups of 4; SessionExpired from any file ends everything at once.
core::Result<BackgroundUploadOutcome> upload_backgrounds(std::string_view base, std::string_view token,
                                                         std::string_view server_id,
                                                         std::span<const std::filesystem::path> paths);

// Removes one background and answers the stored server with its backgrounds cached.
core::Result<BackgroundRemoval> delete_background(std::string_view base, std::string_view token,
                                                  std::string_view server_id, std::string_view background_id);

}  // namespace service
