// Shaping through Qt (Latin, Thai, CJK: byte indices and monotonic x), the families asked for a font,
// and wrapping and truncation on the deterministic test text system.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "core/unicode.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_text_system.h"
#include "gui/test_platform.h"
#include "gui/text.h"
#include "gui/qt_testing.h"

namespace {

std::shared_ptr<const gui::LineLayout> shape(gui::PlatformTextSystem& ts, std::string_view text, std::string family = "") {
    gui::FontRun run{text.size(), {family, gui::FontWeight::normal(), false}};
    return ts.layout_line(text, 20, std::span(&run, 1));
}

TEST(QtShaping, GlyphsCarryCharacterStartsAndIncreasingX) {
    gui::qt_app();
    auto ts = gui::qt::make_text_system();
    struct Case {
        const char* name;
        std::string text;
        std::string family;
    };
    const Case cases[] = {
        {"latin", "Hello, world", "Segoe UI"},
        {"thai", "สวัสดีครับ ไทย", "Leelawadee UI"},
        {"simplified chinese", "简体中文服务器", "Microsoft YaHei UI"},
        {"japanese", "日本語のテキスト", "Yu Gothic UI"},
        {"mixed scripts", "ORLO ไทย 中文 😀!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = shape(*ts, c.text, c.family);
        ASSERT_FALSE(line->runs.empty());
        const auto& glyphs = line->runs.front().glyphs;
        ASSERT_FALSE(glyphs.empty());
        EXPECT_EQ(glyphs.front().index, 0u);
        EXPECT_FLOAT_EQ(glyphs.front().x, 0);
        for (std::size_t i = 1; i < glyphs.size(); ++i) {
            EXPECT_GT(glyphs[i].index, glyphs[i - 1].index);
            EXPECT_GT(glyphs[i].x, glyphs[i - 1].x) << "glyph " << i;
        }
        for (const auto& g : glyphs) {
            ASSERT_LT(g.index, c.text.size());
            EXPECT_NE(static_cast<unsigned char>(c.text[g.index]) & 0xC0, 0x80) << "not a character start";
        }
        EXPECT_GT(line->width, glyphs.back().x);
        EXPECT_EQ(line->len, c.text.size());
    }
}

TEST(QtFonts, AWindowsFamilyIsAskedForOnlyWhereInstalledAndItsNotoStandInFollows) {
    gui::qt_app();
    struct Case {
        const char* family;
        const char* stand_in;
    };
    const Case cases[] = {
        {"Segoe UI", "Noto Sans"},
        {"Leelawadee UI", "Noto Sans Thai"},
        {"Microsoft YaHei UI", "Noto Sans CJK SC"},
        {"Yu Gothic UI", "Noto Sans CJK JP"},
        {"Microsoft JhengHei UI", "Noto Sans CJK TC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        QStringList families = gui::qt::font_families(c.family);
        bool installed = QFontDatabase::families().contains(c.family, Qt::CaseInsensitive);
        EXPECT_EQ(families.contains(c.family), installed);
        ASSERT_FALSE(families.isEmpty());
        EXPECT_EQ(families.at(installed ? 1 : 0), c.stand_in);
        EXPECT_EQ(families.count(c.stand_in), 1);
    }
    QStringList other = gui::qt::font_families("Some Family");
    ASSERT_FALSE(other.isEmpty());
    EXPECT_EQ(other.front(), "Some Family") << "a family the views name otherwise is asked for as it is";
}

TEST(QtShaping, ThaiMarksShareTheirClusterAndCjkGlyphsAreFullWidth) {
    gui::qt_app();
    auto ts = gui::qt::make_text_system();
    // ส ว ั ส ด ี: the vowel marks U+0E31 and U+0E35 sit on the consonant before them.
    std::string thai = "สวัสดี";
    auto line = shape(*ts, thai, "Leelawadee UI");
    std::vector<std::size_t> starts;
    for (const auto& g : line->runs.front().glyphs) starts.push_back(g.index);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 3, 9, 12})) << "one position per grapheme cluster";

