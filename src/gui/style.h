// The style of an element: flex layout, box decoration and the text style its children inherit,
// plus the fluent builder methods shared by every styled element and by style refinements (looks).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"

namespace gui {

// A length in logical px, in rem of the window, as a fraction of the parent, or automatic.
struct Length {
    enum class Kind : unsigned char { Auto, Px, Rem, Fraction };
    Kind kind = Kind::Auto;
    float value = 0;

    bool is_auto() const { return kind == Kind::Auto; }
    // The length in px, or nothing when it is automatic or a fraction of an unknown parent size.
    std::optional<float> resolve(float rem_size, std::optional<float> parent) const {
        switch (kind) {
            case Kind::Px: return value;
            case Kind::Rem: return value * rem_size;
            case Kind::Fraction:
                if (parent) return value * *parent;
                return std::nullopt;
            case Kind::Auto: break;
        }
        return std::nullopt;
    }
    friend bool operator==(const Length&, const Length&) = default;
};

inline constexpr Length auto_length() { return {}; }
inline constexpr Length px(float v) { return {Length::Kind::Px, v}; }
inline constexpr Length rem(float v) { return {Length::Kind::Rem, v}; }
// A fraction of the parent's size: fraction(0.5) is percent(50).
inline constexpr Length fraction(float f) { return {Length::Kind::Fraction, f}; }
inline constexpr Length percent(float p) { return {Length::Kind::Fraction, p / 100.0f}; }
inline constexpr Length full() { return {Length::Kind::Fraction, 1.0f}; }

enum class Display : unsigned char { Flex, None };
enum class FlexDirection : unsigned char { Row, Column };
enum class FlexWrap : unsigned char { NoWrap, Wrap };
enum class Align : unsigned char { Stretch, FlexStart, FlexEnd, Center };
enum class Justify : unsigned char { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Position : unsigned char { Relative, Absolute };
enum class Overflow : unsigned char { Visible, Hidden, Scroll };
enum class TextAlign : unsigned char { Left, Center, Right };
enum class WhiteSpace : unsigned char { Normal, NoWrap };
// Where a word wider than its line breaks: between any two grapheme clusters (as CSS
// `overflow-wrap: anywhere`, also counted so in the min-content width), or nowhere.
enum class OverflowWrap : unsigned char { Anywhere, Normal };
enum class CursorStyle : unsigned char { Arrow, PointingHand, IBeam, ResizeLeftRight, ResizeUpDown, Move };

struct FontWeight {
    float value = 400;
    static constexpr FontWeight normal() { return {400}; }
    static constexpr FontWeight medium() { return {500}; }
    static constexpr FontWeight semibold() { return {600}; }
    static constexpr FontWeight bold() { return {700}; }
    static constexpr FontWeight extra_bold() { return {800}; }
    friend bool operator==(const FontWeight&, const FontWeight&) = default;
};

struct BoxShadow {
    Hsla color;
    Point offset;
    float blur_radius = 0;
    float spread_radius = 0;
};

// A CSS box-shadow: `box_shadow(rgba(0x00000066), {0, 8}, 24)` is "0 8px 24px #00000066".
inline BoxShadow box_shadow(Hsla color, Point offset, float blur_radius, float spread_radius = 0) {
    return {color, offset, blur_radius, spread_radius};
}

// The text style children inherit; every field unset means "as the parent".
struct TextStyleRefinement {
    std::optional<Hsla> color;
    std::optional<std::string> font_family;
    std::optional<Length> font_size;
    std::optional<FontWeight> font_weight;
    std::optional<bool> italic;
    std::optional<Length> line_height;  // a fraction means a multiple of the font size
    std::optional<TextAlign> align;
    std::optional<WhiteSpace> white_space;
    std::optional<OverflowWrap> overflow_wrap;
    std::optional<bool> ellipsis;  // end a line that does not fit with "…"
};

struct Style {
    // Layout
    Display display = Display::Flex;
    FlexDirection direction = FlexDirection::Row;
    FlexWrap wrap = FlexWrap::NoWrap;
    float grow = 0;
    float shrink = 1;
    Length basis;
    Axes<Length> gap{px(0), px(0)};  // x: between columns, y: between rows
    Edges<Length> padding = Edges<Length>::all(px(0));
    Edges<Length> margin = Edges<Length>::all(px(0));
    Edges<float> border_widths;  // px
    Axes<Length> size;
    Axes<Length> min_size;
    Axes<Length> max_size;
    Position position = Position::Relative;
    Edges<Length> inset;
    Align align_items = Align::Stretch;
    std::optional<Align> align_self;
    Align align_content = Align::Stretch;
    Justify justify_content = Justify::FlexStart;
    Axes<Overflow> overflow{Overflow::Visible, Overflow::Visible};

