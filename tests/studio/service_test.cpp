// The Studio against the in-process test service: what each action sends and what the service holds
// afterwards.
#include <gtest/gtest.h>

#include "fixture.h"
#include "studio/jobs.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;
using test_service::Fault;
namespace fs = std::filesystem;

// Runs the Studio's actions against an in-process service and checks both ends: the requests the
// service recorded and the data it then holds, and the status, form and dialog the Studio shows. A
// test fills the service, opens a Studio as owner, member or platform admin, calls handlers
// through act, and lets finish_job apply the answer before it looks at the result. Request counts
// weigh as much as stored data, since several tests show that a refused action sent nothing.
// Faults set on a route slow down or fail one step of a job while its other steps go through.
class AgainstService : public StudioTest {
public:
    // Submits whichever dialog is open. A refusal by the dialog's own checks is in s.modal->error
    // as soon as this returns; a dialog that starts a job stays open and submitting until
    // finish_job.
    void submit() {
        act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_modal_submit(w, cx); });
    }
    // Needs an open dialog of the kind asked for: std::get throws on another kind. The reference
    // points into s.modal, so it is good only until the dialog closes or is replaced.
    template <typename Editor>
    Editor& dialog(Studio& s) {
        return std::get<Editor>(s.modal->modal.value);
    }
};

