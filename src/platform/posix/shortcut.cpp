// Launch shortcuts on POSIX systems: a desktop-entry text written by the launcher itself, and opened by
// starting its target with its arguments in its working folder, detached.
#include "platform/shortcut.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/paths.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace platform {

namespace {

// Turns a Shortcut into desktop-entry text on disk and later starts a program from that text.
// write_shortcut builds the text with desktop_entry, which escapes the values it takes from the
// Shortcut, and moves a finished temporary file into place. open_shortcut reads values back
// through entry_value, which undoes the escapes, then splits the argument text and hands a Command
// to start_detached. It does not parse Exec, so writer and reader must agree on the keys below and
// on the escapes.
constexpr std::string_view target_key = "X-Orlo-Target";
constexpr std::string_view arguments_key = "X-Orlo-Arguments";
constexpr std::string_view working_dir_key = "Path";
constexpr std::size_t max_shortcut_size = 64 * 1024;

// Together with the process id, this gives each write its own temporary name, also when several
// threads write at once.
std::atomic<std::uint64_t> shortcut_counter{0};

// Desktop-entry string escapes, so that no value can start a line or a key of its own.
std::string escape_value(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case ' ':
                // Desktop-entry readers ignore blanks right after the equals sign, so a leading
                // space must be written as \s to survive.
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Reverses escape_value. A lone backslash at the very end is kept, and an unknown escape just
// loses its backslash; a doubled backslash becomes a single one by that same default case.
std::string unescape_value(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[++i]) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            default:
                out.push_back(text[i]);
        }
    }
    return out;
}

// An Exec field quotes its program; inside quotes ", `, $ and \ are escaped.
std::string exec_quoted(std::string_view program) {
    std::string out = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Exec is escaped twice, first inside its quotes and then as an entry value: a $ in the program
// path becomes \$ and then \\$. Target and arguments are also stored under their own keys, so that
// open_shortcut need not undo the quoting.
std::string desktop_entry(const Shortcut& shortcut) {
    const std::string target = core::path_to_utf8(shortcut.target);
    std::string exec = exec_quoted(target);
    if (!shortcut.arguments.empty()) exec += " " + shortcut.arguments;
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=FiveM\n";
    text += "Comment=" + escape_value(shortcut.description) + "\n";
    text += "Exec=" + escape_value(exec) + "\n";
    text +=
        std::string(working_dir_key) + "=" + escape_value(core::path_to_utf8(shortcut.working_dir)) + "\n";
    text += std::string(target_key) + "=" + escape_value(target) + "\n";
    text += std::string(arguments_key) + "=" + escape_value(shortcut.arguments) + "\n";
    return text;
}

std::optional<std::string> entry_value(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The size check keeps the index in range, and the equals sign must follow the key at
        // once, so Path does not match a line starting with PathX=. The first match wins, whatever
        // section it stands in.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return unescape_value(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// A shortcut's argument text is one command line; it is split at blanks, and double quotes group a
// piece that holds blanks, as the target's own command-line parsing would do on Windows.
std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    bool in_piece = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that an empty pair counts as an argument: a "b c" ""
            // gives a, then b c, then an empty piece.
            in_piece = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_piece) pieces.push_back(std::move(piece));
            // A moved-from string has unspecified contents, so it is cleared before reuse.
            piece.clear();
            in_piece = false;
        } else {
            piece.push_back(c);
            in_piece = true;
        }
    }
    if (in_piece) pieces.push_back(std::move(piece));
    return pieces;
}

}  // namespace

std::expected<std::string, ShortcutFailure> write_shortcut(const Shortcut& shortcut) {
    // Written beside the shortcut and moved over it, so the file is either the old or the new one.
    const auto temp = shortcut.file.parent_path() /
                      (shortcut.file.filename().string() + ".orlo-" + std::to_string(current_process_id()) +
                       "-" + std::to_string(shortcut_counter.fetch_add(1)) + ".tmp");
    // Used once the temporary file exists. When creating it fails, nothing is removed, since a
    // file of that name would not be ours.
    const auto failed = [&](const OsError& error) {
        (void)remove_file(temp);
        return std::unexpected(ShortcutFailure(ShortcutWriteFailed{error.error.message()}));
    };
    auto file = create_new_file(temp);
    if (!file) return std::unexpected(ShortcutFailure(ShortcutWriteFailed{file.error().error.message()}));
    if (auto written = file->write_all(desktop_entry(shortcut)); !written) return failed(written.error());
    // Flushed before the move, so that the final name does not come to stand for contents still
    // waiting to be written out.
    if (auto synced = file->sync(); !synced) return failed(synced.error());
    file->close();
    if (auto moved = replace_file(temp, shortcut.file); !moved) return failed(moved.error());
    return std::string();
}

core::Status open_shortcut(const std::filesystem::path& file) {
    const auto text = read_plain_file(file, max_shortcut_size, Links::refuse);
    if (!text) return std::unexpected(text.error().error);
    const auto target = entry_value(*text, target_key);
    if (!target || target->empty()) return core::fail("The shortcut names no program");
    Command command;
    command.program = core::path_from_utf8(*target);
    command.arguments = split_arguments(entry_value(*text, arguments_key).value_or(std::string()));
    // A missing or empty folder leaves working_dir unset.
    if (auto folder = entry_value(*text, working_dir_key); folder && !folder->empty()) {
        command.working_dir = core::path_from_utf8(*folder);
    }
    return start_detached(command);
}

}  // namespace platform
