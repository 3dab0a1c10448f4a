// What the main window's clicks and presses do to the Launcher. Each runs inside an update of the
// Launcher through a listener that holds only its weak handle, and ends by asking for a redraw.
#include <string>

#include "i18n/i18n.h"
#include "main/launcher.h"
#include "model/preferences.h"

namespace launcher {

void Launcher::save_preferences() {
    if (auto saved = model::save_preferences(preferences); !saved) {
        status = "Could not save: " + saved.error().message();
    }
}

void Launcher::choose_language(std::string_view code, Cx& cx) {
    // Current before the save, so a failed save leaves the new language on screen with its message.
    i18n::detect_language(code);
    open_menu.reset();
    preferences.language = std::string(code);
    save_preferences();
    cx.notify();
}

void Launcher::open_legal(LegalKind kind, Cx& cx) {
    open_menu.reset();
    legal = kind;
    cx.notify();
}

void Launcher::close_legal(Cx& cx) {
    legal.reset();
    cx.notify();
}

void Launcher::on_install_launcher_update(Cx& cx) {
    install_update(cx);
    cx.notify();
}

void Launcher::on_server_discord(Cx& cx) {
    open_server_invite(cx);
    cx.notify();
}

void Launcher::on_discord_sign_in(Cx& cx) {
    sign_in(cx);
    cx.notify();
}

void Launcher::on_empty_retry(Cx& cx) {
    refresh_servers(cx);
    cx.notify();
}

void Launcher::on_manage_servers(Cx& cx) {
    open_studio(cx);
    cx.notify();
}

void Launcher::on_sign_out(Cx& cx) {
    sign_out(cx);
    cx.notify();
}

void Launcher::select_server(std::uint64_t position, std::string_view id, Cx& cx) {
    // The position is tested first, so a list that has become shorter is never read past its end.
    if (position >= servers.size() || servers[position].id != id) return;
    selected = position;
    slide = 0;
    slide_started = cx.app().now();
    slideshow_server = servers[position].id;
    // The id is saved rather than the position, so the stored choice does not depend on the
    // catalogue's order.
    preferences.selected = servers[position].id;
    save_preferences();
    cx.notify();
}

void Launcher::toggle_favorites_filter(Cx& cx) {
    favorites_only = !favorites_only;
    cx.notify();
}

void Launcher::previous_background(std::uint64_t shown, std::uint64_t count, Cx& cx) {
    // A single background leaves nothing to move to, and a count of 0 would make the remainder
    // below divide by zero.
    if (count < 2) return;
    // Adding count before subtracting 1 keeps the unsigned value from wrapping below zero: slide 0
    // of 3 gives (0 + 3 - 1) % 3 = 2.
    slide = (shown % count + count - 1) % count;
    slide_started = cx.app().now();
    cx.notify();
}

void Launcher::next_background(std::uint64_t shown, std::uint64_t count, Cx& cx) {
    if (count < 2) return;
    // The last slide leads back to the first: slide 2 of 3 gives (2 + 1) % 3 = 0.
    slide = (shown % count + 1) % count;
    slide_started = cx.app().now();
    cx.notify();
}

void Launcher::on_play(Cx& cx) {
    play(cx);
    cx.notify();
}

void Launcher::toggle_favorite(Cx& cx) {
    if (selected >= servers.size()) return;
    const std::string& id = servers[selected].id;
    // erase answers how many entries it removed, so 0 means the server was no favorite yet and is
    // added. The id refers into servers, so erasing from favorites leaves it valid.
    if (!preferences.favorites.erase(id)) preferences.favorites.insert(id);
    save_preferences();
    cx.notify();
}

void Launcher::show_rules(Cx& cx) {
    content = ContentPage::Rules;
    cx.notify();
}

void Launcher::show_updates(Cx& cx) {
    content = ContentPage::Updates;
    cx.notify();
}

void Launcher::close_content(Cx& cx) {
    content.reset();
    cx.notify();
}

void Launcher::toggle_menu(std::string_view menu, bool was_open, Cx& cx) {
    // The caller says whether the menu was open, so a menu that something else closed just before
    // is not opened again by the same press. What is stored is the constant, not the argument:
    // open_menu is only a view and must not outlive its characters.
    if (was_open) open_menu.reset();
    else if (menu == header_language_menu) open_menu = header_language_menu;
    cx.notify();
}

void Launcher::close_menu(Cx& cx) {
    open_menu.reset();
    cx.notify();
}

}  // namespace launcher
