// The text system's platform-independent half: the line cache, wrapping and truncation.
#include "gui/text.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gui {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…"

void append_bytes(std::string& key, const void* data, std::size_t size) {
    key.append(static_cast<const char*>(data), size);
}

std::string line_key(std::string_view text, float font_size, std::span<const FontRun> runs) {
    std::string key;
    key.reserve(text.size() + 16 + runs.size() * 24);
    append_bytes(key, &font_size, sizeof font_size);
    for (const auto& r : runs) {
        append_bytes(key, &r.len, sizeof r.len);
        append_bytes(key, &r.font.weight.value, sizeof r.font.weight.value);
        key.push_back(r.font.italic ? 'i' : 'n');
        key.append(r.font.family);
        key.push_back('\0');
    }
    key.push_back('\x01');
    key.append(text);
    return key;
}

}  // namespace

float LineLayout::x_for_index(std::size_t index) const {
    // Glyph indices grow along the line, within runs and from one run to the next.
    for (const auto& run : runs) {
        auto it = std::lower_bound(run.glyphs.begin(), run.glyphs.end(), index,
                                   [](const ShapedGlyph& g, std::size_t i) { return g.index < i; });
        if (it != run.glyphs.end()) return it->x;
    }
    return width;
}

std::size_t LineLayout::closest_index_for_x(float x) const {
    std::size_t prev_index = 0;
    float prev_x = 0;
    for (const auto& run : runs) {
        for (const auto& g : run.glyphs) {
            if (g.x >= x) return (g.x - x) < (x - prev_x) ? g.index : prev_index;
            prev_index = g.index;
            prev_x = g.x;
        }
    }
    return (width - x) < (x - prev_x) ? len : prev_index;
}

struct TextSystem::Cache {
    std::unordered_map<std::string, std::shared_ptr<const LineLayout>> current, previous;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::size_t>>> breaks_current, breaks_previous;
};

TextSystem::TextSystem(std::unique_ptr<PlatformTextSystem> platform)
    : platform_(std::move(platform)), cache_(std::make_unique<Cache>()) {}
TextSystem::~TextSystem() = default;

std::shared_ptr<const LineLayout> TextSystem::layout_line(std::string_view text, float font_size,
                                                          std::span<const FontRun> runs) {
    std::string key = line_key(text, font_size, runs);
    if (auto it = cache_->current.find(key); it != cache_->current.end()) return it->second;
    if (auto it = cache_->previous.find(key); it != cache_->previous.end()) {
        auto layout = it->second;
        cache_->previous.erase(it);
        cache_->current.emplace(std::move(key), layout);
        return layout;
    }
    auto layout = platform_->layout_line(text, font_size, runs);
    cache_->current.emplace(std::move(key), layout);
    return layout;
}

ShapedLine TextSystem::shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) {
    std::vector<FontRun> font_runs;
    font_runs.reserve(runs.size());
    std::size_t covered = 0;
    for (const auto& r : runs) {
        std::size_t len = std::min(r.len, text.size() - covered);
        if (len == 0) continue;
        // Two neighbouring runs in the same font shape as one, so colours never change the glyphs.
        if (!font_runs.empty() && font_runs.back().font == r.font) font_runs.back().len += len;
        else font_runs.push_back({len, r.font});
        covered += len;
    }
    if (covered < text.size()) {
        Font last = runs.empty() ? Font{} : runs.back().font;
        if (!font_runs.empty() && font_runs.back().font == last) font_runs.back().len += text.size() - covered;
        else font_runs.push_back({text.size() - covered, last});
    }
    ShapedLine line;
    line.layout = layout_line(text, font_size, font_runs);
    line.text = std::string(text);
    line.runs.assign(runs.begin(), runs.end());
    return line;
}

std::vector<std::size_t> line_break_opportunities(std::string_view text) {
    std::vector<std::size_t> out;
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Latin text breaks after each run of spaces, and after a hyphen between letters.
        for (std::size_t i = 1; i < text.size(); ++i) {
            bool after_space = text[i - 1] == ' ' && text[i] != ' ';
            bool after_hyphen = text[i - 1] == '-' && i >= 2 && std::isalnum(static_cast<unsigned char>(text[i - 2])) &&
                                std::isalnum(static_cast<unsigned char>(text[i]));
            if (after_space || after_hyphen) out.push_back(i);
        }
        out.push_back(text.size());
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* bi = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(bi, ut, &status);
        for (int32_t p = ubrk_next(bi); p != UBRK_DONE && U_SUCCESS(status); p = ubrk_next(bi))
            out.push_back(static_cast<std::size_t>(p));
    }
    if (bi) ubrk_close(bi);
    if (ut) utext_close(ut);
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

