// The Studio's handlers and dialogs: guards while a job runs, what each dialog's submit checks and
// changes, and the focus each dialog takes.
#include <gtest/gtest.h>

#include "fixture.h"
#include "i18n/i18n.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;
using test_service::Fault;

// Drives the Studio through its handlers, as the window would, against the in-process service. The
// constructor leaves the owner's Studio open on "alpha" with its load finished, so each test
// starts with no job running. A handler that needs the service starts a job; finish_job waits for
// it, while a slow fault keeps it running so that a test can see what is refused meanwhile. Dialog
// tests open a dialog, replace an input with set_dialog_text, submit, and then read modal_error or
// the form.
class Handlers : public StudioTest {
public:
    // The data must be on the service before open_server runs, because the Studio takes its
    // servers from there when it loads.
    Handlers() {
        // The helper also sets the owner. The record it returns is edited below and stored a
        // second time.
        auto record = put_server("alpha");
        // "Jobs" is used by the one rule and "Crime" by none, which matters to handlers that
        // refuse to remove a category in use.
        record["categories"] = Json::parse(R"(["Jobs", "Crime"])");
        record["rules"] = Json::parse(R"([{"title":"One","body":"","category":"Jobs"}])");
        record["logo_url"] = nullptr;
        svc.put_server(record);
        svc.add_background("alpha", "bg-1", test_service::images::webp(32, 32));
        open_server("alpha");
    }
    // Everything a handler may change, to see that a refused one changes none of it.
    struct Snapshot {
        // Comparison is defaulted, so a member added here takes part in it without further code.
        std::string status, form_id, name;
        int tab;
        std::size_t rules;
        bool modal, job, confirm;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    // Goes through act and not read, because reading an input's text needs the context. With no
    // form open the form's parts are empty or 0, so nothing absent is dereferenced.
    Snapshot snapshot() {
        return act([](Studio& s, gui::Window&, Studio::Cx& cx) {
            return Snapshot{s.status, s.form ? s.form->draft.id : "", s.form ? studio::form_text(*s.form, "name", cx) : "",
                            static_cast<int>(s.tab), s.form ? s.form->rules.size() : 0, s.modal.has_value(),
                            s.job.has_value(), s.confirm_remove.has_value()};
        });
    }
    void submit() {
        act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_modal_submit(w, cx); });
    }
    // "(closed)" keeps a dialog that went away apart from one that is open with an empty error.
    std::string modal_error() { return read([](const Studio& s) { return s.modal ? s.modal->error : "(closed)"; }); }
    // `field` picks the input to replace inside the open dialog. A dialog must be open, and of the
    // kind the picker asks for, since std::get throws on another kind.
    void set_dialog_text(std::function<studio::InputHandle&(StudioModal&)> field, std::string text) {
        act([&](Studio& s, gui::Window&, Studio::Cx& cx) { field(s.modal->modal) = studio::new_input(text, cx); });
    }
};

TEST_F(Handlers, GuardedHandlersChangeNothingWhileAJobRuns) {
    // The answer is held back for two minutes, far longer than the test takes, so the reload job
    // is still running in each case below.
    svc.set_fault({"GET", "/api/me"}, Fault::slow(120'000ms));
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        // Set before the job starts, so that confirm-remove and cancel-remove have a pending
        // question to act on. Without it they would change nothing even if unguarded.
        s.confirm_remove = member_id;
        s.on_reload(w, cx);
    });
    const auto before = snapshot();
    // With no job running the table would prove nothing, so the test stops here.
    ASSERT_TRUE(before.job);
    using Handler = std::function<void(Studio&, gui::Window&, Studio::Cx&)>;
    const std::pair<const char*, Handler> cases[] = {
        {"save-server", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); }},
        {"reload-studio", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_reload(w, cx); }},
        {"server row", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_server_row(s.servers[0], w, cx); }},
        {"tab", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); }},
        {"remove-category", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_category("Crime", w, cx); }},
        {"delete-rule", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.delete_entry(false, 0, w, cx); }},
        {"upload-logo", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); }},
        {"remove-logo", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); }},
        {"upload-backgrounds", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); }},
        {"remove-background", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background("bg-1", w, cx); }},
        {"remove-member", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.ask_remove_member("x", w, cx); }},
        {"confirm-remove", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.confirm_remove_member(w, cx); }},
        {"cancel-remove", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.cancel_remove_member(w, cx); }},
        {"add-category", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_category(w, cx); }},
        {"add-rule", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_entry(false, w, cx); }},
        {"add-member", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_member(w, cx); }},
        {"launch-channel", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.choose_channel(model::UpdateChannel::Beta, w, cx); }},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(name);
        act(handler);
        // Each case is compared with the one snapshot taken at the start, so a change made by one
        // handler also fails the cases after it.
        EXPECT_EQ(snapshot(), before);
    }
    // A file prompt and the channel are not part of Snapshot, so the upload and launch-channel
    // cases are checked here, after the loop.
    EXPECT_TRUE(app.platform().prompts.empty());
    EXPECT_EQ(read([](const Studio& s) { return s.form->channel; }), model::UpdateChannel::Release);
}

