// The Studio through the real Qt backend offscreen at 1240 × 780: every tab as an owner with a logo and
// three backgrounds, an editor's read-only notice, each dialog, the busy overlay and the language
// menu, in English, Japanese and Thai. A few pixels of each picture are checked, so that a blank or
// wrongly themed page fails, and every text must have its glyphs; with ORLO_SCREENSHOT_DIR set the
// pictures are written for the docs.
// At the minimum window size, 1000 × 680, every control can be scrolled into view and no text runs
// out of its box.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "core/paths.h"
#include "gui/qt_testing.h"
#include "test-service/test_service.h"
#include "test_support.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using gui::IdChain;

constexpr std::uint32_t window_color = 0x1B1426;
constexpr std::uint32_t panel_color = 0x271D35;
constexpr std::uint32_t raised_color = 0x352741;
constexpr std::uint32_t accent_color = 0xF58BC3;

// The pictures the docs show: a logo and three backgrounds as the image cache would hold them.
class Media {
public:
    Media() {
        test_support::write_file(logo(), test_service::images::png(256, 256, 0xF58BC3, 0x6A3D8F));
        const std::uint32_t tones[][2] = {{0x1E3A5F, 0xF5A25D}, {0x2D6A4F, 0xB7E4C7}, {0x5A189A, 0xFF6D00}};
        for (int i = 0; i < 3; ++i)
            test_support::write_file(background(i), test_service::images::png(960, 540, tones[i][0], tones[i][1]));
    }
    std::filesystem::path logo() const { return dir_.path() / "logo.png"; }
    std::filesystem::path background(int i) const { return dir_.path() / ("bg-" + std::to_string(i + 1) + ".png"); }

private:
    test_support::TempDir dir_{"studio-shots"};
};

model::Server showcase(const Media& media) {
    auto server = sample_server("harbor-city", "Harbor City");
    server.category = "Serious roleplay";
    server.description = "A port town with its own economy, gangs and a harbour police";
    server.theme.subtitle = "Where every story starts at the docks";
    server.discord_url = "https://discord.gg/harbor";
    server.launch.game_build = 3095;
    server.launch.channel = model::UpdateChannel::Beta;
    server.launch.pure_level = 1;
    server.categories = {"Jobs", "Police", "Events"};
    server.rules = {{"No random deathmatch", "Every fight needs a story behind it. Talk first, shoot last.", "Police"},
                    {"Stay in character", "Out-of-character talk goes to the Discord, never to the city.", ""}};
    server.updates = {{"Harbour patch 2.4", "New cargo jobs at the docks and a faster ferry.", "Jobs"}};
    server.logo_url = "https://cdn.example/harbor/logo.png";
    server.logo_path = media.logo();
    for (int i = 0; i < 3; ++i)
        server.backgrounds.push_back({"bg-" + std::to_string(i + 1), "https://cdn.example/harbor/bg.png", media.background(i)});
    return server;
}

std::vector<model::Server> showcase_list(const Media& media) {
    auto second = sample_server("northside", "Northside Roleplay");
    auto third = sample_server("sunset", "Sunset Beach");
    return {showcase(media), second, third};
}

void as_owner(StudioView& v, const Media& media, StudioTab tab) {
    v.load(user_with_roles({{"harbor-city", "owner"}, {"northside", "admin"}, {"sunset", "editor"}}), showcase_list(media),
           "harbor-city");
    v.set([tab](Studio& s, gui::Context<Studio>&) {
        s.tab = tab;
        s.members = Json{{"owner", "123456789012345678"},
                         {"members", Json::array({Json{{"user_id", "234567890123456789"}, {"role", "admin"}},
                                                  Json{{"user_id", "345678901234567890"}, {"role", "editor"}}})}};
        s.status = "Edit and save. Switching servers discards unsaved changes.";
    });
}

QColor at(const QImage& image, gui::Point p) { return QColor(image.pixel(int(p.x), int(p.y))); }

