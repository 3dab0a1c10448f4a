// The update install: the installer streamed into a fresh temporary folder with its size and digest
// checked on the way and again from disk, then started, with the silent switches when installed so.
#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "core/paths.h"
#include "core/unicode.h"
#include "platform/program.h"
#include "service/http.h"
#include "service/url.h"
#include "updater/crypto.h"
#include "updater/updater.h"

namespace updater {

namespace {

constexpr std::string_view update_folder_path = "/updates/stable/windows-x64/";
constexpr std::string_view temp_folder_prefix = "orlo-launcher-update-";
constexpr std::size_t temp_folder_random_length = 6;
constexpr std::size_t read_buffer_size = 65536;

core::Error incomplete_error() { return core::Error("Update download is incomplete"); }
core::Error larger_error() { return core::Error("Update download is larger than expected"); }
core::Error checksum_error() { return core::Error("Update file checksum does not match"); }

// The temporary update folder, removed with everything in it unless the installer started from it.
class UpdateFolder {
public:
    explicit UpdateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    UpdateFolder(const UpdateFolder&) = delete;
    UpdateFolder& operator=(const UpdateFolder&) = delete;
    ~UpdateFolder() {
        if (kept_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// An unsigned decimal number with one optional leading "+", as a Content-Length value.
std::optional<std::uint64_t> parse_content_length(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A gzip answer's Content-Length counts the compressed bytes, which says nothing about the installer's
// size; the streamed count and the digest check the decoded bytes either way.
bool is_content_encoded(const service::HttpResponse& head) {
    const auto encoding = head.header("content-encoding");
    return encoding && !encoding->empty() && !core::ascii_iequals(*encoding, "identity");
}

// One download as the HTTP layer hands its body over, piece by piece. The folder and the file are made
// only once the answer's status and length have passed, so a refused answer leaves nothing on disk.
class Download {
public:
    Download(const model::Release& release, const InstallOptions& options) : release_(release), options_(options) {
        expected_ = release.size;
    }

    // The sink of the request: every failure is kept here too, so that it is told apart from the
    // client's own transport errors afterwards.
    core::Status receive(const service::HttpResponse& head, std::string_view chunk) {
        if (!started_) {
            if (auto ready = start(head); !ready) return remember(std::move(ready.error()));
        }
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(expected_, chunk.size()));
        if (wanted > 0) {
            sha_.update(chunk.substr(0, wanted));
            if (auto written = file_.write_all(chunk.substr(0, wanted)); !written) {
                return remember(std::move(written.error().error));
            }
            expected_ -= wanted;
        }
        if (chunk.size() > wanted) return remember(larger_error());
        return {};
    }

    // The answer has ended (a body of no bytes never reached `receive`).
    core::Status finish(const service::HttpResponse& response) {
        if (!started_) {
            if (auto ready = start(response); !ready) return ready;
        }
        if (expected_ > 0) return std::unexpected(incomplete_error());
        if (sha_.finish_hex() != release_.sha256) return std::unexpected(checksum_error());
        if (auto synced = file_.sync(); !synced) return std::unexpected(synced.error().error);
        file_.close();
        return {};
    }

    bool started() const { return started_; }
    const std::optional<core::Error>& failure() const { return failure_; }
    UpdateFolder* folder() { return folder_ ? &*folder_ : nullptr; }
    const std::filesystem::path& installer() const { return installer_; }

private:
    core::Status start(const service::HttpResponse& head) {
        started_ = true;
        if (head.status != 200) return core::fail("Could not download the update");
        if (const auto length = head.header("content-length"); length && !is_content_encoded(head)) {
            const auto value = parse_content_length(*length);
            if (!value || *value != release_.size) return core::fail("Update download size does not match");
        }
        auto folder = platform::create_random_dir(temp_folder_prefix, temp_folder_random_length, options_.temp_dir);
        if (!folder) return std::unexpected(folder.error());
        folder_.emplace(std::move(*folder));
        installer_ = folder_->path() / core::path_from_utf8(release_.filename);
        auto file = platform::create_new_file(installer_);
        if (!file) return std::unexpected(file.error().error);
        file_ = std::move(*file);
        return {};
    }

    std::unexpected<core::Error> remember(core::Error error) {
        failure_ = error;
        return std::unexpected(std::move(error));
    }

    const model::Release& release_;
    const InstallOptions& options_;
    bool started_ = false;
    std::optional<core::Error> failure_;
    std::optional<UpdateFolder> folder_;
    std::filesystem::path installer_;
    platform::File file_;
    Sha256 sha_;
    std::uint64_t expected_ = 0;
};

}  // namespace

core::Status verify_downloaded_file(const platform::File& file, const model::Release& release) {
    if (auto rewound = file.seek(0); !rewound) return std::unexpected(rewound.error().error);
    std::vector<char> buffer(read_buffer_size);
    Sha256 sha;
    std::uint64_t expected = release.size;
    while (expected > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(expected, buffer.size()));
        const auto count = file.read(buffer.data(), want);
        if (!count) return std::unexpected(count.error().error);
        if (*count == 0) return std::unexpected(incomplete_error());
        sha.update(std::string_view(buffer.data(), *count));
        expected -= *count;
    }
    char extra = 0;
    const auto more = file.read(&extra, 1);
    if (!more) return std::unexpected(more.error().error);
    if (*more != 0) return std::unexpected(larger_error());
    if (sha.finish_hex() != release.sha256) return std::unexpected(checksum_error());
    return {};
}

core::Status download_and_install_update(std::string_view base, const model::Release& release,
                                         const InstallOptions& options) {
    const auto parsed_base = service::validate_api_base(base);
    if (!parsed_base) return std::unexpected(parsed_base.error());
    // The Release may come from anywhere by now; its file name becomes a path and a URL below.
    if (auto valid = check_release(release); !valid) return valid;
    const auto url = service::join_path(*parsed_base, std::string(update_folder_path) + release.filename);
    if (!url) return std::unexpected(url.error());

    Download download(release, options);
    service::HttpRequest request;
    request.url = url->text();
    request.timeout = options.timeout;
    request.sink = [&download](const service::HttpResponse& head, std::string_view chunk) {
        return download.receive(head, chunk);
    };
    const auto response = service::http_send(request);
    if (download.failure()) return std::unexpected(*download.failure());
    if (!response) {
        // Once the body has begun, a broken transfer is a failed read of it, not a failed request.
        if (download.started()) return std::unexpected(response.error());
        return core::fail("Could not download the update", response.error());
    }
    if (!download.started() && response->status >= 400) {
        return core::fail("Could not download the update", service::http_status_error(*response));
    }
    if (auto finished = download.finish(*response); !finished) return finished;

    UpdateFolder& folder = *download.folder();
    auto reopened = platform::open_no_follow(download.installer(), platform::OpenAs::file);
    if (!reopened) return std::unexpected(reopened.error().error);
    if (auto verified = verify_downloaded_file(*reopened, release); !verified) return verified;
    reopened->close();

    std::optional<std::filesystem::path> program = options.program_path;
    if (!program) {
        auto running = platform::program_path();
        if (!running) return std::unexpected(running.error());
        program = std::move(*running);
    }
    const auto install_dir = find_install_dir(program->parent_path());
    const std::vector<std::string> arguments =
        install_dir ? installer_switches(*install_dir) : std::vector<std::string>{};
    if (auto started = platform::start_installer(download.installer(), arguments); !started) {
        return core::fail("Could not start the update installer", started.error());
    }
    // The installer runs from the folder, so it stays for good.
    folder.keep();
    return {};
}

}  // namespace updater
