// Elements: the tree a view builds every frame. `div()` containers with the fluent style API and
// their listeners, text, images, tinted SVG icons, custom elements, child views and deferred overlays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "gui/app.h"
#include "gui/input.h"
#include "gui/layout.h"
#include "gui/scene.h"
#include "gui/style.h"
#include "gui/text.h"

namespace gui {

class Window;
class ScrollMemory;
class RequestLayoutContext;
class PrepaintContext;
class PaintContext;
struct Node;

// An element id: a name, or a name with an index for the elements of a list.
struct ElementId {
    std::string name;
    std::optional<std::uint64_t> index;

    ElementId() = default;
    ElementId(const char* n) : name(n) {}
    ElementId(std::string n) : name(std::move(n)) {}
    ElementId(std::string_view n) : name(n) {}
    ElementId(std::string n, std::uint64_t i) : name(std::move(n)), index(i) {}
    std::string to_string() const { return index ? name + "-" + std::to_string(*index) : name; }
    friend bool operator==(const ElementId&, const ElementId&) = default;
};

// What a mouse listener learns about its element when an event reaches it.
struct ListenerInfo {
    DispatchPhase phase = DispatchPhase::Bubble;
    bool hovered = false;  // the pointer is over the element and nothing above it blocks the mouse
    Bounds bounds;         // the element's visible bounds in the window
};

struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
};

template <typename E>
using MouseHandler = std::function<void(const E&, const ListenerInfo&, Window&, App&)>;
template <typename E>
using EventHandler = std::function<void(const E&, Window&, App&)>;

struct ActionListener {
    std::type_index type;
    std::function<void(const ActionValue&, Window&, App&)> fn;
};

struct KeyListener {
    DispatchPhase phase;
    EventHandler<KeyDownEvent> fn;
};

// Lets a view read and set the offset of the scroll container that tracks it (`track_scroll`):
// a new page starts at the top with `scroll_to({0, 0})`. Copies share one state; what is set takes
// effect, clamped like the wheel, when the next frame is drawn.
class ScrollHandle {
public:
    ScrollHandle() : state_(std::make_shared<State>()) {}
    // As of the last frame.
    Point offset() const { return state_->offset; }
    Point max_offset() const { return state_->max; }
    void scroll_to(Point offset) { state_->requested = offset; }

private:
    friend class ScrollMemory;
    struct State {
        Point offset;
        Point max;
        std::optional<Point> requested;
    };
    std::shared_ptr<State> state_;
};

// Listeners, looks and focus of an element; allocated only for elements that have any.
struct Interactivity {
    std::vector<MouseHandler<MouseDownEvent>> mouse_down;
    std::vector<MouseHandler<MouseUpEvent>> mouse_up;
    std::vector<MouseHandler<MouseMoveEvent>> mouse_move;
    std::vector<MouseHandler<ScrollWheelEvent>> scroll_wheel;
    std::vector<EventHandler<ClickEvent>> click;
    std::vector<KeyListener> key_down;
    std::vector<ActionListener> actions;
    std::optional<StyleRefinement> hover_look;
    std::optional<StyleRefinement> active_look;
    std::optional<StyleRefinement> focus_look;
    std::optional<FocusHandle> tracked_focus;
    std::optional<ScrollHandle> tracked_scroll;
    std::string key_context;
    bool block_mouse = false;
    bool drag_area = false;
};

// An element that takes part in layout, prepaint and paint itself. `E` provides
//   Style request_layout(RequestLayoutContext&);
//   State prepaint(Bounds, PrepaintContext&);
//   void paint(Bounds, State&, PaintContext&);
class CustomElement {
public:
    virtual ~CustomElement() = default;
    virtual Style request_layout(RequestLayoutContext& cx) = 0;
    virtual void prepaint(Bounds bounds, PrepaintContext& cx) = 0;
    virtual void paint(Bounds bounds, PaintContext& cx) = 0;
};

template <typename E>
class CustomElementAdapter final : public CustomElement {
public:
    explicit CustomElementAdapter(E element) : element_(std::move(element)) {}
    Style request_layout(RequestLayoutContext& cx) override { return element_.request_layout(cx); }
    void prepaint(Bounds bounds, PrepaintContext& cx) override { state_.emplace(element_.prepaint(bounds, cx)); }
    void paint(Bounds bounds, PaintContext& cx) override {
        if (state_) element_.paint(bounds, *state_, cx);
    }

private:
    using State = std::invoke_result_t<decltype(&E::prepaint), E&, Bounds, PrepaintContext&>;
    E element_;
    std::optional<State> state_;
};