// `over` at `alpha` (0..255) on `under`, as the painter blends them.
std::uint32_t blend(std::uint32_t over, int alpha, std::uint32_t under) {
    auto mix = [&](int shift) {
        int o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        return std::uint32_t((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

void expect_color(const QImage& image, gui::Point p, std::uint32_t rgb, const char* what) {
    QColor c = at(image, p);
    QColor want(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
    EXPECT_TRUE(std::abs(c.red() - want.red()) <= 3 && std::abs(c.green() - want.green()) <= 3 && std::abs(c.blue() - want.blue()) <= 3)
        << what << " at " << p.x << "," << p.y << ": " << c.name().toStdString() << ", expected " << want.name().toStdString();
}

// A point just inside the element's left edge, half way down.
gui::Point inside_left(StudioView& v, const IdChain& chain, float dx = 4) {
    const auto& b = gui::element(*v.window, chain).bounds;
    return {b.left() + dx, b.top() + b.size.height / 2};
}

// Pixels unlike the background inside an element: its text was drawn.
int ink(const QImage& image, StudioView& v, const IdChain& chain, std::uint32_t background) {
    const auto& b = gui::element(*v.window, chain).visible;
    QColor bg(int(background >> 16) & 0xFF, int(background >> 8) & 0xFF, int(background) & 0xFF);
    int count = 0;
    for (int y = int(b.top()); y < int(b.bottom()); ++y)
        for (int x = int(b.left()); x < int(b.right()); ++x) {
            QColor c(image.pixel(x, y));
            count += std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 60;
        }
    return count;
}

// The frame around every page: header, the gap beside the sidebar, sidebar and status bar, in
// their colours, or under the dark layer that covers them.
void expect_frame(const QImage& image, StudioView& v, std::optional<std::pair<std::uint32_t, int>> layer) {
    auto seen = [&](std::uint32_t c) { return layer ? blend(layer->first, layer->second, c) : c; };
    expect_color(image, {700, 8}, seen(panel_color), "header");
    expect_color(image, {260, 400}, seen(window_color), "body");
    expect_color(image, {30, 700}, seen(panel_color), "sidebar");
    expect_color(image, {900, 775}, seen(panel_color), "status bar");
    if (!layer) {
        EXPECT_GT(ink(image, v, "studio-sidebar", panel_color), 200) << "the sidebar has no text";
    }
}

using Setup = std::function<void(StudioView&, const Media&)>;
using Check = std::function<void(const QImage&, StudioView&)>;

struct Shot {
    const char* name;
    Setup setup;
    Check check;
};

Check tab_check(std::uint64_t tab, Check more = {}) {
    return [tab, more](const QImage& image, StudioView& v) {
        expect_frame(image, v, std::nullopt);
        expect_color(image, inside_left(v, IdChain("tab-bar") / gui::ElementId("tab", tab)), accent_color, "the tab in use");
        EXPECT_GT(ink(image, v, "server-heading/heading-name", window_color), 200) << "the heading has no text";
        if (more) more(image, v);
    };
}

Setup dialog(std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)> open) {
    return [open](StudioView& v, const Media& media) {
        as_owner(v, media, StudioTab::Content);
        v.act(open);
    };
}

void dialog_check(const QImage& image, StudioView& v) {
    expect_frame(image, v, std::pair<std::uint32_t, int>{0x100B18, 223});
    expect_color(image, inside_left(v, "modal-card"), panel_color, "dialog card");
    expect_color(image, inside_left(v, "modal-submit", 3), accent_color, "submit button");
    EXPECT_GT(ink(image, v, "modal-header", panel_color), 200) << "the dialog's title has no text";
}

std::vector<Shot> shots() {
    return {
        {"details", [](StudioView& v, const Media& m) { as_owner(v, m, StudioTab::Details); },
         tab_check(0, [](const QImage& image, StudioView& v) {
             expect_color(image, inside_left(v, "details-card", 3), panel_color, "details card");
         })},
        // The same page scrolled to the subtitle and the colours.
        {"theme",
         [](StudioView& v, const Media& m) {
             as_owner(v, m, StudioTab::Details);
             v.reveal("theme-card");
         },
         tab_check(0, [](const QImage& image, StudioView& v) {
             expect_color(image, gui::center_of(gui::element(*v.window, "swatch-accent")), accent_color, "accent swatch");
         })},
        {"content", [](StudioView& v, const Media& m) { as_owner(v, m, StudioTab::Content); },
         tab_check(1, [](const QImage& image, StudioView& v) {
             expect_color(image, inside_left(v, "category-chips", 3), raised_color, "category chip");
         })},
        {"logo", [](StudioView& v, const Media& m) { as_owner(v, m, StudioTab::Logo); },
         tab_check(2, [](const QImage& image, StudioView& v) {
             // The logo file fills its box: pink at the top left, violet at the bottom right.
             const auto& box = gui::element(*v.window, "logo-box").bounds;
             EXPECT_GT(at(image, {box.left() + 8, box.top() + 8}).red(), 200);
             EXPECT_LT(at(image, {box.right() - 8, box.bottom() - 8}).red(), 140);
         })},
        {"backgrounds", [](StudioView& v, const Media& m) { as_owner(v, m, StudioTab::Backgrounds); },
         tab_check(4, [](const QImage& image, StudioView& v) {
             for (std::uint64_t i = 0; i < 2; ++i) {
                 auto p = gui::center_of(gui::element(*v.window, gui::ElementId("thumbnail", i)));
                 QColor c = at(image, p);
                 EXPECT_FALSE(std::abs(c.red() - 0x35) < 8 && std::abs(c.blue() - 0x41) < 8) << "thumbnail " << i << " is empty";
             }
         })},
        {"members", [](StudioView& v, const Media& m) {
             as_owner(v, m, StudioTab::Members);
             v.set([](Studio& s, gui::Context<Studio>&) { s.confirm_remove = "345678901234567890"; });
         },
         tab_check(3, [](const QImage& image, StudioView& v) {
             expect_color(image, inside_left(v, "revoke-card", 3), 0x302326, "revocation card");
         })},
        {"read-only",
         [](StudioView& v, const Media& m) {
             v.load(user_with_roles({{"harbor-city", "editor"}}), showcase_list(m), "harbor-city");
         },
         [](const QImage& image, StudioView& v) {
             expect_frame(image, v, std::nullopt);
             expect_color(image, inside_left(v, "read-only"), panel_color, "notice");
             EXPECT_GT(ink(image, v, "read-only", panel_color), 100);
             expect_color(image, inside_left(v, "save-server", 3), accent_color, "save button");
         }},
        {"dialog-rule", dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_entry_editor(false, 0, w, cx); }),
         dialog_check},
        {"dialog-category", dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) {
             s.open_category_editor(w, cx);
             s.modal->error = "Duplicate categories";
         }),
         [](const QImage& image, StudioView& v) {
             dialog_check(image, v);
             expect_color(image, inside_left(v, "modal-error", 3), 0x402331, "error line");
         }},
        {"dialog-member", dialog([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); }),
         dialog_check},
        {"dialog-create-server", [](StudioView& v, const Media& m) {
             v.load(user_with_roles({}, true), showcase_list(m));
             v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_create_server(w, cx); });
         },
         dialog_check},
        {"busy",
         [](StudioView& v, const Media& m) {
             as_owner(v, m, StudioTab::Details);
             v.start_job();
         },
         [](const QImage& image, StudioView& v) {
             expect_frame(image, v, std::pair<std::uint32_t, int>{window_color, 232});
             expect_color(image, inside_left(v, "leave-pending", 3), raised_color, "leave button");
         }},
        {"language-menu",
         [](StudioView& v, const Media& m) {
             as_owner(v, m, StudioTab::Details);
             v.set([](Studio& s, gui::Context<Studio>&) { s.language_menu_open = true; });
         },
         [](const QImage& image, StudioView& v) {
             expect_frame(image, v, std::nullopt);
             expect_color(image, inside_left(v, IdChain("options") / std::string(i18n::current_code()), 3), accent_color,
                          "current language");
             EXPECT_GT(ink(image, v, "options", panel_color), 500);
         }},
    };
}

