// The compiled translation table's shape: every row complete, keys in their order, placeholders kept.
#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.h"
#include "embedded/assets.h"
#include "i18n/i18n.h"

namespace {

// The English keys in the order the lookups rely on.
constexpr std::array<std::string_view, 308> expected_keys{
    "Welcome to ORLO",
    "Sign in to choose a city and start your story",
    "Waiting for Discord approval…",
    "Sign in with Discord",
    "Confirm your account in your browser",
    "Sign out",
    "Loading servers…",
    "No servers available",
    "Reload",
    "Manage servers",
    "Add your server in Settings",
    "Online",
    "Unavailable",
    "Check the status again or connect directly",
    "Checking",
    "Loading server status…",
    "None yet",
    "Waiting for Discord…",
    "Discord sign-in",
    "Sync",
    "Settings",
    "Click to start your story",
    "♥ Saved",
    "♡ Favorites",
    "City rules",
    "Updates",
    "City & connection",
    "↻ Check status",
    "Before you play",
    "The launcher starts FiveM for you. Any running FiveM instance will be restarted when you press Play.",
    "Servers",
    "No content in this category",
    "Server updates",
    "Close",
    "Launcher settings",
    "Manage themes, logos, rules, updates and member roles in the app",
    "Sync servers",
    "Sign out of Discord",
    "Close settings",
    "Select a server to manage",
    "Saved successfully",
    "Member roles loaded",
    "Working…",
    "Edit and save. Switching servers discards unsaved changes.",
    "Enter a server ID and the owner's Discord ID, then save",
    "You do not have permission to edit",
    "Owner Discord ID must contain 17–20 digits",
    "Discord ID must contain 17–20 digits",
    "Choose a PNG, JPEG or WebP logo (up to 2 MB)",
    "Server not found",
    "Could not open the file picker",
    "Your servers",
    "Platform administrator",
    "+ Create server",
    "Create server",
    "Details & theme",
    "Categories / Rules / Updates",
    "Logo",
    "Member roles",
    "Server ID (letters, numbers, - and _)",
    "Owner Discord User ID",
    "Server name",
    "Server type",
    "FiveM address (host:port)",
    "Description",
    "Subtitle",
    "Play button text",
    "Use six-digit HEX colors, e.g. EF6098",
    "Accent",
    "Background",
    "Gradient end",
    "Text",
    "Categories (comma-separated)",
    "Title",
    "Body",
    "Category (optional)",
    "Remove entry",
    "+ Add entry",
    "PNG / JPEG / WebP, up to 2 MB and 2048 × 2048 pixels",
    "Save the server before uploading a logo",
    "This server has a logo",
    "No logo yet",
    "Save your changes before replacing the logo",
    "Choose file & upload",
    "Remove logo",
    "Member Discord User ID",
    "Admin: settings & content · Editor: content · Viewer: read only",
    "Add / update member role",
    "Revoke",
    "Confirm",
    "Cancel",
    "This account has read-only access",
    "Save changes",
    "Select a server on the left. Platform administrators can also create servers.",
    "ORLO · Server management",
    "Back to Launcher",
    "The background task stopped. Reload to check the result.",
    "The request timed out and may have been saved. Reload before retrying.",
    "Your session expired. Please sign in again.",
    "Sign in with Discord to choose a server",
    "Server data synced",
    "Sign in to Discord in your browser (up to 5 minutes)",
    "FiveM launch requested",
    "Signed out",
    "Logo must be no larger than 2 MB",
    "Language",
    "Automatic refresh",
    "Choose FiveM.exe",
    "Detect automatically",
    "FiveM was not found. Use Choose FiveM.exe.",
    "Select a valid file using Choose FiveM.exe.",
    "Restarting FiveM and connecting…",
    "Welcome {0}",
    "Welcome to / {0}",
    "Owner: {0}",
    "Revoke access for {0}?",
    "{0} / {1} players · HTTP {2} ms",
    "Failed: {0}",
    "Sign-in failed: {0}",
    "Could not connect to API: {0}",
    "Could not save: {0}",
    "Could not read settings: {0}",
    "Could not open the browser: {0}. Set a default browser in Windows.",
    "No permission",
    "Server status",
    "ORLO • YOUR NEXT STORY STARTS HERE",
    "Owner",
    "Admin",
    "Editor",
    "Viewer",
    "Could not close FiveM. Close it and try again.",
    "FiveM is still closing. Try again shortly.",
    "Could not start FiveM",
    "Server changed; reload before saving",
    "Your next story starts here",
    "View all",
    "Play",
    "Status unavailable. You can still try joining.",
    "FiveM path updated",
    "FiveM automatic detection enabled",
    "Terms of Service",
    "Privacy Policy",
    "Updated {0}",
    "Search servers",
    "No servers match your search",
    "Roleplay",
    "A place for your next story",
    "FiveM was not found. Install and set up FiveM, then try again.",
    "The FiveM installation is invalid. Reinstall FiveM and try again.",
    "Backgrounds",
    "Background slideshow",
    "Add up to 8 images. PNG, JPEG or WebP, up to 5 MB each. Images rotate automatically.",
    "Images are resized to 1920 pixels. Wide images work best.",
    "Save the server before uploading backgrounds",
    "Add images",
    "Remove an image to add another one",
    "No background images yet",
    "Your theme colors appear until you add an image.",
    "Preview unavailable",
    "Image {0}",
    "Remove image",
    "Choose background images (PNG, JPEG or WebP, up to 5 MB each)",
    "Maximum 8 backgrounds per server",
    "Background images updated",
    "Background images loaded",
    "Backgrounds updated. Reload before saving other changes.",
    "Some backgrounds could not be uploaded: {0}",
    "Invalid background ID",
    "Invalid background image",
    "Choose up to 8 background images",
    "Background image must be no larger than 5 MB",
    "Could not upload background images",
    "Invalid server id",
    "Name must be 1–60 characters",
    "Description/category too long",
    "Expected hostname:port or IPv4:port",
    "Colors must be six hexadecimal digits",
    "Invalid theme text",
    "Invalid categories",
    "Duplicate categories",
    "Maximum 100 entries per section",
    "Invalid entry or unknown category",
    "Invalid Discord user ID",
    "Maximum 100 servers",
    "Owner role cannot be changed",
    "Role must be admin, editor or viewer",
    "Server id already exists",
    "Server id cannot be changed",
    "Configure Discord OAuth on the backend first",
    "Desktop login request expired",
    "Discord authentication failed; please retry",
    "Discord authorization cancelled",
    "Discord login is not configured",
    "Invalid API URL",
    "Invalid OAuth state",
    "Login expired",
    "Login required",
    "Missing OAuth browser binding",
    "OAuth state expired or already used",
    "Session expired; log in again",
    "Try again later",
    "Database operation failed",
    "Permission denied",
    "Background image must be at most 5 MB",
    "Background image not found",
    "Background key is outside this project's S3_PREFIX",
    "Background upload expired; please try again",
    "Cannot encode background image",
    "Cannot encode logo",
    "Image processing failed",
    "Invalid background image or dimensions exceed 8192×8192",
    "Invalid image or dimensions exceed 2048×2048",
    "Logo key is outside this project's S3_PREFIX",
    "Logo must be at most 2 MB",
    "Maximum 8 background images per server",
    "No logo",
    "Normalized background image is too large",
    "S3 request failed",
    "S3 storage is not configured",
    "Use PNG, JPEG or WebP",
    "Shown below the server name on the launcher",
    "Invalid logo",
    "Downloading update…",
    "Install update {0}",
    "The update task stopped",
    "Could not download the update",
    "Could not start the update installer",
    "Update download is incomplete",
    "Update download is larger than expected",
    "Update download size does not match",
    "Update file checksum does not match",
    "Required FiveM file is missing: {0}",
    "Required FiveM file is invalid or unreadable: {0}",
    "FiveM application folder could not be opened",
    "FiveM launch requested. Possible damaged mod: {0}",
    "FiveM setup is incomplete. Complete the FiveM installation before playing.",
    "FiveM configuration is outside the selected installation",
    "FiveM configuration must be a regular file",
    "FiveM configuration must not be a linked file",
    "CitizenFX.ini is too large to edit safely",
    "FiveM launch settings are already being updated",
    "Could not prepare FiveM launch settings",
    "CitizenFX.ini is read-only",
    "Could not back up CitizenFX.ini",
    "CitizenFX.ini changed while preparing launch settings; try again",
    "Could not save FiveM launch settings",
    "Unsupported CitizenFX.ini encoding",
    "Invalid CitizenFX.ini encoding",
    "CitizenFX.ini contains multiple Game sections; resolve them before playing",
    "FiveM launch settings",
    "Game build (optional)",
    "Leave blank to use FiveM's default game build.",
    "Update channel",
    "Release",
    "Beta",
    "Latest",
    "Pure level",
    "Choose the pure level required by this server.",
    "Discord invite link (optional)",
    "Use https://discord.gg/code or https://discord.com/invite/code.",
    "Discord",
    "Discord invite opened",
    "Add category",
    "Add member",
    "Add rule",
    "Add update",
    "Admin: settings and content · Editor: content",
    "Categories",
    "Category name",
    "Changes stay in draft until you save the server.",
    "Click a color to open the color picker",
    "Create the server first, then customize its theme and content.",
    "Edit",
    "Edit member",
    "Edit rule",
    "Edit update",
    "Member access changes when you confirm.",
    "Replacing the logo keeps your unsaved settings",
    "Draft updated. Save changes to publish.",
    "This category is used by an entry",
    "Choose Admin or Editor",
    "Category must contain 1–60 characters and no commas",
    "Maximum 30 categories",
    "Title must contain 1–120 characters",
    "Body must contain at most 10,000 characters",
    "Choose an existing category or leave it empty",
    "Logo updated",
    "Logo updated. Reload before saving other changes.",
    "Could not access the launcher window",
    "Color selection requires a Windows launcher window",
    "Native color selection is supported on Windows only",
    "Invalid initial color",
    "Color selection must run on a background thread",
    "Another color picker is already open",
    "Could not open the color picker (Windows error 0x{0})",
    "The launcher window is no longer available",
    "The color picker owner is not a launcher window",
    "Invalid Discord invite URL",
    "Game build must be between 1 and 99999",
    "Pure level must be 0, 1 or 2",
    "Use a Discord invite URL (https://discord.gg/code or https://discord.com/invite/code)",
    "Member access changed, but the member list could not be reloaded: {0}",
    "Logo updated, but the server could not be reloaded: {0}",
    "Background image removed, but the previews could not be loaded: {0}",
    "Background images uploaded, but the previews could not be loaded: {0}",
    "The service answered with another server. Reload to check the result.",
    "Nothing was uploaded: that server is no longer open",
    "Nothing was uploaded: another request was still running",
};

// The columns run English, Thai, Simplified Chinese, Japanese, Traditional Chinese, the order in
// which a line of the table holds them.
struct GivenRow {
    std::array<std::string_view, 5> texts;
};

// Rows whose every column is fixed, not only the English one.
constexpr std::array<GivenRow, 11> given_rows{{
    {{"Play", "เข้าเล่น", "开始游戏", "プレイ", "開始遊戲"}},
    {{"Roleplay", "โรลเพลย์", "角色扮演", "ロールプレイ", "角色扮演"}},
    {{"A place for your next story", "พื้นที่สำหรับเรื่องราวต่อไปของคุณ", "开启下一段故事的地方", "次の物語が始まる場所",
      "開啟下一段故事的地方"}},
    {{"Owner", "เจ้าของ", "所有者", "所有者", "擁有者"}},
    {{"Admin", "ผู้ดูแล", "管理员", "管理者", "管理員"}},
    {{"Editor", "ผู้แก้ไขเนื้อหา", "编辑者", "編集者", "編輯者"}},
    {{"Viewer", "ผู้ดู", "查看者", "閲覧者", "檢視者"}},
    {{"Welcome {0}", "ยินดีต้อนรับ {0}", "欢迎 {0}", "ようこそ {0}", "歡迎 {0}"}},
    {{"{0} / {1} players · HTTP {2} ms", "{0} / {1} ผู้เล่น · HTTP {2} ms", "{0} / {1} 玩家 · HTTP {2} 毫秒",
      "{0} / {1} 人 · HTTP {2} ms", "{0} / {1} 玩家 · HTTP {2} 毫秒"}},
    {{"Install update {0}", "ติดตั้งอัปเดต {0}", "安装更新 {0}", "アップデート {0} をインストール", "安裝更新 {0}"}},
    {{"Sign out", "ออกจากระบบ", "退出登录", "サインアウト", "登出"}},
}};

std::string_view table_text() {
    const auto text = embedded::assets("translations.txt");
    // A missing asset is recorded as a failure here, but the calling test goes on. ASSERT_TRUE
    // would not compile, since it returns nothing from a function that must return a value.
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Collects each numbered placeholder with its braces. A multiset keeps repeats but forgets order,
// so a translation may move "{1}" before "{0}", yet may not drop one or use it twice. Braces that
// hold anything but digits are passed over.
std::multiset<std::string> placeholders(std::string_view text) {
    // Static, so the pattern is compiled once; the table test calls this function six times for
    // each row.
    static const std::regex placeholder(R"(\{[0-9]+\})");
    std::multiset<std::string> found;
    // std::sregex_iterator walks std::string iterators, so the view is copied first. The matches
    // point into this copy, which must live until the loop ends; it->str() then gives the result
    // strings of its own.
    const std::string copy(text);
    // A default-constructed iterator marks the end of the matches, so a text without placeholders
    // skips the loop and returns an empty set.
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), placeholder); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// Works on the raw bytes, before any cutting into rows, because the row cutter also accepts bare
// LF and a missing last line ending and would hide both.
TEST(TranslationTable, EveryLineEndsWithCarriageReturnAndLineFeed) {
    const std::string_view text = table_text();
    // Rules out an unfinished last line, which the loop below would not count because it steps
    // from one LF to the next.
    ASSERT_TRUE(text.ends_with("\r\n"));
    std::size_t lines = 0;
    // The search resumes one past the last hit. After the final LF that position equals the text's
    // size, where find returns npos and ends the loop.
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        ++lines;
        // Must stop the test, not just record a failure: with an LF at position 0, at - 1 would
        // wrap around to a huge index in the next check.
        ASSERT_GT(at, 0u);
        EXPECT_EQ(text[at - 1], '\r') << "line " << lines;
    }
    // The cutter skips blank lines, so this count and the row count of the next test agree only
    // while the table has no blank line. A new row means raising the number here and in the CR
    // count below.
    EXPECT_EQ(lines, 308u);
    // Each LF already has a CR before it, so an equal total leaves no CR elsewhere, such as inside
    // a text or doubled as "\r\r\n". The literal is signed because std::ranges::count returns a
    // signed difference.
    EXPECT_EQ(std::ranges::count(text, '\r'), 308);
    // In valid UTF-8 the bytes of '|', CR and LF never occur inside a longer character, so cutting
    // at them cannot split a Thai, Chinese or Japanese one.
    EXPECT_TRUE(core::is_valid_utf8(text));
}

