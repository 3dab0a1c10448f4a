// Who may do what in the Studio: the signed-in user's record as the Studio reads it, and what each of
// the service's role texts allows. A platform administrator is "owner" on every server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace studio {

// The answer of "/api/me", read once: its platform administrator mark and its roles, in order.
struct UserRecord {
    struct Role {
        std::string server_id;
        std::string role;  // empty when the record's role is not a text
    };
    bool platform_admin = false;
    std::vector<Role> roles;

    // Missing keys, values of another kind and a record that is no object read as no rights at all.
    static UserRecord read(const core::json::Value& user);
    // "owner" for a platform administrator; else the role of the first entry for the server, or empty.
    std::string role_for(std::string_view server_id) const;
};

// The user and member records are read leniently: the text under `key` of a JSON object, or nothing
// when the value is no object or the key is missing or holds another kind.
const std::string* text_at(const core::json::Value& value, std::string_view key);

// Details, theme, launch settings, logo and backgrounds: owners and admins.
bool can_manage(std::string_view role);
// Categories, rules and updates, and saving: owners, admins and editors.
bool can_edit_content(std::string_view role);
// Member roles: owners.
bool can_manage_members(std::string_view role);
// The roles a member can be given: "admin" and "editor".
bool is_member_role(std::string_view role);

}  // namespace studio