// Draws every shot in English, Japanese and Thai in a fresh Qt window of `size`, and hands it over with
// the name its picture has in the docs.
void for_each_shot(gui::Size size, const std::function<void(const Shot&, StudioView&, const std::string& suffix)>& fn) {
    Media media;
    for (const char* code : {"en", "ja", "th"}) {
        LanguageScope language(code);
        const std::string suffix = std::string_view(code) == "en" ? "" : "-" + std::string(code);
        for (const auto& shot : shots()) {
            SCOPED_TRACE(std::string(shot.name) + " " + code);
            gui::QtTestApp qt;
            StudioView v(qt.app(), size);
            shot.setup(v, media);
            fn(shot, v, suffix);
        }
    }
}

TEST(StudioScreenshots, EveryScreenInEnglishJapaneseAndThai) {
    for_each_shot({1240, 780}, [](const Shot& shot, StudioView& v, const std::string& suffix) {
        QImage image = gui::screenshot(*v.window, std::string("studio-") + shot.name + suffix);
        ASSERT_EQ(image.size(), QSize(1240, 780));
        shot.check(image, v);
        gui::expect_every_glyph_present(*v.window);
    });
}

// Every element that takes a click, scrolled into view, lies wholly inside the window and its clip.
void expect_reachable(StudioView& v) {
    std::vector<std::string> clickable;
    std::function<void(const gui::Node&)> walk = [&](const gui::Node& n) {
        if (n.id && n.interactivity && !n.interactivity->click.empty()) clickable.push_back(gui::id_chain_of(n));
        for (const auto& c : n.children) walk(*c);
    };
    // Under an open dialog only the dialog can be reached.
    const gui::Node* layer = gui::find_element(*v.window, "modal-scrim");
    walk(layer ? *layer : *v.window->root_node());
    EXPECT_FALSE(clickable.empty());
    const gui::Size size = v.window->viewport_size();
    for (const auto& chain : clickable) {
        SCOPED_TRACE(chain);
        v.reveal(chain);
        const auto& n = gui::element(*v.window, chain);
        EXPECT_NEAR(n.visible.size.width, n.bounds.size.width, 0.5f);
        EXPECT_NEAR(n.visible.size.height, n.bounds.size.height, 0.5f);
        EXPECT_GE(n.visible.left(), 0);
        EXPECT_LE(n.visible.right(), size.width);
        EXPECT_LE(n.visible.bottom(), size.height);
    }
}

