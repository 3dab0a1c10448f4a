// The Launcher's actions: guards, copies of what the job needs, a fresh channel whose receiver the
// Launcher keeps, and the job started on its own thread.
#include <utility>

#include "core/answer.h"
#include "core/jobs.h"
#include "main/jobs.h"
#include "main/launcher.h"

namespace launcher {

void Launcher::refresh_servers(Cx& cx) {
    // A catalogue job still holding its slot makes this a no-op, so repeated calls neither start a
    // second fetch nor move last_refresh.
    if (catalog_rx) return;
    last_refresh = cx.app().now();
    core::start_job([tx = core::fresh_channel(catalog_rx), base = api_base]() mutable {
        run_catalog_fetch(std::move(tx), std::move(base));
    });
}

void Launcher::refresh_statuses(Cx&) {
    // There is no guard here: a new poll takes the slot of a running one, whose next batch marker
    // then fails to send. That job stops, and its indices into the older list never reach the new
    // statuses.
    auto tx = core::fresh_channel(status_rx);
    statuses.assign(servers.size(), service::ServerStatus{service::ServerStatus::Checking{}});
    core::start_job([tx = std::move(tx), list = servers]() mutable {
        poll_server_statuses(std::move(tx), std::move(list));
    });
}

void Launcher::sign_in(Cx&) {
    if (sign_in_rx || installing_update) return;
    auto tx = core::fresh_channel(sign_in_rx);
    status = "Sign in to Discord in your browser (up to 5 minutes)";
    core::start_job([tx = std::move(tx), base = api_base]() mutable { run_sign_in(std::move(tx), std::move(base)); });
}

void Launcher::play(Cx& cx) {
    if (action_rx || installing_update) return;
    // Without a session the press only starts a sign-in, not a play job. This comes before the
    // check of selected because end_session empties servers, and a signed-out press would
    // otherwise do nothing.
    if (!session) {
        sign_in(cx);
        return;
    }
    if (selected >= servers.size()) return;
    const model::Server& server = servers[selected];
    auto tx = core::fresh_channel(action_rx);
    status = "Restarting FiveM and connecting…";
    // The job gets copies, since the session can end and servers can change while it runs on its
    // own thread.
    core::start_job([tx = std::move(tx), base = api_base, token = session->token, address = server.address,
                     settings = server.launch]() mutable {
        run_play(std::move(tx), std::move(base), std::move(token), std::move(address), settings);
    });
}

void Launcher::open_server_invite(Cx&) {
    if (action_rx || selected >= servers.size() || !servers[selected].discord_url) return;
    core::start_job([tx = core::fresh_channel(action_rx), url = *servers[selected].discord_url]() mutable {
        run_open_invite(std::move(tx), std::move(url));
    });
}

void Launcher::install_update(Cx&) {
    // The start-up check uses update_rx too, so no install starts while that slot is held.
    if (update_rx || action_rx || sign_in_rx || studio || !update) return;
    auto tx = core::fresh_channel(update_rx);
    installing_update = true;
    core::start_job([tx = std::move(tx), base = api_base, release = *update]() mutable {
        run_update_install(std::move(tx), std::move(base), std::move(release));
    });
}

std::optional<model::Session> Launcher::end_session() {
    studio.reset();
    content.reset();
    servers.clear();
    statuses.clear();
    // Dropping the receivers keeps a late answer from refilling the lists just cleared.
    catalog_rx.reset();
    status_rx.reset();
    return std::exchange(session, std::nullopt);
}

void Launcher::sign_out(Cx&) {
    // The session ends here before the service is asked, so a failed request still leaves the user
    // signed out locally.
    std::optional<model::Session> ended = end_session();
    if (!ended) return;
    core::start_job([tx = core::fresh_channel(action_rx), base = api_base, token = std::move(ended->token)]() mutable {
        run_sign_out(std::move(tx), std::move(base), std::move(token));
    });
}

}  // namespace launcher