// Ties the table to expected_keys position by position. A row that is added, removed or moved
// needs the same change at the same place in that array, along with its declared size, the line
// counts above, the placeholder counts below and the two fixed positions in the invite test.
TEST(TranslationTable, HoldsTheKeysInOrderWithFiveCleanTextsEach) {
    const auto rows = i18n::collect_translation_rows(table_text());
    // Stops before rows is dereferenced, and prints the cutter's own message as the cause.
    ASSERT_TRUE(rows.has_value()) << rows.error().message();
    // The loop indexes expected_keys by row number, so with more rows than keys it would read past
    // the array. Equal sizes also mean that no key at the end goes unchecked.
    ASSERT_EQ(rows->size(), expected_keys.size());
    // Holds views of the keys, not copies, so it relies on the table text staying in place during
    // the loop.
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const auto& row = (*rows)[i];
        // Rows are numbered from 1 in the failure output. As the table has no blank lines, that
        // number is also the line in the table: index 0 is reported as row 1, "Welcome to ORLO".
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << row.english());
        EXPECT_EQ(row.english(), expected_keys[i]);
        // insert returns false in its second member when the key is already there. The order check
        // above would still pass if one key stood twice in both the table and expected_keys; this
        // one would not.
        EXPECT_TRUE(seen.insert(row.english()).second) << "repeated key";
        // The English text sets the standard for its row, so it is searched once, outside the loop
        // over the columns.
        const auto english_placeholders = placeholders(row.english());
        // The English column is in this loop too. Its placeholder comparison can only succeed, but
        // the checks for empty text and outer white space matter for it as much as for the others.
        for (std::string_view text : row.texts) {
            // Having five columns says nothing of their content, so an untranslated column left
            // blank has to be caught here.
            EXPECT_FALSE(text.empty());
            // The cutter keeps outer spaces as part of a text, so a stray blank beside a bar would
            // reach the screen, and in the English column it would change the key.
            EXPECT_EQ(core::trim(text), text) << "white space at an end of \"" << text << "\"";
            // For "{0} / {1} players · HTTP {2} ms" each translation must hold exactly {0}, {1}
            // and {2}, in whatever order its grammar needs. A dropped, repeated or renumbered one
            // fails.
            EXPECT_EQ(placeholders(text), english_placeholders) << "in \"" << text << "\"";
        }
    }
}

