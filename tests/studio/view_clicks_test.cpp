// Every control of the Studio clicked through the view kit, each seen to do what only its own handler
// does (a field changed, a dialog opened, a request sent, an event emitted). The Studio talks to the
// test service, so a job is known by the request it sends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test-service/test_service.h"
#include "test_support.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;
using gui::ElementId;
using gui::IdChain;

constexpr const char* user_id = "123456789012345678";
constexpr const char* first_member = "222222222222222222";
constexpr const char* second_member = "333333333333333333";

// A platform administrator with "alpha" open: three categories, two rules, two updates, a logo, two
// backgrounds not yet cached and two members; "beta" beside it.
class ClickedStudio {
public:
    // The order matters: the user is added first because the view needs the token, the Studio's
    // own first load is waited out, and only then is the sample state loaded. Loaded earlier, the
    // sample servers could be overwritten by that load's answer.
    ClickedStudio() {
        const std::string token = svc.add_user(user_id, "Ada");
        view.emplace(app.app(), gui::Size{1240, 780}, StudioView::Service{svc.base_url(), {token, {user_id, "Ada"}}});
        // The load the Studio starts at once answers; its requests are no click's.
        const bool loaded = test_support::wait_until([&] {
            // Each pass moves the app's time on by one poll period, so the Studio gets to notice
            // an answer that has come in; the loop ends when no job is left.
            app.advance(poll_period);
            return !busy();
        });
        EXPECT_TRUE(loaded) << "the first load did not answer";
        // Requests left here could let sent() succeed without a click, as it is given only a
        // method and a path to look for.
        svc.clear_requests();
        // The colour dialog needs a native window to belong to.
        app.platform_window(*v().window).handle = {gui::NativeWindowKind::Other, 1};

        auto alpha = sample_server("alpha", "Alpha City");
        // The clicks below rely on these entries and their order: removing category 2 leaves
        // "Jobs, Events", and rule 1 and update 1 are "Keep the roads clear" and "Patch 3".
        alpha.categories = {"Jobs", "Events", "Crime"};
        alpha.rules = {{"No griefing", "Be kind", "Jobs"}, {"Keep the roads clear", "", ""}};
        alpha.updates = {{"Patch 2", "Fixes", "Events"}, {"Patch 3", "More", ""}};
        alpha.logo_url = "https://cdn.example/logo.png";
        alpha.backgrounds = {{"bg-1", "https://cdn.example/1.webp", {}}, {"bg-2", "https://cdn.example/2.webp", {}}};
        v().load(user_with_roles({}, true), {alpha, sample_server("beta", "Beta Town")}, "alpha");
        // The members go straight into the Studio's state, so the member rows can be drawn without
        // a request for them. Row 0 is the admin and row 1 the editor.
        v().set([](Studio& s, gui::Context<Studio>&) {
            s.members = Json{{"owner", user_id},
                             {"members", Json::array({Json{{"user_id", first_member}, {"role", "admin"}},
                                                      Json{{"user_id", second_member}, {"role", "editor"}}})}};
        });
    }

