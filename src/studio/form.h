// The server form: a draft `Server` with one text input per editable text, the rules and updates as
// editable entries and the launch choices, built from a server and read back into one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "input/text_input.h"
#include "model/records.h"

namespace studio {

using InputHandle = gui::Entity<input::TextInput>;

// The names of the fifteen form keys, in the order their inputs are created.
inline constexpr std::array<std::string_view, 15> form_key_names = {
    "id",   "owner",          "name", "category", "description", "address",    "accent",      "background",
    "background_end", "text", "subtitle", "play_label", "categories", "game_build", "discord_url",
};

// One of the fifteen form keys. It is made only from one of the names above, checked while the
// program is compiled, so that a misspelt key does not build.
class FormKey {
public:
    consteval FormKey(const char* name) : name_(name) {
        if (std::find(form_key_names.begin(), form_key_names.end(), name_) == form_key_names.end()) {
            throw "not a form key";
        }
    }
    constexpr std::string_view name() const { return name_; }
    friend constexpr bool operator==(FormKey, FormKey) = default;

private:
    std::string_view name_;
};

inline constexpr std::array<FormKey, 15> form_keys = {
    "id",   "owner",          "name", "category", "description", "address",    "accent",      "background",
    "background_end", "text", "subtitle", "play_label", "categories", "game_build", "discord_url",
};

// The form keys of the four theme colours that have a colour swatch.
inline constexpr std::array<FormKey, 4> color_keys = {"accent", "text", "background", "background_end"};

using FormInputs = std::map<std::string, InputHandle, std::less<>>;

// A text for the input under a key.
struct FormText {
    FormKey key;
    std::string text;
};

// One rule or update being edited.
struct EntryInputs {
    InputHandle title;
    InputHandle body;
    InputHandle category;

    static EntryInputs from_entry(const model::Entry& entry, gui::App& app);
    // The three texts exactly as typed.
    model::Entry to_entry(gui::App& app) const;
};

struct ServerForm {
    // The server as last loaded or saved: every value that has no input comes from here.
    model::Server draft;
    FormInputs inputs;
    std::vector<EntryInputs> rules;
    std::vector<EntryInputs> updates;
    model::UpdateChannel channel = model::UpdateChannel::Release;
    std::uint8_t pure_level = 0;
    // Only the create-server dialog's form: its id is typed and an owner is required.
    bool is_new = false;

    static ServerForm from_server(model::Server server, bool is_new, std::string_view owner, gui::App& app);
    // The server saving this form would send; not validated, and the form is not changed.
    model::Server to_server(gui::App& app) const;
    // The input under one of the fifteen keys; a form missing it stops the program.
    const InputHandle& input(FormKey key) const;
};

// The current text of an input, exactly as typed, and of the form's input under `key`.
std::string input_text(const InputHandle& input, gui::App& app);
std::string form_text(const ServerForm& form, FormKey key, gui::App& app);
InputHandle new_input(std::string_view text, gui::App& app);
// A new input per text, in order; a key already present gets the new input and its old one goes.
void create_form_inputs(std::span<const FormText> texts, FormInputs& inputs,
                        gui::App& app);

// The category names of the form's "categories" text: split at ",", trimmed, empty pieces dropped,
// order and duplicates kept.
std::vector<std::string> form_categories(const ServerForm& form, gui::App& app);
std::vector<std::string> split_categories(std::string_view text);

// Text rules of the form.
//
// An unsigned 32-bit decimal: digits with one optional leading "+"; anything else, or a value above
// 4294967295, does not read.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
// The "game_build" text as a launch setting: blank gives none, a text that does not read gives 0
// (which the validator refuses).
std::optional<std::uint32_t> game_build_from_text(std::string_view text);

}  // namespace studio