// Counts over expected_keys, not the table. The order test ties the two together, so these totals
// hold for the table as long as that test passes.
TEST(TranslationTable, PlaceholderRowsAreTheExpectedOnes) {
    std::size_t with_first = 0;
    std::size_t with_three = 0;
    for (std::string_view key : expected_keys) {
        // A key counts once however often it holds the placeholder. The row with three
        // placeholders is among these 23 as well.
        if (key.find("{0}") != std::string_view::npos) ++with_first;
        // Only the player count and ping line reaches {2}. A second such key would have to be
        // added to the total on purpose.
        if (key.find("{2}") != std::string_view::npos) ++with_three;
    }
    EXPECT_EQ(with_first, 23u);
    EXPECT_EQ(with_three, 1u);
}

// Catches swapped columns, which the shape checks cannot see because a text in the wrong language
// still has the right placeholders. "Play" differs in all five columns, so any swap shows there,
// while "Owner" alone would miss one between Simplified Chinese and Japanese, both 所有者.
TEST(TranslationTable, GivenRowsAreExact) {
    // Takes the rows from translation_rows() instead of cutting the asset again, so the exact
    // texts are checked as that function hands them out.
    const auto rows = i18n::translation_rows();
    for (const auto& given : given_rows) {
        SCOPED_TRACE(given.texts[0]);
        // Searches by English key through the english() projection, so a given row may stand
        // anywhere in the table and the order of given_rows is free.
        const auto row = std::ranges::find(rows, given.texts[0], &i18n::TranslationRow::english);
        // A key that is not found yields the end iterator, which must not be dereferenced below.
        // The assertion ends the test, so the given rows after a missing one are not compared.
        ASSERT_NE(row, rows.end());
        // Compares all five texts in column order, byte for byte.
        EXPECT_EQ(row->texts, given.texts);
    }
}