    // Paint
    std::optional<Fill> background;
    std::optional<Hsla> border_color;
    Corners<Length> corner_radii = Corners<Length>::all(px(0));
    std::vector<BoxShadow> box_shadows;
    float opacity = 1;
    std::optional<CursorStyle> cursor;

    TextStyleRefinement text;
};

// A set of style changes applied on top of an element's own style while a condition holds (hover,
// press, focus). Only the paint properties of a refinement take effect: layout is computed from the
// element's own style, so a look never moves anything.
class StyleRefinement;

// The fluent builder methods. `Self` provides `edit(fn)`, which either applies fn(Style&) at once
// (elements) or records it (refinements). Each method exists for lvalues and rvalues so that both
// `auto d = div(); d.p(px(4));` and `return div().p(px(4));` read naturally.
#define GUI_STYLE_METHOD(name, params, ...)                          \
    Self& name params & {                                            \
        self().edit([=](Style& s) { __VA_ARGS__; });                 \
        return self();                                               \
    }                                                                \
    Self&& name params && {                                          \
        self().edit([=](Style& s) { __VA_ARGS__; });                 \
        return std::move(self());                                    \
    }

template <typename Self>
class StyleMethods {
public:
    // Display and direction
    GUI_STYLE_METHOD(flex, (), s.display = Display::Flex)
    GUI_STYLE_METHOD(hidden, (), s.display = Display::None)
    GUI_STYLE_METHOD(flex_row, (), s.display = Display::Flex; s.direction = FlexDirection::Row)
    GUI_STYLE_METHOD(flex_col, (), s.display = Display::Flex; s.direction = FlexDirection::Column)
    GUI_STYLE_METHOD(flex_wrap, (), s.wrap = FlexWrap::Wrap)
    GUI_STYLE_METHOD(flex_nowrap, (), s.wrap = FlexWrap::NoWrap)
    // Flexing
    GUI_STYLE_METHOD(flex_grow, (float v = 1), s.grow = v)
    GUI_STYLE_METHOD(flex_shrink, (float v = 1), s.shrink = v)
    GUI_STYLE_METHOD(flex_shrink_0, (), s.shrink = 0)
    GUI_STYLE_METHOD(flex_basis, (Length v), s.basis = v)
    GUI_STYLE_METHOD(flex_none, (), s.grow = 0; s.shrink = 0)
    GUI_STYLE_METHOD(flex_1, (), s.grow = 1; s.shrink = 1; s.basis = gui::fraction(0))
    GUI_STYLE_METHOD(gap, (Length v), s.gap = {v, v})
    GUI_STYLE_METHOD(gap_x, (Length v), s.gap.x = v)
    GUI_STYLE_METHOD(gap_y, (Length v), s.gap.y = v)
    // Padding and margin
    GUI_STYLE_METHOD(p, (Length v), s.padding = Edges<Length>::all(v))
    GUI_STYLE_METHOD(p_x, (Length v), s.padding.left = v; s.padding.right = v)
    GUI_STYLE_METHOD(p_y, (Length v), s.padding.top = v; s.padding.bottom = v)
    GUI_STYLE_METHOD(pt, (Length v), s.padding.top = v)
    GUI_STYLE_METHOD(pr, (Length v), s.padding.right = v)
    GUI_STYLE_METHOD(pb, (Length v), s.padding.bottom = v)
    GUI_STYLE_METHOD(pl, (Length v), s.padding.left = v)
    GUI_STYLE_METHOD(m, (Length v), s.margin = Edges<Length>::all(v))
    GUI_STYLE_METHOD(m_x, (Length v), s.margin.left = v; s.margin.right = v)
    GUI_STYLE_METHOD(m_y, (Length v), s.margin.top = v; s.margin.bottom = v)
    GUI_STYLE_METHOD(mt, (Length v), s.margin.top = v)
    GUI_STYLE_METHOD(mr, (Length v), s.margin.right = v)
    GUI_STYLE_METHOD(mb, (Length v), s.margin.bottom = v)
    GUI_STYLE_METHOD(ml, (Length v), s.margin.left = v)
    // Sizes
    GUI_STYLE_METHOD(w, (Length v), s.size.x = v)
    GUI_STYLE_METHOD(h, (Length v), s.size.y = v)
    GUI_STYLE_METHOD(size, (Length v), s.size = {v, v})
    GUI_STYLE_METHOD(w_full, (), s.size.x = full())
    GUI_STYLE_METHOD(h_full, (), s.size.y = full())
    GUI_STYLE_METHOD(size_full, (), s.size = {full(), full()})
    GUI_STYLE_METHOD(min_w, (Length v), s.min_size.x = v)
    GUI_STYLE_METHOD(min_h, (Length v), s.min_size.y = v)
    GUI_STYLE_METHOD(max_w, (Length v), s.max_size.x = v)
    GUI_STYLE_METHOD(max_h, (Length v), s.max_size.y = v)
    // Position
    GUI_STYLE_METHOD(relative, (), s.position = Position::Relative)
    GUI_STYLE_METHOD(absolute, (), s.position = Position::Absolute)
    GUI_STYLE_METHOD(top, (Length v), s.inset.top = v)
    GUI_STYLE_METHOD(right, (Length v), s.inset.right = v)
    GUI_STYLE_METHOD(bottom, (Length v), s.inset.bottom = v)
    GUI_STYLE_METHOD(left, (Length v), s.inset.left = v)
    GUI_STYLE_METHOD(inset, (Length v), s.inset = Edges<Length>::all(v))
    // Alignment
    GUI_STYLE_METHOD(items_start, (), s.align_items = Align::FlexStart)
    GUI_STYLE_METHOD(items_end, (), s.align_items = Align::FlexEnd)
    GUI_STYLE_METHOD(items_center, (), s.align_items = Align::Center)
    GUI_STYLE_METHOD(items_stretch, (), s.align_items = Align::Stretch)
    GUI_STYLE_METHOD(self_start, (), s.align_self = Align::FlexStart)
    GUI_STYLE_METHOD(self_end, (), s.align_self = Align::FlexEnd)
    GUI_STYLE_METHOD(self_center, (), s.align_self = Align::Center)
    GUI_STYLE_METHOD(self_stretch, (), s.align_self = Align::Stretch)
    GUI_STYLE_METHOD(content_start, (), s.align_content = Align::FlexStart)
    GUI_STYLE_METHOD(content_center, (), s.align_content = Align::Center)
    GUI_STYLE_METHOD(content_end, (), s.align_content = Align::FlexEnd)
    GUI_STYLE_METHOD(justify_start, (), s.justify_content = Justify::FlexStart)
    GUI_STYLE_METHOD(justify_end, (), s.justify_content = Justify::FlexEnd)
    GUI_STYLE_METHOD(justify_center, (), s.justify_content = Justify::Center)
    GUI_STYLE_METHOD(justify_between, (), s.justify_content = Justify::SpaceBetween)
    GUI_STYLE_METHOD(justify_around, (), s.justify_content = Justify::SpaceAround)
    GUI_STYLE_METHOD(justify_evenly, (), s.justify_content = Justify::SpaceEvenly)
    // Overflow
    GUI_STYLE_METHOD(overflow_hidden, (), s.overflow = {Overflow::Hidden, Overflow::Hidden})
    GUI_STYLE_METHOD(overflow_x_hidden, (), s.overflow.x = Overflow::Hidden)
    GUI_STYLE_METHOD(overflow_y_hidden, (), s.overflow.y = Overflow::Hidden)
    GUI_STYLE_METHOD(overflow_scroll, (), s.overflow = {Overflow::Scroll, Overflow::Scroll})
    GUI_STYLE_METHOD(overflow_x_scroll, (), s.overflow.x = Overflow::Scroll)
    GUI_STYLE_METHOD(overflow_y_scroll, (), s.overflow.y = Overflow::Scroll)
    // Background, border, corners, shadow, opacity, cursor
    GUI_STYLE_METHOD(bg, (Fill f), s.background = f)
    GUI_STYLE_METHOD(border, (float width_px), s.border_widths = Edges<float>::all(width_px))
    GUI_STYLE_METHOD(border_t, (float width_px), s.border_widths.top = width_px)
    GUI_STYLE_METHOD(border_r, (float width_px), s.border_widths.right = width_px)
    GUI_STYLE_METHOD(border_b, (float width_px), s.border_widths.bottom = width_px)
    GUI_STYLE_METHOD(border_l, (float width_px), s.border_widths.left = width_px)
    GUI_STYLE_METHOD(border_color, (Hsla c), s.border_color = c)
    // Every side `width_px` wide in colour `c`.
    GUI_STYLE_METHOD(border, (float width_px, Hsla c), s.border_widths = Edges<float>::all(width_px); s.border_color = c)
    GUI_STYLE_METHOD(rounded, (Length v), s.corner_radii = Corners<Length>::all(v))
    GUI_STYLE_METHOD(rounded_tl, (Length v), s.corner_radii.top_left = v)
    GUI_STYLE_METHOD(rounded_tr, (Length v), s.corner_radii.top_right = v)
    GUI_STYLE_METHOD(rounded_br, (Length v), s.corner_radii.bottom_right = v)
    GUI_STYLE_METHOD(rounded_bl, (Length v), s.corner_radii.bottom_left = v)
    // Corners so round that the shorter sides are half circles.
    GUI_STYLE_METHOD(rounded_full, (), s.corner_radii = Corners<Length>::all(px(9999)))
    GUI_STYLE_METHOD(shadow, (std::vector<BoxShadow> shadows), s.box_shadows = shadows)
    GUI_STYLE_METHOD(shadow, (BoxShadow one), s.box_shadows = {one})
    GUI_STYLE_METHOD(opacity, (float v), s.opacity = v)
    GUI_STYLE_METHOD(cursor, (CursorStyle c), s.cursor = c)
    GUI_STYLE_METHOD(cursor_pointer, (), s.cursor = CursorStyle::PointingHand)
    GUI_STYLE_METHOD(cursor_default, (), s.cursor = CursorStyle::Arrow)
    GUI_STYLE_METHOD(cursor_text, (), s.cursor = CursorStyle::IBeam)
    // Text style, inherited by children
    GUI_STYLE_METHOD(text_color, (Hsla c), s.text.color = c)
    GUI_STYLE_METHOD(text_size, (Length v), s.text.font_size = v)
    GUI_STYLE_METHOD(font_weight, (FontWeight w), s.text.font_weight = w)
    GUI_STYLE_METHOD(font_family, (std::string family), s.text.font_family = family)
    GUI_STYLE_METHOD(italic, (), s.text.italic = true)
    GUI_STYLE_METHOD(line_height, (Length v), s.text.line_height = v)
    GUI_STYLE_METHOD(text_left, (), s.text.align = TextAlign::Left)
    GUI_STYLE_METHOD(text_center, (), s.text.align = TextAlign::Center)
    GUI_STYLE_METHOD(text_right, (), s.text.align = TextAlign::Right)
    GUI_STYLE_METHOD(whitespace_nowrap, (), s.text.white_space = WhiteSpace::NoWrap)
    GUI_STYLE_METHOD(whitespace_normal, (), s.text.white_space = WhiteSpace::Normal)
    // A word wider than its line breaks anywhere (the default), or stays whole and overflows.
    GUI_STYLE_METHOD(overflow_wrap_anywhere, (), s.text.overflow_wrap = OverflowWrap::Anywhere)
    GUI_STYLE_METHOD(overflow_wrap_normal, (), s.text.overflow_wrap = OverflowWrap::Normal)
    GUI_STYLE_METHOD(text_ellipsis, (), s.text.ellipsis = true)
    // One line, clipped on both axes, ending in "…" when too long.
    GUI_STYLE_METHOD(truncate, (), s.text.white_space = WhiteSpace::NoWrap; s.text.ellipsis = true;
                     s.overflow = {Overflow::Hidden, Overflow::Hidden})

