// The Studio's pages on the headless platform: the colour swatches and launch choices of Details &
// theme; the limits, chips and entry cards of Categories / Rules / Updates; the logo and the gallery;
// the member table with its revocation card; and the clicks that reach the handlers, with their guards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "studio/view_blocks.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using gui::ElementId;
using gui::IdChain;

// The user owns this one server and has no platform rights. The tab is set after loading, because
// it is the opened server whose page is to be drawn.
void open_owner(StudioView& v, model::Server server, StudioTab tab = StudioTab::Details) {
    v.load(user_with_roles({{server.id, "owner"}}), {server}, server.id);
    v.set([tab](Studio& s, gui::Context<Studio>&) { s.tab = tab; });
}

// Reads the text the field holds at this moment and not the server's loaded value. A server must
// be open, since the form is dereferenced.
std::string input_text(StudioView& v, studio::FormKey key) {
    return v.get<std::string>([&](const Studio& s) { return studio::form_text(*s.form, key, v.app()); });
}

float opacity(StudioView& v, const IdChain& chain) { return gui::painted_style(*v.window, chain).opacity; }

TEST(StudioDetailsPage, SwatchesReadTheirFieldLeniently) {
    struct Case {
        const char* typed;
        const char* shown;
        // The colour painted in the square. It is kept apart from `shown` because the two can
        // differ: the label may have a seventh digit that the square drops.
        std::uint32_t square;
    };
    // Spaces around the value and leading "#" signs are dropped, and short values are filled with
    // zeros: "+12" becomes 000012. An empty text, a minus sign, letters outside the hex digits or
    // nine digits, too many for 32 bits, fall back to 352741. Seven digits still fit: the label
    // shows 1F58BC3, while the square keeps the low 24 bits, F58BC3.
    const Case cases[] = {
        {"f58bc3", "#F58BC3", 0xF58BC3},   {"#f58bc3", "#F58BC3", 0xF58BC3}, {"##F58BC3", "#F58BC3", 0xF58BC3},
        {" f58bc3 ", "#F58BC3", 0xF58BC3}, {"+12", "#000012", 0x000012},     {"", "#352741", 0x352741},
        {"zz12", "#352741", 0x352741},     {"-12", "#352741", 0x352741},     {"123456789", "#352741", 0x352741},
        {"1F58BC3", "#1F58BC3", 0xF58BC3},
    };
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Swaps the input behind the "text" colour, as if the value had been typed. The swatch has
        // no value of its own and has to follow the field at the next drawing.
        v.set([&](Studio& s, gui::Context<Studio>& cx) { s.form->inputs.at("text") = studio::new_input(c.typed, cx); });
        EXPECT_EQ(v.text("theme-card/choose-color-text"), c.shown);
        EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "choose-color-text/swatch-text")), gui::rgb(c.square));
    }
    // The four swatches, in their rows.
    EXPECT_EQ(v.text("choose-color-accent"), "#F58BC3");
    for (const char* key : {"choose-color-background", "choose-color-background_end"}) EXPECT_TRUE(v.has(IdChain("theme-card") / key));
}

TEST(StudioDetailsPage, SwatchesLookLikeNeutralButtonsAndDimWhileBusy) {
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"));
    // The swatch may lie below the visible part of the page. It is scrolled into view first, since
    // hovering needs a point where the pointer can reach it.
    v.reveal("choose-color-accent");
    gui::hover(*v.window, "choose-color-accent");
    auto hovered = gui::painted_style(*v.window, "choose-color-accent");
    EXPECT_EQ(gui::background_color(hovered), gui::rgb(0x47344F));
    EXPECT_EQ(hovered.border_color, gui::rgb(0x886697));
    EXPECT_FLOAT_EQ(gui::element(*v.window, "choose-color-accent").bounds.size.height, 46);
    // The value before the dialog starts, without which the dimming below could not be put down to
    // the busy state.
    EXPECT_FLOAT_EQ(opacity(v, "choose-color-accent"), 1);
    v.start_colour_dialog();
    // One element from each group of buttons on the page. The string "launch-channel-0" names the
    // same element as `ElementId("launch-channel", 0)`.
    for (const char* id : {"choose-color-accent", "launch-channel-0", "pure-level-0"}) {
        SCOPED_TRACE(id);
        EXPECT_FLOAT_EQ(opacity(v, IdChain("studio-scroll") / id), studio::disabled_opacity);
    }
}

