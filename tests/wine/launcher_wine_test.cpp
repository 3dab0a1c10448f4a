// The Windows program as a player gets it, under Wine in a virtual X server (Xvfb): a copy of the
// program folder outside the build tree, a throwaway Wine prefix with the fonts the program asks
// for, the test service of this process on 127.0.0.1, and stand-ins for what Wine lacks (PowerShell,
// Explorer opening a shortcut, the browser) and for FiveM, which record what they were given.
// Paths come from the Windows build's CTest: ORLO_WINDOWS_PROGRAM_FOLDER, ORLO_WINE_STAND_IN (the
// Win32 suite's helper program) and ORLO_WINE_FAKE_DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test-service/test_service.h"
#include "test_support.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr int window_width = 1240;
constexpr int window_height = 780;
constexpr unsigned long window_colour = 0x1B1426;
constexpr auto program_deadline = 90s;

std::string required_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "Z:\\a\\b" for the host path "/a/b": how Wine programs name host files.
std::string windows_path(const fs::path& host) {
    std::string out = "Z:" + host.string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// The fonts the program asks for are Windows' own UI fonts, which a Wine prefix lacks; their Noto
// stand-ins from the host go into the prefix's Fonts folder instead.
void add_fonts(const fs::path& fonts) {
    fs::create_directories(fonts);
    for (const char* folder : {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const bool wanted = name.starts_with("NotoSans-") || name.starts_with("NotoSansThai-") ||
                                name.starts_with("NotoSansSymbols") || name.starts_with("NotoSansCJK-");
            if (wanted) fs::create_symlink(entry.path(), fonts / name);
        }
    }
}

// Splits a stand-in's record into the values of its "key=" lines.
std::vector<std::string> record_values(const std::string& record, std::string_view key) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = std::min(record.find('\n', at), record.size());
        const std::string_view line(record.data() + at, end - at);
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=')
            out.emplace_back(line.substr(key.size() + 1));
        at = end + 1;
    }
    return out;
}

std::optional<std::string> wait_for_record(const fs::path& file, std::chrono::milliseconds limit) {
    if (!test_support::wait_for_file(file, limit)) return std::nullopt;
    return test_support::read_file(file);
}

// One Wine prefix in a temporary folder with its session on the test's X server.
class WineMachine {
public:
    explicit WineMachine(const test_support::XSession& x) : x_(x) {
        env_ = {"WINEPREFIX=" + prefix().string(), "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d", "DISPLAY=" + x.display_name,
                // Arguments reach Wine programs through the locale's character set: UTF-8, in English.
                "LC_ALL=C.UTF-8"};
    }
    ~WineMachine() {
        // Whatever is left of the session ends with the test.
        run({"wineserver", "-k"}, 30s);
    }

    const fs::path& root() const { return root_.path(); }
    fs::path prefix() const { return root() / "prefix"; }
    fs::path drive_c() const { return prefix() / "drive_c"; }
    const std::vector<std::string>& env() const { return env_; }

    // Runs a Wine tool to its end; its exit code, or none when it outlived `limit`.
    std::optional<int> run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) const {
        test_support::Child child;
        child.pid = test_support::spawn(argv, env_);
        return child.wait_for_exit(limit);
    }

    bool reg_add(const std::string& key, const std::string& name, const std::string& value) const {
        std::vector<std::string> argv{"wine", "reg", "add", key};
        if (name.empty()) {
            argv.push_back("/ve");
        } else {
            argv.insert(argv.end(), {"/v", name});
        }
        argv.insert(argv.end(), {"/t", "REG_SZ", "/d", value, "/f"});
        return run(argv, 60s) == 0;
    }

    // Every process of the session has ended within `limit`.
    bool session_ends(std::chrono::milliseconds limit) const { return run({"wineserver", "-w"}, limit) == 0; }

    // The user's "AppData\\Local" folder in the prefix.
    fs::path local_app_data() const {
        for (const auto& user : fs::directory_iterator(drive_c() / "users")) {
            const fs::path local = user.path() / "AppData" / "Local";
            if (user.path().filename() != "Public" && fs::is_directory(local)) return local;
        }
        return {};
    }

private:
    const test_support::XSession& x_;
    test_support::TempDir root_{"orlo-wine"};
    std::vector<std::string> env_;
};