// The member list is fetched afresh on each entry, even when the tab is already selected: two
// entries make two requests.
TEST_F(Handlers, MembersTabLoadsEveryTimeItIsEntered) {
    for (int i = 0; i < 2; ++i) {
        act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); });
        // The second entry has to wait for the first job, since selecting a tab is refused while a
        // job runs.
        finish_job();
    }
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/alpha/members"}), 2u);
    EXPECT_EQ(read([](const Studio& s) { return s.tab; }), studio::StudioTab::Members);
}

// The first entry finds bg-1 without a local image and starts a job.
TEST_F(Handlers, BackgroundsTabDownloadsOnlyWhatIsNotCached) {
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(4, w, cx); });
    EXPECT_TRUE(busy());
    finish_job();
    EXPECT_EQ(status(), "Background images loaded");
    // The job stores the path of the downloaded image in the draft. That path is what makes the
    // second entry start no job.
    EXPECT_TRUE(read([](const Studio& s) { return s.form->draft.backgrounds.at(0).image_path.has_value(); }));
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(4, w, cx); });
    EXPECT_FALSE(busy());
}

// "alpha" has a null logo_url. As no job starts, the request count can be read at once, without
// waiting.
TEST_F(Handlers, RemoveLogoWithoutALogoStartsNothing) {
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); });
    EXPECT_FALSE(busy());
    EXPECT_EQ(svc.request_count({"DELETE", "/api/servers/alpha/logo"}), 0u);
}

// toggle_language_menu is told whether the menu was drawn open, and does not go by the current
// flag. A press on the button of an open menu first closes it as a press outside; flipping the
// flag after that would open it again.
TEST_F(Handlers, LanguageMenuFollowsTheDrawnStateAndChoosingWorksDuringAJob) {
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.toggle_language_menu(false, w, cx); });
    EXPECT_TRUE(read([](const Studio& s) { return s.language_menu_open; }));
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.close_language_menu(w, cx);  // the press outside the drop-down comes first
        s.toggle_language_menu(true, w, cx);
    });
    EXPECT_FALSE(read([](const Studio& s) { return s.language_menu_open; }));
    svc.set_fault({"GET", "/api/me"}, Fault::slow(120'000ms));
    // Unlike the guarded handlers, the language menu opens and takes a choice while the reload is
    // still running.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.on_reload(w, cx);
        s.toggle_language_menu(false, w, cx);
        s.select_language("th", w, cx);
    });
    EXPECT_EQ(i18n::current_code(), "th");
    EXPECT_FALSE(read([](const Studio& s) { return s.language_menu_open; }));
    EXPECT_EQ(events(), std::vector<StudioEvent>{StudioEvent::LanguageChanged});
    // The language is read through a free function and not from the Studio, so it is set back for
    // the tests that follow.
    i18n::detect_language("en");
    // The reload is still unanswered at this point, and closing must emit its event regardless.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.close(w, cx); });  // "leave-pending"
    EXPECT_EQ(events(), (std::vector<StudioEvent>{StudioEvent::LanguageChanged, StudioEvent::Closed}));
}