TEST(TranslationTable, InviteTextsNameBothAcceptedForms) {
    // Positions count from 0, so these two keys are rows 260 and 301 of the table. Inserting or
    // removing a key before them shifts both, and the indices here must follow.
    EXPECT_EQ(expected_keys[259], "Use https://discord.gg/code or https://discord.com/invite/code.");
    EXPECT_EQ(expected_keys[300], "Use a Discord invite URL (https://discord.gg/code or https://discord.com/invite/code)");
    // The key is plain ASCII, so its 85 characters are also 85 bytes.
    EXPECT_EQ(core::count_scalars(expected_keys[300]), 85u);
    for (const auto& row : i18n::translation_rows()) {
        // The host name in the English key picks the rows. The two keys above have it; shorter
        // ones such as "Invalid Discord invite URL" name no address and are skipped.
        if (row.english().find("discord.gg") == std::string_view::npos) continue;
        for (std::string_view text : row.texts) {
            // The sample addresses are not placeholders, so the placeholder check would not notice
            // a translation that shortened, translated or lost one. Both must stand unchanged in
            // each column, English included.
            EXPECT_NE(text.find("https://discord.gg/code"), std::string_view::npos) << text;
            EXPECT_NE(text.find("https://discord.com/invite/code"), std::string_view::npos) << text;
        }
    }
}

}  // namespace