class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program_folder_ = required_env("ORLO_WINDOWS_PROGRAM_FOLDER");
        stand_in_ = required_env("ORLO_WINE_STAND_IN");
        fake_dll_ = required_env("ORLO_WINE_FAKE_DLL");
        ASSERT_TRUE(fs::is_regular_file(program_folder_ / "orlo-launcher.exe"))
            << "ORLO_WINDOWS_PROGRAM_FOLDER names no program folder: build the windows preset";
        ASSERT_TRUE(fs::is_regular_file(stand_in_)) << "ORLO_WINE_STAND_IN names no stand-in program";
        ASSERT_TRUE(fs::is_regular_file(fake_dll_)) << "ORLO_WINE_FAKE_DLL names no DLL";

        x_ = test_support::start_x_session(screen_width, screen_height);
        ASSERT_TRUE(x_) << "Xvfb did not start (is Debian's xvfb installed?)";
        wine_.emplace(*x_);
        ASSERT_EQ(wine_->run({"wineboot", "--init"}, 180s), 0) << "wineboot did not set up the prefix";
        add_fonts(wine_->drive_c() / "windows" / "Fonts");
        install_stand_ins();
        demo_ = test_service::add_demo(service_);
        // The first city asks for a game build and a pure level, which FiveM gets on its command line.
        test_service::Json city = *service_.server("neon-harbour");
        city["launch"]["game_build"] = 3095;
        city["launch"]["pure_level"] = 1;
        service_.put_server(city);
        // A sign-in approves itself soon: the test waits for the catalogue, not for a person.
        service_.set_auto_approve(demo_.user_id, 1s);
    }

    void install_stand_ins() {
        const fs::path c = wine_->drive_c();
        auto place = [&](const fs::path& file) {
            fs::create_directories(file.parent_path());
            fs::copy_file(stand_in_, file, fs::copy_options::overwrite_existing);
        };
        // PowerShell is where the launcher starts it; Explorer replaces Wine's own in the Windows
        // folder (Wine's desktop runs the one in System32).
        place(c / "windows" / "system32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");
        place(c / "windows" / "explorer.exe");
        explorer_record_ = c / "windows" / "explorer.exe.record";
        // The browser: the program that opens http and https links.
        place(c / "stand-ins" / "browser.exe");
        place(c / "stand-ins" / "win32_helper.exe");
        helper_record_ = c / "stand-ins" / "win32_helper.exe.record";
        browser_record_ = c / "stand-ins" / "browser.exe.record";
        for (const char* scheme : {"http", "https"}) {
            ASSERT_TRUE(wine_->reg_add(std::string("HKLM\\Software\\Classes\\") + scheme + "\\shell\\open\\command", "",
                                       "\"C:\\stand-ins\\browser.exe\" \"%1\""));
        }
        // FiveM in a folder of its own, found through the registry value its own launcher writes.
        fivem_ = c / "Games" / "FiveM";
        place(fivem_ / "FiveM.exe");
        for (const char* dll : {"CoreRT.dll", "rage-scripting-five.dll", "adhesive.dll", "nui-core.dll"}) {
            fs::create_directories(fivem_ / "FiveM.app");
            fs::copy_file(fake_dll_, fivem_ / "FiveM.app" / dll);
        }
        fs::create_directories(fivem_ / "FiveM.app" / "mods");
        ASSERT_TRUE(wine_->reg_add("HKCU\\Software\\CitizenFX\\FiveM", "Last Run Location", "C:\\Games\\FiveM\\"));

        // The program folder as a player unpacks it: anywhere, here with a space in its name.
        installed_ = wine_->root() / "ORLO Launcher";
        fs::copy(program_folder_, installed_, fs::copy_options::recursive);
    }

    void start_program() {
        std::vector<std::string> env = wine_->env();
        env.push_back("ORLO_API_URL=" + service_.base_url());
        env.push_back("ORLO_TEST_SHELL=windows");
        program_.pid = test_support::spawn({"wine", windows_path(installed_ / "orlo-launcher.exe")}, env, -1,
                                           wine_->root().string());
    }

    // Waits until the program's window shows and `ready` holds for its pixels.
    template <typename Ready>
    std::optional<test_support::Picture> wait_for_picture(Ready ready, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::optional<test_support::Picture> last;
        while (std::chrono::steady_clock::now() < deadline) {
            if (program_.ended()) {
                ADD_FAILURE() << "the program ended";
                return std::nullopt;
            }
            if (auto found = test_support::find_window(x_->display(), window_width, window_height)) {
                window_ = *found;
                auto picture = test_support::take_screenshot(x_->display(), *found);
                if (ready(picture)) return picture;
                last = std::move(picture);
            }
            std::this_thread::sleep_for(100ms);
        }
        // What the window showed instead, in the test's working folder, for a person to look at.
        if (last) last->write_png("windows-unexpected.png");
        return std::nullopt;
    }

    void click_at(int x, int y) { test_support::click(x_->display(), window_.x + x, window_.y + y); }
    void scroll_down_at(int x, int y, int steps) {
        test_support::scroll(x_->display(), window_.x + x, window_.y + y, steps);
    }

    // With ORLO_SCREENSHOT_DIR set (scripts/screenshots) the picture is written there for the README.
    void keep_picture(const test_support::Picture& picture, const std::string& name) {
        if (const char* folder = std::getenv("ORLO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(picture.write_png(std::string(folder) + "/" + name + ".png"));
        }
    }

    fs::path program_folder_, stand_in_, fake_dll_, installed_, fivem_, explorer_record_, browser_record_,
        helper_record_;
    std::unique_ptr<test_support::XSession> x_;
    std::optional<WineMachine> wine_;
    test_service::TestService service_;
    test_service::Demo demo_;
    test_support::Child program_;
    test_support::Found window_;
};

