// The Studio entity: creation, the one-job-at-a-time rule with its time-outs, the 150 ms poll that
// applies job and colour results, and the merge of servers fetched again after a media change.
#include "studio/studio.h"

#include <algorithm>
#include <utility>

#include "core/answer.h"
#include "core/jobs.h"
#include "studio/jobs.h"
#include "studio/roles.h"
#include "ui/color_text.h"

namespace studio {

namespace {

// Runs background work one job at a time and turns the answers into state. A starter hands a
// closure to start_job, which keeps the receiver in `job` and sends the other end to a thread. The
// poll later takes the answer, or makes a time-out error in its place, and apply_job_message
// changes the state by kind of result. The colour dialog has its own receiver, read on the same
// tick. Media results are merged into the open form, so that a differing draft is not overwritten.
constexpr std::string_view timed_out_text = "The request timed out and may have been saved. Reload before retrying.";

}  // namespace

Studio::Studio(std::string api_url_, model::Session session_, Cx& cx)
    : api_url(std::move(api_url_)), session(std::move(session_)), focus_handle(cx.focus_handle()) {
    // This occupies `job` at once, so other starters are refused until the first load is answered
    // or times out.
    reload(cx);
    cx.spawn_timer_loop(poll_period, [](Studio& studio, Cx& cx) { studio.poll_jobs(cx); }).detach();
}

gui::Entity<Studio> new_studio_entity(gui::App& app, std::string api_url, model::Session session) {
    return app.new_entity<Studio>(
        [&](Studio::Cx& cx) { return Studio(std::move(api_url), std::move(session), cx); });
}

bool Studio::is_platform_admin() const { return UserRecord::read(user).platform_admin; }

// The record is read anew on each call, so rights follow `user` as soon as a load replaces it.
// Before the first load it is null, which gives an empty role.
std::string Studio::role_for(std::string_view server_id) const { return UserRecord::read(user).role_for(server_id); }

std::string Studio::form_role() const { return form ? role_for(form->draft.id) : std::string(); }

void Studio::start_job(gui::Duration timeout, std::move_only_function<void(JobContext)> body, Cx& cx) {
    // A refused body is dropped without running, and the clock, time-out and status of the running
    // job stay as they are. The caller gets no sign of it.
    if (job) return;
    auto tx = core::fresh_channel(job);
    job_started = cx.app().now();
    job_timeout = timeout;
    status = "Working…";
    core::start_job([context = JobContext{api_url, session.token, std::move(tx)}, body = std::move(body)]() mutable {
        body(std::move(context));
    });
}

void Studio::reload(Cx& cx) {
    start_job(long_job_timeout, [](JobContext context) { load_job(std::move(context)); }, cx);
}

void Studio::start_create_server(std::string owner_id, model::Server server, Cx& cx) {
    // The arguments move into the closure because the job runs on after this call has returned.
    start_job(short_job_timeout,
              [owner_id = std::move(owner_id), server = std::move(server)](JobContext context) mutable {
                  create_server_job(std::move(context), std::move(owner_id), std::move(server));
              },
              cx);
}

void Studio::start_logo_upload(gui::Duration timeout, std::string server_id, std::filesystem::path path, Cx& cx) {
    start_job(timeout,
              [server_id = std::move(server_id), path = std::move(path)](JobContext context) mutable {
                  logo_upload_job(std::move(context), std::move(server_id), std::move(path));
              },
              cx);
}

void Studio::start_backgrounds_upload(gui::Duration timeout, std::string server_id,
                                      std::vector<std::filesystem::path> paths, Cx& cx) {
    start_job(timeout,
              [server_id = std::move(server_id), paths = std::move(paths)](JobContext context) mutable {
                  backgrounds_upload_job(std::move(context), std::move(server_id), std::move(paths));
              },
              cx);
}

void Studio::poll_jobs(Cx& cx) {
    // Both polls run before the results are combined. Written as one || expression, a colour
    // answer would skip the job poll for that tick.
    const bool coloured = poll_color_pick(cx);
    const bool answered = poll_job(cx);
    if (coloured || answered) cx.notify();
}

bool Studio::poll_color_pick(Cx& cx) {
    if (!color_pick) return false;
    auto message = core::try_answer(color_pick->receiver);
    if (message) apply_color_message(std::move(*message), cx);
    return message.has_value();
}

bool Studio::poll_job(Cx& cx) {
    auto message = core::take_answer(job);
    // The answer is taken first, so a result already waiting wins over a time-out found on the
    // same tick. Dropping the receiver makes room for a new job but does not stop the thread: its
    // request may still succeed, which is why the text warns that the change may have been saved.
    if (!message && job && timed_out(cx.app().now())) {
        job.reset();
        message = JobMessage(core::fail(std::string(timed_out_text)));
    }
    if (!message) return false;
    job_started.reset();
    apply_job_message(std::move(*message), cx);
    return true;
}

// Strictly past the time-out; a clock reading before the start counts as no time at all.
bool Studio::timed_out(gui::Clock::time_point now) const {
    if (!job_started) return false;
    // With a 35 s time-out, 35.000 s elapsed still waits and 35.001 s is too late. The poll
    // notices this on its next tick, about 150 ms later at most when ticks are on time.
    const auto elapsed = now > *job_started ? now - *job_started : gui::Duration::zero();
    return elapsed > job_timeout;
}

void Studio::apply_color_message(ColorMessage message, Cx& cx) {
    // The pick is moved out and the field cleared before any return, so an error, a cancel or a
    // changed form also ends the wait and lets is_idle become true again.
    ColorPick pick = std::move(*color_pick);
    color_pick.reset();
    if (!message) {
        status = message.error().message();
        return;
    }
    if (!*message) return;  // cancelled
    // The form can be closed or replaced while the dialog is open. The colour is then dropped, not
    // written into another server's form.
    if (!form || form->draft.id != pick.server_id) return;
    // A colour has 24 bits; the field gets exactly six digits.
    const FormText chosen[] = {{pick.key, ui::hex_color_text(**message & 0xFFFFFF)}};
    create_form_inputs(chosen, form->inputs, cx);
    status = "Draft updated. Save changes to publish.";
}

void Studio::apply_job_message(JobMessage message, Cx& cx) {
    if (!message) {
        const core::Error& error = message.error();
        // The event comes on top of the usual handling: the status and a submitted dialog still
        // receive the error text.
        if (error.is_session_expired()) cx.emit(StudioEvent::SessionExpired);
        status = error.message();
        // The dialog stays open with the error so that the user can correct and resubmit. Clearing
        // the flag keeps a later job's error out of it. Focus is only requested here, because the
        // poll has no Window to set it with.
        if (modal_submitting) {
            modal_submitting = false;
            if (modal) {
                modal->error = error.message();
                refocus_modal = true;
            }
        }
        return;
    }
    struct Apply {
        Studio& studio;
        Cx& cx;
        void operator()(StudioJobResult::Loaded& loaded) const {
            studio.user = std::move(loaded.user);
            studio.servers = std::move(loaded.servers);
            // A load discards the open form together with its unsaved edits, and no server is
            // selected afterwards.
            studio.form.reset();
            studio.status = "Select a server to manage";
        }
        void operator()(StudioJobResult::Saved& saved) const {
            auto& list = studio.servers;
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&](const model::Server& s) { return s.id == saved.server.id; });
            // A known server keeps its place in the list; one that was just created is not found
            // and goes to the end.
            if (it != list.end()) {
                *it = saved.server;
            } else {
                list.push_back(saved.server);
            }
            // The list took its copy above, so the record can be moved from here. Swapping the two
            // steps would store an emptied server in the list.
            studio.form = ServerForm::from_server(std::move(saved.server), false, studio.session.user.id, cx);
            // Only a save that came from a dialog switches to Details; saving from a page leaves
            // the user on the current tab.
            if (close_submitted_dialog()) studio.tab = StudioTab::Details;
            studio.status = "Saved successfully";
        }
        void operator()(StudioJobResult::Members& members) const {
            studio.members = std::move(members.members);
            close_submitted_dialog();
            studio.status = "Member roles loaded";
        }
        void operator()(StudioJobResult::Logo& logo) const {
            // Passing false lets the fetched logo path replace the cached one even when it is
            // empty.
            const bool changed = studio.apply_media_result(std::move(logo.server), false);
            studio.status = changed ? "Logo updated. Reload before saving other changes." : "Logo updated";
        }
        void operator()(StudioJobResult::Backgrounds& backgrounds) const {
            const bool changed = studio.apply_media_result(std::move(backgrounds.server), true);
            studio.status = backgrounds.note ? *backgrounds.note
                                             : std::string(background_status_text(changed, backgrounds.updated));
        }
        void operator()(StudioJobResult::Changed& changed) const {
            // The dialog's change was made: it is done with, whatever failed after it.
            close_submitted_dialog();
            studio.status = std::move(changed.status);
        }
        // Closes the dialog whose submit started the job; true when there was one.
        bool close_submitted_dialog() const {
            // A dialog that did not start this job is left open.
            if (!studio.modal_submitting) return false;
            studio.modal.reset();
            studio.modal_submitting = false;
            return true;
        }
    };
    std::visit(Apply{*this, cx}, message->value);
}