// Only Escape is acted on: the letter leaves the dialog open.
TEST_F(Handlers, EscapeClosesTheDialogAndStopsThereOtherKeysPass) {
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.on_add_category(w, cx);
        s.on_dialog_key_down(gui::KeyDownEvent{*gui::Keystroke::parse("a")}, w, cx);
    });
    EXPECT_TRUE(read([](const Studio& s) { return s.modal.has_value(); }));
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.on_dialog_key_down(gui::KeyDownEvent{*gui::Keystroke::parse("escape")}, w, cx);
    });
    EXPECT_FALSE(read([](const Studio& s) { return s.modal.has_value(); }));
    // An id of 0 means that nothing in the window has the focus once the dialog is gone.
    EXPECT_EQ(window_->focused_id(), 0u);
}

TEST_F(Handlers, EntryDialogAddsEditsAndRefusesTheHundredAndFirst) {
    // The false selects the rules list, and the number is the index in it. The dialog starts with
    // a copy of that entry's texts.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_edit_entry(false, 0, w, cx); });
    EXPECT_EQ(act([](Studio& s, gui::Window&, Studio::Cx& cx) {
                  return std::get<StudioModal::EntryEditor>(s.modal->modal.value).inputs.to_entry(cx).title;
              }),
              "One");
    set_dialog_text([](StudioModal& m) -> studio::InputHandle& { return std::get<StudioModal::EntryEditor>(m.value).inputs.title; },
                    "  Renamed ");
    submit();
    EXPECT_EQ(modal_error(), "(closed)");
    EXPECT_EQ(status(), "Draft updated. Save changes to publish.");
    // The title is stored without its outer spaces. Only the form has changed; the status tells
    // the user that saving is still to come.
    EXPECT_EQ(act([](Studio& s, gui::Window&, Studio::Cx& cx) { return s.form->rules[0].to_entry(cx).title; }), "Renamed");

    // An index that no longer exists changes no list, yet the dialog closes.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.on_edit_entry(false, 0, w, cx);
        // Empties the list behind the open dialog, so the index it remembers points at nothing
        // when it is submitted.
        s.form->rules.clear();
    });
    submit();
    EXPECT_EQ(modal_error(), "(closed)");
    EXPECT_EQ(read([](const Studio& s) { return s.form->rules.size(); }), 0u);

    // The list is empty here, so this fills it to exactly 100 entries, the maximum, without going
    // through the dialog.
    act([](Studio& s, gui::Window&, Studio::Cx& cx) {
        for (int i = 0; i < 100; ++i) s.form->rules.push_back(studio::EntryInputs::from_entry({"t", "", ""}, cx));
    });
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_entry(false, w, cx); });
    set_dialog_text([](StudioModal& m) -> studio::InputHandle& { return std::get<StudioModal::EntryEditor>(m.value).inputs.title; },
                    "101st");
    submit();
    EXPECT_EQ(modal_error(), "Maximum 100 entries per section");
    // The limit applies to adding alone: with 100 entries, editing the last one, index 99, still
    // goes through. The refused dialog stays open and is closed first.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.close_modal(w, cx);
        s.on_edit_entry(false, 99, w, cx);
    });
    submit();
    EXPECT_EQ(modal_error(), "(closed)");
}

// Adding a category splits the typed text, appends the new name and joins it all again: "A, , B
// ,A" plus " C " becomes "A, B, A, C". The blank piece goes, and the duplicate A stays.
TEST_F(Handlers, CategoryDialogRewritesTheTextInNormalForm) {
    type("categories", "A, , B ,A");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_category(w, cx); });
    set_dialog_text([](StudioModal& m) -> studio::InputHandle& { return std::get<StudioModal::CategoryEditor>(m.value).name; },
                    " C ");
    submit();
    EXPECT_EQ(text("categories"), "A, B, A, C");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_category(w, cx); });
    set_dialog_text([](StudioModal& m) -> studio::InputHandle& { return std::get<StudioModal::CategoryEditor>(m.value).name; },
                    "B");
    submit();
    EXPECT_EQ(modal_error(), "Duplicate categories");
    // A category a rule uses stays; removing A takes every copy.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.close_modal(w, cx);
        // Makes the one rule use "B", so removing that category has to be refused with a status.
        s.form->rules[0].category = studio::new_input("B", cx);
        s.on_remove_category("B", w, cx);
    });
    EXPECT_EQ(status(), "This category is used by an entry");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_category("A", w, cx); });
    // "A, B, A, C" loses both copies of A, and B is still there from the refused removal.
    EXPECT_EQ(text("categories"), "B, C");
}

