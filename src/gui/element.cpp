// Element helpers that need no template: text children, child views and deferred overlays.
#include "gui/element.h"

#include "gui/window.h"

namespace gui {

AnyElement::AnyElement(std::string content) : node_(std::make_unique<Node>()) {
    node_->kind = NodeKind::Text;
    node_->text = std::move(content);
}

AnyElement Div::view_element(AnyView view) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::View;
    node->render_view = [view = std::move(view)](Window& window, App& app) {
        return view.render(window, app).take_node();
    };
    return AnyElement(std::move(node));
}

AnyElement deferred(AnyElement element, unsigned priority) {
    auto node = std::move(element).take_node();
    if (node) node->overlay_priority = priority;
    return AnyElement(std::move(node));
}

}  // namespace gui
