// The Studio's dialog layer on the headless platform: each dialog's card, fields, error line and
// footer; the submitting state; Escape in the capture pass; the entry dialog's category choices;
// the member dialog's read-only id; and the focus given back after a failed submit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "studio/view_blocks.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using Open = std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)>;

// An owner and platform administrator with "alpha" open, its categories "Jobs, Events" and one rule.
void open_alpha(StudioView& v) {
    // The later tests rely on this data: rule 0 is the one the "existing rule" dialog opens, and
    // "Events" is the name that the duplicate check must refuse.
    auto alpha = sample_server("alpha", "Alpha City");
    alpha.categories = {"Jobs", "Events"};
    alpha.rules = {{"No griefing", "Be kind", "Jobs"}};
    v.load(user_with_roles({{"alpha", "owner"}}, true), {alpha}, "alpha");
}

// Reads the input through its handle and returns a copy of the text. The handle may have been
// taken earlier: the Escape test reads a field this way after its dialog has closed.
std::string field_text(StudioView& v, const studio::InputHandle& input) {
    return input.read(v.app(), [](const input::TextInput& t, gui::App&) { return std::string(t.content.view()); });
}

// The label lines of the fields area, in order.
std::vector<std::string> labels(StudioView& v) {
    std::vector<std::string> out;
    // The walk is a `std::function` because it calls itself, which a plain `auto` lambda could not
    // do by its own name.
    std::function<void(const gui::Node&)> walk = [&](const gui::Node& n) {
        // A field is a column whose first child is its label line and whose second is the text input.
        if (n.children.size() == 2 && n.children[1]->interactivity && !n.children[1]->interactivity->key_context.empty())
            out.push_back(gui::text_content(*n.children[0]));
        // The walk goes on below a matched field as well, so a field nested at any depth is found,
        // in drawing order.
        for (const auto& c : n.children) walk(*c);
    };
    // Starting at the fields area leaves out the header and the footer. An existing member's
    // dialog yields an empty list, because its id is drawn as text and not as an input.
    walk(gui::element(*v.window, "modal-fields"));
    return out;
}

// The eight kinds of dialog, each as its button opens it.
struct Dialog {
    const char* name;
    Open open;
};
// The list is built at the first call and shared by the tests. Its order is a contract: the table
// in the next test is matched to it by index, so a dialog inserted here needs its row at the same
// place there.
const std::vector<Dialog>& every_dialog() {
    static const std::vector<Dialog> dialogs = {
        {"new rule", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); }},
        {"existing rule", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, 0, w, cx); }},
        {"new update", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(true, std::nullopt, w, cx); }},
        {"existing update", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(true, 4, w, cx); }},
        {"category", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); }},
        {"new member", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); }},
        {"existing member",
         [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("123456789012345678", "editor", w, cx); }},
        {"create server", [](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); }},
    };
    return dialogs;
}

