// The compiled translation table and the lookups over it.
#include "core/error.h"
#include "embedded/assets.h"
#include "i18n/i18n.h"

namespace i18n {

namespace {

constexpr std::string_view malformed_table = "Each translation must contain five languages";
constexpr std::string_view first_placeholder = "{0}";

const TranslationRow* find_row(std::string_view english) {
    for (const auto& row : translation_rows()) {
        if (row.english() == english) return &row;
    }
    return nullptr;
}

// Every occurrence of `placeholder` replaced by `value`, scanning on after each insertion so that a
// value holding the placeholder itself is left as it is.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

// A row of the form prefix "{0}" suffix that frames `text`: the framed part. Rows whose suffix holds
// another placeholder are not templates; neither is a bare "{0}", which would frame everything.
std::optional<std::string_view> framed_part(std::string_view english, std::string_view text) {
    const std::size_t at = english.find(first_placeholder);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = english.substr(0, at);
    const std::string_view suffix = english.substr(at + first_placeholder.size());
    if (suffix.find('{') != std::string_view::npos) return std::nullopt;
    if (prefix.empty() && suffix.empty()) return std::nullopt;
    if (text.size() < prefix.size() + suffix.size()) return std::nullopt;
    if (!text.starts_with(prefix) || !text.ends_with(suffix)) return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

}  // namespace

core::Result<std::vector<TranslationRow>> collect_translation_rows(std::string_view text) {
    std::vector<TranslationRow> rows;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;

        TranslationRow row;
        std::size_t count = 0;
        for (std::size_t start = 0;;) {
            const std::size_t bar = line.find('|', start);
            if (count == row.texts.size()) return core::fail(std::string(malformed_table));
            row.texts[count++] = line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        if (count != row.texts.size()) return core::fail(std::string(malformed_table));
        rows.push_back(row);
    }
    return rows;
}

std::vector<TranslationRow> load_translations(std::string_view text) {
    auto rows = collect_translation_rows(text);
    if (!rows) core::fatal(rows.error().message());
    return std::move(*rows);
}

std::span<const TranslationRow> translation_rows() {
    // A function-local static is the one-time initialisation: concurrent first callers wait for it.
    static const std::vector<TranslationRow> TRANSLATIONS = [] {
        const auto text = embedded::assets("translations.txt");
        if (!text) core::fatal(malformed_table);
        return load_translations(*text);
    }();
    return TRANSLATIONS;
}

std::string_view tr(std::string_view english) {
    const TranslationRow* row = find_row(english);
    return row == nullptr ? english : row->text(current_language());
}

std::string tr_args(std::string_view english, std::span<const std::string_view> args) {
    std::string text(tr(english));
    for (std::size_t i = 0; i < args.size(); ++i) {
        replace_all(text, "{" + std::to_string(i) + "}", args[i]);
    }
    return text;
}

std::string tr_args(std::string_view english, std::initializer_list<std::string_view> args) {
    return tr_args(english, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string tr_args(std::string_view english, std::span<const std::string> args) {
    const std::vector<std::string_view> views(args.begin(), args.end());
    return tr_args(english, std::span<const std::string_view>(views));
}

std::string translate(std::string_view text) {
    // The nesting is unwound in a loop rather than by recursion, so a message that nests one
    // template thousands of times ("Failed: Failed: …") costs neither stack nor quadratic copying.
    const Language language = current_language();
    std::vector<std::string_view> frames;  // the translated templates, outermost first
    std::string_view inner = text;
    for (bool framed = true; framed;) {
        framed = false;
        for (const auto& row : translation_rows()) {
            if (row.english() == inner) {
                inner = row.text(language);
                break;
            }
            if (const auto part = framed_part(row.english(), inner)) {
                frames.push_back(row.text(language));
                inner = *part;
                framed = true;
                break;
            }
        }
    }

    // Each translated template puts the translation of its framed part where its "{0}" stands.
    // Templates hold one "{0}", which gives a linear assembly; one with several is replaced in full.
    std::string head;
    std::vector<std::string_view> tails;
    std::size_t level = 0;
    for (; level < frames.size(); ++level) {
        const std::string_view frame = frames[level];
        const std::size_t at = frame.find(first_placeholder);
        if (at == std::string_view::npos || frame.find(first_placeholder, at + 1) != std::string_view::npos) break;
        head.append(frame.substr(0, at));
        tails.push_back(frame.substr(at + first_placeholder.size()));
    }
    if (level == frames.size()) {
        head.append(inner);
        for (auto tail = tails.rbegin(); tail != tails.rend(); ++tail) head.append(*tail);
        return head;
    }
    std::string result(inner);
    for (std::size_t i = frames.size(); i-- > level;) {
        std::string outer(frames[i]);
        replace_all(outer, first_placeholder, result);
        result = std::move(outer);
    }
    for (auto tail = tails.rbegin(); tail != tails.rend(); ++tail) result.append(*tail);
    return head + result;
}

std::string_view role_label(std::string_view role) {
    if (role == "owner") return tr("Owner");
    if (role == "admin") return tr("Admin");
    if (role == "editor") return tr("Editor");
    if (role == "viewer") return tr("Viewer");
    return {};
}

std::string translate_default_text(std::string_view text) {
    // Server pages saved by earlier versions carry these Thai defaults; they are not the table's Thai.
    if (text == "Play" || text == "เข้าเซิร์ฟเวอร์") return std::string(tr("Play"));
    if (text == "Roleplay") return std::string(tr("Roleplay"));
    if (text == "A place for your next story" || text == "พื้นที่เล็ก ๆ สำหรับเรื่องราวของคุณ") {
        return std::string(tr("A place for your next story"));
    }
    return std::string(text);
}

}  // namespace i18n
