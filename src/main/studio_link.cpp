// The Launcher's side of the Studio: opening it with copies of the session, and what each of its
// events makes the Launcher do.
#include "i18n/i18n.h"
#include "main/launcher.h"
#include "studio/studio.h"

namespace launcher {

void Launcher::open_studio(Cx& cx) {
    if (installing_update || !session) return;
    auto opened = studio::new_studio_entity(cx.app(), api_base, *session);
    subscribe_studio(opened, cx).detach();
    studio = std::move(opened);
}

gui::Subscription Launcher::subscribe_studio(const gui::Entity<studio::Studio>& opened, Cx& cx) {
    return cx.subscribe<studio::StudioEvent>(
        opened, [](Launcher& launcher, const gui::Entity<studio::Studio>&, const studio::StudioEvent& event, Cx& cx) {
            launcher.on_studio_event(event, cx);
        });
}

void Launcher::on_studio_event(studio::StudioEvent event, Cx& cx) {
    switch (event) {
    case studio::StudioEvent::Closed:
        studio.reset();
        refresh_servers(cx);
        break;
    case studio::StudioEvent::SessionExpired:
        sign_out(cx);
        status = "Your session expired. Please sign in again.";
        break;
    case studio::StudioEvent::LanguageChanged:
        preferences.language = std::string(i18n::current_code());
        save_preferences();
        break;
    }
    cx.notify();
}

}  // namespace launcher
