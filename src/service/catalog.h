// The public server catalogue and the caching of every server's logo and background images.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "model/records.h"
#include "service/url.h"

namespace service {

inline constexpr std::size_t max_catalog_servers = 100;
inline constexpr std::size_t max_backgrounds = 8;
inline constexpr std::size_t media_batch_size = 8;

// The catalogue in its order, every server validated, with the logo and background files cached as
// far as they could be. The first media error in catalogue order ends it.
core::Result<std::vector<model::Server>> fetch_servers(std::string_view base);

// Clears `logo_path` and, when the server has a logo, stores it from the service's logo path and
// sets `logo_path` to the file.
core::Status cache_logo(std::string_view base, model::Server& server);

// Sets every background's `image_path` to its cached file, downloading missing ones; a single image
// that fails only leaves its path absent.
core::Status cache_backgrounds(std::string_view base, model::Server& server);

// True for 1 to 64 of A-Z, a-z, 0-9 and "-".
bool is_background_id(std::string_view id);

// The fan-outs: one batch of at most 8 servers; one server's logo and backgrounds; all backgrounds
// of one server (a worker that ended abnormally gives `core::task_stopped_error`); one background.
core::Status fetch_media_batch(std::string_view base, std::span<model::Server> servers);
core::Status fetch_server_media(std::string_view base, model::Server& server);
core::Status fetch_backgrounds_parallel(const Url& base, model::Server& server, const std::filesystem::path& folder);
void fetch_background_image(const Url& base, const model::Server& server, model::BackgroundImage& background,
                            const std::filesystem::path& folder);

}  // namespace service