    std::string cjk = "中文字";
    auto han = shape(*ts, cjk, "Microsoft YaHei UI");
    const auto& g = han->runs.front().glyphs;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].index, 3u);
    EXPECT_EQ(g[2].index, 6u);
    EXPECT_NEAR(g[1].x - g[0].x, 20, 2) << "a CJK face covers Han characters at one em";
}

TEST(QtShaping, RunsInOtherFontsKeepTheirOwnByteRanges) {
    gui::qt_app();
    auto ts = gui::qt::make_text_system();
    std::string text = "ab中c";
    gui::FontRun runs[] = {{2, {"Segoe UI", gui::FontWeight::normal(), false}},
                           {4, {"Microsoft YaHei UI", gui::FontWeight::bold(), false}}};
    auto line = ts->layout_line(text, 16, runs);
    ASSERT_EQ(line->runs.size(), 2u);
    EXPECT_EQ(line->runs[0].glyphs.size(), 2u);
    ASSERT_EQ(line->runs[1].glyphs.size(), 2u);
    EXPECT_EQ(line->runs[1].glyphs[0].index, 2u);
    EXPECT_EQ(line->runs[1].glyphs[1].index, 5u);
    EXPECT_FLOAT_EQ(line->x_for_index(5), line->runs[1].glyphs[1].x);
    EXPECT_FLOAT_EQ(line->x_for_index(6), line->width);
}

gui::TextSystem test_text_system() { return gui::TextSystem(std::make_unique<gui::TestTextSystem>()); }

TEST(TextWrapping, BreaksAtSpacesDropsTrailingSpaceAndKeepsLongWordsWhole) {
    auto ts = test_text_system();
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // The test text system draws every character 5 px wide at 10 px.
    const Case cases[] = {
        {"fits", "aa bb", 100, {"aa bb"}},
        {"breaks before the word that overflows", "aa bb cc", 35, {"aa bb", "cc"}},
        {"trailing space does not count", "aaa bbb", 15, {"aaa", "bbb"}},
        {"long word stays whole", "aaaaaaaaaa b", 20, {"aaaaaaaaaa", "b"}},
        {"min-content: every word alone", "a bb ccc", 0, {"a", "bb", "ccc"}},
        {"CJK breaks between characters", "中文字体", 10, {"中文", "字体"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = ts.wrap_paragraph(c.text, 10, {}, c.width);
        std::vector<std::string> got;
        for (auto& l : lines) got.push_back(c.text.substr(l.start, l.end - l.start));
        EXPECT_EQ(got, c.lines);
    }
}

TEST(TextWrapping, TruncationEndsInAnEllipsisThatFits) {
    auto ts = test_text_system();
    EXPECT_EQ(ts.truncate("short", 10, {}, 100), "short");
    // 5 px per character: "Long server n" (13) + "…" (5) = 70 px.
    std::string cut = ts.truncate("Long server name", 10, {}, 70);
    EXPECT_EQ(cut, "Long server n\xE2\x80\xA6");
    EXPECT_EQ(ts.truncate("中文字体", 10, {}, 12), "中\xE2\x80\xA6");
    EXPECT_EQ(ts.truncate("abc", 10, {}, 2), "\xE2\x80\xA6");
}

TEST(TextCache, ShapedLinesAreReusedBetweenFramesAndDroppedWhenUnused) {
    auto platform = std::make_unique<gui::TestTextSystem>();
    auto* counter = platform.get();
    gui::TextSystem ts(std::move(platform));
    gui::TextRun run{5, {}, gui::black(), {}, {}, {}};
    ts.shape_line("hello", 16, std::span(&run, 1));
    ts.finish_frame();
    ts.shape_line("hello", 16, std::span(&run, 1));
    EXPECT_EQ(counter->shaped_count, 1u) << "shaped once for two frames";
    gui::TextRun red = run;
    red.color = gui::rgb(0xFF0000);
    ts.shape_line("hello", 16, std::span(&red, 1));
    EXPECT_EQ(counter->shaped_count, 1u) << "colour does not change the shaping";
    ts.finish_frame();
    ts.finish_frame();
    EXPECT_EQ(ts.cached_line_count(), 0u);
}

}  // namespace