TEST(StudioDialogs, EachDialogShowsItsTitleNoteFieldsSubmitLabelAndHeight) {
    struct Case {
        const char* title;
        const char* note;
        std::vector<std::string> fields;
        const char* submit;
        float height;
    };
    const char* draft = "Changes stay in draft until you save the server.";
    const std::vector<std::string> entry = {"Title", "Body", "Category (optional)"};
    // In the order of `every_dialog`.
    const std::vector<Case> cases = {
        {"Add rule", draft, entry, "Confirm", 470},
        {"Edit rule", draft, entry, "Confirm", 470},
        {"Add update", draft, entry, "Confirm", 470},
        {"Edit update", draft, entry, "Confirm", 470},
        {"Add category", draft, {"Category name"}, "Add category", 300},
        {"Add member", "Member access changes when you confirm.", {"Member Discord User ID"}, "Confirm", 360},
        {"Edit member", "Member access changes when you confirm.", {}, "Confirm", 360},
        {"Create server", "Create the server first, then customize its theme and content.",
         {"Server ID (letters, numbers, - and _)", "Owner Discord User ID", "Server name", "Server type",
          "FiveM address (host:port)", "Description"},
         "Create server", 530},
    };
    // Stops the test before the loop could index past the shorter list. It compares the counts
    // alone; that the rows stand in the same order has to be kept by hand.
    ASSERT_EQ(cases.size(), every_dialog().size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(every_dialog()[i].name);
        // A new view for each dialog keeps an open dialog or an error from one case out of the
        // next.
        StudioView v;
        open_alpha(v);
        v.act(every_dialog()[i].open);
        EXPECT_EQ(v.text("modal-card/modal-header/modal-title"), c.title);
        EXPECT_EQ(v.text("modal-card/modal-header/modal-note"), c.note);
        EXPECT_EQ(labels(v), c.fields);
        EXPECT_EQ(v.text("modal-footer/modal-submit"), c.submit);
        EXPECT_EQ(v.text("modal-footer/modal-cancel"), "Cancel");
        // This reference points into the tree as drawn now. The checks after the error is set look
        // their elements up again, because the change brings a new drawing.
        const auto& card = gui::element(*v.window, "modal-scrim/modal-card");
        EXPECT_FLOAT_EQ(card.bounds.size.width, 620);
        EXPECT_FLOAT_EQ(card.bounds.size.height, c.height);
        // A newly opened dialog has no error element at all, not an empty one, and opening it
        // starts no job.
        EXPECT_FALSE(v.has("modal-error"));
        EXPECT_FALSE(v.has("busy-overlay"));
        // The error line sits between the fields and the footer.
        v.set([](Studio& s, gui::Context<Studio>&) { s.modal->error = "Duplicate categories"; });
        EXPECT_EQ(v.text("modal-card/modal-error"), "Duplicate categories");
        // The half pixel allows for rounding where two parts touch. The error may begin right at
        // the lower edge of the fields, but not further up.
        EXPECT_GT(gui::element(*v.window, "modal-error").bounds.top(), gui::element(*v.window, "modal-fields").bounds.bottom() - 0.5f);
        EXPECT_LT(gui::element(*v.window, "modal-error").bounds.bottom(), gui::element(*v.window, "modal-footer").bounds.top() + 0.5f);
    }
}

// Wholly inside `card` and not cut by the scrolling fields area: what the user sees whole.
void expect_whole_inside(const gui::Node& node, const gui::Bounds& card) {
    SCOPED_TRACE(gui::id_chain_of(node) + " " + gui::text_content(node));
    // `visible` is what remains of the bounds after clipping. If the scrolling area cut off even
    // part of the node, the two would differ, although the bounds alone might still lie inside the
    // card.
    EXPECT_EQ(node.visible, node.bounds);
    EXPECT_GE(node.bounds.top(), card.top());
    EXPECT_LE(node.bounds.bottom(), card.bottom());
    EXPECT_GE(node.bounds.left(), card.left());
    EXPECT_LE(node.bounds.right(), card.right());
}

TEST(StudioDialogs, WithAnErrorLineEveryFieldAndButtonStaysInsideTheCard) {
    // One line, and one tall enough to fill the error line's 80 px.
    const std::string errors[] = {"Server ID must contain 1–64 letters, numbers, - or _",
                                  "Could not save\nCould not save\nCould not save\nCould not save\nCould not save"};
    // Two window sizes, eight dialogs and two errors make 32 views. The tall error matters most,
    // since it takes the largest share of the height that the fields need.
    for (const gui::Size size : {gui::Size{1240, 780}, gui::Size{1000, 680}}) {
        for (const auto& dialog : every_dialog()) {
            for (const auto& error : errors) {
                SCOPED_TRACE(std::string(dialog.name) + " at " + std::to_string(int(size.width)) + " × " +
                             std::to_string(int(size.height)) + ": " + error);
                StudioView v(size);
                open_alpha(v);
                v.act(dialog.open);
                v.set([&](Studio& s, gui::Context<Studio>&) { s.modal->error = error; });
                // If no error line were drawn, the fields would have more room and the checks
                // below would prove nothing, so the test stops here.
                ASSERT_TRUE(v.has("modal-card/modal-error"));
                const gui::Bounds card = gui::element(*v.window, "modal-card").bounds;
                // Each direct child of the fields area has to be seen whole without scrolling,
                // which checks the card heights in the table above against the room that an error
                // line takes.
                for (const auto& part : gui::element(*v.window, "modal-fields").children) expect_whole_inside(*part, card);
                for (const char* id : {"modal-error", "modal-cancel", "modal-submit"}) {
                    expect_whole_inside(gui::element(*v.window, id), card);
                }
            }
        }
    }
}

