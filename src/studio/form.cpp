// The server form: building one from a server, reading it back, and the text rules of its fields.
#include "studio/form.h"

#include <limits>

#include "core/unicode.h"
#include "model/validate.h"
#include "ui/color_text.h"

namespace studio {

namespace {

// Moves a server's values into editable text inputs and back again. `from_server` fills one input
// per key, turns rules and updates into entry inputs and keeps the whole server as `draft`;
// `to_server` starts from a copy of that draft and overwrites what the form can edit. Inputs live
// in the gui app, so reading or creating one needs `app`. The helpers at the end turn typed text
// into category lists and numbers, and are applied when the form is read, not while the user
// types.
std::string join(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

// A theme colour as saved: trimmed, every leading "#" gone, letter case kept.
std::string color_field(std::string_view text) { return std::string(ui::color_digits(core::trim(text))); }

}  // namespace

EntryInputs EntryInputs::from_entry(const model::Entry& entry, gui::App& app) {
    return {new_input(entry.title, app), new_input(entry.body, app), new_input(entry.category, app)};
}

model::Entry EntryInputs::to_entry(gui::App& app) const {
    return {input_text(title, app), input_text(body, app), input_text(category, app)};
}

ServerForm ServerForm::from_server(model::Server server, bool is_new, std::string_view owner, gui::App& app) {
    // These texts are copied out of `server` before it is moved into `draft` at the end. Lists and
    // optional values are flattened to text here: categories "a" and "b" become "a, b", and a
    // missing game build or Discord link becomes an empty text.
    const FormText initial[] = {
        {"id", server.id},
        {"owner", std::string(owner)},
        {"name", server.name},
        {"category", server.category},
        {"description", server.description},
        {"address", server.address},
        {"accent", server.accent},
        {"background", server.theme.background},
        {"background_end", server.theme.background_end},
        {"text", server.theme.text},
        {"subtitle", server.theme.subtitle},
        {"play_label", server.theme.play_label},
        {"categories", join(server.categories, ", ")},
        {"game_build", server.launch.game_build ? std::to_string(*server.launch.game_build) : std::string()},
        {"discord_url", server.discord_url.value_or("")},
    };
    ServerForm form;
    create_form_inputs(initial, form.inputs, app);
    for (const auto& rule : server.rules) form.rules.push_back(EntryInputs::from_entry(rule, app));
    for (const auto& update : server.updates) form.updates.push_back(EntryInputs::from_entry(update, app));
    form.channel = server.launch.channel;
    form.pure_level = server.launch.pure_level;
    form.is_new = is_new;
    // The move comes last because every line above still reads `server`.
    form.draft = std::move(server);
    return form;
}

model::Server ServerForm::to_server(gui::App& app) const {
    // Starting from the draft carries over values that have no input, such as the logo and the
    // backgrounds.
    model::Server server = draft;
    auto text = [&](FormKey key) { return form_text(*this, key, app); };
    // An existing server keeps the id of its draft whatever its "id" input holds. The "owner" text
    // is not read in this method, since it is not taken from the server record.
    if (is_new) server.id = std::string(core::trim(text("id")));
    server.name = text("name");
    server.category = text("category");
    server.description = text("description");
    server.address = std::string(core::trim(text("address")));
    server.accent = color_field(text("accent"));
    server.theme.background = color_field(text("background"));
    server.theme.background_end = color_field(text("background_end"));
    server.theme.text = color_field(text("text"));
    server.theme.subtitle = text("subtitle");
    server.theme.play_label = text("play_label");
    server.launch.channel = channel;
    server.launch.pure_level = pure_level;
    server.launch.game_build = game_build_from_text(text("game_build"));
    server.discord_url = model::normalize_discord_invite(text("discord_url"));
    server.categories = split_categories(text("categories"));
    // The copied draft still holds the old entries, so both lists are emptied before the edited
    // ones are appended; without this each rule and update would appear twice.
    server.rules.clear();
    for (const auto& rule : rules) server.rules.push_back(rule.to_entry(app));
    server.updates.clear();
    for (const auto& update : updates) server.updates.push_back(update.to_entry(app));
    return server;
}

const InputHandle& ServerForm::input(FormKey key) const {
    const auto it = inputs.find(key.name());
    if (it == inputs.end()) core::fatal("no entry found for key");
    return it->second;
}

std::string form_text(const ServerForm& form, FormKey key, gui::App& app) {
    return input_text(form.input(key), app);
}

std::string input_text(const InputHandle& input, gui::App& app) {
    // `view()` is copied into a string inside the callback, so the result does not depend on the
    // input's own storage.
    return input.read(app, [](const input::TextInput& t, gui::App&) { return std::string(t.content.view()); });
}

InputHandle new_input(std::string_view text, gui::App& app) { return input::TextInput::new_entity(app, text); }

void create_form_inputs(std::span<const FormText> texts, FormInputs& inputs, gui::App& app) {
    for (const auto& [key, text] : texts) {
        auto input = new_input(text, app);
        // The map compares with `std::less<>`, so the `string_view` key is looked up without
        // building a string; one is made only when a new key is inserted.
        if (auto it = inputs.find(key.name()); it != inputs.end()) {
            it->second = std::move(input);
        } else {
            inputs.emplace(std::string(key.name()), std::move(input));
        }
    }
}

std::vector<std::string> split_categories(std::string_view text) {
    std::vector<std::string> names;
    // Runs once per comma and once more for the tail: "pvp, , roleplay" gives the pieces "pvp", ""
    // and "roleplay", of which two are kept. Without a comma `substr` takes the whole text, and
    // the loop ends before `npos + 1` could be used.
    while (true) {
        const auto comma = text.find(',');
        const auto piece = core::trim(text.substr(0, comma));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

std::vector<std::string> form_categories(const ServerForm& form, gui::App& app) {
    return split_categories(form_text(form, "categories", app));
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    // Only one sign is removed, so "+7" reads as 7 while "++7" stops at the second sign and "+"
    // alone is refused as empty.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The sum is 64 bits wide and checked after each digit. It is at most 4294967295 before a
    // step, so multiplying by ten and adding nine cannot overflow it, however long the text.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> game_build_from_text(std::string_view text) {
    const auto trimmed = core::trim(text);
    if (trimmed.empty()) return std::nullopt;
    // "  2699 " gives 2699 and "abc" gives 0, so a mistyped build stays distinct from a blank one,
    // which means no setting.
    return parse_decimal_u32(trimmed).value_or(0);
}

}  // namespace studio
