// Text shaping through QTextLayout. Qt 6.4 has no map from glyphs to characters, so the glyph
// positions a shaped line reports are the cursor positions: one per grapheme cluster, with the byte
// index of the cluster's first character and its x. Qt finds each position's x from the line's
// start, which is why the text system gives it long lines in pieces.
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>

#include <cmath>
#include <vector>

#include "core/unicode.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_text_system.h"

namespace gui::qt {

QString to_qstring(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

std::string from_qstring(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

namespace {

struct StandIn {
    std::string_view family;
    const char* noto;
    const char* cjk_first;  // which CJK face should cover Han characters first
};

// The Windows UI fonts the views name, and the Noto family that stands in for each elsewhere.
constexpr StandIn stand_ins[] = {
    {"Segoe UI", "Noto Sans", "Noto Sans CJK SC"},
    {"Leelawadee UI", "Noto Sans Thai", "Noto Sans CJK SC"},
    {"Microsoft YaHei UI", "Noto Sans CJK SC", "Noto Sans CJK SC"},
    {"Yu Gothic UI", "Noto Sans CJK JP", "Noto Sans CJK JP"},
    {"Microsoft JhengHei UI", "Noto Sans CJK TC", "Noto Sans CJK TC"},
};

// Whether the family is worth asking for. Every font asks for its whole list of families, and
// fontconfig spends a long time looking for each one that is not installed before it gives up; so
// each is looked up once in the list of installed families and left out when it is not there. On
// Windows they usually are there, and kept.
bool ask_for(const StandIn& s) {
    // The list itself, not hasFamily: that first resolves the name as an alias through fontconfig,
    // which is the very search to avoid.
    static const std::vector<bool> installed = [] {
        const QStringList families = QFontDatabase::families();
        std::vector<bool> out;
        for (const auto& f : stand_ins)
            out.push_back(families.contains(QString::fromLatin1(f.family.data(), qsizetype(f.family.size())), Qt::CaseInsensitive));
        return out;
    }();
    return installed[std::size_t(&s - stand_ins)];
}

}  // namespace

QStringList font_families(const std::string& family) {
    QStringList list;
    const char* cjk_first = "Noto Sans CJK SC";
    const StandIn* stand_in = nullptr;
    for (const auto& s : stand_ins)
        if (s.family == family) stand_in = &s;
    if (!family.empty() && (!stand_in || ask_for(*stand_in))) list << to_qstring(family);
    if (stand_in) {
        list << stand_in->noto;
        cjk_first = stand_in->cjk_first;
    }
    for (const char* f : {"Noto Sans", "Noto Sans Thai", cjk_first, "Noto Sans CJK SC", "Noto Sans CJK JP",
                          "Noto Sans CJK TC", "Noto Sans Symbols", "Noto Sans Symbols2", "DejaVu Sans"})
        if (!list.contains(f)) list << f;
    return list;
}

QFont make_font(const Font& font, float size_px) {
    QFont f;
    f.setFamilies(font_families(font.family));
    f.setPixelSize(std::max(1, int(std::lround(size_px))));
    f.setWeight(QFont::Weight(std::clamp(int(font.weight.value), 1, 1000)));
    f.setItalic(font.italic);
    f.setKerning(true);
    return f;
}

namespace {

Qt::LayoutDirection qt_direction(TextDirection direction) {
    switch (direction) {
        case TextDirection::LeftToRight: return Qt::LeftToRight;
        case TextDirection::RightToLeft: return Qt::RightToLeft;
        case TextDirection::Auto: break;
    }
    return Qt::LayoutDirectionAuto;
}

class QtTextSystem final : public PlatformTextSystem {
public:
    std::shared_ptr<LineLayout> layout_line(std::string_view text, float font_size, std::span<const FontRun> runs,
                                            TextDirection direction) override {
        QString q = to_qstring(text);
        // UTF-16 index → byte index, for every position of the text.
        std::vector<std::size_t> byte_at(std::size_t(q.size()) + 1, text.size());
        {
            std::size_t byte = 0, unit = 0;
            while (byte < text.size()) {
                auto d = core::decode_at(text, byte);
                byte_at[unit] = byte;
                if (d.scalar > 0xFFFF) byte_at[unit + 1] = byte;
                unit += d.scalar > 0xFFFF ? 2 : 1;
                byte += d.length;
            }
        }
        auto utf16_of = [&](std::size_t byte) { return int(core::utf16_offset_from_utf8(text, byte)); };

        QTextLayout layout;
        layout.setText(q);
        layout.setFont(make_font(runs.empty() ? Font{} : runs.front().font, font_size));
        QList<QTextLayout::FormatRange> formats;
        std::size_t at = 0;
        for (const auto& run : runs) {
            std::size_t end = std::min(text.size(), at + run.len);
            QTextLayout::FormatRange range;
            range.start = utf16_of(at);
            range.length = utf16_of(end) - range.start;
            range.format.setFont(make_font(run.font, font_size));
            formats.push_back(range);
            at = end;
        }
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(qt_direction(direction));
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e7);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();

        auto out = std::make_shared<LineLayout>();
        out->font_size = font_size;
        out->len = text.size();
        if (!line.isValid()) return out;
        out->width = float(line.naturalTextWidth());
        // A line that runs right to left ends at its left; one that runs left to right at its width,
        // which takes in the overhang of its last glyph.
        const float start = float(line.cursorToX(0)), end = float(line.cursorToX(int(q.size())));
        out->end_x = end < start ? end : out->width;
        out->advance = std::abs(end - start);
        out->ascent = float(line.ascent());
        out->descent = float(line.descent());
        at = 0;
        for (const auto& run : runs) {
            std::size_t end = std::min(text.size(), at + run.len);
            ShapedRun shaped{run.font, {}};
            for (int p = utf16_of(at), stop = utf16_of(end); p < stop; ++p) {
                if (!layout.isValidCursorPosition(p)) continue;
                std::size_t byte = byte_at[std::size_t(p)];
                shaped.glyphs.push_back({std::uint32_t(core::decode_at(text, byte).scalar), byte,
                                         float(line.cursorToX(p))});
            }
            out->runs.push_back(std::move(shaped));
            at = end;
        }
        auto native = std::make_shared<NativeLine>();
        native->glyph_runs = layout.glyphRuns();
        out->native = std::move(native);
        return out;
    }
};

}  // namespace

std::unique_ptr<PlatformTextSystem> make_text_system() { return std::make_unique<QtTextSystem>(); }

}  // namespace gui::qt
