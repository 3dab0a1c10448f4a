// The dialog record's first field: where the keyboard focus goes when a dialog opens.
#include "studio/records.h"

namespace studio {

std::optional<InputHandle> StudioModal::first_field() const {
    struct Visitor {
        std::optional<InputHandle> operator()(const EntryEditor& e) const { return e.inputs.title; }
        std::optional<InputHandle> operator()(const CategoryEditor& c) const { return c.name; }
        std::optional<InputHandle> operator()(const MemberEditor& m) const {
            if (m.editing) return std::nullopt;
            return m.user_id;
        }
        std::optional<InputHandle> operator()(const CreateServer& c) const { return c.form.input("id"); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace studio
