// The running program, random temporary folders and the installer start on Windows.
#define _CRT_RAND_S  // rand_s: the CRT's front to the system's random number generator
#include "platform/program.h"

#include <vector>

#include <stdlib.h>
#include <windows.h>

#include "core/paths.h"
#include "platform/process.h"
#include "platform/win32/os_error.h"

namespace platform {

namespace {

constexpr std::string_view name_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names are drawn afresh on a collision; a folder where every draw exists is broken, not unlucky.
constexpr int max_name_draws = 100;

std::filesystem::path path_from_wide(const wchar_t* text, std::size_t length) {
    return std::filesystem::path(std::wstring(text, length));
}

core::Result<std::string> random_name_part(std::size_t length) {
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return core::fail("The system's random number generator failed");
        // Four bytes per draw; values of 248 and above are dropped so every character is equally likely.
        for (int i = 0; i < 4 && text.size() < length; ++i, value >>= 8) {
            const unsigned int byte = value & 0xFFu;
            if (byte < 248) text.push_back(name_alphabet[byte % name_alphabet.size()]);
        }
    }
    return text;
}

}  // namespace

core::Result<std::filesystem::path> program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        const DWORD error = GetLastError();
        if (length == 0) return win32::fail(error);
        // A cut name comes back filling the whole buffer (ERROR_INSUFFICIENT_BUFFER); grow and ask again.
        if (length < buffer.size() && error != ERROR_INSUFFICIENT_BUFFER)
            return path_from_wide(buffer.data(), length);
        if (buffer.size() >= 32768) return win32::fail(ERROR_INSUFFICIENT_BUFFER);
        buffer.resize(buffer.size() * 2);
    }
}

core::Result<std::filesystem::path> temp_dir() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return win32::fail(GetLastError());
        // Too small a buffer answers the size needed, the terminating zero included.
        if (length < buffer.size()) return path_from_wide(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

core::Result<std::filesystem::path> create_random_dir(std::string_view prefix, std::size_t random_length,
                                                      const std::optional<std::filesystem::path>& parent) {
    std::filesystem::path folder;
    if (parent) {
        folder = *parent;
    } else {
        auto temp = temp_dir();
        if (!temp) return std::unexpected(temp.error());
        folder = std::move(*temp);
    }
    DWORD last_error = ERROR_ALREADY_EXISTS;
    for (int draw = 0; draw < max_name_draws; ++draw) {
        auto part = random_name_part(random_length);
        if (!part) return std::unexpected(part.error());
        std::filesystem::path candidate = folder / core::path_from_utf8(std::string(prefix) + *part);
        // The folder inherits the access rights of the user's own temporary folder.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
        last_error = GetLastError();
        if (last_error != ERROR_ALREADY_EXISTS) break;
    }
    return win32::fail(last_error);
}

core::Status start_installer(const std::filesystem::path& installer,
                             const std::vector<std::string>& arguments) {
    // The process starter makes the command line by CreateProcessW's quoting rules and closes the
    // process and thread handles at once, so one argument with spaces ("/DIR=C:\Program Files\...")
    // stays one argument.
    Command command;
    command.program = installer;
    command.arguments = arguments;
    return start_detached(command);
}

}  // namespace platform