TEST(StudioDetailsPage, TheLaunchChoicesFollowTheForm) {
    auto server = sample_server("alpha", "Alpha City");
    // The channel and the pure level are chosen so that the lit button is not the first one, which
    // a page ignoring the form might light by chance.
    server.launch.channel = model::UpdateChannel::Beta;
    server.launch.pure_level = 2;
    server.launch.game_build = 2944;
    StudioView v;
    open_owner(v, server);
    auto accent = [&](const char* id) { return gui::background_color(gui::painted_style(*v.window, IdChain("launch-card") / id)) == gui::rgb(0xF58BC3); };
    // The three answers are compared together, so a second lit button fails as surely as a missing
    // one. The button's number is the place of the channel in the row: 1 for Beta and 2 for
    // Latest.
    EXPECT_EQ(std::vector<bool>({accent("launch-channel-0"), accent("launch-channel-1"), accent("launch-channel-2")}),
              std::vector<bool>({false, true, false}));
    EXPECT_EQ(std::vector<bool>({accent("pure-level-0"), accent("pure-level-1"), accent("pure-level-2")}),
              std::vector<bool>({false, false, true}));
    EXPECT_EQ(v.text("launch-channel-2"), "Latest");
    // The form holds the build as text, so the number 2944 has to come back as its digits.
    EXPECT_EQ(input_text(v, "game_build"), "2944");
    v.click("launch-channel-2");
    v.click("pure-level-0");
    EXPECT_EQ(v.get<model::UpdateChannel>([](const Studio& s) { return s.form->channel; }), model::UpdateChannel::Latest);
    EXPECT_EQ(v.get<int>([](const Studio& s) { return s.form->pure_level; }), 0);
    // The pointer went on to "pure-level-0" with the last click, so this button is painted without
    // the hover colour and can be compared with the plain accent.
    EXPECT_TRUE(accent("launch-channel-2"));
}

TEST(StudioDetailsPage, HintsStandWhereTheyBelong) {
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"));
    const std::string theme = v.text("theme-card");
    // The card's text is joined in drawing order, so a smaller position means drawn earlier. If
    // the hint were missing, `find` would return the largest possible value and the comparison
    // would fail.
    EXPECT_LT(theme.find("Shown below the server name on the launcher"), theme.find("Accent"));
    EXPECT_LT(theme.find("Click a color to open the color picker"), theme.find("Accent"));
    const std::string launch = v.text("launch-card");
    EXPECT_LT(launch.find("Leave blank to use FiveM's default game build."), launch.find("Update channel"));
    EXPECT_GT(launch.find("Choose the pure level required by this server."), launch.find("Pure level"));
    EXPECT_NE(v.text("discord-card").find("https://discord.gg/code"), std::string::npos);
}

// Builds a server of a given size with distinct titles. The rules name no category, so the two
// counts can be chosen independently of each other.
model::Server with_content(std::size_t categories, std::size_t rules) {
    auto server = sample_server("alpha", "Alpha City");
    for (std::size_t i = 0; i < categories; ++i) server.categories.push_back("Cat " + std::to_string(i));
    for (std::size_t i = 0; i < rules; ++i) server.rules.push_back({"Rule " + std::to_string(i), "Body", ""});
    return server;
}

TEST(StudioContentPage, TheAddButtonsFollowTheLimits) {
    struct Case {
        std::size_t categories, rules;
        bool add_category, add_rule;
    };
    // One case stands one step below the limits and the other right on them. With 29 categories
    // and 99 rules one more of each is allowed; at 30 and 100 both buttons are dimmed.
    for (const Case c : {Case{29, 99, true, true}, Case{30, 100, false, false}}) {
        SCOPED_TRACE(c.categories);
        StudioView v;
        open_owner(v, with_content(c.categories, c.rules), StudioTab::Content);
        EXPECT_FLOAT_EQ(opacity(v, "categories-card/add-category"), c.add_category ? 1 : studio::disabled_opacity);
        EXPECT_FLOAT_EQ(opacity(v, "rules-header/add-rule"), c.add_rule ? 1 : studio::disabled_opacity);
        // The updates follow their own count.
        EXPECT_FLOAT_EQ(opacity(v, "updates-header/add-update"), 1);
    }
}