TEST(StudioDialogs, TheCardShrinksToASmallWindow) {
    // The create dialog would be 620 × 530 with enough room. A window of 500 × 400 is smaller in
    // both directions, so both limits take effect.
    StudioView v({500, 400});
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); });
    const auto& card = gui::element(*v.window, "modal-card");
    // A margin of 20 px stays on each side: 500 − 40 = 460 wide and 400 − 40 = 360 high.
    EXPECT_FLOAT_EQ(card.bounds.size.width, 500 - 2 * 20);
    EXPECT_FLOAT_EQ(card.bounds.size.height, 400 - 2 * 20);
    // The footer stays in the card; the fields scroll instead.
    const auto& footer = gui::element(*v.window, "modal-footer");
    EXPECT_LE(footer.bounds.bottom(), card.bounds.bottom() + 0.5f);
}

TEST(StudioDialogs, TheErrorLineShowsTranslatedTextOnlyWhenThereIsOne) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); });
    v.set([](Studio& s, gui::Context<Studio>&) { s.modal->error = "Duplicate categories"; });
    EXPECT_EQ(v.text("modal-card/modal-error"), "Duplicate categories");
    {
        LanguageScope thai("th");
        // Changing the language does not touch the Studio's state, so this empty update is there
        // to get the view drawn again in Thai.
        v.set([](Studio&, gui::Context<Studio>&) {});
        EXPECT_EQ(v.text("modal-error"), i18n::tr("Duplicate categories"));
        // Gives the check before it its meaning: if the table had no row, `tr` would return the
        // English text and both sides would agree without any translation.
        EXPECT_NE(v.text("modal-error"), "Duplicate categories");
    }
    // A long error keeps to 80 px and scrolls.
    std::string lines;
    // Twelve lines need more than 80 px, so the height limit is what decides the size of the error
    // line and not its content.
    for (int i = 0; i < 12; ++i) lines += "Could not save\n";
    v.set([&](Studio& s, gui::Context<Studio>&) { s.modal->error = lines; });
    EXPECT_LE(gui::element(*v.window, "modal-error").bounds.size.height, 80);
    EXPECT_EQ(gui::element(*v.window, "modal-error").style.overflow.y, gui::Overflow::Scroll);
    v.set([](Studio& s, gui::Context<Studio>&) { s.modal->error.clear(); });
    EXPECT_FALSE(v.has("modal-error"));
}

TEST(StudioDialogs, WhileSubmittingNothingInTheDialogReacts) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); });
    // The dialog is opened first because a running job would refuse to open it. The flag set next
    // marks the job as the dialog's own.
    v.start_job();
    v.set([](Studio& s, gui::Context<Studio>&) { s.modal_submitting = true; });
    // The job is running, yet there is no overlay: the dialog shows the progress itself through
    // its button, its dimmed fields and the cover over them.
    EXPECT_FALSE(v.has("busy-overlay"));
    EXPECT_EQ(v.text("modal-submit"), "Working…");
    EXPECT_FLOAT_EQ(gui::painted_style(*v.window, "modal-submit").opacity, studio::disabled_opacity);
    EXPECT_FLOAT_EQ(gui::painted_style(*v.window, "modal-cancel").opacity, studio::disabled_opacity);
    EXPECT_FLOAT_EQ(gui::painted_style(*v.window, "modal-fields").opacity, 0.55f);
    EXPECT_TRUE(v.has("modal-fields/modal-cover"));
    // The header's way out stays open while a dialog submits.
    EXPECT_FLOAT_EQ(gui::painted_style(*v.window, "studio-header/close-studio").opacity, 1.0f);
    // The dialog was opened with the role "admin". If this click passed through the cover, the
    // role read at the end would be "editor".
    v.click("modal-fields/editor");
    v.click("modal-cancel");
    v.click("modal-submit");
    // Puts the focus on the card, so that Escape takes the path that closes an idle dialog. The
    // dialog surviving it is then due to the submitting state and not to a lost key press.
    gui::focus_element(*v.window, "modal-card");
    gui::key(*v.window, "escape");
    // The checks run inside the reader, where the state is at hand. The returned value has no
    // meaning; `get` just needs one.
    v.get<bool>([](const Studio& s) {
        EXPECT_TRUE(s.modal.has_value());
        const auto& m = std::get<studio::StudioModal::MemberEditor>(s.modal->modal.value);
        EXPECT_EQ(m.role, "admin");
        return true;
    });
}