TEST_F(AgainstService, LoadFetchesLogosInBatchesOfEightAndKeepsTheServiceOrder) {
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        // The ids run from city-100 to city-119, all of the same length, so their order as text is
        // also the order in which they were put.
        ids.push_back("city-" + std::to_string(100 + i));
        put_server(ids.back());
        if (i != 5) svc.set_logo(ids.back(), test_service::images::webp(64, 64));
    }
    svc.set_logo("city-105", "not an image", "image/webp");  // fails the cache's check
    // Slows the logo requests so that they overlap. If each were answered at once, they might
    // never run side by side, and the limit of eight would not be put to the test.
    svc.set_fault({"GET", "/api/servers/*"}, Fault::slow(60ms));
    open_as_owner();
    finish_job();
    // Twenty logos in batches of eight go out as 8, 8 and 4.
    EXPECT_LE(svc.max_concurrent({"GET", "/api/servers/*"}), 8u);
    // One request for each server, including the one whose logo is unusable: it is not asked for
    // again.
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/*"}), 20u);
    read([&](const Studio& s) {
        EXPECT_EQ(s.servers.size(), 20u);
        // Leaves before the list is indexed. A fatal gtest assertion cannot do this here, as it
        // returns nothing while this lambda returns a value.
        if (s.servers.size() != 20u) return 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            EXPECT_EQ(s.servers[i].id, ids[i]);
            // The unusable logo costs only its own server the cached file; that server stays in
            // the list and in its place.
            EXPECT_EQ(s.servers[i].logo_path.has_value(), i != 5);
        }
        return 0;
    });
    EXPECT_EQ(status(), "Select a server to manage");
}

TEST_F(AgainstService, LoadStopsAtTheUserRecord) {
    svc.set_fault({"GET", "/api/me"}, Fault::error(500, "Down"));
    open_as_owner();
    finish_job();
    EXPECT_EQ(status(), "Down");
    // The user record is asked for before the list, so its failure ends the load there, with the
    // service's message as the status.
    EXPECT_EQ(svc.request_count({"GET", "/api/servers"}), 0u);
}

TEST_F(AgainstService, OwnerSavesTheWholeServer) {
    put_server("alpha", "Alpha");
    open_server("alpha");
    type("name", "Alpha Prime");
    // The accent and the build are typed in a form other than the stored one: the # is taken off
    // the colour, and " +3095 " loses its spaces and sign and is sent as the number 3095.
    type("accent", "#abcdef");
    type("game_build", " +3095 ");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.choose_channel(model::UpdateChannel::Latest, w, cx); });
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
    EXPECT_EQ(status(), "Working…");
    finish_job();
    EXPECT_EQ(status(), "Saved successfully");
    const auto stored = *svc.server("alpha");
    EXPECT_EQ(stored["name"], "Alpha Prime");
    EXPECT_EQ(stored["accent"], "abcdef");
    EXPECT_EQ(stored["launch"]["game_build"], 3095);
    EXPECT_EQ(stored["launch"]["channel"], "latest");
    // The service raises the revision with the accepted save, from 1 to 2. The draft must take
    // over the new number, as checked at the end, or the next save would be refused as stale.
    EXPECT_EQ(stored["revision"], 2);
    // The body itself is checked and not only what was stored. The keys are compared in the order
    // they were sent, so a field that is added, dropped or moved fails the test.
    const auto sent = Json::parse(svc.requests({"PUT", "/api/servers/alpha"}).at(0).body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "category", "description", "address", "accent", "launch",
                                              "discord_url", "theme", "categories", "rules", "updates", "logo_url",
                                              "backgrounds", "revision"}));
    EXPECT_EQ(read([](const Studio& s) { return s.form->draft.revision; }), 2u);
}

TEST_F(AgainstService, EditorSavesOnlyTheContent) {
    auto record = put_server("alpha", "Alpha");
    svc.set_member("alpha", member_id, "editor");
    open_server("alpha", member_token_, member_id);
    // An editor may change only the content. The name is typed all the same, to show that it stays
    // out of the request and that the stored one remains Alpha.
    type("name", "Not mine to change");
    type("categories", "Jobs");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_entry(false, w, cx); });
    act([](Studio& s, gui::Window&, Studio::Cx& cx) {
        auto& editor = std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value);
        // The spaces around the title and the category are there to be trimmed: the stored rule
        // has "Be kind" and "Jobs".
        editor.inputs = studio::EntryInputs::from_entry({"  Be kind ", "Always.", " Jobs "}, cx);
    });
    submit();
    // Submitting the entry dialog changes the draft alone, so no finish_job is needed here. The
    // service hears of the rule only through the save that follows.
    EXPECT_EQ(status(), "Draft updated. Save changes to publish.");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
    finish_job();
    EXPECT_EQ(status(), "Saved successfully");
    const auto stored = *svc.server("alpha");
    EXPECT_EQ(stored["name"], "Alpha");
    EXPECT_EQ(stored["rules"], Json::parse(R"([{"title":"Be kind","body":"Always.","category":"Jobs"}])"));
    EXPECT_EQ(stored["categories"], Json::parse(R"(["Jobs"])"));
    // An editor's save goes to a route of its own with four keys, where the owner's save sends the
    // whole server.
    const auto sent = Json::parse(svc.requests({"PUT", "/api/servers/alpha/content"}).at(0).body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"revision", "categories", "rules", "updates"}));
    // The revision sent is the one the draft was loaded with, not the next one; the service
    // compares it with its own.
    EXPECT_EQ(sent["revision"], 1);
}

TEST_F(AgainstService, ViewerMayNotSaveAndNothingIsSent) {
    put_server("alpha");
    svc.set_member("alpha", member_id, "viewer");
    open_server("alpha", member_token_, member_id);
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
    // The refusal comes from the Studio before any job starts, so the status is there at once
    // without finish_job.
    EXPECT_EQ(status(), "You do not have permission to edit");
    EXPECT_FALSE(busy());
    EXPECT_EQ(svc.request_count({"PUT", "/api/servers/*"}), 0u);
}

TEST_F(AgainstService, OnlyOwnersAndAdminsChangeTheLogoAndBackgrounds) {
    put_server("alpha", "Alpha");
    // A logo and a background must exist, so that a removal wrongly let through would have
    // something to delete and would show up in the checks at the end.
    svc.set_logo("alpha", test_service::images::webp(32, 32));
    svc.add_background("alpha", "bg-1", test_service::images::webp(32, 32));
    svc.set_member("alpha", member_id, "editor");
    open_server("alpha", member_token_, member_id);
    using Handler = std::function<void(Studio&, gui::Window&, Studio::Cx&)>;
    // The four media handlers, run as an editor, whose role does allow saving the content.
    const std::pair<const char*, Handler> cases[] = {
        {"upload-logo", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); }},
        {"remove-logo", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); }},
        {"upload-backgrounds", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); }},
        {"remove-background", [](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background("bg-1", w, cx); }},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(name);
        act(handler);
        EXPECT_FALSE(busy());
        // The role is checked before the file prompt opens, so the user is not asked to choose
        // files that could not be sent.
        EXPECT_TRUE(app.platform().prompts.empty());
    }
    EXPECT_EQ(svc.request_count({"DELETE", "/api/servers/*"}), 0u);
    EXPECT_TRUE(svc.background("alpha", "bg-1").has_value());
}

TEST_F(AgainstService, StaleRevisionIsRefusedWithTheServicesMessage) {
    auto record = put_server("alpha", "Alpha");
    open_server("alpha");
    // Written after the Studio has loaded revision 1, so the save goes out with revision 1 while
    // the service is at 5.
    record["revision"] = 5;
    record["name"] = "Changed elsewhere";
    svc.put_server(record);
    type("name", "Mine");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
    finish_job();
    EXPECT_EQ(status(), "This server was changed elsewhere. Reload and try again.");
    EXPECT_EQ((*svc.server("alpha"))["name"], "Changed elsewhere");
    EXPECT_EQ(text("name"), "Mine");  // the edits stay
}

TEST_F(AgainstService, PlatformAdminCreatesAServer) {
    open(admin_token_, admin_id, "Admin");
    finish_job();
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_create_server(w, cx); });
    act([](Studio& s, gui::Window&, Studio::Cx& cx) {
        auto& form = std::get<studio::StudioModal::CreateServer>(s.modal->modal.value).form;
        // The dialog opens with the signed-in admin as the owner and a local address. Both are
        // read here, before the inputs are replaced.
        EXPECT_EQ(studio::form_text(form, "owner", cx), admin_id);
        EXPECT_EQ(studio::form_text(form, "address", cx), "127.0.0.1:30120");
        // The spaces around the id and the owner must be gone before the values are checked and
        // sent: the server is stored as fresh-city, and owner_id goes out without them.
        const studio::FormText typed[] = {
            {"id", " fresh-city "}, {"name", "Fresh City"}, {"owner", std::string(" ") + owner_id + " "}};
        studio::create_form_inputs(typed, form.inputs, cx);
    });
    submit();
    // The dialog passed its checks and is waiting for the answer. It closes only when the result
    // is applied by finish_job.
    EXPECT_TRUE(read([](const Studio& s) { return s.modal_submitting; }));
    finish_job();
    EXPECT_EQ(status(), "Saved successfully");
    ASSERT_TRUE(svc.server("fresh-city"));
    EXPECT_EQ((*svc.server("fresh-city"))["name"], "Fresh City");
    const auto sent = Json::parse(svc.requests({"POST", "/api/servers"}).at(0).body);
    EXPECT_EQ(sent["owner_id"], owner_id);
    // The created server is opened straight away on the details page, although the list loaded
    // earlier did not contain it.
    EXPECT_TRUE(read([](const Studio& s) {
        return !s.modal && s.form && s.form->draft.id == "fresh-city" && s.tab == studio::StudioTab::Details;
    }));
}

TEST_F(AgainstService, CreateServerDialogChecksBeforeSending) {
    open(admin_token_, admin_id, "Admin");
    finish_job();
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_create_server(w, cx); });
    // The second case breaks two rules at once, with an empty id and an owner of four digits. It
    // shows that the server's own checks come before the owner's and that only the first error is
    // shown.
    struct Case {
        const char* name;
        std::string id, owner;
        std::string error;
    } cases[] = {
        {"owner too short", "fresh", "1234", "Owner Discord ID must contain 17–20 digits"},
        {"validator first", "", "1234", "Invalid server id"},
    };
    // A refused submit leaves the dialog open, so each case writes its values into the same dialog
    // and the new error replaces the last one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        act([&](Studio& s, gui::Window&, Studio::Cx& cx) {
            auto& form = std::get<studio::StudioModal::CreateServer>(s.modal->modal.value).form;
            const studio::FormText typed[] = {{"id", c.id}, {"name", "N"}, {"owner", c.owner}};
            studio::create_form_inputs(typed, form.inputs, cx);
        });
        submit();
        EXPECT_EQ(read([](const Studio& s) { return s.modal->error; }), c.error);
    }
    EXPECT_EQ(svc.request_count({"POST", "/api/servers"}), 0u);
}

TEST_F(AgainstService, AMemberChangeForAnUnusableServerIdSendsNothing) {
    // One round grants a role; the other passes an empty optional, which revokes the member.
    for (const auto& role : {std::optional<std::string>("admin"), std::optional<std::string>()}) {
        SCOPED_TRACE(role.value_or("revoke"));
        // The job gets the sending end of a channel made here, so its answer can be read directly
        // without a Studio polling for it.
        auto [tx, rx] = core::channel<studio::JobMessage>();
        // In a URL path ".." is a step up to the parent. Joined into the path, such an id would
        // point the request at another route, so it must be refused before a request is built.
        studio::member_change_job({svc.base_url(), token_, std::move(tx)}, "..", member_id, role);
        // There is no waiting here: the refusal must already be in the channel when the job
        // function returns.
        auto got = rx.try_recv();
        auto* message = std::get_if<studio::JobMessage>(&got);
        ASSERT_NE(message, nullptr);
        // A JobMessage tests false when it carries an error, and error() may be read only then.
        ASSERT_FALSE(*message);
        EXPECT_EQ(message->error().message(), "Invalid server id");
    }
    EXPECT_EQ(svc.request_count({"PUT", "/api/servers/*"}), 0u);
    EXPECT_EQ(svc.request_count({"DELETE", "/api/servers/*"}), 0u);
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/*"}), 0u);
}

TEST_F(AgainstService, OwnerGrantsChangesAndRevokesAMember) {
    put_server("alpha");
    open_server("alpha");
    // Choosing tab 3 shows the members page and starts the job that loads their list, hence the
    // finish_job after it.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); });
    finish_job();
    EXPECT_EQ(status(), "Member roles loaded");

    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_member(w, cx); });
    act([&](Studio& s, gui::Window& w, Studio::Cx& cx) {
        // The id is entered with a space on either side, as pasted text often has; it must be
        // trimmed before its digits are checked.
        dialog<studio::StudioModal::MemberEditor>(s).user_id = studio::new_input(std::string(" ") + member_id + " ", cx);
        s.choose_member_role("editor", w, cx);
    });
    submit();
    finish_job();
    ASSERT_EQ(svc.members("alpha").size(), 1u);
    EXPECT_EQ(svc.members("alpha")[0].role, "editor");
    EXPECT_FALSE(read([](const Studio& s) { return s.modal.has_value(); }));

    // An existing member goes through the same dialog and submit as a new one, this time opened
    // with the member's id and present role.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_edit_member(member_id, "editor", w, cx); });
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.choose_member_role("admin", w, cx); });
    submit();
    finish_job();
    EXPECT_EQ(svc.members("alpha")[0].role, "admin");
    // The line before asks the service and this one the Studio: after a change the job reads the
    // member list again, so the two must agree.
    EXPECT_EQ(read([](const Studio& s) { return s.members["members"][0]["role"]; }), "admin");

    // Removal takes two steps. Asking only notes the member in confirm_remove; confirming starts
    // the job and clears the note at once, before the service has answered.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.ask_remove_member(member_id, w, cx); });
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.confirm_remove_member(w, cx); });
    EXPECT_FALSE(read([](const Studio& s) { return s.confirm_remove.has_value(); }));
    finish_job();
    EXPECT_TRUE(svc.members("alpha").empty());
    const auto revoke = svc.requests({"DELETE", "/api/servers/alpha/members/" + std::string(member_id)});
    ASSERT_EQ(revoke.size(), 1u);
    // The path alone says whose access is revoked, so the DELETE has no body.
    EXPECT_TRUE(revoke[0].body.empty());
    EXPECT_EQ(status(), "Member roles loaded");
}

TEST_F(AgainstService, LogoUploadThenRemoval) {
    put_server("alpha");
    open_server("alpha");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); });
    ASSERT_EQ(app.platform().prompts.size(), 1u);
    EXPECT_FALSE(app.platform().prompts[0].options.multiple);
    const auto logo = test_service::images::webp(128, 128);
    // The prompt allowed a single file but is answered with two. That must still end in one
    // ordinary logo upload.
    answer_prompt({image_file("logo.webp", logo), image_file("ignored.webp", logo)});
    finish_job();
    EXPECT_EQ(status(), "Logo updated");
    // The stored bytes equal the chosen file, so the picture goes up as it is, without being
    // encoded again.
    EXPECT_EQ(svc.logo("alpha"), logo);
    // After the upload the draft has both the service's URL for the logo and a cached file to draw
    // it from.
    EXPECT_TRUE(read([](const Studio& s) { return s.form->draft.logo_url && s.form->draft.logo_path; }));

    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); });
    finish_job();
    EXPECT_EQ(svc.logo("alpha"), std::nullopt);
    EXPECT_FALSE(read([](const Studio& s) { return s.form->draft.logo_url.has_value(); }));
}

TEST_F(AgainstService, BackgroundsUploadWithOneFailingFileThenRemoval) {
    put_server("alpha");
    open_server("alpha");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
    // The file that is no image stands between two good ones, so a job that stopped at the first
    // failure would store one background instead of two.
    answer_prompt({image_file("a.webp", test_service::images::webp(320, 180)), image_file("b.txt", "plain text"),
                   image_file("c.png", test_service::images::png(320, 180))});
    finish_job();
    // The status gives the reason for the failed file, although the other two were stored.
    EXPECT_EQ(status(), "Some backgrounds could not be uploaded: Unsupported image");
    const auto stored = (*svc.server("alpha"))["backgrounds"];
    ASSERT_EQ(stored.size(), 2u);
    read([](const Studio& s) {
        EXPECT_EQ(s.form->draft.backgrounds.size(), 2u);
        return 0;
    });

    // The service chose the ids of the uploaded images, so the one to remove is read from its
    // record.
    const std::string first = stored[0]["id"];
    act([&](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background(first, w, cx); });
    finish_job();
    EXPECT_EQ(status(), "Background images updated");
    EXPECT_EQ((*svc.server("alpha"))["backgrounds"].size(), 1u);
    EXPECT_EQ(svc.background("alpha", first), std::nullopt);
}

// The service made the change and only reading it back failed: the user learns that it was made, so
// as not to make it again, and what failed after it.
TEST_F(AgainstService, AChangeMadeIsReportedAsMadeWhenWhatFollowsItFails) {
    // arrange runs once the Studio is open, so the opening itself meets no fault. change then
    // starts the job, and made looks for the change itself, whatever the status says.
    struct Case {
        const char* name;
        std::function<void(AgainstService&)> arrange;  // the fault after the change
        std::function<void(AgainstService&)> change;
        std::string status;
        std::function<bool(AgainstService&)> made;  // the service holds the change
    };
    // A file where the backgrounds' cache folder belongs.
    const fs::path cache_folder = cache_.path() / "OrloLauncher" / "backgrounds";
    // With a plain file in its place the cache folder cannot be used. The service's answers all
    // succeed and only the previews fail.
    const auto blocked_cache = [&](AgainstService&) { test_support::write_file(cache_folder, "not a folder"); };
    const std::string cache_reason = "The image cache folder " + cache_folder.string() + " is not a folder";
    // Only reading the list fails. The PUT and DELETE for a single member have other paths, so the
    // change itself goes through.
    const auto members_down = [](AgainstService& t) {
        t.svc.set_fault({"GET", "/api/servers/alpha/members"}, Fault::error(500, "Down"));
    };
    const std::vector<Case> cases = {
        {"member added", members_down,
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
                 s.on_add_member(w, cx);
                 std::get<studio::StudioModal::MemberEditor>(s.modal->modal.value).user_id = studio::new_input(member_id, cx);
             });
             t.submit();
         },
         "Member access changed, but the member list could not be reloaded: Down",
         [](AgainstService& t) { return t.svc.members("alpha").size() == 1; }},
        {"member revoked",
         [members_down](AgainstService& t) {
             // The member is added for this case alone, as the case before counts on starting with
             // none.
             t.svc.set_member("alpha", member_id, "editor");
             members_down(t);
         },
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
                 s.ask_remove_member(member_id, w, cx);
                 s.confirm_remove_member(w, cx);
             });
         },
         "Member access changed, but the member list could not be reloaded: Down",
         [](AgainstService& t) { return t.svc.members("alpha").empty(); }},
        {"logo uploaded", [](AgainstService& t) { t.svc.set_fault({"GET", "/api/servers"}, Fault::error(500, "Down")); },
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); });
             t.answer_prompt({t.image_file("logo.webp", test_service::images::webp(64, 64))});
         },
         "Logo updated, but the server could not be reloaded: Down",
         [](AgainstService& t) { return t.svc.logo("alpha").has_value(); }},
        {"logo removed, the server gone from the list",
         [](AgainstService& t) { t.svc.set_fault({"GET", "/api/servers"}, Fault::json(200, Json{{"servers", Json::array()}})); },
         [](AgainstService& t) { t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); }); },
         "Logo updated, but the server could not be reloaded: Server not found",
         [](AgainstService& t) { return !t.svc.logo("alpha").has_value(); }},
        {"background removed", blocked_cache,
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background("bg-1", w, cx); });
         },
         "Background image removed, but the previews could not be loaded: " + cache_reason,
         [](AgainstService& t) {
             // bg-1 is gone from the service and the draft is down to bg-2: the draft follows the
             // change even though no preview could be loaded.
             return !t.svc.background("alpha", "bg-1") &&
                    t.read([](const Studio& s) { return s.form->draft.backgrounds.size() == 1; });
         }},
        {"backgrounds uploaded", blocked_cache,
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
             t.answer_prompt({t.image_file("c.webp", test_service::images::webp(32, 32))});
         },
         "Background images uploaded, but the previews could not be loaded: " + cache_reason,
         [](AgainstService& t) {
             // The two backgrounds that the loop puts in place and the uploaded one make three, in
             // the service and in the draft alike.
             return (*t.svc.server("alpha"))["backgrounds"].size() == 3 &&
                    t.read([](const Studio& s) { return s.form->draft.backgrounds.size() == 3; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the last case left behind, and it must happen before open_server: a failing
        // server list or a file in the place of the cache folder would spoil the load. The servers
        // are cleared as well, so that each case starts with one logo, two backgrounds and no
        // members.
        svc.clear_faults();
        fs::remove_all(cache_.path() / "OrloLauncher");
        svc.clear_servers();
        put_server("alpha");
        svc.set_logo("alpha", test_service::images::webp(32, 32));
        svc.add_background("alpha", "bg-1", test_service::images::webp(32, 32));
        svc.add_background("alpha", "bg-2", test_service::images::webp(32, 32));
        open_server("alpha");
        c.arrange(*this);
        c.change(*this);
        // A change that was refused at once would stop here, and not further down with a status
        // that hides the cause.
        ASSERT_TRUE(busy());
        finish_job();
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(c.made(*this));
        // Although the status tells of a failure, the dialog has closed, because the change was
        // made; left open, it would invite the user to send it again.
        EXPECT_FALSE(read([](const Studio& s) { return s.modal.has_value() || s.modal_submitting; }));
        // Neither a 500 nor a cache error means that the session has ended, so no event may be
        // sent.
        EXPECT_TRUE(events().empty());
    }
}

// An answer for another server stored nothing the Studio can show: it is no success, and the form
// keeps the edits.
TEST_F(AgainstService, ASaveAnsweredWithAnotherServerFails) {
    put_server("alpha", "Alpha");
    put_server("beta", "Beta");
    const std::string refused = "The service answered with another server. Reload to check the result.";
    // The answer is a valid record with status 200, wrong only in being beta's, so nothing but a
    // comparison of the ids can find it out.
    svc.set_fault({"PUT", "/api/servers/alpha"}, Fault::json(200, *svc.server("beta")));
    open_server("alpha");
    type("name", "Alpha renamed");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
    finish_job();
    EXPECT_EQ(status(), refused);
    EXPECT_EQ(text("name"), "Alpha renamed");
    // Neither the draft nor the list takes anything from the answer: the draft has the loaded
    // name, the typed one remains in its input, and both list entries are as they were.
    EXPECT_TRUE(read([](const Studio& s) {
        return s.form->draft.id == "alpha" && s.form->draft.name == "Alpha" && s.servers.size() == 2 &&
               s.servers[0].id == "alpha" && s.servers[1].name == "Beta";
    }));

    // A new server answered as another one: the dialog stays, with the reason.
    svc.set_fault({"POST", "/api/servers"}, Fault::json(200, *svc.server("beta")));
    // Creating a server takes a platform admin, so a Studio is opened for that user; it starts
    // with no server open, which the last check relies on.
    open(admin_token_, admin_id, "Admin");
    finish_job();
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_create_server(w, cx); });
    act([](Studio& s, gui::Window&, Studio::Cx& cx) {
        auto& form = std::get<studio::StudioModal::CreateServer>(s.modal->modal.value).form;
        const studio::FormText typed[] = {{"id", "fresh"}, {"name", "Fresh"}};
        studio::create_form_inputs(typed, form.inputs, cx);
    });
    submit();
    finish_job();
    // The text for a closed dialog makes the test fail with a readable message, where reading an
    // empty optional would be undefined.
    EXPECT_EQ(read([](const Studio& s) { return s.modal ? s.modal->error : "(closed)"; }), refused);
    EXPECT_FALSE(read([](const Studio& s) { return s.form.has_value(); }));
}

// Files chosen for a server that is no longer open, or while another request runs, are not sent, and
// the status line says why.
// After a media change the service's copy differs from the draft in more than its media: the draft
// keeps its revision and the user is asked to reload before saving anything else.
TEST_F(AgainstService, AMediaChangeToAServerChangedElsewhereAsksForAReloadBeforeSaving) {
    struct Case {
        const char* name;
        std::function<void(AgainstService&)> change;
        const char* status;
    };
    const Case cases[] = {
        {"logo",
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); });
             t.answer_prompt({t.image_file("logo.webp", test_service::images::webp(64, 64))});
         },
         "Logo updated. Reload before saving other changes."},
        {"backgrounds",
         [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
             t.answer_prompt({t.image_file("a.webp", test_service::images::webp(32, 32))});
         },
         "Backgrounds updated. Reload before saving other changes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = put_server("alpha", "Alpha");
        open_server("alpha");
        // Only the name changes, behind the open Studio's back. The copy read after the upload
        // then differs from the draft in more than media, which is the case where
        // apply_media_result returns true.
        record["name"] = "Renamed elsewhere";
        svc.put_server(record);
        c.change(*this);
        finish_job();
        EXPECT_EQ(status(), c.status);
        // The draft takes the new media but keeps its old name and revision 1, so a save without a
        // reload would go out as stale. One condition serves both cases: the first brings a logo,
        // the second a background.
        EXPECT_TRUE(read([](const Studio& s) {
            return s.form->draft.name == "Alpha" && s.form->draft.revision == 1 &&
                   (s.form->draft.logo_url.has_value() || !s.form->draft.backgrounds.empty());
        }));
    }
}

// A member whose id in the list is no Discord id cannot be revoked: nothing is sent.
TEST_F(AgainstService, RevokingAnIdThatIsNoDiscordIdSendsNothing) {
    put_server("alpha");
    open_server("alpha");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.tab = studio::StudioTab::Members;
        // The list is written straight into the state so that it can hold a malformed id: 12345
        // has five digits where 17 to 20 are needed.
        s.members = Json{{"owner", owner_id}, {"members", Json::array({Json{{"user_id", "12345"}, {"role", "editor"}}})}};
        s.ask_remove_member("12345", w, cx);
        s.confirm_remove_member(w, cx);
    });
    EXPECT_EQ(status(), "Discord ID must contain 17–20 digits");
    EXPECT_FALSE(busy());
    // The question stays open when nothing was sent, whereas a removal that starts its job clears
    // confirm_remove.
    EXPECT_EQ(read([](const Studio& s) { return s.confirm_remove; }), std::optional<std::string>("12345"));
    EXPECT_EQ(svc.request_count({"DELETE", "/api/servers/alpha/members/*"}), 0u);
}

TEST_F(AgainstService, FilesThatCannotGoUpAreNotSentAndTheStatusSaysWhy) {
    using Step = std::function<void(AgainstService&)>;
    // Each of the two prompts is tried with each of the three interruptions, which makes six
    // rounds.
    const struct Prompt {
        const char* name;
        Step open;
    } prompts[] = {
        {"logo", [](AgainstService& t) { t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); }); }},
        {"backgrounds",
         [](AgainstService& t) { t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); }); }},
    };
    const struct Case {
        const char* name;
        Step meanwhile;  // what happens while the prompt is open
        const char* status;
    } cases[] = {
        {"another server opened",
         [](AgainstService& t) { t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_server_row(s.servers[1], w, cx); }); },
         "Nothing was uploaded: that server is no longer open"},
        {"the form closed by a reload", [](AgainstService& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_reload(w, cx); });
             // The form closes only when the load's result is applied. After that the server
             // counts as no longer open, although it is the same one and still in the list.
             t.finish_job();
         },
         "Nothing was uploaded: that server is no longer open"},
        // The member list, which nothing else here asks for, is held.
        {"another request running", [](AgainstService& t) {
             t.svc.set_fault({"GET", "/api/servers/alpha/members"}, Fault::slow(120'000ms));
             // Opening the members page starts a job that cannot end, so it is still running when
             // the files are chosen.
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); });
         },
         "Nothing was uploaded: another request was still running"},
    };
    put_server("alpha");
    // Needed for the case that opens another server: it becomes the second row of the list.
    put_server("beta");
    for (const auto& prompt : prompts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(prompt.name) + ", " + c.name);
            open_server("alpha");
            prompt.open(*this);
            c.meanwhile(*this);
            answer_prompt({image_file("chosen.webp", test_service::images::webp(64, 64))});
            EXPECT_EQ(status(), c.status);
            // A logo goes up by PUT and a background by POST, so both are counted. The counts run
            // over all rounds, so a stray upload in one of them also fails those after it.
            EXPECT_EQ(svc.request_count({"PUT", "/api/servers/*"}), 0u);
            EXPECT_EQ(svc.request_count({"POST", "/api/servers/*"}), 0u);
        }
    }
    EXPECT_EQ(svc.logo("alpha"), std::nullopt);
    EXPECT_EQ((*svc.server("alpha"))["backgrounds"].size(), 0u);
}

TEST_F(AgainstService, BackgroundPromptAnswersAreCheckedAgainstTheFreePlaces) {
    put_server("alpha");
    for (int i = 0; i < 5; ++i) svc.add_background("alpha", "bg-" + std::to_string(i), test_service::images::webp(32, 32));
    open_server("alpha");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
    const auto image = image_file("x.webp", test_service::images::webp(32, 32));
    // Five backgrounds are stored and four are chosen, and 5 + 4 = 9 is over the limit of 8. The
    // whole choice is refused; the three that would fit are not sent.
    answer_prompt({image, image, image, image});
    EXPECT_EQ(status(), "Maximum 8 backgrounds per server");
    EXPECT_FALSE(busy());
    app.platform().prompts.back().answer.reset();
    app.advance(100ms);  // a prompt that ends without answering
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
    // Drops the answering end unused. The Studio learns on a later tick that no answer can come
    // and reports that the picker failed.
    app.platform().prompts.back().answer.reset();
    app.advance(100ms);
    EXPECT_EQ(status(), "Could not open the file picker");
}

TEST_F(AgainstService, DeletingAnEntryByAStaleIndexDoesNothing) {
    auto record = put_server("alpha");
    record["updates"] = Json::parse(R"([{"title":"One","body":"","category":""},{"title":"Two","body":"","category":""}])");
    // Stored again before the Studio opens, so that the draft begins with two updates.
    svc.put_server(record);
    open_server("alpha");
    // The flag true picks the updates, where false stands for the rules. Removing index 0 moves
    // "Two" from index 1 to index 0.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.delete_entry(true, 0, w, cx); });
    EXPECT_EQ(status(), "Draft updated. Save changes to publish.");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        // Cleared so that a second "Draft updated" message would be noticed.
        s.status = "";
        // Index 1 was right until the deletion above, but with one entry left it is past the end.
        // It must be ignored: erasing there would be undefined, and removing the last entry
        // instead would lose "Two".
        s.delete_entry(true, 1, w, cx);  // drawn when there were two
        EXPECT_EQ(s.form->updates.size(), 1u);
        EXPECT_EQ(s.form->updates[0].to_entry(cx).title, "Two");
    });
    EXPECT_EQ(status(), "");
}

}  // namespace
}  // namespace studio::testing
