// The headless Studio of the view tests.
#include "view_fixture.h"

#include <utility>

namespace studio::testing {

// Builds sample records and drives a Studio in a test window for the view tests. Opening creates
// the Studio, attaches an event log and only then opens the window that draws it. Tests change
// state through set or act, which run a function on the Studio, notify and redraw, so the next
// query sees the new frame. The load, job and dialog helpers go through set, and the senders they
// keep stand for work still pending.
model::Server sample_server(std::string id, std::string name) {
    model::Server server;
    server.id = std::move(id);
    server.name = std::move(name);
    server.category = "Roleplay";
    server.description = "A city by the sea";
    server.address = "127.0.0.1:30120";
    server.accent = "F58BC3";
    return server;
}

Json user_with_roles(std::vector<std::pair<std::string, Json>> roles, bool platform_admin) {
    Json list = Json::array();
    // Order and repeats are kept, and a role may be any JSON value, so a test can give one id two
    // roles or a role of 5.
    for (auto& [server_id, role] : roles) list.push_back(Json{{"server_id", server_id}, {"role", role}});
    return Json{{"id", "123456789012345678"}, {"username", "Ada"}, {"platform_admin", platform_admin}, {"roles", list}};
}

StudioView::StudioView(gui::Size size) : test_(std::make_unique<gui::TestApp>()), app_(&test_->app()) { open(size, {}); }

StudioView::StudioView(gui::App& app, gui::Size size, std::optional<Service> service) : app_(&app) {
    open(size, std::move(service));
}

void StudioView::open(gui::Size size, std::optional<Service> service) {
    gui::App& t = *app_;
    input::bind_text_input_keys(t);
    // Taken before the default below fills service in, since after that it always holds a value.
    const bool offline = !service;
    // Offline nothing listens at the address: the load job that the Studio starts at once is dropped.
    if (!service) service = Service{"http://127.0.0.1:9", {"token-1", {"123456789012345678", "Ada"}}};
    studio.emplace(new_studio_entity(t, service->api_url, service->session));
    log_.emplace(record_events(t, *studio));
    if (offline) {
        set([](Studio& s, gui::Context<Studio>&) {
            s.job.reset();
            s.job_started.reset();
            s.status.clear();
        });
    }
    window = &gui::open_test_window(t, size, [view = *studio](gui::Window&, gui::App&) { return gui::view_of(view); });
}

StudioView::~StudioView() = default;

void StudioView::set(const std::function<void(Studio&, gui::Context<Studio>&)>& fn) {
    studio->update(*app_, [&](Studio& s, gui::Context<Studio>& cx) {
        fn(s, cx);
        cx.notify();
    });
    // The offline step in open calls this before the window exists, when there is nothing to draw
    // yet.
    if (window) draw();
}

void StudioView::act(const std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)>& fn) {
    studio->update(*app_, [&](Studio& s, gui::Context<Studio>& cx) {
        fn(s, *window, cx);
        cx.notify();
    });
    draw();
}

void StudioView::reveal(const gui::IdChain& chain) { reveal_in_page(*window, chain); }

void reveal_in_page(gui::Window& window, const gui::IdChain& chain) {
    // Each step looks both nodes up again because scrolling moves them. The bound ends the loop
    // for an element taller than the area, whose two edges cannot both fit.
    for (int step = 0; step < 50; ++step) {
        const gui::Node* node = gui::find_element(window, chain);
        const gui::Node* scroll = gui::find_element(window, "studio-scroll");
        if (!node || !scroll) return;
        bool inside = false;
        for (const gui::Node* n = node->parent; n; n = n->parent) inside = inside || n == scroll;
        if (!inside) return;
        const gui::Bounds area = scroll->visible;
        float delta = 0;
        // With the element's bottom at 800 and the area's at 700, delta is -(100 + 8) = -108,
        // which leaves 8 units of space below the element.
        if (node->bounds.bottom() > area.bottom()) delta = -(node->bounds.bottom() - area.bottom() + 8);
        else if (node->bounds.top() < area.top()) delta = area.top() - node->bounds.top() + 8;
        if (delta == 0) break;
        gui::scroll_at(window, gui::center_of(*scroll), {0, delta});
    }
    // The wheel left the pointer over the page; a user's hand moves on.
    gui::leave(window);
}

void StudioView::load(Json user, std::vector<model::Server> servers, std::optional<std::string> open) {
    set([&](Studio& s, gui::Context<Studio>& cx) {
        s.user = std::move(user);
        s.servers = std::move(servers);
        s.form.reset();
        // This leaves only the lambda; set still notifies and draws, with no form open.
        if (!open) return;
        for (const auto& server : s.servers)
            if (server.id == *open) s.select_server(server, cx);
    });
}

void StudioView::start_job() {
    auto [sender, receiver] = core::channel<JobMessage>();
    job_sender_.emplace(std::move(sender));
    set([&](Studio& s, gui::Context<Studio>& cx) {
        s.job.emplace(std::move(receiver));
        s.job_started = cx.app().now();
    });
}

void StudioView::finish_job() {
    set([](Studio& s, gui::Context<Studio>&) {
        s.job.reset();
        s.job_started.reset();
    });
    // Dropped last, so no frame is drawn for a job whose sender is already gone.
    job_sender_.reset();
}

void StudioView::start_colour_dialog() {
    auto [sender, receiver] = core::channel<ColorMessage>();
    colour_sender_.emplace(std::move(sender));
    set([&](Studio& s, gui::Context<Studio>&) {
        // Without an open form the pick carries an empty server id.
        s.color_pick.emplace(ColorPick{std::move(receiver), s.form ? s.form->draft.id : "", "accent"});
    });
}

}  // namespace studio::testing