TEST(StudioDialogs, EscapeClosesAnIdleDialogFromAFieldOrTheCard) {
    // The first run leaves the caret in the title field, the second moves the focus to the card.
    // Escape has to close the dialog from both.
    for (bool from_field : {true, false}) {
        SCOPED_TRACE(from_field ? "field" : "card");
        StudioView v;
        // Were Escape to reach the field, it would move the caret to the start.
        v.app().bind_keys({gui::KeyBinding::make("escape", text_input::Home{}, input::key_context)});
        open_alpha(v);
        v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); });
        // Opening put the caret into the title field.
        auto title = v.get<studio::InputHandle>(
            [](const Studio& s) { return std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value).inputs.title; });
        auto title_focus = title.read(v.app(), [](const input::TextInput& t, gui::App&) { return t.focus_handle; });
        EXPECT_TRUE(v.window->is_focused(title_focus));
        // Leaves the caret at position 2. The key binding above would move it to 0, so the
        // position tells later whether the field received Escape.
        gui::type_text(*v.window, "Be");
        if (!from_field) gui::focus_element(*v.window, "modal-card");
        gui::key(*v.window, "escape");
        EXPECT_FALSE(v.get<bool>([](const Studio& s) { return s.modal.has_value(); }));
        // An id of 0 means that nothing in the window has the focus: closing the dialog must not
        // leave it on a field that is no longer drawn.
        EXPECT_EQ(v.window->focused_id(), 0u);
        // The dialog is gone by now, but the handle taken before Escape still keeps its input
        // readable.
        EXPECT_EQ(field_text(v, title), "Be");
        EXPECT_EQ(title.read(v.app(), [](const input::TextInput& t, gui::App&) { return t.selected_range.start; }), 2u);
    }
}

TEST(StudioDialogs, AClickOnTheScrimOutsideTheCardDoesNothing) {
    StudioView v;
    v.load(user_with_roles({}, true), {sample_server("alpha", "Alpha City"), sample_server("beta", "Beta Town")}, "alpha");
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); });
    // Over the sidebar's other row, under the scrim: were the click to reach it, "beta" would open.
    auto row = gui::center_of(gui::element(*v.window, "studio-servers/server-1"));
    // Clicks by position and not by id, so that whatever lies on top at that point receives the
    // click, as with a real pointer. The first point is near the window's left edge, the second is
    // the middle of the row.
    gui::click_at(*v.window, {20, row.y});
    gui::click_at(*v.window, row);
    EXPECT_TRUE(v.get<bool>([](const Studio& s) { return s.modal.has_value(); }));
    EXPECT_EQ(v.get<std::string>([](const Studio& s) { return s.form->draft.id; }), "alpha");
}

TEST(StudioDialogs, TheEntryDialogOffersTheFormsCategories) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); });
    auto category = v.get<studio::InputHandle>(
        [](const Studio& s) { return std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value).inputs.category; });
    // A choice counts as selected when it is painted in the accent colour. The painted style
    // includes hovering, so the pointer must not rest on a choice while this is asked.
    auto selected = [&](std::uint64_t i) {
        return gui::background_color(gui::painted_style(*v.window, gui::IdChain("modal-entry-categories") / gui::ElementId("modal-entry-category", i))) ==
               gui::rgb(0xF58BC3);
    };
    EXPECT_EQ(v.text("modal-entry-categories"), "JobsEvents");
    struct Case {
        const char* typed;
        bool jobs, events;
    };
    // The comparison is exact: " Jobs" with a leading space and "jobs" in lower case select
    // nothing, although both resemble a category.
    for (const Case c : {Case{"Jobs", true, false}, Case{" Jobs", false, false}, Case{"jobs", false, false}, Case{"Events", false, true}}) {
        SCOPED_TRACE(c.typed);
        v.set([&](Studio& s, gui::Context<Studio>& cx) {
            // This swaps in a new input instead of editing the old one, so the handle in
            // `category` no longer belongs to the dialog. It is fetched again after the click
            // below.
            std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value).inputs.category = studio::new_input(c.typed, cx);
        });
        EXPECT_EQ(selected(0), c.jobs);
        EXPECT_EQ(selected(1), c.events);
    }
    // The loop ended with "Events" typed, so the click has to replace a text and not just fill an
    // empty field.
    v.click(gui::IdChain("modal-entry-categories") / gui::ElementId("modal-entry-category", 0));
    // Moves the pointer away, as a hovered choice may be painted in another colour than the one
    // `selected` compares with.
    gui::leave(*v.window);
    category = v.get<studio::InputHandle>(
        [](const Studio& s) { return std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value).inputs.category; });
    EXPECT_EQ(field_text(v, category), "Jobs");
    EXPECT_TRUE(selected(0));
    // No field keeps the caret, yet the focus stays inside the card, so Escape still closes it.
    auto studio_focus = v.get<gui::FocusHandle>([](const Studio& s) { return s.focus_handle; });
    EXPECT_TRUE(v.window->is_focused(studio_focus));
    gui::key(*v.window, "escape");
    EXPECT_FALSE(v.get<bool>([](const Studio& s) { return s.modal.has_value(); }));
}