enum class NodeKind : unsigned char { Div, Text, Image, Svg, Custom, View };

class AnyElement;

// The rows of a uniform list: `build(first, last, window, app)` makes rows first to last - 1 of
// `count`, when the list is placed (after its view was rendered).
struct ListRows {
    std::size_t count = 0;
    std::function<std::vector<AnyElement>(std::size_t first, std::size_t last, Window&, App&)> build;
};

// One element of a frame. Builders fill it; the window lays it out, paints it and keeps it until the
// next frame for input dispatch.
struct Node {
    NodeKind kind = NodeKind::Div;
    Style style;
    std::optional<ElementId> id;
    std::vector<std::unique_ptr<Node>> children;
    std::string text;   // Text: the content; Image: the file (UTF-8); Svg: the asset name
    ObjectFit fit = ObjectFit::Fill;
    std::unique_ptr<CustomElement> custom;
    std::function<std::unique_ptr<Node>(Window&, App&)> render_view;
    std::unique_ptr<Interactivity> interactivity;
    std::optional<unsigned> overlay_priority;  // a deferred overlay when set
    std::unique_ptr<ListRows> list_rows;        // a uniform list: its children are built when placed

    // Frame data, filled by the window.
    Node* parent = nullptr;
    std::uint64_t key = 0;  // identity across frames: the id chain above it, or its place under its parent
    LayoutNode layout;
    Bounds bounds;         // border box in window coordinates, scrolled
    Bounds visible;        // the part not clipped by ancestors
    Bounds clip;           // what the ancestors let through
    Point scroll_offset;   // how far a scroll container's content is scrolled
    std::optional<std::size_t> hitbox;
    TextStyle text_style;  // inherited text style at this element
    std::vector<ShapedLine> lines;  // Text: the painted lines
    std::vector<PreparedParagraph> paragraphs;  // Text: shaped once per frame for measuring
    std::unique_ptr<Style> looked_style;  // the style painted when looks applied to it in this frame

    Interactivity& interactive() {
        if (!interactivity) interactivity = std::make_unique<Interactivity>();
        return *interactivity;
    }
};

// A type-erased element, ready to be a child.
class AnyElement {
public:
    AnyElement() = default;
    explicit AnyElement(std::unique_ptr<Node> node) : node_(std::move(node)) {}
    AnyElement(std::string text);
    AnyElement(std::string_view text) : AnyElement(std::string(text)) {}
    AnyElement(const char* text) : AnyElement(std::string(text)) {}
    template <typename B>
        requires(!std::is_same_v<std::remove_cvref_t<B>, AnyElement> &&
                 requires(B b) { std::move(b).take_node(); })
    AnyElement(B&& builder) : node_(std::forward<B>(builder).take_node()) {}

    std::unique_ptr<Node> take_node() && { return std::move(node_); }
    Node* node() const { return node_.get(); }
    explicit operator bool() const { return node_ != nullptr; }

private:
    std::unique_ptr<Node> node_;
};

// A view: an entity that renders an element tree. T provides `AnyElement render(Window&, Context<T>&)`
// (any element builder as the return type will do).
struct AnyView {
    EntityId id = 0;
    std::function<AnyElement(Window&, App&)> render;
};

template <typename T>
AnyView view_of(const Entity<T>& entity) {
    return {entity.entity_id(), [entity](Window& window, App& app) {
                return entity.update(app, [&](T& t, Context<T>& cx) { return AnyElement(t.render(window, cx)); });
            }};
}

#define GUI_BUILDER_METHOD(name, params, ...)        \
    Self& name params & {                            \
        __VA_ARGS__;                                 \
        return self();                               \
    }                                                \
    Self&& name params && {                          \
        __VA_ARGS__;                                 \
        return std::move(self());                    \
    }

