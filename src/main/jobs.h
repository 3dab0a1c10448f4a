// The bodies of the Launcher's background jobs. Each runs on a detached thread, owns copies of its
// inputs and the only sender of its channel, and answers once (the status job many times); a failed
// send, whose receiver is gone, drops the answer.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/channel.h"
#include "main/launcher.h"
#include "model/records.h"
#include "service/status.h"

namespace launcher {

// The status job's end-of-batch marker: the largest index with `Checking`.
inline constexpr std::uint64_t batch_marker_index = std::numeric_limits<std::uint64_t>::max();

void run_update_check(core::Sender<UpdateMessage> tx, std::string base);
void run_update_install(core::Sender<UpdateMessage> tx, std::string base, model::Release release);
void run_catalog_fetch(core::Sender<CatalogResult> tx, std::string base);
void run_sign_in(core::Sender<SignInResult> tx, std::string base);
void run_play(core::Sender<ActionResult> tx, std::string base, std::string token, std::string address,
              model::LaunchSettings settings);
void run_open_invite(core::Sender<ActionResult> tx, std::string url);
// "Signed out"; no text when the service no longer knew the token (401), since the session is over
// then too; or the error.
void run_sign_out(core::Sender<ActionResult> tx, std::string base, std::string token);
// Probes the servers in batches of 8 in list order, sending the marker after each batch, and stops
// early once the marker can no longer be sent.
void poll_server_statuses(core::Sender<service::StatusMessage> tx, std::vector<model::Server> servers);

}  // namespace launcher
