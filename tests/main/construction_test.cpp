// Building the Launcher: preferences and language, the API base URL, the start state, the search
// box's observer and the poll task's life.
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "model/preferences.h"
#include "platform/env.h"
#include "support.h"

namespace launcher::testing {
namespace {

// Builds the Launcher under prepared conditions and checks the state it starts with. The
// LauncherTest cases that need a preferences file or environment values put them in place before
// start(), because both are taken in while the Launcher is built; read() then looks at the result.
// The ApiBase cases call api_base_from directly and need no Launcher. The last case follows a
// notification from the search box through the Launcher to an entity observing it.
TEST_F(LauncherTest, WithoutPreferencesFileStartsSignedOutWithDefaults) {
    start();
    // Both time stamps are compared for equality with this one reading, which works only while the
    // app's clock stands still between construction and here.
    const auto now = app().now();
    read([&](const Launcher& l) {
        EXPECT_EQ(l.status, "Sign in with Discord to choose a server");
        EXPECT_EQ(l.preferences, model::Preferences{});
        EXPECT_EQ(l.api_base, service.base_url());
        EXPECT_TRUE(l.update_rx.has_value()) << "the start-up update check runs";
        EXPECT_FALSE(l.catalog_rx || l.sign_in_rx || l.action_rx || l.status_rx);
        EXPECT_FALSE(l.session || l.studio || l.update || l.slideshow_server || l.open_menu || l.content || l.legal);
        EXPECT_TRUE(l.servers.empty());
        EXPECT_TRUE(l.statuses.empty());
        EXPECT_EQ(l.selected, 0u);
        EXPECT_EQ(l.slide, 0u);
        EXPECT_FALSE(l.favorites_only);
        EXPECT_FALSE(l.installing_update);
        EXPECT_EQ(l.last_refresh, now);
        EXPECT_EQ(l.slide_started, now);
        return 0;
    });
    EXPECT_FALSE(std::filesystem::exists(local.path() / "OrloLauncher" / "preferences.json")) << "nothing written";
}

TEST_F(LauncherTest, SavedPreferencesAndLanguageAreTaken) {
    model::Preferences saved{"beta", {"alpha", "beta"}, "th"};
    // The folder has to exist before the save, which does not succeed without it, and the save has
    // to come before start(), which reads the file.
    std::filesystem::create_directories(model::data_dir());
    ASSERT_TRUE(model::save_preferences(saved).has_value());
    start();
    // Compares the whole record, so a field lost on the way to disk and back fails here even if
    // nothing else shows it.
    EXPECT_EQ(read([](const Launcher& l) { return l.preferences; }), saved);
    EXPECT_EQ(i18n::current_code(), "th");
}

TEST_F(LauncherTest, UnreadablePreferencesKeepDefaultsAndFollowTheSystemLanguage) {
    // The system's language comes from LANGUAGE on POSIX; Windows has its UI language, which a test
    // cannot change, so the process's language is made another one before the start.
    test_support::ScopedEnv language("LANGUAGE", "ja");
    // Resolved before the next line, because detect_language also changes the process's current
    // language; the code is copied here so the last check can still compare with it.
    const std::string system(i18n::LANGUAGES[static_cast<std::size_t>(i18n::detect_language(""))].code);
    // With LANGUAGE=ja on POSIX, system is "ja" and the process is moved to "th". Only a start()
    // that detects the language again can bring it back to "ja", so a start that leaves the
    // language alone cannot pass.
    i18n::detect_language(system == "th" ? "ja" : "th");
    // The JSON breaks off after the first key, so parsing fails as a whole and no half-read value
    // may reach the preferences.
    test_support::write_file(local.path() / "OrloLauncher" / "preferences.json", "{\"selected\": ");
    start();
    read([](const Launcher& l) {
        EXPECT_EQ(l.status, "Could not read settings: Invalid preferences.json");
        EXPECT_EQ(l.preferences.selected, std::nullopt);
        EXPECT_TRUE(l.preferences.favorites.empty());
        return 0;
    });
    EXPECT_EQ(i18n::current_code(), system);
    EXPECT_EQ(test_support::read_file(local.path() / "OrloLauncher" / "preferences.json"), "{\"selected\": ")
        << "nothing is written back";
}

TEST(ApiBase, TrailingSlashesAreRemovedAndNothingElse) {
    const struct {
        const char* name;
        std::optional<std::string> value;
        std::string expected;
    } cases[] = {
        {"one slash", "https://api.example.com/", "https://api.example.com"},
        {"three slashes", "https://api.example.com///", "https://api.example.com"},
        {"path kept", "https://api.example.com/v1/", "https://api.example.com/v1"},
        {"slashes only", "///", ""},
        {"set but empty", "", ""},
        {"space after the slash", "https://api.example.com/ ", "https://api.example.com/ "},
        {"leading space kept", " http://127.0.0.1:8080", " http://127.0.0.1:8080"},
        {"unset", std::nullopt, std::string(launcher::default_api_url)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launcher::api_base_from(c.value), c.expected);
    }
}

TEST(ApiBase, BuiltInDefaultIsAnHttpsOriginWithoutTrailingSlash) {
    const std::string_view base = launcher::default_api_url;
    EXPECT_TRUE(base.starts_with("https://")) << base;
    EXPECT_NE(base.back(), '/');
    EXPECT_EQ(base.find('/', 8), std::string_view::npos) << "no path";
}

#ifndef _WIN32
// Bytes that are not UTF-8; Windows keeps the environment in UTF-16, and the Win32 suite sets a lone
// surrogate there instead.
TEST(ApiBase, ValueThatIsNotUnicodeCountsAsUnset) {
    test_support::ScopedEnv api("ORLO_API_URL", std::nullopt);
    ::setenv("ORLO_API_URL", "http://127.0.0.1:1/\xff", 1);
    // The byte 0xFF cannot occur in UTF-8, so env_var has to report no value, and api_base_from
    // then falls back to the default rather than using a damaged address.
    EXPECT_EQ(launcher::api_base_from(platform::env_var("ORLO_API_URL")), launcher::default_api_url);
}
#endif

TEST_F(LauncherTest, ApiUrlIsReadOnceAtConstruction) {
    // The added slashes show that the constructor passes the variable through the same trimming as
    // api_base_from.
    test_support::ScopedEnv api("ORLO_API_URL", service.base_url() + "///");
    start();
    EXPECT_EQ(read([](const Launcher& l) { return l.api_base; }), service.base_url());
    // Changed only after construction; the tick that follows gives the running Launcher an
    // occasion to pick up the new value, which it must not do.
    platform::set_env_var("ORLO_API_URL", "http://127.0.0.1:1");
    next_tick();
    EXPECT_EQ(read([](const Launcher& l) { return l.api_base; }), service.base_url());
}

// Exists only because observing needs an entity of its own; it counts how often the observed
// Launcher notifies.
struct Counter {
    int notified = 0;
};

TEST_F(LauncherTest, SearchBoxChangesRedrawTheLauncher) {
    start();
    auto counter = app().new_entity<Counter>([](gui::Context<Counter>&) { return Counter{}; });
    counter
        .update(app(),
                [&](Counter&, gui::Context<Counter>& cx) {
                    return cx.observe(*launcher, [](Counter& c, const gui::Entity<Launcher>&,
                                                    gui::Context<Counter>&) { ++c.notified; });
                })
        .detach();
    auto search = read([](const Launcher& l) { return l.search_input; });
    // Notifies without changing the text, so the count below can only come from the Launcher
    // passing on the box's notification.
    search.update(app(), [](input::TextInput&, input::TextInput::Cx& cx) { cx.notify(); });
    // One notification from the box must give exactly one from the Launcher: 0 would mean the box
    // is not observed, 2 that it is observed twice.
    EXPECT_EQ(counter.read(app(), [](const Counter& c, gui::App&) { return c.notified; }), 1);
    search.read(app(), [](const input::TextInput& t, gui::App&) {
        EXPECT_EQ(t.content.view(), "");
        EXPECT_EQ(t.placeholder.view(), "Search servers");
        return 0;
    });
}

}  // namespace
}  // namespace launcher::testing
