// Shaping through Qt (Latin, Thai, CJK: byte indices and monotonic x), the families asked for a font,
// long lines shaped in pieces (where they are cut, that they show as the whole line would, that an
// edit reshapes only what it touched), and wrapping, its memory and truncation.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_text_system.h"
#include "gui/test_platform.h"
#include "gui/text.h"
#include "gui/text_isolation.h"
#include "gui/text_pieces.h"
#include "gui/qt_testing.h"

namespace {

// Shapes the whole text as a single run at 20 px. The run length counts bytes, not characters, and
// the span points at the local run, which lives only until this call returns.
std::shared_ptr<gui::LineLayout> shape(gui::PlatformTextSystem& ts, std::string_view text, std::string family = "") {
    gui::FontRun run{text.size(), {family, gui::FontWeight::normal(), false}};
    return ts.layout_line(text, 20, std::span(&run, 1), gui::TextDirection::Auto);
}

// Index and x must both rise strictly from glyph to glyph. That holds only because every sample
// reads left to right and gives one position per cluster; a Hebrew sample would break it.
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
        // The first run is read through front(), which needs a run to be there, so this and the
        // glyph check below stop the test.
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
            // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80.
            // The first Thai letter is E0 B8 AA: index 0 gives 0xC0 and passes, while index 1
            // would give 0x80 and fail.
            EXPECT_NE(static_cast<unsigned char>(c.text[g.index]) & 0xC0, 0x80) << "not a character start";
        }
        EXPECT_GT(line->width, glyphs.back().x);
        EXPECT_EQ(line->len, c.text.size());
    }
}

// Passes with or without the Windows fonts, because the expected list follows what QFontDatabase
// reports on the machine running it.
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
    // Each Thai character takes three bytes, so the six start at 0, 3, 6, 9, 12 and 15. The vowel
    // marks at 6 and 15 belong to the clusters begun at 3 and 12 and must not appear as positions
    // of their own.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 3, 9, 12})) << "one position per grapheme cluster";

    std::string cjk = "中文字";
    auto han = shape(*ts, cjk, "Microsoft YaHei UI");
    const auto& g = han->runs.front().glyphs;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].index, 3u);
    EXPECT_EQ(g[2].index, 6u);
    // One em is 20 px here because shape() lays out at that size; the 2 px of slack leaves room
    // for the face's own advance.
    EXPECT_NEAR(g[1].x - g[0].x, 20, 2) << "a CJK face covers Han characters at one em";
}

TEST(QtShaping, RunsInOtherFontsKeepTheirOwnByteRanges) {
    gui::qt_app();
    auto ts = gui::qt::make_text_system();
    std::string text = "ab中c";
    // Run lengths are in bytes and together cover the text: "ab" is 2, and the Han character with
    // "c" is 3 + 1 = 4, six in all.
    gui::FontRun runs[] = {{2, {"Segoe UI", gui::FontWeight::normal(), false}},
                           {4, {"Microsoft YaHei UI", gui::FontWeight::bold(), false}}};
    auto line = ts->layout_line(text, 16, runs, gui::TextDirection::Auto);
    ASSERT_EQ(line->runs.size(), 2u);
    EXPECT_EQ(line->runs[0].glyphs.size(), 2u);
    ASSERT_EQ(line->runs[1].glyphs.size(), 2u);
    // Glyph indexes count from the start of the line, not of the run: the second run begins at
    // byte 2, and its "c" follows the three-byte Han character at byte 5.
    EXPECT_EQ(line->runs[1].glyphs[0].index, 2u);
    EXPECT_EQ(line->runs[1].glyphs[1].index, 5u);
    EXPECT_FLOAT_EQ(line->x_for_index(5), line->runs[1].glyphs[1].x);
    // Index 6 is one past the last byte. The end of the text is a valid caret position and maps to
    // the full width of the line.
    EXPECT_FLOAT_EQ(line->x_for_index(6), line->width);
}

// Uses the test platform, whose characters are all half the font size wide, so expected widths can
// be worked out by hand: 5 px at size 10, 8 px at size 16.
gui::TextSystem test_text_system() { return gui::TextSystem(std::make_unique<gui::TestTextSystem>()); }

