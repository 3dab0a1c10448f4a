// The records the Studio holds or receives: a job's success value, the open dialog with its error
// line, and a pending colour choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/json.h"
#include "model/records.h"
#include "studio/form.h"

namespace studio {

struct StudioJobResult {
    struct Loaded {
        core::json::Value user;  // the answer of "/api/me"
        std::vector<model::Server> servers;
    };
    // The server as the service stored it.
    struct Saved {
        model::Server server;
    };
    // The members answer as it came.
    struct Members {
        core::json::Value members;
    };
    // The server fetched again after a logo change.
    struct Logo {
        model::Server server;
    };
    struct Backgrounds {
        model::Server server;
        std::optional<std::string> note;
        // Backgrounds were uploaded or removed, not only downloaded.
        bool updated = false;
    };
    // A change the service made, after which reading its result back (the member list, the server)
    // failed: there is nothing to apply, and the status says both that the change was made and what
    // failed after it, so that the user does not make it again.
    struct Changed {
        std::string status;
    };
    std::variant<Loaded, Saved, Members, Logo, Backgrounds, Changed> value;
};

// The one value a job sends.
using JobMessage = core::Result<StudioJobResult>;

struct StudioModal {
    struct EntryEditor {
        std::string server_id;  // the server whose form opened the dialog
        bool is_update = false;
        std::optional<std::size_t> index;  // none when adding
        EntryInputs inputs;
    };
    struct CategoryEditor {
        std::string server_id;
        InputHandle name;
    };
    struct MemberEditor {
        std::string server_id;
        InputHandle user_id;
        std::string role;  // "admin" or "editor" once chosen
        bool editing = false;  // opened for an existing member
    };
    struct CreateServer {
        ServerForm form;  // a new form
    };
    std::variant<EntryEditor, CategoryEditor, MemberEditor, CreateServer> value;

    // The input that takes the keyboard focus when the dialog opens and after an error; none for a
    // member dialog opened to edit.
    std::optional<InputHandle> first_field() const;
};

struct ModalState {
    std::string error;  // empty: no error
    StudioModal modal;
};

// What the colour dialog answers: a colour 0x00RRGGBB, none when cancelled, or an error.
using ColorMessage = core::Result<std::optional<std::uint32_t>>;

struct ColorPick {
    core::Receiver<ColorMessage> receiver;  // carries exactly one message
    std::string server_id;                  // the server whose form asked
    FormKey key;                            // the form key of the colour field
};

}  // namespace studio
