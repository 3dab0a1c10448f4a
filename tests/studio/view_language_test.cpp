// Every text the Studio draws goes through the translation table: on every page, dialog and state,
// drawn in English each fixed text has a row, and drawn in Thai none is left in English.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "view_fixture.h"

namespace studio::testing {
namespace {

// The data the views show untranslated: the name, categories and entry titles of the test's server,
// each drawn as one isolated line, and its id, the entries' bodies and the description as they are.
const std::set<std::string> user_data = [] {
    std::set<std::string> out = {"alpha", "Be kind", "Fixes", "A city by the sea"};
    // `drawn_as_is` looks up the whole string, so the isolated form of a name has to be stored
    // here. A category chip draws the isolated "Jobs", and a bare "Jobs" in the set would not
    // match it.
    for (const char* name : {"Alpha City", "Jobs", "Events", "No griefing", "Keep the roads clear", "Patch 2"})
        out.insert(gui::isolate(name));
    return out;
}();

bool has_letter(std::string_view text) {
    // Only ASCII letters count. Counters such as "8 / 8", the "×" mark and words in Thai script
    // have none, so they are not collected. The bytes of a non-ASCII UTF-8 character lie outside
    // both ranges and cannot be mistaken for a letter.
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

// Texts drawn untranslated on purpose: user data, the one-letter marks of servers and of the Studio,
// colour values, and the language menu's own names and badges, which every language shows alike.
bool drawn_as_is(std::string_view text) {
    // The size is in bytes. A server mark "A" has size 1 and is skipped here; a mark such as "É"
    // takes two bytes in UTF-8, but `has_letter` has already turned it away in `collect_texts`.
    if (user_data.contains(std::string(text)) || text.size() == 1 || text.starts_with("#")) return true;
    for (const auto& l : i18n::LANGUAGES)
        if (text.starts_with(l.badge)) return true;
    return false;
}

// Walks depth first, a node before its children, and appends to `out` without clearing it. A text
// drawn twice is listed twice, which repeats a check but changes no result.
void collect_texts(const gui::Node& node, std::vector<std::string>& out) {
    if (node.kind == gui::NodeKind::Text && has_letter(node.text) && !drawn_as_is(node.text)) out.push_back(node.text);
    for (const auto& c : node.children) collect_texts(*c, out);
}

std::vector<std::string> texts_of(StudioView& v) {
    std::vector<std::string> out;
    collect_texts(*v.window->root_node(), out);
    return out;
}

// Fills the optional parts of the pages together, so that one drawing per tab covers their texts:
// entries with categories, a logo, a gallery, a member row, the question before a revocation and a
// status message.
void owner_with_everything(StudioView& v, StudioTab tab) {
    auto server = sample_server("alpha", "Alpha City");
    server.categories = {"Jobs", "Events"};
    server.rules = {{"No griefing", "Be kind", "Jobs"}};
    server.updates = {{"Patch 2", "Fixes", "Events"}};
    server.logo_url = "https://cdn.example/logo.png";
    // Eight images reach the gallery's limit, so the notice for a full gallery is drawn as well;
    // with seven it would be absent.
    for (int i = 1; i <= 8; ++i) server.backgrounds.push_back({"bg-" + std::to_string(i), "https://cdn.example/bg.webp", {}});
    v.load(user_with_roles({}, true), {server}, "alpha");
    v.set([tab](Studio& s, gui::Context<Studio>&) {
        s.tab = tab;
        s.members = Json{{"owner", "111111111111111111"},
                         {"members", Json::array({Json{{"user_id", "222222222222222222"}, {"role", "editor"}}})}};
        s.confirm_remove = "222222222222222222";
        s.status = "Saved successfully";
    });
}

using Setup = std::function<void(StudioView&)>;

// The tab is captured by value because the returned setup runs long after this call has ended.
Setup on_tab(StudioTab tab) {
    return [tab](StudioView& v) { owner_with_everything(v, tab); };
}

// Builds a setup in a fixed order: load the server, open the dialog, give it an error line, then
// start the job if the dialog is to be shown submitting. The error is set after `open` because it
// is written into the dialog that `open` created.
Setup with_dialog(std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)> open, bool submitting = false) {
    return [open, submitting](StudioView& v) {
        owner_with_everything(v, StudioTab::Details);
        v.act(open);
        v.set([submitting](Studio& s, gui::Context<Studio>&) { s.modal->error = "Duplicate categories"; });
        if (!submitting) return;
        // The job starts after the dialog is open, since a running job keeps dialogs from opening.
        // With `modal_submitting` set too, the submit button reads "Working…", a text that an idle
        // dialog does not draw.
        v.start_job();
        v.set([](Studio& s, gui::Context<Studio>&) { s.modal_submitting = true; });
    };
}

struct State {
    const char* name;
    Setup setup;
};

// Both tests below run over this list, so a new page, dialog or state is checked in English and in
// the other languages once it has a row here.
std::vector<State> states() {
    return {
        {"details", on_tab(StudioTab::Details)},
        {"content", on_tab(StudioTab::Content)},
        {"logo", on_tab(StudioTab::Logo)},
        {"backgrounds", on_tab(StudioTab::Backgrounds)},
        {"members", on_tab(StudioTab::Members)},
        {"empty backgrounds",
         [](StudioView& v) {
             // Loads the plain sample server instead of the filled one, because the text for a
             // gallery without images appears only at a count of 0.
             v.load(user_with_roles({{"alpha", "admin"}}), {sample_server("alpha", "Alpha City")}, "alpha");
             v.set([](Studio& s, gui::Context<Studio>&) { s.tab = StudioTab::Backgrounds; });
         }},
        {"no logo",
         [](StudioView& v) {
             v.load(user_with_roles({{"alpha", "admin"}}), {sample_server("alpha", "Alpha City")}, "alpha");
             v.set([](Studio& s, gui::Context<Studio>&) { s.tab = StudioTab::Logo; });
         }},
        {"read-only", [](StudioView& v) { v.load(user_with_roles({{"alpha", "viewer"}}), {sample_server("alpha", "Alpha City")}, "alpha"); }},
        {"empty state", [](StudioView& v) { v.load(user_with_roles({}, true), {sample_server("alpha", "Alpha City")}); }},
        {"busy",
         [](StudioView& v) {
             owner_with_everything(v, StudioTab::Details);
             // A job without an open dialog draws the busy overlay, whose texts no other state
             // here shows.
             v.start_job();
         }},
        {"language menu",
         [](StudioView& v) {
             owner_with_everything(v, StudioTab::Details);
             v.set([](Studio& s, gui::Context<Studio>&) { s.language_menu_open = true; });
         }},
        {"new rule", with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); })},
        {"edit update", with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(true, 0, w, cx); })},
        {"category", with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); })},
        {"add member", with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); })},
        {"edit member",
         with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("222222222222222222", "editor", w, cx); },
                     true)},
        {"create server", with_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); })},
    };
}