TEST_F(Handlers, MemberDialogFocusAndChecks) {
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_member(w, cx); });
    // Compares focus by the id of the text field's own handle, as the window reports only an id.
    const auto user_field = act([](Studio& s, gui::Window&, Studio::Cx& cx) {
        return std::get<StudioModal::MemberEditor>(s.modal->modal.value)
            .user_id.read(cx, [](const input::TextInput& t, gui::App&) { return t.focus_handle.id(); });
    });
    EXPECT_EQ(window_->focused_id(), user_field);
    EXPECT_EQ(read([](const Studio& s) { return std::get<StudioModal::MemberEditor>(s.modal->modal.value).role; }), "admin");
    // Sixteen digits, one below the minimum.
    set_dialog_text([](StudioModal& m) -> studio::InputHandle& { return std::get<StudioModal::MemberEditor>(m.value).user_id; },
                    "1234567890123456");
    submit();
    EXPECT_EQ(modal_error(), "Discord ID must contain 17–20 digits");

    // For an existing member the focus goes to the Studio's own handle instead of a text field.
    // "viewer" is not a role the dialog accepts, so submitting is refused until another one is
    // chosen.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_edit_member(member_id, "viewer", w, cx); });
    EXPECT_EQ(window_->focused_id(), read([](const Studio& s) { return s.focus_handle.id(); }));
    submit();
    EXPECT_EQ(modal_error(), "Choose Admin or Editor");
    // Both refusals happen before anything is sent, so no job may have started.
    EXPECT_FALSE(busy());

    // While the change runs, cancel and Escape do nothing.
    svc.set_fault({"PUT", "/api/servers/alpha/members/*"}, Fault::slow(120'000ms));
    // The refused dialog is still open, so choosing a valid role is enough for the next submit to
    // start the job.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.choose_member_role("editor", w, cx); });
    submit();
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.on_modal_cancel(w, cx);
        s.on_dialog_key_down(gui::KeyDownEvent{*gui::Keystroke::parse("escape")}, w, cx);
    });
    // The dialog must still be open and still marked as submitting; a closed dialog or a cleared
    // mark would mean that cancel or Escape got through.
    EXPECT_TRUE(read([](const Studio& s) { return s.modal && s.modal_submitting; }));
}

// Only the JSON value true would count. The signed-in owner of a server is no platform
// administrator, and the text "true" does not make one.
TEST_F(Handlers, OnlyPlatformAdministratorsOpenOrSubmitTheCreateDialog) {
    struct Case {
        const char* name;
        // A null value here stands for removing the key from the user.
        Json platform_admin;
    } cases[] = {{"missing", Json()}, {"false", false}, {"the text true", "true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        act([&](Studio& s, gui::Window& w, Studio::Cx& cx) {
            if (c.platform_admin.is_null()) s.user.erase("platform_admin");
            else s.user["platform_admin"] = c.platform_admin;
            s.on_create_server(w, cx);
        });
        EXPECT_FALSE(read([](const Studio& s) { return s.modal.has_value(); }));
    }
}

// The first element whose server_id matches decides, even when its role is not a text: the result
// is then empty, and a later "owner" for the same server is not looked at. A platform
// administrator is "owner" everywhere, without any roles.
TEST_F(Handlers, RolesComeFromTheFirstMatchingElement) {
    struct Case {
        const char* name;
        Json user;
        std::string role;
    } cases[] = {
        {"admin everywhere", Json::parse(R"({"platform_admin":true,"roles":[]})"), "owner"},
        {"first match wins", Json::parse(R"({"roles":[{"server_id":"alpha","role":"editor"},{"server_id":"alpha","role":"owner"}]})"), "editor"},
        {"non-text role is read-only", Json::parse(R"({"roles":[{"server_id":"alpha","role":1},{"server_id":"alpha","role":"owner"}]})"), ""},
        {"case matters", Json::parse(R"({"roles":[{"server_id":"ALPHA","role":"owner"}]})"), ""},
        {"no roles", Json::parse(R"({"platform_admin":"true"})"), ""},
        {"not an object", Json(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole user in place. role_for works from this value when called, so no
        // reload is needed between cases.
        act([&](Studio& s, gui::Window&, Studio::Cx&) { s.user = c.user; });
        EXPECT_EQ(read([](const Studio& s) { return s.role_for("alpha"); }), c.role);
    }
}

}  // namespace
}  // namespace studio::testing
