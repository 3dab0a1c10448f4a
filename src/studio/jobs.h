// The bodies of the Studio's background jobs. Each runs on its own detached thread with copies of
// its inputs, makes its service requests in order, sends exactly one `JobMessage` and ends; a send
// to a Studio that has gone is dropped.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/json.h"
#include "model/records.h"
#include "studio/records.h"

namespace studio {

using JobSender = core::Sender<JobMessage>;

// What every job receives besides its own inputs.
struct JobContext {
    std::string api_url;
    std::string token;
    JobSender tx;
};

// "/api/servers" read as a catalogue, the first server with the id, its logo cached.
core::Result<model::Server> fetch_server(std::string_view api_url, std::string_view token, std::string_view server_id);
// Caches the logos of at most 8 servers at once, each on its own scoped thread; errors are ignored.
void fetch_logos_batch(std::span<model::Server> batch, std::string_view api_url);
void load_logo_worker(std::string_view api_url, model::Server& server);

void load_job(JobContext context);
// The answer must be the server `server_id`: one for another server is a failure, so that the form
// keeps its edits instead of switching to that server.
void save_job(JobContext context, std::string server_id, std::string method, std::string path, core::json::Value body);
void create_server_job(JobContext context, std::string owner_id, model::Server server);
void members_job(JobContext context, std::string path);
void member_change_job(JobContext context, std::string server_id, std::string user_id, std::optional<std::string> role);
void remove_logo_job(JobContext context, std::string server_id);
void logo_upload_job(JobContext context, std::string server_id, std::filesystem::path path);
void backgrounds_job(JobContext context, model::Server server);
void remove_background_job(JobContext context, std::string server_id, std::string background_id);
void backgrounds_upload_job(JobContext context, std::string server_id, std::vector<std::filesystem::path> paths);

}  // namespace studio