    StudioView& v() { return *view; }
    bool busy() { return v().get<bool>([](const Studio& s) { return s.job.has_value(); }); }
    // The result type has to be named at the call, since it cannot be deduced from a lambda passed
    // as a std::function.
    template <typename R>
    R get(const std::function<R(const Studio&)>& fn) {
        return v().get<R>(fn);
    }
    // The open form's text under `key`.
    std::string form_text(FormKey key) {
        // Dereferences the form, so a server must be open; the fixture opens "alpha".
        return get<std::string>([&](const Studio& s) { return studio::form_text(*s.form, key, v().app()); });
    }
    // Goes through act() rather than set(), because the Studio's open functions need the window as
    // well.
    void open_dialog(const std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)>& open) { v().act(open); }
    // The open dialog when it is an `Editor`.
    template <typename Editor>
    std::optional<Editor> dialog() {
        // Returns a copy, or nullopt both when no dialog is open and when the open one is of
        // another kind, so one ASSERT_TRUE covers the two. The copy stays usable after the read,
        // and its input handles can be passed to text_of().
        return get<std::optional<Editor>>([](const Studio& s) -> std::optional<Editor> {
            const Editor* editor = s.modal ? std::get_if<Editor>(&s.modal->modal.value) : nullptr;
            if (!editor) return std::nullopt;
            return *editor;
        });
    }
    void set_input(const std::function<InputHandle&(StudioModal&)>& field, std::string text) {
        // Puts a new input holding `text` in place of the old one instead of typing into it.
        // `field` has to return a reference for the assignment to reach the dialog, and a dialog
        // must be open.
        v().set([&](Studio& s, gui::Context<Studio>& cx) { field(s.modal->modal) = new_input(text, cx); });
    }
    // The service received this request (the job's thread sends it a moment after the click).
    bool sent(std::string method, std::string path) {
        // Waits up to ten seconds for one matching request, so a handler that sends nothing makes
        // its row slow before it fails.
        return svc.wait_for_requests({std::move(method), std::move(path)}, 1, 10s);
    }
    std::string text_of(const InputHandle& input) { return input_text(input, v().app()); }

    // The order of these members matters. Each is built after those above it and destroyed before
    // them: the directory exists before the variable that points to it, the variable is set before
    // the app starts, and the view goes before the app and the service it uses.
    test_support::TempDir data{"orlo-studio-clicks"};
    test_support::ScopedEnv data_env{"LOCALAPPDATA", data.path().string()};
    test_service::TestService svc;
    gui::TestApp app;
    // Optional because the view can be made only in the constructor's body, after the service has
    // given out a token.
    std::optional<StudioView> view;
};

using Step = std::function<void(ClickedStudio&)>;

void on_tab(ClickedStudio& t, StudioTab tab) {
    // Sets the field directly instead of clicking the tab, whose handler can also send a request,
    // as the members tab does.
    t.v().set([tab](Studio& s, gui::Context<Studio>&) { s.tab = tab; });
}
Step tab(StudioTab tab) {
    return [tab](ClickedStudio& t) { on_tab(t, tab); };
}

// The colour dialog opened for the field under `key`.
std::function<void(ClickedStudio&)> picks(const char* key) {
    return [key](ClickedStudio& t) {
        // With no dialog open the key reads as an empty string, so the row fails on a comparison
        // instead of dereferencing nothing.
        EXPECT_EQ(t.get<std::string>([](const Studio& s) { return s.color_pick ? std::string(s.color_pick->key.name()) : ""; }), key);
    };
}

// The entry dialog opened for a rule or an update, new or at `index`, its title field holding `title`.
std::function<void(ClickedStudio&)> opens_entry_editor(bool is_update, std::optional<std::size_t> index,
                                                         std::string title = {}) {
    // Everything is copied into the closure, because it runs after the arguments are gone.
    return [=](ClickedStudio& t) {
        const auto editor = t.dialog<StudioModal::EntryEditor>();
        // A failed ASSERT returns from this lambda only, which protects the uses of `editor`
        // below; the loop over the controls goes on.
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->is_update, is_update);
        EXPECT_EQ(editor->index, index);
        EXPECT_EQ(t.text_of(editor->inputs.title), title);
    };
}

// The titles of the form's rules, or of its updates, in order.
std::vector<std::string> titles(ClickedStudio& t, bool updates) {
    return t.get<std::vector<std::string>>([&](const Studio& s) {
        std::vector<std::string> out;
        for (const auto& entry : updates ? s.form->updates : s.form->rules) out.push_back(t.text_of(entry.title));
        return out;
    });
}

// One row of the table: the control's name for the failure message, how to prepare it, where it is
// and what must be true afterwards. The rows are filled by position, so a new field belongs at the
// end, with a default, or the existing rows have to change.
struct Click {
    const char* name;
    Step arrange;  // the state the control is drawn in, beyond the fixture's
    IdChain target;
    std::function<void(ClickedStudio&)> expect;  // the handler's own effect
    bool press = false;  // the control reacts to the press of the left button, not to a click
};

