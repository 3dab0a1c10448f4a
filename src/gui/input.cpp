// Keystroke names, the action registry and key bindings.
#include "gui/input.h"

#include <map>
#include <mutex>

#include "gui/app.h"

namespace gui {

// Peels modifiers off the front, one per "-", until no dash is left or the dash is the last
// character. "ctrl--" takes "ctrl" up to the first dash; the second ends the text, so the key is
// "-".
core::Result<Keystroke> Keystroke::parse(std::string_view text) {
    Keystroke k;
    if (text.empty()) return core::fail("empty keystroke");
    std::size_t start = 0;
    for (;;) {
        std::size_t dash = text.find('-', start);
        // The last part is the key; a "-" right at the end is the minus key itself.
        if (dash == std::string_view::npos || dash + 1 >= text.size()) {
            k.key = std::string(text.substr(start));
            break;
        }
        std::string_view part = text.substr(start, dash - start);
        // Modifiers may come in any order, and repeating one changes nothing.
        if (part == "ctrl" || part == "control") k.modifiers.control = true;
        else if (part == "alt") k.modifiers.alt = true;
        else if (part == "shift") k.modifiers.shift = true;
        else if (part == "cmd" || part == "super" || part == "win" || part == "platform") k.modifiers.platform = true;
        else return core::fail("unknown modifier in keystroke: " + std::string(text));
        start = dash + 1;
    }
    if (k.key.empty()) return core::fail("keystroke without a key: " + std::string(text));
    // Matching compares key names exactly, so a capital is refused here; only ASCII letters are
    // checked.
    for (char c : k.key)
        if (c >= 'A' && c <= 'Z') return core::fail("key names are lower-case: " + std::string(text));
    return k;
}

// Modifiers come out in a fixed order under one spelling each: "shift-win-a" parses and is written
// back as "cmd-shift-a". key_char is left out.
std::string Keystroke::to_string() const {
    std::string out;
    if (modifiers.control) out += "ctrl-";
    if (modifiers.alt) out += "alt-";
    if (modifiers.shift) out += "shift-";
    if (modifiers.platform) out += "cmd-";
    return out + key;
}

namespace {
struct Registry {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::function<ActionValue()>, std::less<>> builders;
};
Registry& registry() {
    // Built on first use, so static initialisers elsewhere can register actions in any order.
    static Registry r;
    return r;
}
}  // namespace

void register_action_builder(std::string_view name, std::function<ActionValue()> build) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its earlier builder.
    r.builders.insert_or_assign(std::string(name), std::move(build));
}

std::optional<ActionValue> build_action(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.builders.find(name);
    if (it == r.builders.end()) return std::nullopt;
    // The builder runs with the non-recursive mutex held, so it must not call the registry
    // functions itself.
    return it->second();
}

std::vector<std::string> registered_action_names() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    // The map's order makes the names come out sorted.
    for (const auto& [name, _] : r.builders) names.push_back(name);
    return names;
}

KeyBinding KeyBinding::make_value(std::string_view keys, ActionValue action, std::string_view context) {
    auto k = Keystroke::parse(keys);
    if (!k) fatal("invalid key binding \"" + std::string(keys) + "\": " + k.error().message());
    return {std::move(*k), std::move(action), std::string(context)};
}

}  // namespace gui