TEST(StudioDialogs, TheEntryDialogHasAnEmptyChoiceRowWithoutCategoriesAndNoneWithoutAForm) {
    StudioView v;
    v.load(user_with_roles({{"alpha", "owner"}}), {sample_server("alpha", "Alpha City")}, "alpha");
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, std::nullopt, w, cx); });
    ASSERT_TRUE(v.has("modal-fields/modal-entry-categories"));
    // Without categories the row is still there but has no children. Without a form, as tested
    // next, the row itself is missing while the card stays.
    EXPECT_TRUE(gui::element(*v.window, "modal-entry-categories").children.empty());
    v.set([](Studio& s, gui::Context<Studio>&) { s.form.reset(); });
    EXPECT_TRUE(v.has("modal-card"));
    EXPECT_FALSE(v.has("modal-entry-categories"));
}

TEST(StudioDialogs, TheMemberDialogChoosesARoleAndShowsAnExistingIdAsText) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("123456789012345678", "editor", w, cx); });
    EXPECT_EQ(v.text("modal-fields/member-user-id"), "Member Discord User ID123456789012345678");
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "modal-fields/editor")), gui::rgb(0xF58BC3));
    // This is the neutral button colour, so the two checks together show that the one role is
    // selected and the other is not.
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "modal-fields/admin")), gui::rgb(0x352741));
    EXPECT_EQ(v.text("modal-fields/admin"), "Admin");
    v.click("modal-fields/admin");
    gui::leave(*v.window);
    EXPECT_EQ(v.get<std::string>([](const Studio& s) { return std::get<studio::StudioModal::MemberEditor>(s.modal->modal.value).role; }),
              "admin");
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "modal-fields/admin")), gui::rgb(0xF58BC3));
    // After a failed submit the focus goes back to the card itself: there is no field to take it.
    v.set([](Studio& s, gui::Context<Studio>&) {
        s.modal->error = "Choose Admin or Editor";
        // A request that works once: drawing the dialog moves the focus and clears the flag, which
        // the last check confirms. Were it to stay set, later drawings would pull the focus back
        // again.
        s.refocus_modal = true;
    });
    auto studio_focus = v.get<gui::FocusHandle>([](const Studio& s) { return s.focus_handle; });
    EXPECT_TRUE(v.window->is_focused(studio_focus));
    EXPECT_FALSE(v.get<bool>([](const Studio& s) { return s.refocus_modal; }));
}

TEST(StudioDialogs, AFailedSubmitPutsTheCaretBackIntoTheFirstField) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); });
    // Opening the dialog has already put the caret into the first field. Taking the focus away
    // makes sure that the check below sees the effect of `refocus_modal`.
    v.window->blur();
    v.set([](Studio& s, gui::Context<Studio>&) {
        s.modal->error = "Server ID must contain 1–64 letters, numbers, - or _";
        s.refocus_modal = true;
    });
    auto id_focus = v.get<gui::FocusHandle>([&](const Studio& s) {
        // "id" is the key of the server id, the first field of the create form.
        const auto& form = std::get<studio::StudioModal::CreateServer>(s.modal->modal.value).form;
        return form.input("id").read(v.app(), [](const input::TextInput& t, gui::App&) { return t.focus_handle; });
    });
    EXPECT_TRUE(v.window->is_focused(id_focus));
    EXPECT_TRUE(v.has("modal-error"));
}

TEST(StudioDialogs, CancelAndSubmitReachTheirHandlers) {
    StudioView v;
    open_alpha(v);
    v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_category_editor(w, cx); });
    // An empty name fails its check: the error goes to the dialog, not to the status line.
    v.click("modal-submit");
    EXPECT_EQ(v.text("modal-error"), "Category must contain 1–60 characters and no commas");
    // Types without clicking into the field first. The failed submit put the caret back there, so
    // the text arrives in the category name.
    gui::type_text(*v.window, "Events");
    v.click("modal-submit");
    // "Events" is already a category of "alpha", so the second submit passes the length check,
    // fails on the duplicate and replaces the earlier error.
    EXPECT_EQ(v.text("modal-error"), "Duplicate categories");
    v.click("modal-cancel");
    EXPECT_FALSE(v.has("modal-scrim"));
}

}  // namespace
}  // namespace studio::testing