TEST(StudioContentPage, ChipsAndEntryCardsShowTheDraftAsTyped) {
    auto server = sample_server("alpha", "Alpha City");
    server.categories = {"Jobs", "Events"};
    // The first body is far longer than a card can show, and the second rule has neither body nor
    // category, so one server covers both extremes.
    server.rules = {{"No griefing", std::string(4000, 'x'), "Jobs"}, {"Be kind", "", ""}};
    server.updates = {{"Patch 2", "Fixes", "Events"}};
    StudioView v;
    open_owner(v, server, StudioTab::Content);
    // Each chip is the isolated name followed by its own "×" for removal, in the order of the
    // server's list.
    EXPECT_EQ(v.text("category-chips"), gui::isolate("Jobs") + "×" + gui::isolate("Events") + "×");
    EXPECT_EQ(v.text(IdChain(ElementId("rule-card", 0)) / "entry-category"), gui::isolate("Jobs"));
    // An empty category draws no label, not an empty one.
    EXPECT_FALSE(v.has(IdChain(ElementId("rule-card", 1)) / "entry-category"));
    // The body is cut at 86 px, so 4000 characters do not push the next cards off the page.
    EXPECT_LE(gui::element(*v.window, IdChain(ElementId("rule-card", 0)) / "entry-body").bounds.size.height, 86);
    EXPECT_TRUE(v.has(IdChain(ElementId("update-card", 0)) / ElementId("edit-update", 0)));
    // The rules come before the updates, each under its own header.
    auto top = [&](const IdChain& c) { return gui::element(*v.window, c).bounds.top(); };
    EXPECT_LT(top(ElementId("rule-card", 1)), top("updates-header"));
    EXPECT_LT(top("updates-header"), top(ElementId("update-card", 0)));
    // A field typed into changes the card on the next frame.
    v.set([](Studio& s, gui::Context<Studio>& cx) { s.form->rules[1].title = studio::new_input("Be very kind", cx); });
    // The new title was never confirmed in a dialog or saved. It shows because the card reads the
    // form's inputs and not the loaded server.
    EXPECT_NE(v.text(ElementId("rule-card", 1)).find("Be very kind"), std::string::npos);
}

TEST(StudioContentPage, RemovingAnEntryOrACategoryActsAtOnce) {
    auto server = sample_server("alpha", "Alpha City");
    server.categories = {"Jobs", "Events"};
    server.updates = {{"First", "a", ""}, {"Second", "b", ""}};
    // The rule uses "Jobs" and nothing uses "Events", so one category has to resist removal and
    // the other has to go.
    server.rules = {{"Rule", "b", "Jobs"}};
    StudioView v;
    open_owner(v, server, StudioTab::Content);
    v.click(ElementId("delete-update", 0));
    EXPECT_EQ(v.get<std::size_t>([](const Studio& s) { return s.form->updates.size(); }), 1u);
    // The indices close up after a removal: "Second" was update 1 and is now drawn as card 0. An
    // index noted before the removal would point to another entry.
    EXPECT_NE(v.text(ElementId("update-card", 0)).find("Second"), std::string::npos);
    EXPECT_EQ(v.text("studio-status"), "Draft updated. Save changes to publish.");
    // A category an entry uses stays.
    v.click(ElementId("remove-category", 0));
    // The refused removal leaves the chips as they were, and the status line gives the reason in
    // place of the earlier draft message.
    EXPECT_EQ(v.text("category-chips"), gui::isolate("Jobs") + "×" + gui::isolate("Events") + "×");
    EXPECT_EQ(v.text("studio-status"), "This category is used by an entry");
    // "Events" still has index 1, because the refused removal shifted nothing.
    v.click(ElementId("remove-category", 1));
    EXPECT_EQ(v.text("category-chips"), gui::isolate("Jobs") + "×");
}

