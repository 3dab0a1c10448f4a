// Windows on the headless platform: closing with the window-closed hook, placement on the primary
// display, the embedded asset source, the clipboard and the file prompt.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "window_fixture.h"

namespace {

using namespace gui;
using namespace gui_test;

// When the hook runs, the closed window must already be out of `windows()`; otherwise the list
// would not be empty and `quit` would not be called.
TEST(Windows, ClosingRunsTheHookAndListsNoWindow) {
    TestApp t;
    int hooks = 0;
    t.app().on_window_closed([&](App& app) {
        ++hooks;
        if (app.windows().empty()) app.quit();
    });
    auto view = t.app().new_entity<Scratch>([](auto&) {
        return Scratch{[](Scratch&, Window&, Context<Scratch>&) {
                           // The window is removed from inside its own click handler, while the
                           // click is still being handled. The checks after the click ask the app
                           // and the platform, not `w`.
                           return div().size_full().child(div().id("close").size(px(20)).on_click([](const ClickEvent&, Window& w, App&) { w.remove_window(); }));
                       },
                       {}, false};
    });
    Window& w = t.open_view({200, 100}, view);
    EXPECT_EQ(t.app().windows().size(), 1u);
    click(w, "close");
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(t.app().windows().empty());
    EXPECT_TRUE(t.platform().quit_requested);
}

// Half the free space goes on each side: (1920 - 1240) / 2 = 340 and (1080 - 780) / 2 = 150. The
// second display starts at x 1920, which is added: 1920 + 20 = 1940, and (1024 - 780) / 2 = 122.
TEST(Windows, AreCentredOnThePrimaryDisplayOrPlacedAtTheOriginWithoutOne) {
    TestApp t;
    t.platform().display = Bounds{{0, 0}, {1920, 1080}};
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}), (Bounds{{340, 150}, {1240, 780}}));
    t.platform().display = Bounds{{1920, 0}, {1280, 1024}};
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}).origin, (Point{1940, 122}));
    t.platform().display.reset();
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}).origin, (Point{0, 0}));
}

TEST(Assets, TheStaticSourceAnswersExactNamesOnly) {
    // The source hands out views of this memory, so it must outlive the source; static storage
    // sees to that.
    static constexpr std::string_view logo = "<svg/>", mark = "<svg></svg>";
    StaticAssetSource assets({{"app-logo.svg", logo}, {"app-mark.svg", mark}});
    ASSERT_TRUE(assets.load("app-mark.svg").has_value());
    EXPECT_EQ(assets.load("app-mark.svg")->data(), mark.data()) << "borrowed, never copied";
    // Upper and lower case differ, and a folder in front makes another name.
    EXPECT_FALSE(assets.load("App-mark.svg").has_value());
    EXPECT_FALSE(assets.load("icons/app-mark.svg").has_value());
    // The argument does not narrow the result: a path that matches no name still gives both, in
    // the order they were passed in.
    EXPECT_EQ(assets.list("anything"), (std::vector<std::string>{"app-logo.svg", "app-mark.svg"}));
}

// An empty string that was written is a value, while `nullopt` means nothing was written. A prompt
// returns its receiver at once: until the platform answers, `try_recv` gives an error, and later
// the chosen paths.
TEST(Services, ClipboardTellsEmptyTextFromNoTextAndPromptsAnswerLater) {
    TestApp t;
    EXPECT_EQ(t.app().read_from_clipboard(), std::nullopt);
    t.app().write_to_clipboard("");
    EXPECT_EQ(t.app().read_from_clipboard(), std::optional<std::string>(""));
    auto rx = t.app().prompt_for_paths({true, false, true, "Choose images"});
    ASSERT_EQ(t.platform().prompts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::RecvError>(rx.try_recv()));
    t.platform().prompts[0].answer->send(std::optional(std::vector<std::filesystem::path>{"/tmp/a.png"}));
    auto answer = rx.try_recv();
    ASSERT_TRUE(std::holds_alternative<PathPromptAnswer>(answer));
    // The arrow reaches the optional inside the answer, and `value` takes the list of paths out of
    // it.
    EXPECT_EQ(std::get<PathPromptAnswer>(answer)->value().size(), 1u);
    auto none = t.app().prompt_for_paths({});
    // Dropping the sending end is what the receiver sees as `Disconnected`, so a waiting caller
    // can tell that no answer will come.
    t.platform().prompts[1].answer.reset();  // the prompt ended without answering
    EXPECT_EQ(std::get<core::RecvError>(none.try_recv()), core::RecvError::Disconnected);
}

}  // namespace