// The first y in the column x (from y0 to y1) whose pixel is near `colour`; none when there is none.
std::optional<int> find_in_column(const test_support::Picture& p, int x, int y0, int y1, unsigned long colour);

// The last column from x0 to x1 with a pixel in the rows y0 to y1 that is not near `background`:
// where a line of text there ends. None when the rows hold no text.
std::optional<int> last_ink_column(const test_support::Picture& p, int y0, int y1, int x0, int x1,
                                   unsigned long background);

// Whether `bytes` hold `text` in UTF-8 or in UTF-16LE (the settings file keeps its encoding).
bool holds_text(const std::string& bytes, std::string_view text) {
    std::string utf16;
    for (const char c : text) utf16 += std::string{c, '\0'};
    return bytes.find(text) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

bool near(unsigned long a, unsigned long b, int tolerance = 24) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

TEST_F(WindowsProgram, SignsInPlaysThroughTheShortcutAndClosesWithExitCodeZero) {
    // The stand-in fonts are there for every language the program speaks: no text draws as boxes.
    const struct {
        const char* family;
        const char* text;
    } scripts[] = {{"Noto Sans", "Sign in with Discord"},
                   {"Noto Sans Thai", "\u0e40\u0e02\u0e49\u0e32\u0e2a\u0e39\u0e48\u0e23\u0e30\u0e1a\u0e1a"},
                   {"Noto Sans CJK SC", "\u4f7f\u7528\u767b\u5f55"},
                   {"Noto Sans CJK JP", "\u30ed\u30b0\u30a4\u30f3"},
                   {"Noto Sans CJK TC", "\u767b\u5165\u4f3a\u670d\u5668"}};
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.family);
        EXPECT_EQ(wine_->run({"wine", "C:\\stand-ins\\win32_helper.exe", "glyphs", script.family, script.text}, 60s), 0);
    }

    start_program();

    // Signed out: the frameless window centred, the window colour and more than a flat fill.
    auto signed_out = wait_for_picture([](const test_support::Picture& p) { return p.colours().size() > 8; },
                                       program_deadline);
    ASSERT_TRUE(signed_out) << "no 1240 x 780 window with content appeared";
    EXPECT_EQ(window_.x, (screen_width - window_width) / 2);
    EXPECT_EQ(window_.y, (screen_height - window_height) / 2);
    EXPECT_GT(signed_out->count(window_colour), std::size_t(window_width * window_height / 2));

    // "Sign in with Discord" opens the service's login page in the browser; the sign-in approves
    // itself, and the catalogue shows with the cities' live counts.
    click_at(620, 428);
    const auto browser = wait_for_record(browser_record_, 30s);
    ASSERT_TRUE(browser) << "the browser was not opened";
    const auto opened = record_values(*browser, "arg");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with(service_.base_url() + "/auth/discord?state=")) << opened[0];
    auto signed_in = wait_for_picture(
        [](const test_support::Picture& p) { return near(p.at(300, 455), 0xF58BC3); }, 60s);
    ASSERT_TRUE(signed_in) << "the Play button of the first city did not appear";
    for (const auto& fivem : demo_.fivem_servers)
        EXPECT_TRUE(fivem->wait_for_requests({"GET", "/dynamic.json"}, 1, 30s)) << "a city's live count was not asked";
    std::this_thread::sleep_for(2s);
    signed_in = wait_for_picture([](const test_support::Picture&) { return true; }, 10s);
    ASSERT_TRUE(signed_in);
    keep_picture(*signed_in, "windows-signed-in");

    // Play writes CitizenFX.ini, has PowerShell write the launch shortcut and Explorer open it, which
    // starts FiveM with the city's launch arguments.
    click_at(343, 468);
    const auto launched = wait_for_record(fivem_ / "FiveM.exe.record", 60s);
    ASSERT_TRUE(launched) << "FiveM was not started";
    const auto arguments = record_values(*launched, "arg");
    const std::string address = demo_.fivem_servers.front()->address();
    EXPECT_EQ(arguments, (std::vector<std::string>{"-b3095", "-pure_1", "fivem://connect/" + address}));
    EXPECT_EQ(record_values(*launched, "cwd"), std::vector<std::string>{"C:\\Games\\FiveM"});
    EXPECT_TRUE(holds_text(test_support::read_file(fivem_ / "FiveM.app" / "CitizenFX.ini"), "PureLevel=1"));
    const auto explorer = wait_for_record(explorer_record_, 5s);
    ASSERT_TRUE(explorer);
    const auto shortcut = record_values(*explorer, "arg");
    ASSERT_EQ(shortcut.size(), 1u);
    EXPECT_TRUE(shortcut[0].ends_with("\\OrloLauncher\\FiveM-launch.lnk")) << shortcut[0];
    EXPECT_TRUE(fs::is_regular_file(wine_->local_app_data() / "OrloLauncher" / "FiveM-launch.lnk"));
    // FiveM would run on; the stand-in is ended so the session can end with the launcher.
    const auto fivem_pid = record_values(*launched, "pid");
    ASSERT_EQ(fivem_pid.size(), 1u);
    EXPECT_EQ(wine_->run({"wine", "taskkill", "/f", "/pid", fivem_pid[0]}, 60s), 0);

    // In the Studio ("Manage servers") the accent swatch of the owned city opens the system's colour
    // dialog owned by the launcher window; a colour typed there and OK show in the swatch.
    click_at(118, 660);
    const auto first_tab = [](const test_support::Picture& p) { return near(p.at(274, 127), 0xF58BC3); };
    std::optional<test_support::Picture> studio;
    for (int tries = 0; tries < 10 && !studio; ++tries) {
        std::this_thread::sleep_for(1s);
        click_at(135, 138);  // the owned city, once the Studio lists it
        studio = wait_for_picture(first_tab, 3s);
    }
    ASSERT_TRUE(studio) << "the Studio did not open on its first tab";
    // The theme colours lie below the fold: the form scrolls a notch at a time until the accent
    // swatch is in view.
    std::optional<int> swatch_y;
    for (int notch = 0; notch < 40 && !swatch_y; ++notch) {
        const auto shown = wait_for_picture([](const test_support::Picture&) { return true; }, 5s);
        ASSERT_TRUE(shown);
        swatch_y = find_in_column(*shown, 703, 190, 600, 0xF58BC3);
        if (!swatch_y) scroll_down_at(740, 420, 1);
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(swatch_y) << "the accent swatch did not come into view";
    click_at(703, *swatch_y + 8);
    ASSERT_EQ(wine_->run({"wine", "C:\\stand-ins\\win32_helper.exe", "choose-color", "2E8B57"}, 60s), 0)
        << "no colour dialog of the launcher appeared";
    const auto dialog = test_support::read_file(helper_record_);
    EXPECT_EQ(record_values(dialog, "owner-size"), std::vector<std::string>{"1240x780"}) << "the dialog's owner";
    auto chosen = wait_for_picture(
        [&](const test_support::Picture& p) { return near(p.at(703, *swatch_y + 8), 0x2E8B57, 4); }, 30s);
    EXPECT_TRUE(chosen) << "the chosen colour did not reach the swatch";
    click_at(1150, 697);  // "Save changes"
    EXPECT_TRUE(test_support::wait_until([&] { return service_.server("neon-harbour")->at("accent") == "2E8B57"; }, 30s))
        << "the chosen colour was not saved";
    // The Studio takes the save's answer a moment after the service has stored it; until then its busy
    // overlay lies over the whole window and takes every click, and what Wine shows may still be the
    // frame from before the save. The way back is clicked once the window shows the answer taken: the
    // Studio without its overlay, its status bar saying "Saved successfully" (shorter than the note
    // about the draft it said before).
    const auto save_taken = [&](const test_support::Picture& p) {
        const auto status_end = last_ink_column(p, 748, 772, 41, 600, 0x271D35);
        return first_tab(p) && status_end && *status_end < 200;
    };
    ASSERT_TRUE(wait_for_picture(save_taken, 30s)) << "the Studio did not take the save's answer";
    click_at(1174, 17);  // "Back to Launcher"
    // The launcher's frame: the first city's Play button in its accent, the one it had or the one
    // just saved.
    const auto launcher_shown = [](const test_support::Picture& p) {
        return near(p.at(300, 455), 0xF58BC3) || near(p.at(300, 455), 0x2E8B57);
    };
    ASSERT_TRUE(wait_for_picture(launcher_shown, 30s)) << "the launcher did not come back from the Studio";

    // The close button ends the program with exit code 0, and nothing of it is left running.
    click_at(window_width - 24, 18);
    EXPECT_EQ(program_.wait_for_exit(program_deadline), 0)
        << (test_support::find_window(x_->display(), window_width, window_height) ? "its window is still open"
                                                                                 : "its window is gone");
    EXPECT_TRUE(wine_->session_ends(60s)) << "a process of the session is still running";
}