TEST(StudioLogoPage, TheLogoStatusFollowsTheServerAndTheMarkTheName) {
    struct Case {
        const char* name;
        std::optional<std::string> logo_url;
        const char* server_name;
        // The letter drawn in place of the picture: the first character of the name in upper case,
        // or "O" when the name is empty. "été" gives "É", so a whole character is taken and not a
        // single byte.
        const char* mark;
        // Follows the server's logo address and not the picture on screen. In the case "logo not
        // cached" the box still shows the letter while the status says that there is a logo.
        const char* status;
        bool remove_enabled;
    };
    const Case cases[] = {
        {"no logo", std::nullopt, "Alpha City", "A", "No logo yet", false},
        {"logo not cached", "https://cdn.example/logo.png", "été", "É", "This server has a logo", true},
        {"empty name", std::nullopt, "", "O", "No logo yet", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = sample_server("alpha", c.server_name);
        server.logo_url = c.logo_url;
        StudioView v;
        open_owner(v, server, StudioTab::Logo);
        EXPECT_EQ(v.text("logo-card/logo-box"), c.mark);
        EXPECT_EQ(v.text("logo-card/logo-status"), c.status);
        EXPECT_FLOAT_EQ(opacity(v, "logo-card/remove-logo"), c.remove_enabled ? 1 : studio::disabled_opacity);
        // Uploading stays possible in the three cases, as a new logo may also replace an existing
        // one; removing needs a logo to remove.
        EXPECT_FLOAT_EQ(opacity(v, "logo-card/upload-logo"), 1);
    }
}

model::Server with_backgrounds(std::size_t count) {
    auto server = sample_server("alpha", "Alpha City");
    // The ids count from 1 and the file names from 0: three images get "bg-1" to "bg-3" and
    // "0.webp" to "2.webp".
    for (std::size_t i = 0; i < count; ++i)
        server.backgrounds.push_back({"bg-" + std::to_string(i + 1), "https://cdn.example/" + std::to_string(i) + ".webp", {}});
    return server;
}

TEST(StudioBackgroundsPage, TheCountAndTheAddButtonFollowTheLimit) {
    struct Case {
        std::size_t count;
        const char* label;
        bool add_enabled;
    };
    // An empty gallery, the last count with room and the full one. At 7 one more image may be
    // added; at 8 the button dims and the notice takes over.
    for (const Case c : {Case{0, "0 / 8", true}, Case{7, "7 / 8", true}, Case{8, "8 / 8", false}}) {
        SCOPED_TRACE(c.count);
        StudioView v;
        open_owner(v, with_backgrounds(c.count), StudioTab::Backgrounds);
        EXPECT_EQ(v.text("slideshow-card/background-count"), c.label);
        EXPECT_FLOAT_EQ(opacity(v, "slideshow-card/upload-backgrounds"), c.add_enabled ? 1 : studio::disabled_opacity);
        // The notice and the enabled button exclude each other, so a user with a dimmed button is
        // told the reason.
        EXPECT_EQ(v.has("slideshow-card/backgrounds-full"), !c.add_enabled);
        EXPECT_EQ(v.has("studio-scroll/no-backgrounds"), c.count == 0);
    }
}

TEST(StudioBackgroundsPage, TheGalleryHasRowsOfTwoWithAFillerAfterAnOddImage) {
    StudioView v;
    // Image i stands in row i / 2, rounded down: images 0 and 1 in row 0, image 2 in row 1. Three
    // images therefore need two rows, and the last one has a free place.
    open_owner(v, with_backgrounds(3), StudioTab::Backgrounds);
    EXPECT_TRUE(v.has(IdChain(ElementId("gallery-row", 0)) / ElementId("image-card", 1)));
    EXPECT_TRUE(v.has(IdChain(ElementId("gallery-row", 1)) / ElementId("image-card", 2)));
    EXPECT_TRUE(v.has(IdChain(ElementId("gallery-row", 1)) / "gallery-filler"));
    EXPECT_FALSE(v.has(ElementId("gallery-row", 2)));
    const auto& card = gui::element(*v.window, ElementId("image-card", 2));
    const auto& filler = gui::element(*v.window, "gallery-filler");
    // The filler takes the same share of the row as a card. Without it the odd image would have
    // the row to itself and could stretch to its full width.
    EXPECT_FLOAT_EQ(card.bounds.size.width, filler.bounds.size.width);
    for (std::uint64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string text = v.text(ElementId("image-card", i));
        EXPECT_NE(text.find("Preview unavailable"), std::string::npos);
        // The caption counts from 1, while the element ids count from 0: `image-card` 2 reads
        // "Image 3".
        EXPECT_NE(text.find("Image " + std::to_string(i + 1)), std::string::npos);
        EXPECT_TRUE(v.has(IdChain(ElementId("image-card", i)) / ElementId("remove-background", i)));
    }
}

TEST(StudioMembersPage, TheTableReadsTheAnswerLeniently) {
    struct Case {
        const char* name;
        Json members;
        // The "…" stands for an owner that is missing or is not a string, such as the number 5. An
        // owner that is an empty string is taken as it is and leaves nothing after the colon.
        std::string owner_line;
        // A list that is missing or has the wrong type gives 0 rows instead of an error. An owner
        // that cannot be read does not hide the members either, which is why that case still
        // expects 1.
        std::size_t rows;
    };
    // The owner's id comes from the service: it is drawn isolated.
    const Case cases[] = {
        {"not loaded", Json(), "Owner: …", 0},
        {"no members key", Json{{"owner", "123456789012345678"}}, "Owner: " + gui::isolate("123456789012345678"), 0},
        {"empty owner", Json{{"owner", ""}, {"members", Json::array()}}, "Owner: ", 0},
        {"owner a number", Json{{"owner", 5}, {"members", Json::array({Json{{"user_id", "1"}, {"role", "admin"}}})}}, "Owner: …", 1},
        {"members not a list", Json{{"owner", "9"}, {"members", "x"}}, "Owner: " + gui::isolate("9"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioView v;
        open_owner(v, sample_server("alpha", "Alpha City"), StudioTab::Members);
        v.set([&](Studio& s, gui::Context<Studio>&) { s.members = c.members; });
        EXPECT_EQ(v.text("roles-card/owner-line"), c.owner_line);
        EXPECT_EQ(v.has(ElementId("member", 0)), c.rows > 0);
        // The rows are numbered from 0, so the index equal to the count is the first that must be
        // absent. With one row, member 0 is there and member 1 is not.
        EXPECT_FALSE(v.has(ElementId("member", c.rows)));
    }
}

TEST(StudioMembersPage, RowsEditAndRevokeTheirMember) {
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"), StudioTab::Members);
    v.set([](Studio& s, gui::Context<Studio>&) {
        // The member in the middle has no role, so the tests of the label and of the default role
        // have a row between two complete ones.
        s.members = Json{{"owner", "111111111111111111"},
                         {"members", Json::array({Json{{"user_id", "222222222222222222"}, {"role", "admin"}},
                                                  Json{{"user_id", "333333333333333333"}},
                                                  Json{{"user_id", "444444444444444444"}, {"role", "editor"}}})}};
    });
    EXPECT_EQ(v.text(ElementId("member", 0)), gui::isolate("222222222222222222") + "AdminEditRevoke");
    // Compared with the row before it, just the role label is missing; both buttons stay usable.
    EXPECT_EQ(v.text(ElementId("member", 1)), gui::isolate("333333333333333333") + "EditRevoke");
    // A member without a role is edited as a viewer.
    v.click(IdChain(ElementId("member", 1)) / ElementId("edit-member", 1));
    EXPECT_EQ(v.get<std::string>([](const Studio& s) { return std::get<studio::StudioModal::MemberEditor>(s.modal->modal.value).role; }),
              "viewer");
    // The open dialog covers the page, so it has to close before a click can reach the rows again.
    v.click("modal-cancel");
    // Asks first and does not revoke yet: the click records the member's id, and the card with
    // that id is drawn below the rows.
    v.click(ElementId("remove-member", 1));
    EXPECT_EQ(v.text("revoke-card"), "Revoke access for " + gui::isolate("333333333333333333") + "?ConfirmCancel");
    // The card is still open for member 1. The second click replaces the pending id, so one
    // question stands at a time and it names the member clicked last.
    v.click(ElementId("remove-member", 2));
    EXPECT_EQ(v.text("revoke-card"), "Revoke access for " + gui::isolate("444444444444444444") + "?ConfirmCancel");
    // The card comes after every row.
    EXPECT_GT(gui::element(*v.window, "revoke-card").bounds.top(), gui::element(*v.window, ElementId("member", 2)).bounds.top());
    v.click("revoke-card/cancel-remove");
    EXPECT_FALSE(v.has("revoke-card"));
}

TEST(StudioMembersPage, EveryButtonWaitsForAnIdleStudio) {
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"), StudioTab::Members);
    v.set([](Studio& s, gui::Context<Studio>&) {
        // The member waiting for confirmation is the one listed, so the card's two buttons are
        // drawn and can be checked together with those of the table.
        s.members = Json{{"owner", "1"}, {"members", Json::array({Json{{"user_id", "2"}, {"role", "admin"}}})}};
        s.confirm_remove = "2";
    });
    v.start_colour_dialog();
    // The cancel button of the card is dimmed as well: while the Studio is busy, not even the
    // pending question can be withdrawn.
    for (const char* id : {"add-member", "edit-member-0", "remove-member-0", "confirm-remove", "cancel-remove"}) {
        SCOPED_TRACE(id);
        EXPECT_FLOAT_EQ(opacity(v, IdChain("studio-scroll") / id), studio::disabled_opacity);
    }
}

TEST(StudioSaveBar, TheSaveButtonWaitsForAnIdleStudio) {
    StudioView v;
    open_owner(v, sample_server("alpha", "Alpha City"));
    EXPECT_FLOAT_EQ(opacity(v, "save-bar/save-server"), 1);
    EXPECT_EQ(v.text("save-bar/save-server"), "Save changes");
    v.start_job();
    EXPECT_FLOAT_EQ(opacity(v, "save-bar/save-server"), studio::disabled_opacity);
}

// Clicks on the pages reach the handlers with what the element was drawn with; while a job runs the
// guarded ones change nothing.
TEST(StudioPages, ClicksReachTheirHandlersAndTheGuardsHold) {
    using Check = std::function<bool(const Studio&)>;
    struct Case {
        const char* name;
        // The page that draws the target. It is opened before the click, because an element of
        // another tab would not be found.
        StudioTab tab;
        IdChain target;
        // Has to be false for the state prepared below and become true through the click alone.
        // This is why no case picks a value that is already set.
        Check changed;
        bool guarded;  // does nothing while a job runs
    };
    // Tells the dialogs apart by their place in the variant: 0 is the entry editor, 1 the
    // category, 2 the member and 3 the new server. Reordering the variant's types would break
    // these numbers. Without an open dialog the check is false.
    auto modal_is = [](std::size_t variant) {
        return [variant](const Studio& s) { return s.modal && s.modal->modal.value.index() == variant; };
    };
    const std::vector<Case> cases = {
        {"tab", StudioTab::Details, ElementId("tab", 1), [](const Studio& s) { return s.tab == StudioTab::Content; }, true},
        {"server row", StudioTab::Content, ElementId("server", 1), [](const Studio& s) { return s.form->draft.id == "beta"; }, true},
        {"channel", StudioTab::Details, ElementId("launch-channel", 1),
         [](const Studio& s) { return s.form->channel == model::UpdateChannel::Beta; }, true},
        {"pure level", StudioTab::Details, ElementId("pure-level", 1), [](const Studio& s) { return s.form->pure_level == 1; }, true},
        {"delete rule", StudioTab::Content, ElementId("delete-rule", 0), [](const Studio& s) { return s.form->rules.empty(); }, true},
        {"remove category", StudioTab::Content, ElementId("remove-category", 1),
         [](const Studio& s) { return s.status == "Draft updated. Save changes to publish."; }, true},
        {"revoke", StudioTab::Members, ElementId("remove-member", 0), [](const Studio& s) { return s.confirm_remove == "2"; }, true},
        {"add rule", StudioTab::Content, "add-rule", modal_is(0), false},
        {"edit rule", StudioTab::Content, ElementId("edit-rule", 0), modal_is(0), false},
        {"add category", StudioTab::Content, "add-category", modal_is(1), false},
        {"add member", StudioTab::Members, "add-member", modal_is(2), false},
        {"edit member", StudioTab::Members, ElementId("edit-member", 0), modal_is(2), false},
        {"create server", StudioTab::Details, "create-server", modal_is(3), false},
    };
    // Thirteen cases, idle and busy, make 26 views. Each gets its own, since most clicks change
    // the state that the next case starts from.
    for (bool busy : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " while busy" : ""));
            StudioView v;
            auto alpha = sample_server("alpha", "Alpha City");
            alpha.categories = {"Jobs", "Events"};
            // The rule holds on to "Jobs", so category 1, "Events", is the one that can be removed
            // and brings the expected status.
            alpha.rules = {{"Rule", "b", "Jobs"}};
            v.load(user_with_roles({}, true), {alpha, sample_server("beta", "Beta Town")}, "alpha");
            v.set([&](Studio& s, gui::Context<Studio>&) {
                s.tab = c.tab;
                s.members = Json{{"owner", "1"}, {"members", Json::array({Json{{"user_id", "2"}, {"role", "admin"}}})}};
            });
            if (busy) {
                v.start_job();
                // The busy overlay swallows the real click; its listener, as drawn beneath, is called
                // directly to show that the handler refuses on its own.
                auto& node = gui::element(*v.window, c.target);
                // The listener is called by its index below, so there has to be exactly one; with
                // a second, the call might test the wrong one.
                ASSERT_TRUE(node.interactivity && node.interactivity->click.size() == 1);
                node.interactivity->click[0](gui::ClickEvent{}, *v.window, v.app());
                // The direct call went past the view's own click helper, so the drawing it would
                // have brought is asked for here.
                v.draw();
            } else {
                v.click(c.target);
            }
            // The handlers without a guard of their own leave the refusal to the methods they call,
            // which open no dialog while a job runs.
            EXPECT_EQ(v.get<bool>(c.changed), !busy);
        }
    }
}

}  // namespace
}  // namespace studio::testing
