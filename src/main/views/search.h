// The sidebar's two text rules: which servers the search words keep, and the initials shown for a
// server without a cached logo.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// True when every white-space separated word of `query` occurs in "name category id", both sides
// lower-cased with the full Unicode mapping; a query without words keeps every server.
bool server_matches_search(std::string_view name, std::string_view category, std::string_view id,
                           std::string_view query);

// The first character a reader sees (ui::first_cluster) of each of the first two words of `name`,
// case unchanged; empty for a blank name.
std::string name_initials(std::string_view name);

}  // namespace ui
