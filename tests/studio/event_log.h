// The events a Studio emits, recorded in order for a test: the one listener both Studio fixtures use.
#pragma once

#include <vector>

#include "gui/app.h"
#include "studio/studio.h"

namespace studio::testing {

struct EventLog {
    std::vector<StudioEvent> events;
};

// An entity that records every event of `studio` for as long as both live.
inline gui::Entity<EventLog> record_events(gui::App& app, const gui::Entity<Studio>& studio) {
    return app.new_entity<EventLog>([&](gui::Context<EventLog>& cx) {
        cx.subscribe<StudioEvent>(studio, [](EventLog& log, const gui::Entity<Studio>&, const StudioEvent& event,
                                             gui::Context<EventLog>&) { log.events.push_back(event); })
            .detach();
        return EventLog{};
    });
}

inline std::vector<StudioEvent> events_of(const gui::Entity<EventLog>& log, gui::App& app) {
    return log.read(app, [](const EventLog& l, gui::App&) { return l.events; });
}

}  // namespace studio::testing
