// Member roles: loading the edited server's member list and starting a change of one member.
#include <utility>

#include "service/api.h"
#include "studio/jobs.h"
#include "studio/roles.h"
#include "studio/studio.h"

namespace studio {

// Both starters check what they can before any thread is involved, then give start_job a closure
// that owns its strings, so the job body reads no Studio field. What the job sends is applied
// later by the poll.
void Studio::load_members(Cx& cx) {
    if (!form) return;
    auto path = service::server_path(form->draft.id, "/members");
    if (!path) {
        // While a job runs, the status line belongs to it and start_job would refuse this request
        // anyway, so the path error stays silent.
        if (!job) status = path.error().message();
        return;
    }
    start_job(short_job_timeout,
              [path = std::move(*path)](JobContext context) mutable { members_job(std::move(context), std::move(path)); }, cx);
}

void Studio::start_member_change(std::string user_id, std::optional<std::string> role, Cx& cx) {
    if (!form || !can_manage_members(form_role())) return;
    if (!is_member_id(user_id)) {
        status = "Discord ID must contain 17–20 digits";
        return;
    }
    confirm_remove.reset();
    start_job(short_job_timeout,
              [id = form->draft.id, user_id = std::move(user_id), role = std::move(role)](JobContext context) mutable {
                  member_change_job(std::move(context), std::move(id), std::move(user_id), std::move(role));
              },
              cx);
}

}  // namespace studio
