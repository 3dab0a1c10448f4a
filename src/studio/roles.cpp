// Reading the user record and the rights of each role.
#include "studio/roles.h"

#include <algorithm>

namespace studio {

// Turns a loosely typed user record into plain values and answers rights questions by comparing
// role texts. UserRecord::read collects the entries through text_at, role_for reduces them to one
// text for one server, and the can_ checks take that text. An empty or unknown text matches no
// comparison and so grants nothing.
const std::string* text_at(const core::json::Value& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    // The pointer refers into `value`, so it must not outlive that value.
    return it != value.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

UserRecord UserRecord::read(const core::json::Value& user) {
    UserRecord record;
    if (!user.is_object()) return record;
    const auto admin = user.find("platform_admin");
    record.platform_admin = admin != user.end() && admin->is_boolean() && admin->get<bool>();
    const auto roles = user.find("roles");
    if (roles == user.end() || !roles->is_array()) return record;
    for (const auto& element : *roles) {
        const std::string* id = text_at(element, "server_id");
        if (!id) continue;
        const std::string* role = text_at(element, "role");
        // An entry with an empty role still counts: role_for stops at the first match, so it hides
        // a later one for the same server.
        record.roles.push_back({*id, role ? *role : std::string()});
    }
    return record;
}

std::string UserRecord::role_for(std::string_view server_id) const {
    if (platform_admin) return "owner";
    const auto found = std::ranges::find(roles, server_id, &Role::server_id);
    return found != roles.end() ? found->role : std::string();
}

bool can_manage(std::string_view role) { return role == "owner" || role == "admin"; }

bool can_edit_content(std::string_view role) { return can_manage(role) || role == "editor"; }

bool can_manage_members(std::string_view role) { return role == "owner"; }

bool is_member_role(std::string_view role) { return role == "admin" || role == "editor"; }

}  // namespace studio