std::optional<int> find_in_column(const test_support::Picture& p, int x, int y0, int y1, unsigned long colour) {
    for (int y = y0; y < y1 && y < p.height; ++y)
        if (near(p.at(x, y), colour, 8)) return y;
    return std::nullopt;
}

std::optional<int> last_ink_column(const test_support::Picture& p, int y0, int y1, int x0, int x1,
                                   unsigned long background) {
    for (int x = std::min(x1, p.width) - 1; x >= x0; --x)
        for (int y = y0; y < y1 && y < p.height; ++y)
            if (!near(p.at(x, y), background, 40)) return x;
    return std::nullopt;
}

// With a newer signed release on the service whose installer is a stand-in, the header's update
// button downloads and checks it, starts it with the installer's switches for the program's own
// folder (the installer's uninstaller marks it installed) and the launcher ends.
TEST_F(WindowsProgram, InstallsANewerReleaseThroughItsInstallerAndEnds) {
    const std::string installer = test_support::read_file(stand_in_);
    service_.publish_release(test_service::Release::for_installer("9.0.0", installer), installer);
    test_support::write_file(installed_ / "unins000.exe", "uninstaller");
    start_program();

    // The update button is the accent-coloured button left of the language menu.
    std::optional<int> button_x;
    const auto offered = wait_for_picture(
        [&](const test_support::Picture& p) {
            for (int x = 1100; x > 600 && !button_x; --x)
                if (near(p.at(x, 17), 0xF58BC3, 8)) button_x = x;
            return button_x.has_value();
        },
        program_deadline);
    ASSERT_TRUE(offered) << "the update button did not appear";
    click_at(*button_x - 10, 17);

    EXPECT_EQ(program_.wait_for_exit(program_deadline), 0);
    // The stand-in installer records its arguments beside itself, in the folder it was downloaded to.
    EXPECT_TRUE(wine_->session_ends(60s)) << "a process of the session is still running";
    std::optional<fs::path> record;
    for (const auto& entry : fs::recursive_directory_iterator(wine_->drive_c()))
        if (entry.path().filename() == "orlo-launcher-9.0.0.exe.record") record = entry.path();
    ASSERT_TRUE(record) << "the installer was not started";
    EXPECT_EQ(record_values(test_support::read_file(*record), "arg"),
              (std::vector<std::string>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                        "/NORESTARTAPPLICATIONS", "/SP-", "/RESTARTEXITCODE=3010", "/ORLOUPDATE",
                                        "/DIR=" + windows_path(installed_)}));
}

}  // namespace
