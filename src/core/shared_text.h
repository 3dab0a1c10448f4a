// core::SharedText: an immutable UTF-8 text shared by reference count. A static literal costs no
// allocation; any other text is copied once to the heap, and copying a SharedText copies the reference.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace core {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text)
        : heap_(std::make_shared<const std::string>(std::move(text))), view_(*heap_) {}

    // A text that lives for the whole program, such as a string literal.
    static SharedText literal(std::string_view static_text) {
        SharedText text;
        text.view_ = static_text;
        return text;
    }

    std::string_view view() const { return view_; }
    operator std::string_view() const { return view_; }
    const char* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    bool is_literal() const { return heap_ == nullptr; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view_ == b.view_; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view_ == b; }

private:
    std::shared_ptr<const std::string> heap_;
    std::string_view view_;
};

}  // namespace core