PreparedParagraph TextSystem::prepare_paragraph(std::string_view text, float font_size, const Font& font) {
    FontRun run{text.size(), font};
    PreparedParagraph p;
    p.layout = layout_line(text, font_size, std::span(&run, 1));
    std::string key(text);
    if (auto it = cache_->breaks_current.find(key); it != cache_->breaks_current.end()) {
        p.breaks = it->second;
    } else if (auto pit = cache_->breaks_previous.find(key); pit != cache_->breaks_previous.end()) {
        p.breaks = pit->second;
        cache_->breaks_previous.erase(pit);
        cache_->breaks_current.emplace(std::move(key), p.breaks);
    } else {
        p.breaks = std::make_shared<const std::vector<std::size_t>>(line_break_opportunities(text));
        cache_->breaks_current.emplace(std::move(key), p.breaks);
    }
    return p;
}

std::vector<WrappedLine> TextSystem::wrap_paragraph(std::string_view text, float font_size, const Font& font,
                                                    float wrap_width) {
    return wrap(prepare_paragraph(text, font_size, font), text, wrap_width);
}

std::vector<WrappedLine> TextSystem::wrap(const PreparedParagraph& paragraph, std::string_view text, float wrap_width) {
    const LineLayout* layout = paragraph.layout.get();
    const std::vector<std::size_t>* breaks = paragraph.breaks.get();
    auto trimmed_end = [&](std::size_t start, std::size_t end) {
        while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
        return end;
    };
    std::vector<WrappedLine> lines;
    std::size_t start = 0;
    float start_x = 0;
    std::optional<std::size_t> last_fit;
    for (std::size_t b : *breaks) {
        std::size_t end = trimmed_end(start, b);
        float width = layout->x_for_index(end) - start_x;
        if (width > wrap_width + 0.01f && last_fit) {
            std::size_t fit_end = trimmed_end(start, *last_fit);
            lines.push_back({start, fit_end, layout->x_for_index(fit_end) - start_x});
            start = *last_fit;
            start_x = layout->x_for_index(start);
            end = trimmed_end(start, b);
            width = layout->x_for_index(end) - start_x;
            last_fit.reset();
            if (width > wrap_width + 0.01f) {
                // A word alone wider than the line stays whole.
                lines.push_back({start, end, width});
                start = b;
                start_x = layout->x_for_index(start);
                continue;
            }
        } else if (width > wrap_width + 0.01f) {
            lines.push_back({start, end, width});
            start = b;
            start_x = layout->x_for_index(start);
            last_fit.reset();
            continue;
        }
        last_fit = b;
    }
    if (start < text.size() || lines.empty()) {
        std::size_t end = trimmed_end(start, text.size());
        lines.push_back({start, end, layout->x_for_index(end) - start_x});
    }
    return lines;
}

std::string TextSystem::truncate(std::string_view text, float font_size, const Font& font, float width) {
    FontRun run{text.size(), font};
    auto layout = layout_line(text, font_size, std::span(&run, 1));
    if (layout->width <= width + 0.01f) return std::string(text);
    FontRun e{ellipsis.size(), font};
    float ellipsis_width = layout_line(ellipsis, font_size, std::span(&e, 1))->width;
    // Glyph x values grow along the line, so the last glyph whose left edge leaves room for "…"
    // starts the first character that is dropped.
    std::size_t fit = 0;
    for (const auto& r : layout->runs)
        for (const auto& g : r.glyphs)
            if (g.x + ellipsis_width <= width + 0.01f) fit = std::max(fit, g.index);
    std::string out(text.substr(0, fit));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.append(ellipsis);
    return out;
}

void TextSystem::finish_frame() {
    cache_->previous = std::move(cache_->current);
    cache_->current.clear();
    cache_->breaks_previous = std::move(cache_->breaks_current);
    cache_->breaks_current.clear();
}

std::size_t TextSystem::cached_line_count() const { return cache_->current.size() + cache_->previous.size(); }

}  // namespace gui