// Builds the table for the test below. Each row runs against a Studio of its own, so the rows do
// not depend on one another's effects. Some first set a different value so that the click has
// something to change, as with pure level 0, which starts from 2.
std::vector<Click> every_control() {
    using M = StudioModal;
    // A `{}` in second place means that there is nothing to arrange, and a last `true` means that
    // the control answers to a press.
    return {
        // ---- The header ----
        {"language menu toggle", {}, "studio-language/toggle",
         [](ClickedStudio& t) { EXPECT_TRUE(t.get<bool>([](const Studio& s) { return s.language_menu_open; })); }, true},
        {"a press outside the open language menu",
         [](ClickedStudio& t) { t.v().set([](Studio& s, gui::Context<Studio>&) { s.language_menu_open = true; }); },
         "server-heading/heading-name",
         [](ClickedStudio& t) { EXPECT_FALSE(t.get<bool>([](const Studio& s) { return s.language_menu_open; })); }, true},
        {"a language of the open menu",
         [](ClickedStudio& t) { t.v().set([](Studio& s, gui::Context<Studio>&) { s.language_menu_open = true; }); },
         "studio-language/options/ja",
         [](ClickedStudio& t) {
             // The current language is kept outside the Studio, which is why the test puts a
             // LanguageScope around each row.
             EXPECT_EQ(i18n::current_code(), "ja");
             // Comparing the whole list also shows that no other event was emitted and that this
             // one came once.
             EXPECT_EQ(t.v().events(), std::vector<StudioEvent>{StudioEvent::LanguageChanged});
         }},
        {"Reload", {}, "studio-header/reload-studio", [](ClickedStudio& t) { EXPECT_TRUE(t.sent("GET", "/api/me")); }},
        {"Back to Launcher", {}, "studio-header/close-studio",
         [](ClickedStudio& t) { EXPECT_EQ(t.v().events(), std::vector<StudioEvent>{StudioEvent::Closed}); }},
        {"Back to Launcher on the busy overlay", [](ClickedStudio& t) { t.v().start_colour_dialog(); },
         "busy-overlay/leave-pending",
         [](ClickedStudio& t) { EXPECT_EQ(t.v().events(), std::vector<StudioEvent>{StudioEvent::Closed}); }},

        // ---- The sidebar and the tabs ----
        {"+ Create server", {}, "studio-sidebar/create-server",
         [](ClickedStudio& t) { EXPECT_TRUE(t.dialog<M::CreateServer>()); }},
        {"a server row", {}, IdChain("studio-servers") / ElementId("server", 1),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<std::string>([](const Studio& s) { return s.form->draft.id; }), "beta"); }},
        {"tab Details & theme", tab(StudioTab::Logo), IdChain("tab-bar") / ElementId("tab", 0),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<StudioTab>([](const Studio& s) { return s.tab; }), StudioTab::Details); }},
        {"tab Categories / Rules / Updates", {}, IdChain("tab-bar") / ElementId("tab", 1),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<StudioTab>([](const Studio& s) { return s.tab; }), StudioTab::Content); }},
        {"tab Logo", {}, IdChain("tab-bar") / ElementId("tab", 2),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<StudioTab>([](const Studio& s) { return s.tab; }), StudioTab::Logo); }},
        {"tab Member roles", {}, IdChain("tab-bar") / ElementId("tab", 3),
         [](ClickedStudio& t) {
             // Two effects are checked: the tab is switched and the members are asked for, even
             // though the fixture has already filled them in.
             EXPECT_EQ(t.get<StudioTab>([](const Studio& s) { return s.tab; }), StudioTab::Members);
             EXPECT_TRUE(t.sent("GET", "/api/servers/alpha/members"));
         }},
        {"tab Backgrounds", {}, IdChain("tab-bar") / ElementId("tab", 4),
         [](ClickedStudio& t) {
             EXPECT_EQ(t.get<StudioTab>([](const Studio& s) { return s.tab; }), StudioTab::Backgrounds);
             // The backgrounds not yet cached are fetched.
             EXPECT_TRUE(t.sent("GET", "/api/servers/alpha/backgrounds/bg-1"));
         }},

        // ---- Details & theme ----
        {"swatch Accent", {}, "theme-card/choose-color-accent", picks("accent")},
        {"swatch Text", {}, "theme-card/choose-color-text", picks("text")},
        {"swatch Background", {}, "theme-card/choose-color-background", picks("background")},
        {"swatch Gradient end", {}, "theme-card/choose-color-background_end", picks("background_end")},
        {"channel Release",
         [](ClickedStudio& t) { t.v().set([](Studio& s, gui::Context<Studio>&) { s.form->channel = model::UpdateChannel::Latest; }); },
         IdChain("launch-card") / ElementId("launch-channel", 0),
         [](ClickedStudio& t) {
             // The row starts from Latest, so the click had to change the channel to give Release.
             EXPECT_EQ(t.get<model::UpdateChannel>([](const Studio& s) { return s.form->channel; }), model::UpdateChannel::Release);
         }},
        {"channel Beta", {}, IdChain("launch-card") / ElementId("launch-channel", 1),
         [](ClickedStudio& t) {
             EXPECT_EQ(t.get<model::UpdateChannel>([](const Studio& s) { return s.form->channel; }), model::UpdateChannel::Beta);
         }},
        {"channel Latest", {}, IdChain("launch-card") / ElementId("launch-channel", 2),
         [](ClickedStudio& t) {
             EXPECT_EQ(t.get<model::UpdateChannel>([](const Studio& s) { return s.form->channel; }), model::UpdateChannel::Latest);
         }},
        {"pure level 0", [](ClickedStudio& t) { t.v().set([](Studio& s, gui::Context<Studio>&) { s.form->pure_level = 2; }); },
         IdChain("launch-card") / ElementId("pure-level", 0),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<int>([](const Studio& s) { return s.form->pure_level; }), 0); }},
        {"pure level 1", {}, IdChain("launch-card") / ElementId("pure-level", 1),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<int>([](const Studio& s) { return s.form->pure_level; }), 1); }},
        {"pure level 2", {}, IdChain("launch-card") / ElementId("pure-level", 2),
         [](ClickedStudio& t) { EXPECT_EQ(t.get<int>([](const Studio& s) { return s.form->pure_level; }), 2); }},

        // ---- Categories, rules and updates ----
        {"Add category", tab(StudioTab::Content), "categories-card/add-category",
         [](ClickedStudio& t) { EXPECT_TRUE(t.dialog<M::CategoryEditor>()); }},
        {"a category's ×", tab(StudioTab::Content), IdChain("category-chips") / ElementId("remove-category", 2),
         [](ClickedStudio& t) { EXPECT_EQ(t.form_text("categories"), "Jobs, Events"); }},
        {"Add rule", tab(StudioTab::Content), "rules-header/add-rule", opens_entry_editor(false, std::nullopt)},
        {"Add update", tab(StudioTab::Content), "updates-header/add-update", opens_entry_editor(true, std::nullopt)},
        {"a rule's Edit", tab(StudioTab::Content), IdChain(ElementId("rule-card", 1)) / ElementId("edit-rule", 1),
         opens_entry_editor(false, 1, "Keep the roads clear")},
        {"an update's Edit", tab(StudioTab::Content), IdChain(ElementId("update-card", 1)) / ElementId("edit-update", 1),
         opens_entry_editor(true, 1, "Patch 3")},
        {"a rule's Remove entry", tab(StudioTab::Content), IdChain(ElementId("rule-card", 0)) / ElementId("delete-rule", 0),
         [](ClickedStudio& t) {
             // Rule 0 is removed and the other one stays. The count of updates shows that the
             // handler did not take from the wrong list.
             EXPECT_EQ(titles(t, false), std::vector<std::string>{"Keep the roads clear"});
             EXPECT_EQ(titles(t, true).size(), 2u);
         }},
        {"an update's Remove entry", tab(StudioTab::Content), IdChain(ElementId("update-card", 1)) / ElementId("delete-update", 1),
         [](ClickedStudio& t) {
             // The mirror of the row above: update 1, "Patch 3", goes and both rules stay.
             EXPECT_EQ(titles(t, true), std::vector<std::string>{"Patch 2"});
             EXPECT_EQ(titles(t, false).size(), 2u);
         }},

        // ---- Logo and backgrounds ----
        {"Choose file & upload", tab(StudioTab::Logo), "logo-card/upload-logo",
         [](ClickedStudio& t) {
             // The row ends at the open file prompt: no file is chosen, so no upload is checked.
             // The size is asserted first because the next lines index the list.
             ASSERT_EQ(t.app.platform().prompts.size(), 1u);
             EXPECT_FALSE(t.app.platform().prompts[0].options.multiple);
             EXPECT_EQ(t.app.platform().prompts[0].options.prompt, "Choose a PNG, JPEG or WebP logo (up to 2 MB)");
         }},
        {"Remove logo", tab(StudioTab::Logo), "logo-card/remove-logo",
         [](ClickedStudio& t) { EXPECT_TRUE(t.sent("DELETE", "/api/servers/alpha/logo")); }},
        {"Add images", tab(StudioTab::Backgrounds), "slideshow-card/upload-backgrounds",
         [](ClickedStudio& t) {
             ASSERT_EQ(t.app.platform().prompts.size(), 1u);
             EXPECT_TRUE(t.app.platform().prompts[0].options.multiple);
         }},
        {"a background's Remove image", tab(StudioTab::Backgrounds), IdChain(ElementId("image-card", 1)) / ElementId("remove-background", 1),
         [](ClickedStudio& t) { EXPECT_TRUE(t.sent("DELETE", "/api/servers/alpha/backgrounds/bg-2")); }},

        // ---- Member roles ----
        {"Add member", tab(StudioTab::Members), "roles-card/add-member",
         [](ClickedStudio& t) {
             const auto editor = t.dialog<M::MemberEditor>();
             ASSERT_TRUE(editor);
             EXPECT_FALSE(editor->editing);
             EXPECT_EQ(editor->role, "admin");
         }},
        {"a member's Edit", tab(StudioTab::Members), IdChain(ElementId("member", 1)) / ElementId("edit-member", 1),
         [](ClickedStudio& t) {
             const auto editor = t.dialog<M::MemberEditor>();
             ASSERT_TRUE(editor);
             EXPECT_TRUE(editor->editing);
             // Row 1 of the fixture is the second member with the role editor, so both values show
             // that the dialog was filled from the clicked row.
             EXPECT_EQ(t.text_of(editor->user_id), second_member);
             EXPECT_EQ(editor->role, "editor");
         }},
        {"a member's Revoke", tab(StudioTab::Members), IdChain(ElementId("member", 1)) / ElementId("remove-member", 1),
         [](ClickedStudio& t) {
             // Revoke is checked only for noting whose role is to go; the DELETE is looked for
             // after the confirmation, which has its own row below.
             EXPECT_EQ(t.get<std::optional<std::string>>([](const Studio& s) { return s.confirm_remove; }), second_member);
         }},
        {"Confirm of the revocation",
         [](ClickedStudio& t) {
             // The waiting revocation is set by hand, so this row does not depend on the Revoke
             // button.
             on_tab(t, StudioTab::Members);
             t.v().set([](Studio& s, gui::Context<Studio>&) { s.confirm_remove = second_member; });
         },
         "revoke-card/confirm-remove",
         [](ClickedStudio& t) { EXPECT_TRUE(t.sent("DELETE", std::string("/api/servers/alpha/members/") + second_member)); }},
        {"Cancel of the revocation",
         [](ClickedStudio& t) {
             on_tab(t, StudioTab::Members);
             t.v().set([](Studio& s, gui::Context<Studio>&) { s.confirm_remove = second_member; });
         },
         "revoke-card/cancel-remove",
         [](ClickedStudio& t) {
             EXPECT_FALSE(t.get<bool>([](const Studio& s) { return s.confirm_remove.has_value(); }));
             // Shows that cancelling left no job running, which an emptied `confirm_remove` alone
             // would not tell.
             EXPECT_FALSE(t.busy());
         }},
        {"Save changes", {}, "save-bar/save-server", [](ClickedStudio& t) { EXPECT_TRUE(t.sent("PUT", "/api/servers/alpha")); }},

        // ---- The dialogs ----
        {"Cancel of a dialog",
         [](ClickedStudio& t) { t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); }); },
         "modal-footer/modal-cancel",
         [](ClickedStudio& t) { EXPECT_FALSE(t.get<bool>([](const Studio& s) { return s.modal.has_value(); })); }},
        {"Confirm of the rule dialog",
         [](ClickedStudio& t) {
             // The dialog is opened for a new rule and its title replaced before the click, so the
             // submit handler finds "Drive slowly" in the new input.
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); });
             t.set_input([](StudioModal& m) -> InputHandle& { return std::get<M::EntryEditor>(m.value).inputs.title; }, "Drive slowly");
         },
         "modal-footer/modal-submit",
         [](ClickedStudio& t) {
             EXPECT_FALSE(t.get<bool>([](const Studio& s) { return s.modal.has_value(); }));
             EXPECT_EQ(t.get<std::string>([&](const Studio& s) { return input_text(s.form->rules.back().title, t.v().app()); }),
                       "Drive slowly");
         }},
        {"Add category of the category dialog",
         [](ClickedStudio& t) {
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); });
             // With the fixture's three categories this gives "Jobs, Events, Crime, Races", the
             // new one last.
             t.set_input([](StudioModal& m) -> InputHandle& { return std::get<M::CategoryEditor>(m.value).name; }, "Races");
         },
         "modal-footer/modal-submit", [](ClickedStudio& t) { EXPECT_EQ(t.form_text("categories"), "Jobs, Events, Crime, Races"); }},
        {"Confirm of the member dialog",
         [](ClickedStudio& t) {
             // The dialog is opened with an empty id, which is then filled in; the id ends up in
             // the path of the PUT.
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "editor", w, cx); });
             t.set_input([](StudioModal& m) -> InputHandle& { return std::get<M::MemberEditor>(m.value).user_id; }, first_member);
         },
         "modal-footer/modal-submit",
         [](ClickedStudio& t) { EXPECT_TRUE(t.sent("PUT", std::string("/api/servers/alpha/members/") + first_member)); }},
        {"Create server of the create-server dialog",
         [](ClickedStudio& t) {
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); });
             t.v().set([](Studio& s, gui::Context<Studio>& cx) {
                 // Taken by reference, as a copy would leave the dialog's own form without the new
                 // inputs.
                 auto& form = std::get<M::CreateServer>(s.modal->modal.value).form;
                 const FormText typed[] = {{"id", "fresh"}, {"name", "Fresh City"}};
                 create_form_inputs(typed, form.inputs, cx);
             });
         },
         "modal-footer/modal-submit", [](ClickedStudio& t) { EXPECT_TRUE(t.sent("POST", "/api/servers")); }},
        {"a category choice of the entry dialog",
         [](ClickedStudio& t) {
             // The choices follow the fixture's categories, so index 1 is "Events" (0 is "Jobs", 2
             // is "Crime").
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); });
         },
         IdChain("modal-entry-categories") / ElementId("modal-entry-category", 1),
         [](ClickedStudio& t) { EXPECT_EQ(t.text_of(t.dialog<M::EntryEditor>()->inputs.category), "Events"); }},
        {"Admin of the member dialog",
         [](ClickedStudio& t) {
             // Starts from editor so that the click has to change the role; the row below goes the
             // other way, from admin to editor.
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor(second_member, "editor", w, cx); });
         },
         "modal-fields/admin", [](ClickedStudio& t) { EXPECT_EQ(t.dialog<M::MemberEditor>()->role, "admin"); }},
        {"Editor of the member dialog",
         [](ClickedStudio& t) {
             t.open_dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); });
         },
         "modal-fields/editor", [](ClickedStudio& t) { EXPECT_EQ(t.dialog<M::MemberEditor>()->role, "editor"); }},
    };
}

TEST(StudioClicks, EveryControlReachesItsOwnHandler) {
    for (const Click& c : every_control()) {
        SCOPED_TRACE(c.name);
        // Declared before the Studio, so English is in force while it is built and until it is
        // destroyed, and the prompt text that the table expects is the English one. It is made
        // anew for each row, so the row that switches to "ja" does not set the language for the
        // next.
        LanguageScope english("en");
        ClickedStudio t;
        // An empty std::function throws when called, hence the check for rows with nothing to
        // arrange.
        if (c.arrange) c.arrange(t);
        if (c.press) {
            gui::press(*t.v().window, c.target);
            gui::release(*t.v().window, c.target);
        } else {
            t.v().click(c.target);
        }
        c.expect(t);
    }
}

}  // namespace
}  // namespace studio::testing
