// The running program, random temporary folders and the installer start on Linux.
#include "platform/program.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/process.h"

namespace platform {

namespace {

constexpr std::string_view name_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names are drawn afresh on a collision; a folder where every draw exists is broken, not unlucky.
constexpr int max_name_draws = 100;

core::Result<std::string> random_name_part(std::size_t length) {
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        std::array<unsigned char, 32> bytes{};
        const ssize_t count = ::getrandom(bytes.data(), bytes.size(), 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(core::errno_error(errno));
        }
        for (ssize_t i = 0; i < count && text.size() < length; ++i) {
            // 248 is the largest multiple of 62 below 256: dropping the rest keeps every character equally likely.
            if (bytes[static_cast<std::size_t>(i)] < 248) {
                text.push_back(name_alphabet[bytes[static_cast<std::size_t>(i)] % name_alphabet.size()]);
            }
        }
    }
    return text;
}

}  // namespace

core::Result<std::filesystem::path> program_path() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t count = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (count < 0) return std::unexpected(core::errno_error(errno));
        if (static_cast<std::size_t>(count) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(count));
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

core::Result<std::filesystem::path> temp_dir() {
    std::error_code error;
    auto path = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected(core::errno_error(error.value()));
    return path;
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
    int last_error = EEXIST;
    for (int draw = 0; draw < max_name_draws; ++draw) {
        auto part = random_name_part(random_length);
        if (!part) return std::unexpected(part.error());
        std::filesystem::path candidate = folder / (std::string(prefix) + *part);
        // mkdir never follows a link planted at the name, so an existing entry of any kind is a collision.
        if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
        last_error = errno;
        if (last_error != EEXIST) break;
    }
    return std::unexpected(core::errno_error(last_error));
}

core::Status start_installer(const std::filesystem::path& installer, const std::vector<std::string>& arguments) {
    struct stat st{};
    if (::stat(installer.c_str(), &st) != 0) return std::unexpected(core::errno_error(errno));
    if (::chmod(installer.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) {
        return std::unexpected(core::errno_error(errno));
    }
    Command command;
    command.program = installer;
    command.arguments = arguments;
    return start_detached(command);
}

}  // namespace platform
