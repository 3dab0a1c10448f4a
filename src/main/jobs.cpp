// The Launcher's job bodies: each calls one blocking operation of the service client, the updater or
// the FiveM launch and sends what it answered, unchanged.
#include "main/jobs.h"

#include <algorithm>
#include <span>
#include <utility>

#include "fivem/launch.h"
#include "service/catalog.h"
#include "service/session.h"
#include "updater/updater.h"

namespace launcher {

void run_update_check(core::Sender<UpdateMessage> tx, std::string base) {
    tx.send(UpdateMessage{UpdateMessage::Checked{updater::check_for_update(base)}});
}

void run_update_install(core::Sender<UpdateMessage> tx, std::string base, model::Release release) {
    tx.send(UpdateMessage{UpdateMessage::Installed{updater::download_and_install_update(base, release)}});
}

void run_catalog_fetch(core::Sender<CatalogResult> tx, std::string base) { tx.send(service::fetch_servers(base)); }

void run_sign_in(core::Sender<SignInResult> tx, std::string base) { tx.send(service::discord_sign_in(base)); }

void run_play(core::Sender<ActionResult> tx, std::string base, std::string token, std::string address,
              model::LaunchSettings settings) {
    if (auto me = service::fetch_me(base, token); !me) {
        tx.send(std::unexpected(me.error()));
        return;
    }
    auto launched = fivem::launch_fivem(address, std::nullopt, settings);
    if (!launched) {
        tx.send(std::unexpected(launched.error()));
        return;
    }
    std::string text = "FiveM launch requested";
    if (*launched) text += ". Possible damaged mod: " + **launched;
    tx.send(std::move(text));
}

void run_open_invite(core::Sender<ActionResult> tx, std::string url) {
    if (auto opened = service::open_discord_invite(url); !opened) {
        tx.send(std::unexpected(opened.error()));
        return;
    }
    tx.send(std::string("Discord invite opened"));
}

void run_sign_out(core::Sender<ActionResult> tx, std::string base, std::string token) {
    auto done = service::sign_out_request(base, token);
    // A 401 says the service no longer knows the token: the session has ended all the same, and
    // what the status line says about why (an expired session) stays.
    if (!done && done.error().http_status() == 401) {
        tx.send(std::optional<std::string>());
        return;
    }
    if (!done) {
        tx.send(std::unexpected(done.error()));
        return;
    }
    tx.send(std::string("Signed out"));
}

void poll_server_statuses(core::Sender<service::StatusMessage> tx, std::vector<model::Server> servers) {
    const std::span<const model::Server> all(servers);
    for (std::size_t start = 0, batch = 0; start < all.size(); start += service::probe_batch_size, ++batch) {
        const std::size_t count = std::min(service::probe_batch_size, all.size() - start);
        service::probe_status_batch(all.subspan(start, count), batch, tx);
        // A marker that cannot be sent means nobody reads the answers any more.
        if (!tx.send({batch_marker_index, service::ServerStatus{service::ServerStatus::Checking{}}})) return;
    }
}

}  // namespace launcher