TEST(StudioLanguage, EveryFixedTextHasARowInTheTable) {
    for (const auto& state : states()) {
        SCOPED_TRACE(state.name);
        StudioView v;
        state.setup(v);
        // The texts are copied out while the view is still drawn in English. They are the keys for
        // the table, so the switch to Thai has to come after this line.
        const auto texts = texts_of(v);
        // Without this check a state that drew nothing would pass, since the loop below would have
        // nothing to compare.
        EXPECT_FALSE(texts.empty());
        LanguageScope thai("th");
        // A translation equal to its key is taken as a missing row, so a row that repeats the
        // English text in Thai fails here too.
        for (const auto& text : texts) EXPECT_NE(i18n::translate(text), text) << "no translation for \"" << text << "\"";
    }
}

TEST(StudioLanguage, NothingStaysInEnglishInOtherLanguages) {
    for (const char* code : {"th", "ja", "zh-CN", "zh-TW"}) {
        for (const auto& state : states()) {
            SCOPED_TRACE(std::string(code) + " " + state.name);
            // The language is set before the view exists, so the first drawing already uses it.
            // Being declared first, it is also destroyed after the view.
            LanguageScope language(code);
            StudioView v;
            state.setup(v);
            // A text that the current language's table would change was drawn without a lookup.
            for (const auto& text : texts_of(v)) EXPECT_EQ(i18n::translate(text), text) << "\"" << text << "\" drawn in English";
            EXPECT_EQ(gui::element(*v.window, "studio-root").style.text.font_family, std::string(i18n::language_font()));
        }
    }
}

}  // namespace
}  // namespace studio::testing