    // `fn` applied to the builder when `condition` holds: `div().when(open, [](Div& d) { d.bg(...); })`.
    // `fn` may also take the builder by value and return it.
    template <typename F>
    Self when(bool condition, F&& fn) && {
        if (condition) apply(fn);
        return std::move(self());
    }
    template <typename F>
    Self& when(bool condition, F&& fn) & {
        if (condition) apply(fn);
        return self();
    }
    // `fn(builder, value)` applied when `value` holds one.
    template <typename T, typename F>
    Self when_some(const std::optional<T>& value, F&& fn) && {
        if (value) apply(fn, *value);
        return std::move(self());
    }
    template <typename T, typename F>
    Self& when_some(const std::optional<T>& value, F&& fn) & {
        if (value) apply(fn, *value);
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    template <typename F, typename... A>
    void apply(F& fn, const A&... a) {
        constexpr bool by_value = [] {
            if constexpr (std::is_invocable_v<F&, Self&&, const A&...>)
                return std::is_convertible_v<std::invoke_result_t<F&, Self&&, const A&...>, Self>;
            return false;
        }();
        if constexpr (by_value) {
            self() = fn(std::move(self()), a...);
        } else {
            static_assert(std::is_invocable_v<F&, Self&, const A&...>,
                          "the function takes the builder by reference, or by value and returns it");
            fn(self(), a...);
        }
    }
};

class StyleRefinement : public StyleMethods<StyleRefinement> {
public:
    template <typename F>
    void edit(F&& f) {
        edits_.emplace_back(std::forward<F>(f));
    }
    void apply_to(Style& style) const {
        for (const auto& e : edits_) e(style);
    }
    bool empty() const { return edits_.empty(); }
    // `other`'s changes after this one's, so they win where both set a property.
    void append(const StyleRefinement& other) { edits_.insert(edits_.end(), other.edits_.begin(), other.edits_.end()); }

private:
    std::vector<std::function<void(Style&)>> edits_;
};

// A look written as a function of a refinement: `[](StyleRefinement s) { return s.bg(rgb(0x47344F)); }`.
using Look = std::function<StyleRefinement(StyleRefinement)>;

}  // namespace gui