bool Studio::apply_media_result(model::Server server, bool from_backgrounds) {
    const auto entry = std::find_if(servers.begin(), servers.end(),
                                    [&](const model::Server& s) { return s.id == server.id; });
    if (entry != servers.end()) {
        // The background jobs download no logos: keep the one already cached for the same logo.
        if (from_backgrounds && !server.logo_path && server.logo_url == entry->logo_url) {
            // The path is set on `server`, not on the entry, so that the list and the form's draft
            // both receive it.
            server.logo_path = entry->logo_path;
        }
        *entry = server;
    }
    // The list entry is already updated here, even when the form shows another server or none.
    // There is then no draft to conflict with.
    if (!form || form->draft.id != server.id) return false;
    auto without_media = [](const model::Server& s) {
        auto value = s.to_json_value();
        for (const char* key : {"backgrounds", "logo_url", "revision"}) value.erase(key);
        return value;
    };
    // If only the three erased keys differ, the fetched server replaces the draft whole, revision
    // included. If anything else differs, say a name "A" in the draft and "B" in the answer, only
    // the media fields are taken over: the draft keeps "A" and its old revision, and true makes
    // the status advise a reload.
    if (json_equal_unordered(without_media(form->draft), without_media(server))) {
        form->draft = std::move(server);
        return false;
    }
    form->draft.logo_url = std::move(server.logo_url);
    form->draft.logo_path = std::move(server.logo_path);
    form->draft.backgrounds = std::move(server.backgrounds);
    return true;
}

bool json_equal_unordered(const core::json::Value& a, const core::json::Value& b) {
    if (a.is_object() && b.is_object()) {
        // Keys are unique within an object, so equal sizes plus every key of `a` found in `b`
        // prove the key sets equal. {"x":1,"y":2} therefore equals {"y":2,"x":1}.
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !json_equal_unordered(value, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        // Array order does count, so [1,2] differs from [2,1]. Elements are compared by this same
        // function, so objects inside arrays ignore key order too.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), json_equal_unordered);
    }
    // Mixed pairs end here, such as an object against an array or a number; only two plain values
    // reach the comparison below.
    if (a.is_object() || b.is_object() || a.is_array() || b.is_array()) return false;
    return a == b;
}

std::string_view background_status_text(bool changed, bool updated) {
    if (changed) return "Backgrounds updated. Reload before saving other changes.";
    return updated ? "Background images updated" : "Background images loaded";
}

}  // namespace studio
