// Logo and background images: the file prompt, waiting for its answer on the UI thread, checking the
// answer against the server that is still open, and the upload, removal and download jobs.
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "gui/await_answer.h"
#include "i18n/i18n.h"
#include "studio/jobs.h"
#include "studio/roles.h"
#include "studio/studio.h"

namespace studio {

namespace {

// Waits on the UI thread for the prompt's one answer, then applies it inside an update of the
// Studio; once the Studio is gone the answer is dropped.
template <typename Apply>
void await_prompt(gui::App& app, core::Receiver<gui::PathPromptAnswer> answer, gui::WeakEntity<Studio> studio,
                  Apply apply) {
    // Takes two callbacks: the first delivers the answer, the second tells whether the Studio
    // still exists. Both hold a weak handle, so an open file prompt does not keep a closed Studio
    // alive.
    gui::await_answer(
        app, std::move(answer),
        [studio, apply](gui::App& app, std::optional<gui::PathPromptAnswer> value) mutable {
            // A prompt that ended without answering failed.
            if (!value) value.emplace(core::fail("The file prompt gave no answer"));
            (void)studio.update(app, [&](Studio& s, Studio::Cx& cx) { apply(s, std::move(*value), cx); });
        },
        [studio](gui::App&) { return studio.upgrade().has_value(); });
}

// Why files chosen for `server_id` cannot go up now, if they cannot: the user chose them and is told.
std::optional<std::string_view> upload_refusal(const Studio& studio, std::string_view server_id) {
    // Both checks run when the answer arrives, since the user may have switched servers or started
    // a request while the prompt was open. The server is checked first, so when both apply the
    // message names the closed server.
    if (!studio.form || studio.form->draft.id != server_id) return "Nothing was uploaded: that server is no longer open";
    if (studio.job) return "Nothing was uploaded: another request was still running";
    return std::nullopt;
}

}  // namespace

void await_logo_picker(gui::App& app, core::Receiver<gui::PathPromptAnswer> answer, gui::WeakEntity<Studio> studio,
                       std::string server_id) {
    // The id is captured when the prompt opens and handed back with the answer, which ties the
    // chosen file to the server it was chosen for and not to whichever is open by then.
    await_prompt(app, std::move(answer), std::move(studio),
                 [server_id = std::move(server_id)](Studio& s, gui::PathPromptAnswer value, Studio::Cx& cx) {
                     s.on_logo_picked(server_id, std::move(value), cx);
                 });
}

void await_backgrounds_picker(gui::App& app, core::Receiver<gui::PathPromptAnswer> answer,
                              gui::WeakEntity<Studio> studio, std::string server_id, std::size_t free_places) {
    await_prompt(app, std::move(answer), std::move(studio),
                 [server_id = std::move(server_id), free_places](Studio& s, gui::PathPromptAnswer value, Studio::Cx& cx) {
                     s.on_backgrounds_picked(server_id, std::move(value), free_places, cx);
                 });
}

void Studio::pick_logo(Cx& cx) {
    // A form for a new server is refused because its id is still being typed and an upload needs a
    // stored server to go to. Nothing is said to the user on these returns.
    if (!form || form->is_new || !can_manage(form_role())) return;
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = false;
    options.prompt = std::string(i18n::tr("Choose a PNG, JPEG or WebP logo (up to 2 MB)"));
    await_logo_picker(cx.app(), cx.app().prompt_for_paths(std::move(options)), cx.weak_entity(), form->draft.id);
}

void Studio::pick_backgrounds(Cx& cx) {
    // The last condition also protects the subtraction below: the sizes are unsigned, so a list
    // longer than the limit would wrap round to a huge number of free places.
    if (!form || form->is_new || !can_manage(form_role()) || form->draft.backgrounds.size() >= max_backgrounds) return;
    // Counted now and passed along with the prompt. With a limit of 8 and 6 images in the draft, 2
    // places are free.
    const std::size_t free_places = max_backgrounds - form->draft.backgrounds.size();
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = true;
    options.prompt = std::string(i18n::tr("Choose background images (PNG, JPEG or WebP, up to 5 MB each)"));
    await_backgrounds_picker(cx.app(), cx.app().prompt_for_paths(std::move(options)), cx.weak_entity(),
                             form->draft.id, free_places);
}

void Studio::on_logo_picked(std::string server_id, gui::PathPromptAnswer answer, Cx& cx) {
    // The answer has three layers: an error means the prompt failed, an empty optional or an empty
    // list means nothing was chosen and leaves `status` alone, and otherwise there is at least one
    // path. The prompt allowed a single file, so the first path is the one uploaded.
    if (!answer) {
        status = "Could not open the file picker";
    } else if (*answer && !(*answer)->empty()) {
        // Only an answer for the server still open is uploaded, and only to that server.
        if (auto refusal = upload_refusal(*this, server_id)) status = *refusal;
        else start_logo_upload(short_job_timeout, std::move(server_id), (*answer)->front(), cx);
    }
    // The answer arrives outside any click handler, so the redraw is asked for here on every
    // route, including the one where nothing was chosen.
    cx.notify();
}

void Studio::on_backgrounds_picked(std::string server_id, gui::PathPromptAnswer answer, std::size_t free_places,
                                   Cx& cx) {
    if (!answer) {
        status = "Could not open the file picker";
    } else if (*answer && !(*answer)->empty()) {
        // A selection that is too large is refused as a whole: 3 files for 2 free places upload
        // none, so the user decides which to leave out.
        if ((*answer)->size() > free_places) {
            status = "Maximum 8 backgrounds per server";
        } else if (auto refusal = upload_refusal(*this, server_id)) {
            status = *refusal;
        } else {
            // The first star opens the result and the second the optional; both were checked
            // above. The paths are moved because `answer` is not read again.
            start_backgrounds_upload(long_job_timeout, std::move(server_id), std::move(**answer), cx);
        }
    }
    cx.notify();
}

void Studio::remove_logo(Cx& cx) {
    // Does not look at `job` or at whether a logo exists, as `on_remove_logo` tests both before
    // calling.
    if (!form || !can_manage(form_role())) return;
    // The id is copied into the closure because the job runs on its own thread and must not read
    // `form`. The closure is `mutable` so that it can move its captures on into the job.
    start_job(short_job_timeout,
              [id = form->draft.id](JobContext context) mutable { remove_logo_job(std::move(context), std::move(id)); }, cx);
}

void Studio::load_backgrounds(Cx& cx) {
    if (!form || form->is_new) return;
    const auto& images = form->draft.backgrounds;
    // Runs whenever the Backgrounds tab is chosen, so it starts a job only if at least one image
    // has no local path yet; going back to a fully loaded tab makes no request.
    if (images.empty() ||
        std::all_of(images.begin(), images.end(), [](const model::BackgroundImage& b) { return b.image_path.has_value(); })) {
        return;
    }
    // The job gets a copy of the draft, fills in that copy and sends it back in its message, so
    // the form's own draft is not touched from the other thread.
    start_job(long_job_timeout,
              [server = form->draft](JobContext context) mutable { backgrounds_job(std::move(context), std::move(server)); }, cx);
}

void Studio::remove_background(std::string background_id, Cx& cx) {
    if (!form || !can_manage(form_role())) return;
    // The long limit covers more than the delete: the job's result also carries previews, which
    // may have to be downloaded again.
    start_job(long_job_timeout,
              [id = form->draft.id, background_id = std::move(background_id)](JobContext context) mutable {
                  remove_background_job(std::move(context), std::move(id), std::move(background_id));
              },
              cx);
}

}  // namespace studio