TEST(TextWrapping, BreaksAtSpacesDropsTrailingSpaceAndBreaksLongWordsAnywhere) {
    auto ts = test_text_system();
    using gui::OverflowWrap;
    // At 35 px "aa bb" takes 25 and adding " cc" would make 40, so "cc" moves down. At 25 px two
    // accented clusters of 10 px each fit; half of the third would too, but a cluster is not
    // split. At width 0 nothing fits, yet each line still takes one cluster, or one word under
    // Normal, so wrapping always moves on.
    struct Case {
        const char* name;
        std::string text;
        float width;
        OverflowWrap overflow_wrap;
        std::vector<std::string> lines;
    };
    // The test text system draws every character 5 px wide at 10 px.
    const Case cases[] = {
        {"fits", "aa bb", 100, OverflowWrap::Anywhere, {"aa bb"}},
        {"breaks before the word that overflows", "aa bb cc", 35, OverflowWrap::Anywhere, {"aa bb", "cc"}},
        {"trailing space does not count", "aaa bbb", 15, OverflowWrap::Anywhere, {"aaa", "bbb"}},
        {"a long word breaks where it must", "aaaaaaaaaa b", 20, OverflowWrap::Anywhere, {"aaaa", "aaaa", "aa b"}},
        {"a long word after a short one starts its own line", "b aaaaaaaaaa", 20, OverflowWrap::Anywhere,
         {"b", "aaaa", "aaaa", "aa"}},
        {"the rest of a broken word takes the next words", "aaaaaa bb cc", 25, OverflowWrap::Anywhere,
         {"aaaaa", "a bb", "cc"}},
        {"a break keeps a cluster whole", "e\u0301e\u0301e\u0301", 25, OverflowWrap::Anywhere,
         {"e\u0301e\u0301", "e\u0301"}},
        {"min-content: every cluster alone", "a bb", 0, OverflowWrap::Anywhere, {"a", "b", "b"}},
        {"normal: a long word stays whole", "aaaaaaaaaa b", 20, OverflowWrap::Normal, {"aaaaaaaaaa", "b"}},
        {"normal min-content: every word alone", "a bb ccc", 0, OverflowWrap::Normal, {"a", "bb", "ccc"}},
        {"CJK breaks between characters", "中文字体", 10, OverflowWrap::Anywhere, {"中文", "字体"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = ts.wrap_paragraph(c.text, 10, {}, c.width, c.overflow_wrap);
        std::vector<std::string> got;
        // start and end are byte offsets into the paragraph. The space at a break lies outside
        // both lines: "aa bb cc" at 35 px gives 0 to 5 and 6 to 8, leaving out byte 5.
        for (auto& l : lines) got.push_back(c.text.substr(l.start, l.end - l.start));
        EXPECT_EQ(got, c.lines);
    }
}

// Four outcomes: text that fits comes back unchanged, a cut leaves room for the ellipsis, a cut
// counts characters and not bytes, and a width too small for anything still gives the ellipsis.
TEST(TextWrapping, TruncationEndsInAnEllipsisThatFits) {
    auto ts = test_text_system();
    EXPECT_EQ(ts.truncate("short", 10, {}, 100), "short");
    // 5 px per character: "Long server n" (13) + "…" (5) = 70 px.
    std::string cut = ts.truncate("Long server name", 10, {}, 70);
    EXPECT_EQ(cut, "Long server n\xE2\x80\xA6");
    // One character and the ellipsis take 10 px; a second character would make 15, over the 12
    // allowed.
    EXPECT_EQ(ts.truncate("中文字体", 10, {}, 12), "中\xE2\x80\xA6");
    // The ellipsis needs 5 px and only 2 are given, so this result is wider than asked for.
    // Callers get the mark alone, not an empty string.
    EXPECT_EQ(ts.truncate("abc", 10, {}, 2), "\xE2\x80\xA6");
}

TEST(TextCache, ShapedLinesAreReusedBetweenFramesAndDroppedWhenUnused) {
    auto platform = std::make_unique<gui::TestTextSystem>();
    // Taken before the move, because the text system then owns the platform. The pointer is good
    // for as long as ts lives.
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
    // The first call ends the frame that used the line; the second ends a frame in which nobody
    // asked for it, and that is when the line is dropped. One call alone would not show this,
    // since a line used in the last frame must be kept for the next.
    ts.finish_frame();
    ts.finish_frame();
    EXPECT_EQ(ts.cached_line_count(), 0u);
}

// Prose of `bytes` bytes, in words that do not repeat in order, with an accented letter now and then.
std::string prose(std::size_t bytes, unsigned seed = 7) {
    const char* words[] = {"The ", "city ", "opens ", "its ", "garage ", "doors ", "on ", "Friday; ",
                           "every ", "café ", "owner ", "needs ", "a ", "licence ", "from ", "the ", "mayor. "};
    std::string out;
    // The size is a minimum: the last word is added whole, so the text may run a few bytes over.
    // Every word carries its own trailing space, so the text always ends in one.
    while (out.size() < bytes) {
        // Unsigned arithmetic wraps, which makes this a plain congruential generator: the same
        // seed gives the same text in every run. The word is picked from the upper bits because
        // the low bits of such a generator repeat after very few steps.
        seed = seed * 1664525u + 1013904223u;
        out += words[(seed >> 16) % std::size(words)];
    }
    return out;
}

// times counts pieces, not bytes: 3000 combining marks of two bytes each make 6000 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Every cut of a plan: the pieces cover the text once, in text order within each direction run, and
// each cut falls on a grapheme cluster boundary.
void expect_sound_plan(const std::string& text, const std::vector<gui::detail::PlannedPiece>& plan) {
    // The plan lists the pieces of a right-to-left run from its end, so coverage of the text can
    // only be checked on a copy sorted by start.
    std::vector<gui::detail::PlannedPiece> in_order = plan;
    std::sort(in_order.begin(), in_order.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    // A failed ASSERT returns from this helper only, and the calling test goes on. It stands
    // before the ICU objects are opened; after that only EXPECT is used, so the two closes at the
    // end are always reached.
    ASSERT_FALSE(in_order.empty());
    EXPECT_EQ(in_order.front().start, 0u);
    EXPECT_EQ(in_order.back().end, text.size());
    UErrorCode status = U_ZERO_ERROR;
    // Iterating over the UTF-8 directly makes ICU's positions byte offsets, the unit the pieces
    // use. A UTF-16 copy would need its indexes converted before any cut could be checked.
    UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
    UBreakIterator* clusters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    ubrk_setUText(clusters, ut, &status);
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        EXPECT_LT(in_order[i].start, in_order[i].end);
        // Each piece must begin exactly where the one before it ends, which rules out gaps and
        // overlaps alike. With the two end checks above, every byte is covered once.
        if (i > 0) {
            EXPECT_EQ(in_order[i].start, in_order[i - 1].end);
        }
        EXPECT_TRUE(ubrk_isBoundary(clusters, int32_t(in_order[i].start))) << "a cut inside a cluster at " << in_order[i].start;
    }
    ubrk_close(clusters);
    utext_close(ut);
}

TEST(TextPieces, CutsFallBetweenClustersAfterSpacesAndKeepEachDirectionRunInOrder) {
    using gui::TextDirection;
    // One run is shared by all the plans below, so its length must be set to the text's byte count
    // before each call.
    gui::FontRun run{0, {}};
    // The bound follows from the text. The stack of marks is a letter and 3000 two-byte marks,
    // 6001 bytes in one cluster that may not be cut, so it is allowed 6100 where the others get
    // 1100. A flag is two characters of four bytes each, and a cut between them fails the cluster
    // check.
    struct Case {
        const char* name;
        std::string text;
        std::size_t most_bytes;  // the longest piece allowed
    };
    const Case cases[] = {
        {"prose cuts after spaces", prose(4000), 1100},
        {"a stack of marks is one cluster and one piece", "a" + repeat("\u0301", 3000) + " b", 6100},
        {"text without spaces is cut between its characters", repeat("中文字体服务器", 300), 1100},
        {"flags pair up", repeat("\U0001F1EF\U0001F1F5", 400), 1100},
        {"Hebrew in an English paragraph", prose(600) + repeat("שלום עולם ", 120) + prose(600, 3), 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.len = c.text.size();
        const auto plan = gui::detail::plan_pieces(c.text, std::span(&run, 1));
        expect_sound_plan(c.text, plan);
        for (const auto& piece : plan) EXPECT_LE(piece.end - piece.start, c.most_bytes);
    }

    // In prose a piece ends after a space, and a right-to-left run shows its pieces from its end.
    const std::string text = prose(600) + repeat("שלום עולם ", 120) + prose(600, 3);
    run.len = text.size();
    const auto plan = gui::detail::plan_pieces(text, std::span(&run, 1));
    // Starting at the size of the text lets the first right-to-left piece pass, since any piece
    // starts before that.
    std::size_t rtl_pieces = 0, previous_rtl_start = text.size();
    for (const auto& piece : plan) {
        // True when another piece of the same direction starts where this one ends. The last piece
        // of a direction run is left out of the space rule, as its end is set by the change of
        // direction or the end of the text, not by the choice of a cut.
        const bool run_goes_on = std::any_of(plan.begin(), plan.end(), [&](const auto& next) {
            return next.start == piece.end && next.direction == piece.direction;
        });
        if (run_goes_on) {
            EXPECT_EQ(text[piece.end - 1], ' ') << piece.end;
        }
        if (piece.direction != TextDirection::RightToLeft) continue;
        ++rtl_pieces;
        // There is a single Hebrew run in this text, so the starts of its pieces must fall all the
        // way through the plan.
        EXPECT_LT(piece.start, previous_rtl_start);
        previous_rtl_start = piece.start;
    }
    // Keeps the order check from passing on one piece. The Hebrew is 120 times 18 bytes, 2160 in
    // all, which cannot fit one piece of at most 1100.
    EXPECT_GT(rtl_pieces, 1u);
}

TEST(TextPieces, ALongLineHasTheGlyphsOfTheLineShapedWhole) {
    // This platform is called directly and shapes the line in one go; ts has its own platform of
    // the same kind and goes through the pieces. Whatever differs between the two comes from the
    // cutting and joining.
    gui::TestTextSystem platform;
    gui::TextSystem ts(std::make_unique<gui::TestTextSystem>());
    const std::string text = prose(5000) + "中文字体" + prose(3000, 9);
    gui::FontRun run{text.size(), {}};
    const auto whole = platform.layout_line(text, 10, std::span(&run, 1), gui::TextDirection::Auto);
    const auto pieced = ts.layout_line(text, 10, std::span(&run, 1));
    // Without this the comparison could pass on a line that was never cut.
    ASSERT_GT(pieced->pieces.size(), 10u);
    EXPECT_FLOAT_EQ(pieced->width, whole->width);
    ASSERT_EQ(pieced->glyph_count(), whole->glyph_count());
    // The asserts stop at the first glyph that differs, since one wrong offset would otherwise
    // report thousands of glyphs after it.
    for (std::size_t o = 0; o < whole->glyph_count(); ++o) {
        ASSERT_EQ(pieced->glyph(o).index, whole->glyph(o).index) << o;
        ASSERT_FLOAT_EQ(pieced->glyph(o).x, whole->glyph(o).x) << o;
    }
    // Steps of 7 bytes pay no heed to character starts, so they can land inside an accented or Han
    // character, where both layouts must still give the same x. The last step may reach the end of
    // the text.
    for (std::size_t i = 0; i <= text.size(); i += 7) EXPECT_FLOAT_EQ(pieced->x_for_index(i), whole->x_for_index(i)) << i;
    // Runs from left of the line to past its end, so clamping at both ends is compared as well as
    // the joins between pieces.
    for (float x = -3; x < whole->width + 10; x += 13.7f)
        EXPECT_EQ(pieced->closest_index_for_x(x), whole->closest_index_for_x(x)) << x;
}

// shaped_count goes up with each call to the platform, so the difference between two readings
// tells how many pieces an edit cost.
TEST(TextPieces, AnEditReshapesOnlyThePiecesItTouched) {
    auto platform = std::make_unique<gui::TestTextSystem>();
    auto* counter = platform.get();
    gui::TextSystem ts(std::move(platform));
    std::string text = prose(100000);
    gui::TextRun run{text.size(), {}, gui::black(), {}, {}, {}};
    ts.shape_line(text, 16, std::span(&run, 1));
    // Ends the first frame, so the edited line is laid out in the next one and has to find the
    // untouched pieces kept over from before.
    ts.finish_frame();
    const std::size_t first = counter->shaped_count;
    EXPECT_GT(first, 100u);

    // A key typed in the middle, the next frame: the pieces around it are shaped again, no others.
    text.insert(50000, "x");
    run.len = text.size();
    const gui::ShapedLine edited = ts.shape_line(text, 16, std::span(&run, 1));
    EXPECT_LE(counter->shaped_count - first, 3u);
    EXPECT_EQ(edited.layout->len, text.size());
    // At size 16 each character is 8 px wide. Scalars are counted, not bytes, because the é in the
    // prose takes two bytes but is one character.
    EXPECT_FLOAT_EQ(edited.width(), float(core::count_scalars(text)) * 8);
}

TEST(TextPieces, AnEditedLineIsCutAsIfShapedAfresh) {
    // The line laid out from the one before the edit and the line laid out by a text system that
    // never saw it have the same pieces, for edits anywhere and of any size.
    struct Case {
        // Each edit changes the string in place and may change its length, which is why the run
        // length is set again after it.
        const char* name;
        std::function<void(std::string&)> edit;
    };
    const Case cases[] = {
        {"a key in the middle", [](std::string& t) { t.insert(t.size() / 2, "x"); }},
        {"a backspace at the start", [](std::string& t) { t.erase(0, 1); }},
        {"a word typed at the end", [](std::string& t) { t += " mayor"; }},
        {"a space that makes a word start", [](std::string& t) { t.insert(30001, " "); }},
        {"a paste in the middle", [](std::string& t) { t.insert(20000, prose(5000, 3)); }},
        {"a cut of a large part", [](std::string& t) { t.erase(10000, 30000); }},
        {"spaceless text typed in", [](std::string& t) { t.insert(25000, repeat("\u4E2D", 400)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This system lays out the unedited text first, so its second layout can build on the
        // first. The fresh one below sees only the edited text and gives the expected cuts.
        gui::TextSystem edited(std::make_unique<gui::TestTextSystem>());
        std::string text = prose(60000);
        gui::FontRun run{text.size(), {}};
        edited.layout_line(text, 10, std::span(&run, 1));
        c.edit(text);
        run.len = text.size();
        const auto after = edited.layout_line(text, 10, std::span(&run, 1));
        gui::TextSystem fresh(std::make_unique<gui::TestTextSystem>());
        const auto expected = fresh.layout_line(text, 10, std::span(&run, 1));
        // Must come before the loop, which indexes both lists by the expected count.
        ASSERT_EQ(after->pieces.size(), expected->pieces.size());
        for (std::size_t i = 0; i < expected->pieces.size(); ++i) {
            // Start, x and first glyph count from the start of the line, so pieces after an edit
            // must move even when their shaping is reused. One "x" typed at size 10 moves the
            // start of every unchanged later piece by 1 byte and its x by 5 px.
            ASSERT_EQ(after->pieces[i].start, expected->pieces[i].start) << "piece " << i;
            ASSERT_FLOAT_EQ(after->pieces[i].x, expected->pieces[i].x) << "piece " << i;
            ASSERT_EQ(after->pieces[i].first_glyph, expected->pieces[i].first_glyph) << "piece " << i;
        }
        EXPECT_FLOAT_EQ(after->width, expected->width);
        EXPECT_EQ(after->glyph_count(), expected->glyph_count());
    }
}

TEST(QtPieces, ALongLineShowsAsTheLineShapedWhole) {
    gui::qt_app();
    // The whole line is shaped by this platform directly, while ts owns a second one and shapes in
    // pieces. Neither can answer from work done for the other.
    auto platform = gui::qt::make_text_system();
    gui::TextSystem ts(gui::qt::make_text_system());
    struct Case {
        const char* name;
        std::string text;
        std::string family;
    };
    const Case cases[] = {
        {"latin", prose(3000), "Segoe UI"},
        {"thai", repeat("สวัสดีครับ ยินดีต้อนรับสู่เมือง ", 40), "Leelawadee UI"},
        {"japanese without spaces", repeat("日本語のテキストです。", 60), "Yu Gothic UI"},
        {"hebrew", repeat("שלום עולם, ברוכים הבאים לעיר ", 40), "Segoe UI"},
        {"hebrew inside english", prose(800) + repeat("שלום עולם ", 60) + prose(800, 5), "Segoe UI"},
        {"english and numbers inside hebrew", repeat("שלום ORLO city 42 עולם ", 40), "Segoe UI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui::FontRun run{c.text.size(), {c.family, gui::FontWeight::normal(), false}};
        const auto whole = platform->layout_line(c.text, 16, std::span(&run, 1), gui::TextDirection::Auto);
        const auto pieced = ts.layout_line(c.text, 16, std::span(&run, 1));
        ASSERT_GT(pieced->pieces.size(), 1u);
        // Positions may differ by a twentieth of a pixel, here and for each glyph; the painted
        // images further down must match exactly.
        EXPECT_NEAR(pieced->width, whole->width, 0.05f);
        ASSERT_EQ(pieced->glyph_count(), whole->glyph_count());
        for (std::size_t o = 0; o < whole->glyph_count(); ++o) {
            ASSERT_EQ(pieced->glyph(o).index, whole->glyph(o).index) << o;
            ASSERT_NEAR(pieced->glyph(o).x, whole->glyph(o).x, 0.05f) << "glyph " << o << " at byte " << whole->glyph(o).index;
        }

        // Painted, the pieces put every pixel where the whole line does.
        auto paint = [&](std::shared_ptr<const gui::LineLayout> layout, float x) {
            // Draws the line shifted left by x on a canvas 1200 px wide. The layout pointer is
            // taken by value, so moving it into the scene leaves the caller's own pointer usable
            // for the next scroll position.
            gui::Scene scene;
            scene.size = {1200, 40};
            gui::TextRun colour{c.text.size(), run.font, gui::rgb(0xF7F0FC), {}, {}, {}};
            scene.primitives.emplace_back(gui::TextPrimitive{{-x, 5}, 30, gui::ShapedLine{std::move(layout), c.text, {colour}}});
            return gui::qt::render_scene(scene, nullptr);
        };
        // The start, the middle and the end of the line. At the last position the final 600 px
        // fill the left half of the canvas and the line ends in view.
        for (float scrolled : {0.0f, whole->width / 2, whole->width - 600})
            EXPECT_TRUE(paint(pieced, scrolled) == paint(whole, scrolled)) << "scrolled by " << scrolled;
    }
}

// The results are compared by identity, not by content, so equality means that no second wrapping
// was made.
TEST(TextCache, AParagraphIsWrappedOncePerWidthItKeepsTo) {
    auto ts = test_text_system();
    const std::string text = prose(2000);
    const gui::PreparedParagraph p = ts.prepare_paragraph(text, 10, {});
    const auto at_300 = gui::TextSystem::wrapped(p, text, 300);
    // Asking for another width between the two requests for 300 shows that more than the latest
    // width is remembered.
    EXPECT_EQ(gui::TextSystem::wrapped(p, text, 0), gui::TextSystem::wrapped(p, text, 0));
    EXPECT_EQ(gui::TextSystem::wrapped(p, text, 300), at_300) << "the same width again is not wrapped again";
    // At 5 px a character both widths hold 60 characters, so the breaks would agree, yet each
    // width has a result of its own.
    EXPECT_NE(gui::TextSystem::wrapped(p, text, 301), at_300);
    // Every width that holds the whole paragraph is the same one line.
    EXPECT_EQ(gui::TextSystem::wrapped(p, text, 1e6f), gui::TextSystem::wrapped(p, text, 1e7f));
    // About 2000 characters at 5 px come to some 10000 px, far below either of the huge widths.
    EXPECT_EQ(gui::TextSystem::wrapped(p, text, 1e6f)->lines.size(), 1u);
    // The paragraph comes back from the cache in the next frame with what it remembers.
    ts.finish_frame();
    EXPECT_EQ(gui::TextSystem::wrapped(ts.prepare_paragraph(text, 10, {}), text, 300), at_300);
}

// The lower bound holds for every line, the last one too. It catches wrapping that keeps within
// 300 px merely by breaking too early; the hundredth above 300 allows for rounding.
TEST(QtWrapping, RightToLeftParagraphsWrapToTheirWidth) {
    gui::qt_app();
    gui::TextSystem ts(gui::qt::make_text_system());
    const std::string text = repeat("שלום עולם, ברוכים הבאים לעיר ", 20);
    const auto lines = ts.wrap_paragraph(text, 16, {"Segoe UI", gui::FontWeight::normal(), false}, 300);
    EXPECT_GT(lines.size(), 5u);
    for (const auto& line : lines) {
        EXPECT_LE(line.width, 300.01f);
        EXPECT_GT(line.width, 150.0f) << "each line holds as much as fits";
    }
}

// The outer padding of 100 px puts the card at 100, 100. The card sets no clipping or truncation
// of its own, so keeping the ink inside is left to how the text is drawn.
struct MarksInACard {
    std::string text;
    gui::AnyElement render(gui::Window&, gui::Context<MarksInACard>&) {
        return gui::div().size_full().bg(gui::rgb(0x1B1426)).text_color(gui::rgb(0xFFFFFF)).p(gui::px(100))
            .child(gui::div().w(gui::px(200)).h(gui::px(40)).p(gui::px(8)).bg(gui::rgb(0x271D35)).child(text));
    }
};

TEST(QtTextBox, AStackOfCombiningMarksDrawsOnlyInsideItsCard) {
    gui::QtTestApp t;
    // One cluster a few hundred marks high, and a word of them with no break point.
    const std::string text = "a" + repeat("\u0301\u0302\u0303", 100) + " " + repeat("e\u0301\u0316", 200);
    auto view = t.app().new_entity<MarksInACard>([&](auto&) { return MarksInACard{text}; });
    gui::Window& w = t.open_view({400, 300}, view);
    const QImage image = gui::render(w);
    // Repeats the layout of MarksInACard: 100 px of padding, then a card of 200 by 40. A change
    // there must be made here too.
    const QRect card(100, 100, 200, 40);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // The backgrounds reach at most 0x27 in red and 0x1D in green, and the text is white,
            // so 0x60 tells them apart. Faint edge pixels below it are counted nowhere.
            const bool text_ink = qRed(px) > 0x60 && qGreen(px) > 0x60;  // neither background is this light
            if (!text_ink) continue;
            (card.contains(x, y) ? inside : outside) += 1;
        }
    // Without this, text that was not drawn at all would pass the check below.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0) << "text drawn outside its card";
}

// The byte index of each glyph of a line in the order they stand from left to right.
std::vector<std::size_t> visual_order(const gui::LineLayout& line) {
    std::vector<gui::ShapedGlyph> glyphs;
    for (std::size_t o = 0; o < line.glyph_count(); ++o) glyphs.push_back(line.glyph(o));
    // A stable sort keeps glyphs at the same x in the order the layout lists them, so marks on one
    // letter do not swap by chance.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    std::vector<std::size_t> out;
    for (const auto& g : glyphs) out.push_back(g.index);
    return out;
}

// True when the byte indexes never fall from left to right; equal neighbours are allowed. It suits
// left-to-right text only, since properly drawn Hebrew gives falling indexes.
bool reads_in_order(const gui::LineLayout& line) {
    const std::vector<std::size_t> order = visual_order(line);
    return std::is_sorted(order.begin(), order.end());
}

TEST(QtIsolation, AnOverrideInANameCannotReorderWhatTheUserReads) {
    gui::qt_app();
    gui::TextSystem ts(gui::qt::make_text_system());
    // Hides the shape() at the top of the file: this one goes through TextSystem, pieces included,
    // and always asks for the same family at 16 px.
    auto shape = [&](const std::string& text) {
        gui::FontRun run{text.size(), {"Segoe UI", gui::FontWeight::normal(), false}};
        return ts.layout_line(text, 16, std::span(&run, 1));
    };
    // The raw texts must come out disordered first. Otherwise the two checks after the loop could
    // pass with a shaper that ignores overrides.
    for (const std::string& line : {std::string("Welcome ") + "\u202Enimda_mrofltalp", std::string("name.png \u202Eevil.exe")}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(reads_in_order(*shape(line))) << "drawn as it stands, the override reverses the name";
    }
    EXPECT_TRUE(reads_in_order(*shape("Welcome " + gui::isolate("\u202Enimda_mrofltalp"))));
    EXPECT_TRUE(reads_in_order(*shape(gui::isolate("name.png \u202Eevil.exe"))));
}

TEST(QtIsolation, ARightToLeftNameCannotPullTheSentenceAroundItIntoItsRun) {
    gui::qt_app();
    gui::TextSystem ts(gui::qt::make_text_system());
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
    // Where the 5 stands against the name's letters after its first (at whose left the caret stands
    // when it comes from the text before): -1 left of all of them, 1 right of all.
    auto side_of_five = [&](const std::string& text) {
        gui::FontRun run{text.size(), {"Segoe UI", gui::FontWeight::normal(), false}};
        const auto line = ts.layout_line(text, 16, std::span(&run, 1));
        // Finds the first 5 in the text, so the sentences passed in may hold no other before it.
        const float five = line->x_for_index(text.find('5'));
        int side = 0;
        // Hebrew letters take two bytes each, so this visits the second, third and fourth letters,
        // at offsets 2, 4 and 6 of the 8-byte name.
        for (std::size_t i = text.find(hebrew) + 2; i < text.find(hebrew) + hebrew.size(); i += 2) {
            const int here = five < line->x_for_index(i) ? -1 : 1;
            // A 5 standing between the letters gives 0, which matches neither expected side and so
            // fails the test.
            if (side != 0 && here != side) return 0;
            side = here;
        }
        return side;
    };
    // Drawn as they stand, the number after the name joins its right-to-left run and shows left of it.
    EXPECT_EQ(side_of_five("Welcome " + hebrew + ", 5 cities"), -1);
    // Inside the isolate the name takes its own direction, and outside it counts as one neutral
    // object. The number then follows the English around it and stays to the right.
    EXPECT_EQ(side_of_five("Welcome " + gui::isolate(hebrew) + ", 5 cities"), 1);
}

// Draws the line as it is given; the isolating is done by the test that builds it, so the mark-up
// controls reach the font with the rest.
struct Welcome {
    std::string line;
    gui::AnyElement render(gui::Window&, gui::Context<Welcome>&) {
        return gui::div().size_full().bg(gui::rgb(0x1B1426)).text_color(gui::rgb(0xFFFFFF)).font_family("Segoe UI").child(line);
    }
};

TEST(QtIsolation, TheIsolateDrawsNoBoxes) {
    gui::QtTestApp t;
    // Two isolates stand in one sentence, so the closing control of the first is followed by more
    // text and then a second opening control.
    auto view = t.app().new_entity<Welcome>([](auto&) {
        // Letters every test machine has a font for: only the isolate's own controls are in question.
        return Welcome{"Welcome " + gui::isolate("\u202Enimda\nmrofltalp") + " and " + gui::isolate("\u014Ckami \u200B")};
    });
    gui::Window& w = t.open_view({400, 100}, view);
    gui::expect_every_glyph_present(w);
}

}  // namespace