// Listeners, looks, ids and focus for any element builder.
template <typename Self>
class InteractiveMethods {
public:
    GUI_BUILDER_METHOD(id, (ElementId element_id), node().id = std::move(element_id))
    GUI_BUILDER_METHOD(id, (std::string name, std::uint64_t index), node().id = ElementId(std::move(name), index))

    // Looks, applied to the paint properties while the pointer is over the element / while a press
    // that began on it is held (on top of the hover look) / while it tracks the focused handle.
    GUI_BUILDER_METHOD(hover, (StyleRefinement look), node().interactive().hover_look = std::move(look))
    GUI_BUILDER_METHOD(hover, (const Look& look), node().interactive().hover_look = look(StyleRefinement{}))
    GUI_BUILDER_METHOD(active, (StyleRefinement look), node().interactive().active_look = std::move(look))
    GUI_BUILDER_METHOD(active, (const Look& look), node().interactive().active_look = look(StyleRefinement{}))
    GUI_BUILDER_METHOD(focus, (StyleRefinement look), node().interactive().focus_look = std::move(look))
    GUI_BUILDER_METHOD(focus, (const Look& look), node().interactive().focus_look = look(StyleRefinement{}))

    // The element hides what lies beneath it from the mouse: no hover, no press, no drag area.
    GUI_BUILDER_METHOD(block_mouse, (), node().interactive().block_mouse = true)
    // A press here that no mouse-blocking element covers moves the window.
    GUI_BUILDER_METHOD(window_drag_area, (), node().interactive().drag_area = true)
    GUI_BUILDER_METHOD(track_focus, (const FocusHandle& handle), node().interactive().tracked_focus = handle)
    // The scroll container's offset is read and set through `handle`.
    GUI_BUILDER_METHOD(track_scroll, (const ScrollHandle& handle), node().interactive().tracked_scroll = handle)
    GUI_BUILDER_METHOD(key_context, (std::string context), node().interactive().key_context = std::move(context))

    // Mouse listeners as the window dispatches them: capture pass first, then bubble pass.
    GUI_BUILDER_METHOD(on_mouse_event, (MouseHandler<MouseDownEvent> fn),
                       node().interactive().mouse_down.push_back(std::move(fn)))
    GUI_BUILDER_METHOD(on_mouse_event, (MouseHandler<MouseUpEvent> fn),
                       node().interactive().mouse_up.push_back(std::move(fn)))
    GUI_BUILDER_METHOD(on_mouse_event, (MouseHandler<MouseMoveEvent> fn),
                       node().interactive().mouse_move.push_back(std::move(fn)))
    GUI_BUILDER_METHOD(on_mouse_event, (MouseHandler<ScrollWheelEvent> fn),
                       node().interactive().scroll_wheel.push_back(std::move(fn)))