// No line of text is cut by its element or the boxes around it, unless it was cut short with "…" on
// purpose; lines scrolled out of view are left aside.
void expect_readable(StudioView& v) {
    int lines = 0;
    std::function<void(const gui::Node&)> walk = [&](const gui::Node& n) {
        if (n.kind == gui::NodeKind::Text && !n.visible.empty()) {
            for (const auto& line : n.lines) {
                ++lines;
                EXPECT_TRUE(line.width() <= n.visible.size.width + 1 || line.text.ends_with("…"))
                    << "\"" << line.text << "\" is " << line.width() << " px wide in " << n.visible.size.width << " px";
            }
        }
        for (const auto& c : n.children) walk(*c);
    };
    walk(*v.window->root_node());
    EXPECT_GT(lines, 5);
}

TEST(StudioScreenshots, AtTheMinimumSizeEverythingCanBeReachedAndRead) {
    for_each_shot({1000, 680}, [](const Shot& shot, StudioView& v, const std::string& suffix) {
        expect_readable(v);
        const std::string_view name = shot.name;
        if (name == "details") gui::screenshot(*v.window, "studio-details-1000x680" + suffix);
        // Under the busy overlay nothing but its own button is meant to be reached.
        if (name != "busy") expect_reachable(v);
    });
}

}  // namespace
}  // namespace studio::testing