    // A press of `button` over the element, in the bubble pass.
    GUI_BUILDER_METHOD(on_mouse_down, (MouseButton button, EventHandler<MouseDownEvent> fn),
                       add_mouse_down([button, fn = std::move(fn)](const MouseDownEvent& e, const ListenerInfo& i,
                                                                   Window& w, App& a) {
                           if (i.phase == DispatchPhase::Bubble && i.hovered && e.button == button) fn(e, w, a);
                       }))
    // A press of any button over the element, in the bubble pass.
    GUI_BUILDER_METHOD(on_any_mouse_down, (EventHandler<MouseDownEvent> fn),
                       add_mouse_down([fn = std::move(fn)](const MouseDownEvent& e, const ListenerInfo& i, Window& w,
                                                           App& a) {
                           if (i.phase == DispatchPhase::Bubble && i.hovered) fn(e, w, a);
                       }))
    // A press of any button over the element, in the capture pass.
    GUI_BUILDER_METHOD(capture_any_mouse_down, (EventHandler<MouseDownEvent> fn),
                       add_mouse_down([fn = std::move(fn)](const MouseDownEvent& e, const ListenerInfo& i, Window& w,
                                                           App& a) {
                           if (i.phase == DispatchPhase::Capture && i.hovered) fn(e, w, a);
                       }))
    // A press of any button outside the element's bounds, in the capture pass.
    GUI_BUILDER_METHOD(on_mouse_down_out, (EventHandler<MouseDownEvent> fn),
                       add_mouse_down([fn = std::move(fn)](const MouseDownEvent& e, const ListenerInfo& i, Window& w,
                                                           App& a) {
                           if (i.phase == DispatchPhase::Capture && !i.bounds.contains(e.position)) fn(e, w, a);
                       }))
    GUI_BUILDER_METHOD(on_mouse_up, (MouseButton button, EventHandler<MouseUpEvent> fn),
                       node().interactive().mouse_up.push_back(
                           [button, fn = std::move(fn)](const MouseUpEvent& e, const ListenerInfo& i, Window& w, App& a) {
                               if (i.phase == DispatchPhase::Bubble && i.hovered && e.button == button) fn(e, w, a);
                           }))
    // A release of `button` while the pointer is not over the element, in the capture pass.
    GUI_BUILDER_METHOD(on_mouse_up_out, (MouseButton button, EventHandler<MouseUpEvent> fn),
                       node().interactive().mouse_up.push_back(
                           [button, fn = std::move(fn)](const MouseUpEvent& e, const ListenerInfo& i, Window& w, App& a) {
                               if (i.phase == DispatchPhase::Capture && !i.hovered && e.button == button) fn(e, w, a);
                           }))
    GUI_BUILDER_METHOD(on_mouse_move, (EventHandler<MouseMoveEvent> fn),
                       node().interactive().mouse_move.push_back(
                           [fn = std::move(fn)](const MouseMoveEvent& e, const ListenerInfo& i, Window& w, App& a) {
                               if (i.phase == DispatchPhase::Bubble && i.hovered) fn(e, w, a);
                           }))
    GUI_BUILDER_METHOD(on_scroll_wheel, (EventHandler<ScrollWheelEvent> fn),
                       node().interactive().scroll_wheel.push_back(
                           [fn = std::move(fn)](const ScrollWheelEvent& e, const ListenerInfo& i, Window& w, App& a) {
                               if (i.phase == DispatchPhase::Bubble && i.hovered) fn(e, w, a);
                           }))
    // A left press and release on this same element.
    GUI_BUILDER_METHOD(on_click, (EventHandler<ClickEvent> fn), node().interactive().click.push_back(std::move(fn)))

    // Keys while the focus lies inside the element: the capture pass runs from the root to the
    // focused element before key bindings; the bubble pass after them, back up.
    GUI_BUILDER_METHOD(capture_key_down, (EventHandler<KeyDownEvent> fn),
                       node().interactive().key_down.push_back({DispatchPhase::Capture, std::move(fn)}))
    GUI_BUILDER_METHOD(on_key_down, (EventHandler<KeyDownEvent> fn),
                       node().interactive().key_down.push_back({DispatchPhase::Bubble, std::move(fn)}))

    // Handles action A when it is dispatched along the focus path and reaches this element.
    template <typename A>
    Self& on_action(std::function<void(const A&, Window&, App&)> fn) & {
        add_action<A>(std::move(fn));
        return self();
    }
    template <typename A>
    Self&& on_action(std::function<void(const A&, Window&, App&)> fn) && {
        add_action<A>(std::move(fn));
        return std::move(self());
    }

protected:
    Node& node() { return *self().node_ptr(); }

private:
    Self& self() { return static_cast<Self&>(*this); }
    void add_mouse_down(MouseHandler<MouseDownEvent> fn) { node().interactive().mouse_down.push_back(std::move(fn)); }
    template <typename A>
    void add_action(std::function<void(const A&, Window&, App&)> fn) {
        node().interactive().actions.push_back(
            {std::type_index(typeid(A)), [fn = std::move(fn)](const ActionValue& v, Window& w, App& a) {
                 if (const A* action = std::any_cast<A>(&v.value)) fn(*action, w, a);
             }});
    }
};

// The common base of the builders: owns the node until the element is placed.
template <typename Self>
class ElementBuilder : public StyleMethods<Self>, public InteractiveMethods<Self> {
public:
    explicit ElementBuilder(NodeKind kind) : node_(std::make_unique<Node>()) { node_->kind = kind; }
    template <typename F>
    void edit(F&& f) {
        f(node_->style);
    }
    Node* node_ptr() { return node_.get(); }
    std::unique_ptr<Node> take_node() && { return std::move(node_); }

protected:
    std::unique_ptr<Node> node_;
};

class Div : public ElementBuilder<Div> {
public:
    Div() : ElementBuilder(NodeKind::Div) {}

    Div& child(AnyElement element) & {
        add(std::move(element));
        return *this;
    }
    Div&& child(AnyElement element) && {
        add(std::move(element));
        return std::move(*this);
    }
    template <typename T>
    Div& child(const Entity<T>& view) & {
        return child(view_element(view_of(view)));
    }
    template <typename T>
    Div&& child(const Entity<T>& view) && {
        return std::move(child(view_element(view_of(view))));
    }
    Div& children(std::vector<AnyElement> elements) & {
        for (auto& e : elements) add(std::move(e));
        return *this;
    }
    Div&& children(std::vector<AnyElement> elements) && {
        for (auto& e : elements) add(std::move(e));
        return std::move(*this);
    }
    // A child that may be absent: nothing is added for an empty optional.
    template <typename E>
    Div& child(std::optional<E> element) & {
        if (element) add(AnyElement(std::move(*element)));
        return *this;
    }
    template <typename E>
    Div&& child(std::optional<E> element) && {
        if (element) add(AnyElement(std::move(*element)));
        return std::move(*this);
    }

    static AnyElement view_element(AnyView view);

private:
    void add(AnyElement element) {
        if (auto n = std::move(element).take_node()) node_->children.push_back(std::move(n));
    }
};

class Img : public ElementBuilder<Img> {
public:
    explicit Img(const std::filesystem::path& path) : ElementBuilder(NodeKind::Image) {
        node_->text = core::path_to_utf8(path);
    }
    using Self = Img;
    Img& self() { return *this; }
    GUI_BUILDER_METHOD(object_fit, (ObjectFit fit), node_->fit = fit)
};

class Svg : public ElementBuilder<Svg> {
public:
    explicit Svg(std::string asset) : ElementBuilder(NodeKind::Svg) { node_->text = std::move(asset); }
    using Self = Svg;
    Svg& self() { return *this; }
    // The icon is drawn in this one colour (the text colour when none is set).
    GUI_BUILDER_METHOD(color, (Hsla c), node_->style.text.color = c)
};

class Text : public ElementBuilder<Text> {
public:
    explicit Text(std::string content) : ElementBuilder(NodeKind::Text) { node_->text = std::move(content); }
};

// A scrolling column of `count` rows of one height of which only those that show, and
// `list_margin_rows` on each side, are built, laid out and painted: `rows(first, last, window, app)`
// answers rows first to last - 1, in order, when the list is placed, after the view that built the
// list has returned (`Context::list_rows` builds them inside an update of the view's entity). The
// scroll extent follows from the count; the offset is kept under the list's id as any scroll
// container's. The rows do not size the list (its style and its flex container do); they are laid
// out as the list's column lays out its children, one row's height and the gap apart, without
// margins of their own.
class UniformList : public ElementBuilder<UniformList> {
public:
    using RowBuilder = std::function<std::vector<AnyElement>(std::size_t first, std::size_t last, Window&, App&)>;
    UniformList(ElementId list_id, std::size_t count, RowBuilder rows) : ElementBuilder(NodeKind::Div) {
        node_->id = std::move(list_id);
        node_->style.direction = FlexDirection::Column;
        node_->style.overflow.y = Overflow::Scroll;
        node_->list_rows = std::make_unique<ListRows>(ListRows{count, std::move(rows)});
    }
};

inline constexpr std::size_t list_margin_rows = 2;

inline Div div() { return Div(); }
inline UniformList uniform_list(ElementId id, std::size_t count, UniformList::RowBuilder rows) {
    return UniformList(std::move(id), count, std::move(rows));
}
inline Text text(std::string content) { return Text(std::move(content)); }
inline Img img(const std::filesystem::path& path) { return Img(path); }
inline Svg svg(std::string asset) { return Svg(std::move(asset)); }

template <typename E>
AnyElement custom(E element) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::Custom;
    node->custom = std::make_unique<CustomElementAdapter<E>>(std::move(element));
    return AnyElement(std::move(node));
}

// Lays `element` out in its place but paints it after the rest of the window, above everything, in
// priority order (higher later); it is hit-tested first.
AnyElement deferred(AnyElement element, unsigned priority = 0);

#undef GUI_BUILDER_METHOD

}  // namespace gui
